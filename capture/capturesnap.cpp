/*
 * Offers a rectangle under the pointer while nothing is selected yet and turns a plain click into
 * a selection of it. Windows are converted to overlay coordinates once, updateHover then follows
 * the pointer, and the wheel steps inward through nested elements that ElementProbe reports later
 * by signal. elementLevel 0 means the window's frame, and level n means elementRects[n - 1].
 * Changes that make a running request stale raise elementRequest, so its answer is ignored. Paint
 * areas must be read both before and after this state changes, or old outlines and labels remain.
 */
#include "annotate/pixelscale.h"
// Snapping the selection to the window under the pointer before the first press.
#include "capture/capturewidget.h"
#include "platform/elementprobe.h"
#include "platform/windowlist.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>

namespace
{
// Outline and label reach this far outside the hovered rectangle.
constexpr int HoverMargin = 3;
constexpr int LabelPixelSize = 12;
constexpr int LabelPadding = 4;
// The accessibility service may be slow or hung: the overlay shows what came by then.
constexpr int ElementDeadlineMs = 400;

// Used both for measuring in labelRectAt and for drawing, so the text fits the box reserved for
// it.
QFont labelFont(QFont font)
{
    font.setPixelSize(LabelPixelSize);
    return font;
}
} // namespace

// Needs desktopRect to be current, since the windows are placed relative to it; moveToOutput
// therefore calls useOutput first. The hover is reset because its index refers to the previous
// list.
void CaptureWidget::grabWindowRects()
{
    QVector<ScreenScale> screens;
    for (QScreen *screen : QGuiApplication::screens())
        screens.append({screen->geometry(), screen->devicePixelRatio()});
    QVector<SnapTarget> windows;
    for (const WindowList::TopLevelWindow &w : WindowList::visibleWindows())
        windows.append({w.frame, w.client});
    windowSnap = WindowSnap::fromNative(windows, screens, desktopRect);
    hoverTarget = -1;
    resetElements();
}

bool CaptureWidget::hoverShown() const
{
    return phase == Selecting && hoverTarget >= 0 && hoverTarget < windowSnap.size() &&
           (!selectionDragging || !pressMoved);
}

QRect CaptureWidget::hoverRect() const
{
    if (!hoverShown()) return QRect();
    if (elementLevel > 0 && elementLevel <= elementRects.size()) return elementRects.at(elementLevel - 1);
    return windowSnap.at(hoverTarget).frame;
}

QRect CaptureWidget::hoverLabelRect(const QRect &r) const
{
    return labelRectAt(r, snapSizeText(r));
}

// For a label 18 pixels high over a rectangle whose top is 10, the first try gives 10 - 18 - 2 =
// -10, so it moves inside to 12. The inner qMax keeps the bounds valid when the text is wider than
// the overlay.
QRect CaptureWidget::labelRectAt(const QRect &r, const QString &text) const
{
    const QFontMetrics metrics(labelFont(font()));
    const QSize size = metrics.size(Qt::TextSingleLine, text) + QSize(2 * LabelPadding, LabelPadding);
    // Above the top-left corner, or inside it when the window touches the overlay's top.
    int y = r.top() - size.height() - 2;
    if (y < 0) y = r.top() + 2;
    const int x = qBound(0, r.left(), qMax(0, width() - size.width()));
    return QRect(QPoint(x, y), size);
}

QRegion CaptureWidget::hoverPaintArea() const
{
    const QRect r = hoverRect();
    if (r.isNull()) return QRegion();
    // The undimmed inside changes as a whole when the hovered window changes.
    return QRegion(r.adjusted(-HoverMargin, -HoverMargin, HoverMargin, HoverMargin)) + hoverLabelRect(r);
}

void CaptureWidget::updateHover(QRegion &dirty)
{
    const int target = windowSnap.indexAt(currentPos);
    // Elements that no longer lie under the pointer are let go, down to the window.
    int keep = 0;
    // The elements are nested from the outside in, so the first one that misses the pointer ends
    // the search. With three known and the pointer outside the third, keep is 2 and a level of 3
    // drops to 2.
    if (target == hoverTarget)
        while (keep < elementRects.size() && elementRects.at(keep).contains(currentPos))
            ++keep;
    if (target == hoverTarget && keep == elementRects.size()) return;
    dirty += hoverPaintArea();
    if (target != hoverTarget) {
        resetElements();
        hoverTarget = target;
    } else {
        elementRects.resize(keep);
        elementLevel = qMin(elementLevel, keep);
        elementsComplete = false;
        elementsAsking = false;
        elementStepsWanted = 0;
        ++elementRequest; // an answer for the old point is dropped
    }
    dirty += hoverPaintArea();
}

// Raising elementRequest makes elementsArrived ignore an answer already on its way, whatever
// cancel() manages to stop.
void CaptureWidget::resetElements()
{
    elementRects.clear();
    elementLevel = 0;
    elementsAsking = false;
    elementsComplete = false;
    elementStepsWanted = 0;
    ++elementRequest;
    if (elementProbe) elementProbe->cancel();
}

void CaptureWidget::wheelEvent(QWheelEvent *event)
{
    // A wheel notch is 120 units, so -240 gives -2. A smaller delta such as 60 gives 0 and goes to
    // the base class.
    const int steps = event->angleDelta().y() / 120;
    if (phase == Selecting && steps != 0)
        handleWheel(steps);
    else
        QWidget::wheelEvent(event);
}

void CaptureWidget::handleWheel(int steps)
{
    // Only over a window: the desktop, always last, has no elements.
    if (!hoverShown() || selectionDragging || hoverTarget >= windowSnap.size() - 1) return;
    const QRegion before = hoverPaintArea();
    if (steps < 0) {
        elementLevel = qMax(0, elementLevel + steps);
        // Stepping outward drops steps still waiting for an answer; otherwise a late one would
        // move the level inward again.
        elementStepsWanted = 0;
    } else {
        // Takes the steps that known elements allow and leaves the rest waiting. At level 1 of 3,
        // four steps raise the level to 3 and leave 2 for the probe's answer.
        const int known = qMin(steps, elementRects.size() - elementLevel);
        elementLevel += known;
        elementStepsWanted += steps - known;
        // A finished answer holds for the point it was asked at only.
        if (elementStepsWanted > 0 && !elementsAsking && (!elementsComplete || elementsPoint != currentPos)) {
            if (!elementProbe) {
                elementProbe = new ElementProbe(this);
                connect(elementProbe, &ElementProbe::elementsFound, this, &CaptureWidget::elementsArrived);
            }
            elementsAsking = true;
            elementsComplete = false;
            elementsPoint = currentPos;
            elementProbe->request(++elementRequest, windowSnap.toNative(currentPos),
                                  windowSnap.nativeClient(hoverTarget), ElementDeadlineMs);
        }
        // Nothing more can come for this point, so steps beyond the innermost element are
        // forgotten instead of piling up.
        if (elementsComplete && !elementsAsking) elementStepsWanted = 0;
    }
    update(before + hoverPaintArea());
}

// Can run more than once for a request: each answer replaces the list, and waiting steps are kept
// until complete is set.
void CaptureWidget::elementsArrived(int requestId, const QVector<QRect> &nativeRects, bool complete)
{
    if (requestId != elementRequest || phase != Selecting) return;
    const QRegion before = hoverPaintArea();
    const QRect window =
        hoverTarget >= 0 && hoverTarget < windowSnap.size() ? windowSnap.at(hoverTarget).frame : QRect();
    elementRects.clear();
    for (const QRect &native : nativeRects) {
        const QRect r = windowSnap.toOverlay(native) & window;
        // Only real steps inward that still hold the pointer.
        if (r.isEmpty() || !r.contains(currentPos)) continue;
        // Drops repeats and anything not inside the previous rectangle, which gives updateHover
        // the nesting it relies on.
        if (!elementRects.isEmpty() && (elementRects.last() == r || !elementRects.last().contains(r)))
            continue;
        elementRects.append(r);
    }
    const int known = qMin(elementStepsWanted, elementRects.size() - elementLevel);
    if (known > 0) {
        elementLevel += known;
        elementStepsWanted -= known;
    }
    // A new answer may hold fewer elements than the last one, so the level is cut back to the
    // list's length.
    elementLevel = qMin(elementLevel, int(elementRects.size()));
    if (complete) {
        elementsAsking = false;
        elementsComplete = true;
        elementStepsWanted = 0;
    }
    update(before + hoverPaintArea());
}

// Returns false after a real drag or where no window lies, and the caller keeps its own rectangle.
// The window is looked up at pressPos, as the pointer may have drifted a little since. A chosen
// element takes precedence over the client area that Shift asks for.
bool CaptureWidget::snapClick(Qt::KeyboardModifiers mods)
{
    if (pressMoved) return false;
    const int target = windowSnap.indexAt(pressPos);
    if (target < 0) return false;
    const SnapTarget &t = windowSnap.at(target);
    const bool clientOnly = pressShift || (mods & Qt::ShiftModifier);
    freeForm = false;
    freePoints.clear();
    freePath = QPainterPath();
    if (target == hoverTarget && elementLevel > 0 && elementLevel <= elementRects.size())
        selection = elementRects.at(elementLevel - 1);
    else
        selection = clientOnly ? t.client : t.frame;
    // Only after selection is set, because resetElements empties the list it may have been taken
    // from.
    hoverTarget = -1;
    resetElements();
    return true;
}

bool CaptureWidget::sizeLabelShown() const
{
    if (selection.isNull()) return false;
    if (phase == Selecting) return selectionDragging && pressMoved;
    return dragZone != Zone::None;
}

QString CaptureWidget::selectionSizeText() const
{
    // In the pixels the copy will have where the screen scales.
    const QSize size = physicalSize(selection.normalized().size(), outputScale(selection.normalized(), frozenScreens));
    return QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
}

QRect CaptureWidget::sizeLabelRect() const
{
    return sizeLabelShown() ? labelRectAt(selection.normalized(), selectionSizeText()) : QRect();
}

void CaptureWidget::paintSizeLabel(QPainter &p)
{
    if (!sizeLabelShown()) return;
    const QRect label = sizeLabelRect();
    p.save();
    p.fillRect(label, QColor(0, 0, 0, 180));
    p.setFont(labelFont(p.font()));
    p.setPen(Qt::white);
    p.drawText(label, Qt::AlignCenter, selectionSizeText());
    p.restore();
}

void CaptureWidget::paintHover(QPainter &p)
{
    const QRect r = hoverRect();
    if (r.isNull()) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    // The pen reaches one pixel to each side of its line, which the inset of 1 below makes up for.
    p.setPen(QPen(QBrush(Qt::cyan), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // Drawn inside the window, so the outline shows even for the whole desktop.
    p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
    const QRect label = hoverLabelRect(r);
    p.fillRect(label, QColor(0, 0, 0, 180));
    p.setFont(labelFont(p.font()));
    p.setPen(Qt::white);
    p.drawText(label, Qt::AlignCenter, snapSizeText(r));
    p.restore();
}
