#pragma once

#include <QObject>
#include <memory>

// Reports every right-button press on the desktop without taking the click away
// from the window under the cursor.
class RightPressWatcher : public QObject
{
    Q_OBJECT
public:
    explicit RightPressWatcher(QObject *parent = nullptr);
    ~RightPressWatcher() override;

    // False where the platform cannot watch the mouse globally.
    bool start();
    void stop();
    bool isRunning() const;

signals:
    void rightPressed();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
