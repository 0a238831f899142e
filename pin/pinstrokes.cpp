/*
 * Computes and paints pen and mosaic marks. A pen segment's length sets its speed factor, which is
 * blended with the previous width and then used as the dab diameter.
 */
#include "pin/pinstrokes.h"

#include "annotate/pixelscale.h"
#include "annotate/toolgeometry.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>

double pinSpeedFactor(double d)
{
    const double ratio = d / 30.0;
    // Falls from 1.0 at rest through 0.65 at 15 to 0.3 at 30, and stays there.
    return ratio > 1.0 ? 0.30000000000000004 : 1.0 - ratio * 0.7;
}

double pinPointWidth(int penWidth, double lastPointWidth, double d)
{
    // Pen width 10 after a width of 10 with d = 30 gives 0.9 + 7 = 7.9, then 6.43, so fast strokes
    // thin gradually.
    return 0.3 * (penWidth * pinSpeedFactor(d)) + 0.7 * lastPointWidth;
}

void paintPenDabs(QPixmap &canvas, const QPointF &from, const QPointF &to, double diameter,
                  const QColor &color)
{
    const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
    int n = int(2.0 * length);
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
    fillWithCentreColour(target, source,
                         pinMosaicSquare(p, penWidth, logicalRect(source).intersected(logicalRect(target))));
}
