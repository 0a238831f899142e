/*
 * Paints shapes while they are being drawn, builds the item when the gesture is complete, and
 * prepares the editor for typed text. The preview functions set the painter's pen and brush
 * without restoring them, so a caller that still needs its own must save them first.
 */
#include "annotate/toolpreview.h"

#include "annotate/arrowitem.h"
#include "annotate/circleitem.h"
#include "annotate/itemgeometry.h"
#include "annotate/rectitem.h"

#include <QPainter>
#include <QTextEdit>

void paintPolygonPreview(QPainter &p, const QVector<QPoint> &points, const QPoint &cursor,
                         const QColor &color, int penWidth, bool dashed, bool filled)
{
    if (points.isEmpty()) return;
    p.setPen(QPen(color, penWidth, dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points.constData(), points.size());
    p.drawLine(points.last(), cursor);
    // With a single point, the closing edge would only retrace the line already drawn to the
    // cursor.
    if (filled && points.size() >= 2) {
        p.setPen(QPen(color, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawLine(cursor, points.first());
    }
}

void paintShapePreview(QPainter &p, Tool tool, const QRect &r, const QPoint &press, const QPoint &cursor,
                       const QColor &color, int penWidth, bool filled)
{
    p.setPen(QPen(color, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    if (tool == Tool::Rect) {
        p.drawRect(r);
    } else if (tool == Tool::Ellipse) {
        p.drawEllipse(r);
    } else if (tool == Tool::Arrow) {
        // A temporary item paints itself, so the preview uses the same drawing code as the
        // finished arrow. The rectangle r and filled have no effect here.
        ArrowItem arrow;
        arrow.color = color;
        arrow.width = penWidth;
        arrow.start = press;
        arrow.end = cursor;
        arrow.paint(p);
    }
}

void setUpTextEditor(QTextEdit *editor)
{
    editor->setAcceptRichText(false);
    // Without wrapping the document width is the text's own width, so the editor grows with it.
    editor->setLineWrapMode(QTextEdit::NoWrap);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setStyleSheet(
        QStringLiteral("QTextEdit { background: rgba(0,0,0,0); border: 1px dashed white; }"));
    editor->hide();
    // The editor is both sender and context, so the connection ends with it. A document of 180 x
    // 20 gives an editor of 190 x 40: 10 is added to each side, and 100 x 40 is the minimum.
    QObject::connect(editor, &QTextEdit::textChanged, editor, [editor] {
        const QSizeF doc = editor->document()->size();
        editor->resize(qMax(100, int(doc.width()) + 10), qMax(40, int(doc.height()) + 10));
    });
}

ItemPtr makeShapeItem(Tool tool, const QPoint &press, const QPoint &end, const QColor &color, int penWidth,
                      bool filled, bool dashed)
{
    ItemPtr item;
    // Rectangles and ellipses share their setup through this base pointer, which stays null for
    // other tools. An arrow takes neither filled nor dashed.
    std::shared_ptr<BoxItem> box;
    if (tool == Tool::Rect)
        box = std::make_shared<RectItem>();
    else if (tool == Tool::Ellipse)
        box = std::make_shared<CircleItem>();
    if (box) {
        box->rect = spannedRect(press, end);
        box->filled = filled;
        box->dashed = dashed;
        item = box;
    } else if (tool == Tool::Arrow) {
        auto arrow = std::make_shared<ArrowItem>();
        arrow->start = press;
        arrow->end = end;
        item = arrow;
    }
    // Still null when the tool makes no shape here, so callers have to check the result.
    if (item) {
        item->color = color;
        item->width = penWidth;
    }
    return item;
}
