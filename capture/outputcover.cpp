#include "capture/outputcover.h"
#include "platform/windowhelpers.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

void placeOnOutput(QWidget *window, const QRect &geometry)
{
    if (QScreen *screen = QGuiApplication::screenAt(geometry.center())) {
        window->winId(); // from here on the widget has its QWindow
        if (window->windowHandle()->screen() != screen) window->windowHandle()->setScreen(screen);
    }
    window->setGeometry(geometry);
}

OutputCover::OutputCover(int output, const QPixmap &frozen, QWidget *keyTarget)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), outputIndex(output),
      picture(frozen), keyTarget(keyTarget)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("snipora"));
    WindowHelpers::makeUnmanaged(this);
}

void OutputCover::showOn(const QRect &geometry)
{
    // Geometry before the first map: the compositor gives the full screen of the output it lies on.
    placeOnOutput(this, geometry);
    show();
    setGeometry(geometry);
    // Shown again, the window gets a new surface: the buffer of its last showing is not reused.
    update();
}

void OutputCover::paintEvent(QPaintEvent *event)
{
    density.painted(event->region());
    QPainter p(this);
    dimmed.paint(p, picture, rect(), event->region(), QRect(), QPainterPath());
}

void OutputCover::enterEvent(QEvent *event)
{
    // The enter's own position: the compositor tells the pointer's place only with its events.
    const auto *enter = static_cast<QEnterEvent *>(event);
    emit pointerArrived(outputIndex, enter->globalPos());
}

void OutputCover::mouseMoveEvent(QMouseEvent *event)
{
    // An enter may come before the compositor says where the pointer is.
    emit pointerArrived(outputIndex, event->globalPos());
}

void OutputCover::mousePressEvent(QMouseEvent *event)
{
    emit pressed(outputIndex, event->globalPos(), event->button());
}

void OutputCover::keyPressEvent(QKeyEvent *event)
{
    // The compositor may give the keyboard to whichever output the pointer is on.
    if (keyTarget) QCoreApplication::sendEvent(keyTarget, event);
}

void OutputCover::keyReleaseEvent(QKeyEvent *event)
{
    if (keyTarget) QCoreApplication::sendEvent(keyTarget, event);
}
