/*
 * Shows a lens window that follows the cursor and magnifies what lies under it. While the lens is
 * visible, a timer drives updateMagnifier, which grabs the screen, moves the window and stores the
 * picture that paintEvent then scales up. Hotkeys change the magnification and shape, and a right
 * press closes the lens. Where the window cannot be kept out of screen grabs, a remembered
 * backdrop stands in for the pixels the lens hides.
 */
#include "magnifier/magnifierwidget.h"

#include "magnifier/lenssource.h"
#include "platform/globalhotkeys.h"
#include "platform/hotkeyevent.h"
#include "platform/hotkeyparse.h"
#include "platform/rightpresswatcher.h"
#include "platform/session.h"
#include "platform/windowhelpers.h"

#include <QCursor>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace
{

struct LensHotkey {
    int id;
    unsigned modifiers;
    unsigned virtualKey;
};

// The ids are the case numbers in handleHotkey, so both must change together. The constructor and
// destructor walk this same table, which keeps registering and unregistering matched.
const LensHotkey kLensHotkeys[] = {
    {1, MOD_ALT, VirtualKey::OemPlus},  {2, MOD_ALT, VirtualKey::Add}, {3, MOD_ALT, VirtualKey::OemMinus},
    {4, MOD_ALT, VirtualKey::Subtract}, {5, 0, VirtualKey::F1},        {6, 0, VirtualKey::F2},
};

} // namespace

QPointer<MagnifierWidget> MagnifierWidget::activeMagnifier;

MagnifierWidget::MagnifierWidget(QWidget *parent) : QWidget(parent)
{
    activeMagnifier = this;
    magnification = kStartMagnification;
    roundLens = true;

    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::WindowTransparentForInput);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(300, 300);

    WindowHelpers::makeInputTransparent(this);
    // Decides how updateMagnifier grabs: a lens that shows up in captures needs the backdrop,
    // otherwise the source is grabbed directly.
    capturesItself = !WindowHelpers::excludeFromCapture(this);
    // Comes after setFixedSize because the mask is cut from the widget's current rectangle.
    updateShapeMask();

    for (const LensHotkey &hotkey : kLensHotkeys)
        GlobalHotkeys::registerHotkey(this, hotkey.id, hotkey.modifiers, hotkey.virtualKey);

    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &MagnifierWidget::updateMagnifier);

    rightPressWatcher = new RightPressWatcher(this);
    // Queued: the press is only reported here; closing happens from the event loop.
    connect(rightPressWatcher, &RightPressWatcher::rightPressed, this, &QWidget::close, Qt::QueuedConnection);
}

MagnifierWidget::~MagnifierWidget()
{
    for (const LensHotkey &hotkey : kLensHotkeys)
        GlobalHotkeys::unregisterHotkey(this, hotkey.id);
    rightPressWatcher->stop();
    // The comparison leaves the pointer alone if a lens constructed later has taken it over.
    if (activeMagnifier == this) activeMagnifier = nullptr;
}

MagnifierWidget *MagnifierWidget::openMagnifier()
{
    // At most one lens is opened this way; a second call returns the existing one. The caller does
    // not own it, as a right press can delete it at any time.
    if (activeMagnifier) return activeMagnifier;
    if (!Session::has(Session::Capability::GlobalPointer)) return nullptr;
    auto *magnifier = new MagnifierWidget; // parentless, deletes itself on close
    magnifier->show();
    return magnifier;
}

// A non-null result is the lens that was hidden, for the caller to show again; null means there
// was nothing to hide. Hiding also runs hideEvent, which stops the refresh and drops the backdrop.
MagnifierWidget *MagnifierWidget::stepAsideForGrab(int timeoutMs)
{
    MagnifierWidget *lens = activeMagnifier;
    if (!lens || !lens->isVisible() || !lens->capturesItself) return nullptr;
    WindowHelpers::hideAndWait(lens, timeoutMs);
    return lens;
}

bool MagnifierWidget::event(QEvent *event)
{
    if (event->type() == HotkeyEvent::eventType()) {
        handleHotkey(static_cast<HotkeyEvent *>(event)->id());
        return true;
    }
    return QWidget::event(event);
}

// A new magnification or shape is picked up by the next timer tick, which grabs and repaints.
void MagnifierWidget::handleHotkey(int id)
{
    switch (id) {
    case 1:
    case 2:
        magnification = zoomIn(magnification);
        break;
    case 3:
    case 4:
        magnification = zoomOut(magnification);
        break;
    case 5:
        roundLens = false;
        updateShapeMask();
        break;
    case 6:
        roundLens = true;
        updateShapeMask();
        break;
    default:
        break;
    }
}

void MagnifierWidget::updateMagnifier()
{
    const QPoint cursor = QCursor::pos();
    const QRect source = lensSourceRect(cursor, size(), magnification);
    const QRect window = lensWindowRect(cursor, size());
    const QVector<ScreenSource> screens = desktopScreens();

    bool contributed = false;
    QPixmap picture;
    if (capturesItself) {
        // Grab only what the lens does not cover now; under it, keep what was seen
        // there before it came. The source always lies inside the window.
        QRect freshArea = window;
        // For a 300 pixel lens moved right from x 100 to 110, this leaves a strip 10 wide at x
        // 400. With the cursor at rest it is empty, and the picture is cut from the stored
        // backdrop alone.
        if (!backdrop.isNull()) freshArea = (QRegion(window) - QRegion(backdropArea)).boundingRect();
        QPixmap fresh;
        if (!freshArea.isEmpty())
            fresh = composeFromScreens(freshArea, screens, &contributed);
        else
            contributed = true;
        backdrop = mergeBackdrop(window, fresh, freshArea, backdrop, backdropArea);
        backdropArea = window;
        // With the cursor at (500, 400) and magnification 2.0, the window starts at (350, 250) and
        // the source at (425, 325), so the copy starts at (75, 75) and is 150 × 150.
        picture = backdrop.copy(source.translated(-window.topLeft()));
    } else {
        picture = composeFromScreens(source, screens, &contributed);
    }

    // Moving must follow the grab: until then the lens still stands over the old backdrop area,
    // which the merge relies on.
    move(window.topLeft());
    raise(); // where the lens bypasses the window manager, nothing else keeps it above
    // After a failed grab the lens still follows the cursor but keeps its last picture.
    if (contributed && !picture.isNull()) {
        lensPixmap = picture;
        update();
    }
}

QRect MagnifierWidget::lensEllipse() const
{
    // The inset of one pixel leaves room for the smoothed outline inside the window.
    return QRect(1, 1, width() - 2, height() - 2);
}

void MagnifierWidget::updateShapeMask()
{
    // Without real translucency the corners would show black: cut the window round.
    if (WindowHelpers::hasTranslucentWindows()) return;
    if (roundLens)
        setMask(QRegion(rect(), QRegion::Ellipse));
    else
        clearMask();
}

void MagnifierWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    if (roundLens) {
        QPainterPath clip;
        clip.addEllipse(lensEllipse());
        painter.setClipPath(clip);
    }
    if (!lensPixmap.isNull()) painter.drawPixmap(rect(), lensPixmap);

    // The clip follows the same ellipse as the outline and would cut off its outer half.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(200, 200, 200, 200), 1, Qt::SolidLine));
    if (roundLens)
        painter.drawEllipse(lensEllipse());
    else
        painter.drawRect(0, 0, width() - 1, height() - 1);
}

void MagnifierWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    rightPressWatcher->start();
    // The show event comes before the window is mapped: the first grab sees the
    // screen without the lens, and the lens appears already in place.
    updateMagnifier();
    refreshTimer->start(30);
}

void MagnifierWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    refreshTimer->stop();
    rightPressWatcher->stop();
    // The screen may change while the lens is hidden, so the next show has to start with a grab of
    // the whole window area.
    backdrop = QPixmap();
    backdropArea = QRect();
}
