#include "capture/dimmedcanvas.h"
#include "annotate/pixelscale.h"
#include "platform/processmemory.h"

#include <QPainter>

void DimmedCanvas::invalidate()
{
    dimmed = QImage();
    dimmedKey = 0;
}

bool DimmedCanvas::isCurrent(const QPixmap &canvas) const
{
    return !dimmed.isNull() && dimmedKey == canvas.cacheKey() && dimmed.size() == canvas.size();
}

void DimmedCanvas::prepare(const QPixmap &canvas)
{
    if (!canvas.isNull()) dimmedFor(canvas);
}

const QImage &DimmedCanvas::dimmedFor(const QPixmap &canvas)
{
    if (!isCurrent(canvas)) {
        // Blended the way a dimming pixmap drawn over the canvas blends, strip by strip,
        // so the copy matches that composition exactly without a full-size layer.
        // Built in device pixels; the ratio is set once the pixels are there.
        // The old copy's memory serves again when it fits: it is mapped already.
        if (dimmed.size() != canvas.size() || !dimmed.isDetached())
            dimmed = ProcessMemory::pictureBuffer(canvas.size(), QImage::Format_RGB32);
        dimmed.setDevicePixelRatio(1.0);
        QPainter p(&dimmed);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawPixmap(QRectF(dimmed.rect()), canvas, QRectF(canvas.rect()));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const int stripHeight = 64;
        QPixmap strip(canvas.width(), stripHeight);
        strip.fill(Qt::transparent);
        {
            QPainter sp(&strip);
            sp.fillRect(strip.rect(), dimColor());
        }
        for (int y = 0; y < canvas.height(); y += stripHeight)
            p.drawPixmap(QPoint(0, y), strip,
                         QRect(0, 0, canvas.width(), qMin(stripHeight, canvas.height() - y)));
        p.end();
        dimmed.setDevicePixelRatio(canvas.devicePixelRatio());
        dimmedKey = canvas.cacheKey();
    }
    return dimmed;
}

void DimmedCanvas::paintPathArea(QPainter &painter, const QPixmap &canvas, const QRect &r,
                                 const QPainterPath &path)
{
    // Near the outline the antialiased clearing gives partial alpha; compose that part with a
    // layer as small as the area instead of the whole overlay.
    const qreal ratio = canvas.devicePixelRatio();
    painter.drawPixmap(QRectF(r), canvas, QRectF(physicalRect(r, ratio)));
    QPixmap layer(physicalSize(r.size(), ratio));
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.fillRect(QRect(QPoint(0, 0), r.size()), dimColor());
        lp.setRenderHint(QPainter::Antialiasing);
        lp.setCompositionMode(QPainter::CompositionMode_Clear);
        lp.setBrush(Qt::white);
        lp.setPen(Qt::NoPen);
        lp.drawPath(path.translated(-r.topLeft()));
    }
    painter.drawPixmap(r.topLeft(), layer);
}

void DimmedCanvas::paint(QPainter &painter, const QPixmap &canvas, const QRect &overlay,
                         const QRegion &exposed, const QRect &clearRect, const QPainterPath &clearPath,
                         bool insideCovered)
{
    const QRegion area = exposed & overlay;
    if (area.isEmpty()) return;
    const QRect canvasRect = logicalRect(canvas);
    const qreal ratio = canvas.devicePixelRatio();
    // Without a current copy (a capture's first paint) the dimmed parts are blended in place:
    // building the copy of the whole canvas first is what made the overlay slow to appear. The
    // copy is still used where blending in place could round differently: a canvas with alpha,
    // or one drawn at another scale.
    const bool inPlace = !isCurrent(canvas) && !canvas.hasAlphaChannel() &&
                         qFuzzyCompare(ratio, painter.device()->devicePixelRatioF());

    QRect inside;
    const bool usePath = !clearPath.isEmpty();
    if (usePath)
        inside = clearPath.boundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    else if (!clearRect.isNull())
        inside = clearRect.normalized();

    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRegion outside = area - QRegion(inside);
    for (const QRect &r : outside) {
        const QRect onCanvas = r & canvasRect;
        if (!onCanvas.isEmpty()) {
            const QRectF source(physicalRect(onCanvas, ratio));
            if (inPlace) {
                painter.drawPixmap(QRectF(onCanvas), canvas, source);
                painter.fillRect(onCanvas, dimColor());
            } else {
                painter.drawImage(QRectF(onCanvas), dimmedFor(canvas), source);
            }
        }
        // Past the canvas the layer darkens whatever the overlay held.
        for (const QRect &rest : QRegion(r) - QRegion(onCanvas))
            painter.fillRect(rest, dimColor());
    }
    if (!inside.isEmpty()) {
        const QRegion in = area & inside;
        for (const QRect &r : in) {
            if (usePath) {
                paintPathArea(painter, canvas, r, clearPath);
            } else if (!insideCovered) {
                const QRect onCanvas = r & canvasRect;
                if (!onCanvas.isEmpty())
                    painter.drawPixmap(QRectF(onCanvas), canvas, QRectF(physicalRect(onCanvas, ratio)));
            }
        }
    }
    painter.restore();
}
