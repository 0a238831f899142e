#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QTimer;
class RightPressWatcher;

// A round (or square) lens that follows the cursor and shows the screen around it
// enlarged. Clicks pass through; a right press anywhere closes it.
class MagnifierWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MagnifierWidget(QWidget *parent = nullptr);
    ~MagnifierWidget() override;

    // Opens the magnifier, or returns the one already open.
    // Null where the system does not give the pointer position outside our windows.
    static MagnifierWidget *openMagnifier();
    // Where the system cannot keep the lens out of screen grabs, a capture's grab would freeze it
    // into the picture: the open lens is hidden and waited for. Returns it (to be shown again
    // after the grab), or null when nothing was hidden.
    static MagnifierWidget *stepAsideForGrab(int timeoutMs);
    // The open magnifier, or null.
    static MagnifierWidget *current() { return activeMagnifier; }

    double currentMagnification() const { return magnification; }
    bool isRoundLens() const { return roundLens; }
    QPixmap currentLens() const { return lensPixmap; }

public slots:
    void updateMagnifier();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void handleHotkey(int id);
    QRect lensEllipse() const;
    void updateShapeMask();

    QTimer *refreshTimer = nullptr;
    RightPressWatcher *rightPressWatcher = nullptr;
    QPixmap lensPixmap;
    double magnification;
    bool roundLens;
    // Where the system cannot hide the lens from grabs: what lies under the lens,
    // kept from the moments it was uncovered.
    bool capturesItself = false;
    QPixmap backdrop;
    QRect backdropArea;

    static QPointer<MagnifierWidget> activeMagnifier;
};
