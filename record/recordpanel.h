#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The small window shown while recording: elapsed time, size so far, stop and cancel. It only
// reports clicks and shows what it is told.
class RecordPanel : public QWidget
{
    Q_OBJECT
public:
    explicit RecordPanel(QWidget *parent = nullptr);
    void showProgress(qint64 elapsedMs, qint64 bytes);
    void showPaused(bool paused);
    // The buttons' width: fixed, so that their places do not move with the language.
    static constexpr int kButtonWidth = 64;

signals:
    void pauseClicked();
    void stopClicked();
    void cancelClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLabel *elapsed = nullptr;
    QLabel *size = nullptr;
    QPushButton *pause = nullptr;
};

// "mm:ss", or "h:mm:ss" from an hour on.
QString recordingTimeText(qint64 elapsedMs);
// "0.4 MB", "12 MB".
QString recordingSizeText(qint64 bytes);
