#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// The overlay's dimming in its plain form, the reference the faster painting is held against: a
// layer as large as the overlay, black at alpha 120, with the selection (the path when there is
// one, else the rectangle) cleared out of it, drawn over whatever p holds.
inline void drawReferenceDimming(QPainter &p, const QSize &size, const QRect &clearRect,
                                 const QPainterPath &clearPath = QPainterPath())
{
    QPixmap layer(size);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.fillRect(layer.rect(), QColor(0, 0, 0, 120));
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setCompositionMode(QPainter::CompositionMode_Clear);
        lp.setBrush(Qt::white);
        lp.setPen(Qt::NoPen);
        if (!clearPath.isEmpty())
            lp.drawPath(clearPath);
        else
            lp.drawRect(clearRect);
    }
    p.drawPixmap(0, 0, layer);
}
