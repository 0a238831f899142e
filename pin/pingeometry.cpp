/*
 * Holds the calculations behind a pinned window and the painting of its pen and mosaic. Everything
 * works from its arguments and keeps no state, so callers carry values such as the zoom factor and
 * the last pen width from one call to the next. The mouse is mapped to the image first; pen and
 * mosaic then work in the logical coordinates of the pixmaps they are given.
 */
#include "pin/pingeometry.h"

#include "annotate/imagepath.h"
#include "annotate/pixelscale.h"
#include "annotate/toolgeometry.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace
{
// Larger windows cannot be represented by the window system (16-bit sizes).
constexpr int maxWindowSide = 32767;
} // namespace

// From factor 1.0, a step up on an 800 x 600 picture gives 1.1 and 880 x 660. Sizes are computed
// from the picture and not from the current window, so rounding does not build up over many steps.
PinZoomStep pinZoomStep(double zoomFactor, int angleDelta, const QSize &imageSize)
{
    const double step = angleDelta > 0 ? 1.1 : 1.0 / 1.1;
    PinZoomStep result;
    result.zoomFactor = std::clamp(zoomFactor * step, 0.1, 30.0);
    result.size =
        QSize(qRound(imageSize.width() * result.zoomFactor), qRound(imageSize.height() * result.zoomFactor));
    const int shortSide = std::min(result.size.width(), result.size.height());
    const int longSide = std::max(result.size.width(), result.size.height());
    if (shortSide < 20 || longSide > maxWindowSide) {
        result.zoomFactor /= step;
        result.accepted = false;
        return result;
    }
    result.accepted = true;
    return result;
}

std::optional<QPoint> pinToolbarPlacement(const QRect &pin, int toolbarHeight, int screenHeight)
{
    if (pin.width() <= 10 || pin.height() <= 10) return std::nullopt;
    // On a 1080-pixel screen, a pin at top 600 and 200 high has its centre at 700, past 540, so a
    // 30-pixel toolbar goes to 560.
    if (screenHeight / 2 < pin.top() + pin.height() / 2)
        return QPoint(pin.left(), pin.top() - toolbarHeight - 10);
    return QPoint(pin.left(), pin.top() + pin.height() + 10);
}

QPoint pinImagePoint(const QPoint &windowPos, const QSize &window, const QSize &image)
{
    // An empty window would otherwise divide by zero.
    if (window == image || window.isEmpty()) return windowPos;
    // The pixel whose centre is under the mouse.
    const double sx = double(image.width()) / window.width();
    const double sy = double(image.height()) / window.height();
    // With a window twice the image size, position 3 gives 3.5 * 0.5 = 1.75, so pixel 1. floor
    // keeps positions left of or above the window negative, where a plain cast would turn -0.25
    // into 0.
    return QPoint(int(std::floor((windowPos.x() + 0.5) * sx)), int(std::floor((windowPos.y() + 0.5) * sy)));
}

double pinSpeedFactor(double d)
{
    const double ratio = d / 30.0;
    return ratio > 1.0 ? 0.30000000000000004 : 1.0 - ratio * 0.7;
}

double pinPointWidth(int penWidth, double lastPointWidth, double d)
{
    return 0.3 * (penWidth * pinSpeedFactor(d)) + 0.7 * lastPointWidth;
}

void paintPenDabs(QPixmap &canvas, const QPointF &from, const QPointF &to, double diameter,
                  const QColor &color)
{
    const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
    int n = int(2.0 * length);
    // A segment shorter than half a pixel would give zero here and a division by zero below.
    if (n <= 0) n = 1;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const double r = diameter / 2.0;
    for (int i = 0; i <= n; ++i) {
        const QPointF c = from + (to - from) * (double(i) / n);
        painter.drawEllipse(c, r, r);
    }
}

QRect pinMosaicSquare(const QPoint &p, int penWidth, const QRect &clip)
{
    return centredSquare(p, 2 * penWidth + 10, clip);
}

void applyPinMosaic(QPixmap &target, const QPixmap &source, const QPoint &p, int penWidth)
{
    // The square is clipped to the area both pixmaps share.
    fillWithCentreColour(target, source,
                         pinMosaicSquare(p, penWidth, logicalRect(source).intersected(logicalRect(target))));
}

QString pinPastePath(const QString &clipboardText)
{
    if (!isImageFileLine(clipboardText)) return QString();
    // File managers end the text with a line break.
    const QString text = clipboardText.trimmed();
    const QString path = text.split(QStringLiteral(":///")).last();
    return text.contains(QStringLiteral(":///")) ? fileUrlPath(path) : path;
}

QRect pinPasteRect(const QSize &image, const QSize &pin)
{
    // A picture within both limits keeps its own size.
    QSize size = image;
    if (image.width() > 0.8 * pin.width() || image.height() > 0.8 * pin.height())
        size = image.scaled(int(0.8 * pin.width()), int(0.8 * pin.height()), Qt::KeepAspectRatio);
    return QRect((pin.width() - size.width()) / 2, (pin.height() - size.height()) / 2, size.width(),
                 size.height());
}
