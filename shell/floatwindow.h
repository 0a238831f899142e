#pragma once

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QWidget>

class QTimer;

// Side of the square launcher for a logical horizontal DPI: 56 px up to 96 DPI, then whole multiples.
int floatWindowSide(qreal logicalDpi);
// Whether a left-button move to target (window top-left) from the current top-left is a drag step.
bool isDragStep(const QPoint &target, const QPoint &current);
// The top-left nearest to topLeft at which a window of that size lies wholly on one of the
// screens: on the screen holding most of it, or else the nearest one.
QPoint keptOnScreens(const QPoint &topLeft, const QSize &size, const QList<QRect> &screens);

// The small round always-on-top launcher: single click, double click, right press, drag.
class FloatWindow : public QWidget
{
    Q_OBJECT
public:
    explicit FloatWindow(QWidget *parent = nullptr);

    static constexpr int clickInterval = 250;

    // Forgets a half-done press, click or double click, so the next press starts afresh.
    void resetClickState();
    // Moves to where the user last dragged it (kept on the screens there are now), or else to
    // fallback. A drag's end stores the new place.
    void placeAtStoredPosition(const QPoint &fallback);

signals:
    void singleClicked();
    void doubleClicked();
    void rightClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPoint dragOffset;
    bool dragged = false;
    bool hovered = false;
    // A release counts as a click only after a left press seen here since the last reset: the
    // release that ends a double click, or one arriving after the window hid, starts nothing.
    bool leftPressed = false;
    QTimer *clickTimer = nullptr;
    QPixmap logo; // already scaled to the launcher
};
