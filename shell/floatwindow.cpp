#include "shell/floatwindow.h"
#include "platform/testsync.h"
#include "platform/windowhelpers.h"
#include "settings/settingsstore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>
#include <cmath>

int floatWindowSide(qreal logicalDpi)
{
    const qreal scale = logicalDpi / 96.0;
    if (scale <= 1.0) return 56;
    return int(std::trunc(scale)) * 56;
}

bool isDragStep(const QPoint &target, const QPoint &current)
{
    return (target - current).manhattanLength() > 5;
}

QPoint keptOnScreens(const QPoint &topLeft, const QSize &size, const QList<QRect> &screens)
{
    const QRect window(topLeft, size);
    const QRect *best = nullptr;
    qint64 bestArea = 0;
    qint64 bestDistance = 0;
    for (const QRect &screen : screens) {
        if (screen.contains(window)) return topLeft;
        const QRect common = screen.intersected(window);
        const qint64 area = qint64(common.width()) * common.height();
        const QPoint d = screen.center() - window.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (!best || area > bestArea || (area == bestArea && area == 0 && distance < bestDistance)) {
            best = &screen;
            bestArea = area;
            bestDistance = distance;
        }
    }
    if (!best) return topLeft;
    const int x = qBound(best->left(), topLeft.x(), qMax(best->left(), best->right() + 1 - size.width()));
    const int y = qBound(best->top(), topLeft.y(), qMax(best->top(), best->bottom() + 1 - size.height()));
    return QPoint(x, y);
}

static QList<QRect> screenRects()
{
    QList<QRect> rects;
    for (const QScreen *screen : QGuiApplication::screens())
        rects << screen->geometry();
    return rects;
}

void FloatWindow::placeAtStoredPosition(const QPoint &fallback)
{
    const QVariant stored = SettingsStore::read(SettingKey::FloatWindowPosition);
    const QPoint wanted = stored.canConvert<QPoint>() && stored.isValid() ? stored.toPoint() : fallback;
    move(keptOnScreens(wanted, size(), screenRects()));
}

FloatWindow::FloatWindow(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    WindowHelpers::setTopmost(this);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    const int side = floatWindowSide(logicalDpiX());
    setFixedSize(side, side);
    // Without a compositing manager the see-through corners would show black: cut them off.
    if (!WindowHelpers::hasTranslucentWindows()) {
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0, 0, side, side), 12, 12);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }
    setToolTip(tr("单击：快速截图<br>双击：全屏截图<br>右击：快捷菜单"));
    // The size is fixed, so the logo is scaled once here rather than on every paint.
    if (logo.load(QStringLiteral(":/res/logo.png")))
        logo = logo.scaled(QSize(side - 16, side - 16), Qt::KeepAspectRatio, Qt::SmoothTransformation);

    clickTimer = new QTimer(this);
    clickTimer->setSingleShot(true);
    connect(clickTimer, &QTimer::timeout, this, [this] {
        clickTimer->stop();
        emit singleClicked();
    });
}

void FloatWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Taken from the event itself: right after the launcher is shown again Qt may not yet
        // know where the window manager put it, and frameGeometry() is then stale.
        dragOffset = event->pos();
        dragged = false;
        leftPressed = true;
    } else if (event->button() == Qt::RightButton) {
        // The menu takes over: a click begun or pending before it must not start a capture later.
        resetClickState();
        // A test tells a press the compositor dropped from a menu still on its way.
        TestSync::sign("launcher right press");
        emit rightClicked();
    }
}

void FloatWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!leftPressed || !(event->buttons() & Qt::LeftButton)) return;
    // Never off the screens, where it could not be grabbed again.
    const QPoint target = keptOnScreens(event->screenPos().toPoint() - dragOffset, size(), screenRects());
    if (!isDragStep(target, event->screenPos().toPoint() - event->pos())) return;
    move(target);
    dragged = true;
}

void FloatWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    if (leftPressed && !dragged) clickTimer->start(clickInterval);
    // The next start puts it back where the user left it.
    if (leftPressed && dragged) {
        auto store = SettingsStore::open();
        SettingsStore::write(*store, SettingKey::FloatWindowPosition, pos());
    }
    leftPressed = false;
    dragged = false;
}

void FloatWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    resetClickState();
    emit doubleClicked();
}

void FloatWindow::resetClickState()
{
    clickTimer->stop();
    leftPressed = false;
    dragged = false;
}

void FloatWindow::hideEvent(QHideEvent *event)
{
    resetClickState();
    QWidget::hideEvent(event);
}

void FloatWindow::enterEvent(QEvent *)
{
    hovered = true;
    update();
}

void FloatWindow::leaveEvent(QEvent *)
{
    hovered = false;
    update();
}

void FloatWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width();
    const int h = height();
    // Nothing shows through without a compositing manager: give the launcher a light ground of
    // its own instead of the black the server would show.
    if (!WindowHelpers::hasTranslucentWindows()) p.fillRect(rect(), QColor(0xf0, 0xf0, 0xf0));
    p.setOpacity(hovered ? 1.0 : 120 / 255.0);

    if (hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 200, 200, 100));
        p.drawRoundedRect(QRect(0, 0, w, h), 12, 12);
    }

    if (logo.isNull()) {
        QRadialGradient gradient(QPointF(w / 2.0, h / 2.0), w / 2.0);
        gradient.setColorAt(0, hovered ? QColor(0, 150, 255, 230) : QColor(0, 120, 215, 120));
        gradient.setColorAt(1, hovered ? QColor(0, 100, 200, 200) : QColor(0, 80, 160, 100));
        p.setBrush(gradient);
        p.setPen(QPen(Qt::white, 2));
        p.drawEllipse(QRect(QPoint(2, 2), QPoint(w - 3, h - 3)));
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("Microsoft YaHei"), 16, QFont::Bold));
        p.drawText(rect(), Qt::AlignCenter, tr("截"));
        return;
    }
    p.drawPixmap(QRect(QPoint(8, 8), QSize(w - 16, h - 16)), logo);
}
