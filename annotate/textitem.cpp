/*
 * Draws and hit-tests text of one or more lines at a size set by font and scaleFactor. Painting
 * and measuring both take their font from paintFont(), and textBounds() supplies the unturned box
 * whose centre is the pivot for drawing, hit testing and bounds, so the three stay aligned.
 */
#include "annotate/textitem.h"

#include "annotate/itemgeometry.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <cmath>

QFont TextItem::paintFont() const
{
    QFont f = font;
    // A QFont is sized in points or in pixels and reports -1 for the other, so the unit in use is
    // the one scaled. Pixel sizes are kept at 1 or more because Qt rejects zero.
    if (font.pointSizeF() > 0)
        f.setPointSizeF(font.pointSizeF() * scaleFactor);
    else if (font.pixelSize() > 0)
        f.setPixelSize(std::max(1, roundHalfUp(font.pixelSize() * scaleFactor)));
    return f;
}

void TextItem::paint(QPainter &painter) const
{
    painter.save();
    painter.setPen(color);
    const QFont f = paintFont();
    painter.setFont(f);
    if (!angleIsZero(angle)) applyRotation(painter, integerCentre(textBounds()), angle);
    // Line by line: the point overload of drawText would put every line on the first baseline.
    const int spacing = QFontMetrics(f).lineSpacing();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(position.x(), position.y() + i * spacing), lines.at(i));
    painter.restore();
}

bool TextItem::contains(const QPoint &point) const
{
    const QRect bounds = textBounds();
    // The point is turned back into the unturned layout, so the plain box can be tested, with 5
    // pixels of slack on each side.
    const QPoint p = angleIsZero(angle) ? point : unrotatePoint(point, integerCentre(bounds), angle);
    return bounds.adjusted(-5, -5, 5, 5).contains(p);
}

void TextItem::moveBy(int dx, int dy)
{
    position += QPoint(dx, dy);
}

QRect TextItem::boundingRect() const
{
    const QRect bounds = textBounds();
    return angleIsZero(angle) ? bounds : rotatedBounds(bounds, integerCentre(bounds), angle);
}

QRect TextItem::textBounds() const
{
    const QFontMetrics metrics(paintFont());
    // Empty parts are kept, so blank lines and a trailing newline add height, as they do in
    // paint().
    const QStringList lines = text.split(QLatin1Char('\n'));
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The top lies one ascent above the baseline. With y 100, ascent 12, height 15 and line
    // spacing 16, three lines give top 88 and height 15 + 2 * 16 = 47.
    return QRect(position.x(), position.y() - metrics.ascent(), widest,
                 metrics.height() + (lines.size() - 1) * metrics.lineSpacing());
}

void TextItem::scale(double sx, double sy, const QPointF &origin)
{
    position = scaledTruncated(position, sx, sy, origin);
    // One factor for both axes keeps the letters' proportions.
    scaleFactor *= std::max(std::abs(sx), std::abs(sy));
}

ItemPtr TextItem::clone() const
{
    return std::make_shared<TextItem>(*this);
}
