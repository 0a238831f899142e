#pragma once

#include "capture/densityrepaint.h"
#include "capture/dimmedcanvas.h"

#include <QPixmap>
#include <QWidget>

// Puts a hidden top-level window on the screen that holds the middle of geometry (logical) and
// gives it that geometry. Qt 5 would otherwise keep a widget's window on the screen it was made
// on, and a Wayland compositor shows a full-screen window on its window's screen, not where its
// geometry says.
void placeOnOutput(QWidget *window, const QRect &geometry);

// The frozen, dimmed picture of one output while the capture overlay works on another. A
// Wayland client covers an output only with a surface of its own, so an output the overlay does
// not hold shows this instead of the live desktop. It reports the pointer and the buttons to the
// overlay and hands it every key.
class OutputCover : public QWidget
{
    Q_OBJECT
public:
    OutputCover(int output, const QPixmap &frozen, QWidget *keyTarget);

    int output() const { return outputIndex; }
    // Covers the output's logical geometry and shows the picture.
    void showOn(const QRect &geometry);

signals:
    // The pointer reached the cover, or a button went down on it (global position).
    void pointerArrived(int output, QPoint globalPos);
    void pressed(int output, QPoint globalPos, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    int outputIndex;
    QPixmap picture;
    QWidget *keyTarget;
    DimmedCanvas dimmed;
    DensityRepaint density{this, DensityRepaint::settleFrames()};
};
