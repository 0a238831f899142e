/*
 * Geometry for showing a pinned picture, computed from the arguments alone. No function keeps
 * state or touches a window, so the caller stores the returned zoom factor and applies the sizes
 * and positions itself. The zoom limits of the opening and of the wheel steps have to agree, or a
 * pin could open at a size that stepping refuses.
 */
#include "pin/pinview.h"

#include <algorithm>
#include <cmath>

namespace
{
// Larger windows cannot be represented by the window system (16-bit sizes).
constexpr int maxWindowSide = 32767;
} // namespace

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
        // Dividing by the step undoes the multiplication: a 100 x 20 picture at 1.0 stepped down
        // would be 18 px high, so it is refused and the factor returns to 1.0.
        result.zoomFactor /= step;
        result.accepted = false;
        return result;
    }
    result.accepted = true;
    return result;
}

double pinFitZoom(const QSize &imageSize, const QSize &available)
{
    // An empty size has no ratio to compute and would divide by zero.
    if (imageSize.isEmpty() || available.isEmpty()) return 1.0;
    const double zoom = std::min({1.0, double(available.width()) / imageSize.width(),
                                  double(available.height()) / imageSize.height()});
    // Rounding the window size to whole pixels must not take it past the area.
    return std::max(zoom, 1e-6);
}

std::optional<QPoint> pinToolbarPlacement(const QRect &pin, int toolbarHeight, int screenHeight)
{
    if (pin.width() <= 10 || pin.height() <= 10) return std::nullopt;
    if (screenHeight / 2 < pin.top() + pin.height() / 2)
        return QPoint(pin.left(), pin.top() - toolbarHeight - 10);
    return QPoint(pin.left(), pin.top() + pin.height() + 10);
}

QPoint pinImagePoint(const QPoint &windowPos, const QSize &window, const QSize &image)
{
    if (window == image || window.isEmpty()) return windowPos;
    // The pixel whose centre is under the mouse.
    const double sx = double(image.width()) / window.width();
    const double sy = double(image.height()) / window.height();
    // floor also rounds left of the window correctly: at half scale x = 3 gives 1.75, so pixel 1,
    // and x = -1 gives -0.25, so -1 and not 0.
    return QPoint(int(std::floor((windowPos.x() + 0.5) * sx)), int(std::floor((windowPos.y() + 0.5) * sy)));
}

QPoint cascadedPinPlace(const QPoint &wanted, const QList<QPoint> &taken, const QRect &area, int step)
{
    QPoint place = wanted;
    int round = 0;
    for (int tries = 0; tries < 1000 && taken.contains(place); ++tries) {
        place += QPoint(step, step);
        if (!area.isEmpty() &&
            (place.x() > area.right() - 2 * step || place.y() > area.bottom() - 2 * step)) {
            // Each restart begins one step further right while its row cycles through four: with
            // step 24, rounds 1, 4 and 5 start at (24, 24), (96, 0) and (120, 24) from the corner.
            ++round;
            place = area.topLeft() + QPoint(round * step, (round % 4) * step);
        }
    }
    return place;
}

double pinOpeningZoom(const QSize &picture)
{
    const int shortSide = std::min(picture.width(), picture.height());
    const int longSide = std::max(picture.width(), picture.height());
    if (shortSide <= 0 || shortSide >= 20) return 1.0;
    // A short side of 7 px gives ceil(2.86) = 3, so it opens at 21 px.
    double zoom = std::min(30.0, std::ceil(20.0 / shortSide));
    // Never past what a window can be.
    while (zoom > 1.0 && longSide * zoom > maxWindowSide)
        zoom -= 1.0;
    return zoom;
}
