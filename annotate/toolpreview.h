#pragma once

#include "annotate/drawitem.h"
#include "annotate/tool.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QVector>

class QPainter;
class QTextEdit;

// Live preview of a polygon in progress: the open polyline, the segment to the cursor and, when
// the polygon will be filled, a thin dashed closing edge.
void paintPolygonPreview(QPainter &p, const QVector<QPoint> &points, const QPoint &cursor,
                         const QColor &color, int penWidth, bool dashed, bool filled);

// Live preview of a rectangle, ellipse or arrow between press and cursor within the spanned
// rectangle r (always solid; filled when Ctrl is held).
void paintShapePreview(QPainter &p, Tool tool, const QRect &r, const QPoint &press, const QPoint &cursor,
                       const QColor &color, int penWidth, bool filled);

// The item a rectangle, ellipse or arrow gesture from press to end makes, in colour and width;
// null for other tools. Rectangles and ellipses span the normalised rectangle of the two points.
ItemPtr makeShapeItem(Tool tool, const QPoint &press, const QPoint &end, const QColor &color, int penWidth,
                      bool filled, bool dashed);

// The in-place text editor of the text tool: plain text, no scroll bars, transparent with a
// dashed frame, growing with what is typed.
void setUpTextEditor(QTextEdit *editor);
