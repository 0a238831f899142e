/*
 * Carries out capture and pin commands through the capture widget and answers each through its
 * replier. A request goes one of three ways: the interactive overlay, with a single command
 * outstanding in pending; a direct grab, which runs after its delay and queues in afterOverlay
 * while an overlay is visible; or a file pinned at once. The overlay's signals finish the pending
 * command, and the first handler to act moves pending out, so the later ones find nothing to
 * answer. Pictures from the overlay and from direct grabs both end in deliver(), which writes,
 * encodes, pins and copies them.
 */
#include "capture/capturecommands.h"
#include "annotate/imageload.h"
#include "capture/desktopgrab.h"
#include "imagefile/imagefile.h"
#include "imagefile/pngencoder.h"
#include "magnifier/magnifierwidget.h"
#include "pin/pinview.h"
#include "pin/pinwidget.h"
#include "platform/session.h"
#include "platform/windowhelpers.h"
#include "settings/settingsstore.h"
#include "shell/floatwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace
{
// Used for both windows that leave the picture, the launcher and the magnifier lens.
constexpr int kLauncherHideTimeoutMs = 100;

// The screen a command means without naming one: the one under the pointer, or where the pointer
// is not known outside our own windows, the one of our window with the keyboard, else the primary.
// The launcher does not count: it comes back wherever the compositor puts it after each capture.
QScreen *defaultScreen(const QWidget *launcher)
{
    QScreen *screen = nullptr;
    const QWindow *launcherWindow = launcher ? launcher->windowHandle() : nullptr;
    if (Session::has(Session::Capability::GlobalPointer)) {
        // Null when the pointer lies on no screen; the primary screen is then used, without trying
        // the focused window.
        screen = QGuiApplication::screenAt(QCursor::pos());
    } else if (QWindow *focused = QGuiApplication::focusWindow()) {
        // Qt may still name a window that has been hidden since.
        if (focused->isVisible() && focused != launcherWindow) screen = focused->screen();
    }
    return screen ? screen : QGuiApplication::primaryScreen();
}

CommandReply failure(int status, const QString &message)
{
    CommandReply r;
    r.status = status;
    r.message = message;
    return r;
}
QString openDialogMessage(const QWidget *modal)
{
    const QString title = modal->windowTitle();
    return title.isEmpty() ? QStringLiteral("a Snipora dialog is open: answer it first")
                           : QStringLiteral("the Snipora dialog \"%1\" is open: close it first").arg(title);
}
} // namespace

QString commandPictureFileName(const QString &path, const QDateTime &time)
{
    // Only a folder gets a generated name; a path to a file is returned as it is, even when that
    // file exists.
    if (!QFileInfo(path).isDir()) return path;
    // A link counts as taken even when it leads nowhere: one planted under the coming second's name
    // is passed over.
    const auto taken = [](const QString &name) {
        const QFileInfo info(name);
        return info.exists() || info.isSymLink();
    };
    const QString first = defaultCaptureFileName(path, time);
    if (!taken(first)) return first;
    // Cuts the four characters of ".png" and counts from 2: when shot.png is taken, shot_2.png is
    // tried, then shot_3.png, until a name is free.
    const QString stem = first.left(first.size() - 4);
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("%1_%2.png").arg(stem).arg(n);
        if (!taken(name)) return name;
    }
}

// The widget is also the parent, so this object and the delay timers it owns are destroyed with
// it.
CaptureCommands::CaptureCommands(CaptureWidget *c) : QObject(c), controller(c)
{
    connect(c, &CaptureWidget::pictureDelivered, this, &CaptureCommands::onPictureDelivered);
    connect(c, &CaptureWidget::captureEnded, this, &CaptureCommands::onCaptureEnded);
    connect(c, &CaptureWidget::captureFailed, this, &CaptureCommands::onCaptureFailed);
}

// Overlay and direct captures are answered later, from a timer or a signal of the overlay, unless
// they are refused at once. A pin is answered before this returns.
void CaptureCommands::handle(const CaptureRequest &request, const CommandReplierPtr &replier)
{
    switch (request.kind) {
    case CommandKind::Gui:
        startGui(request, replier);
        break;
    case CommandKind::Full:
    case CommandKind::Screen:
    case CommandKind::Region:
        takeDirect(request, replier);
        break;
    case CommandKind::Pin:
        pinFile(request, replier);
        break;
    default:
        replier->send(failure(CommandUsage, QStringLiteral("not a command")));
        break;
    }
}

void CaptureCommands::startGui(const CaptureRequest &request, const CommandReplierPtr &replier)
{
    // pending is set from the start of the delay until the answer, so a second gui command is
    // refused during both the wait and the capture.
    if (pending) {
        replier->send(failure(CommandFailed, pending->opened
                                                 ? QStringLiteral("another command's capture overlay is open")
                                                 : QStringLiteral("another gui command is waiting for its "
                                                                  "delay to open the capture overlay")));
        return;
    }
    if (controller->isVisible()) {
        replier->send(failure(CommandFailed, QStringLiteral("a capture overlay is already open")));
        return;
    }
    pending = std::make_unique<Pending>();
    pending->request = request;
    pending->replier = replier;
    auto *delay = new QTimer(this);
    delay->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; a user's --delay is a promise.
    delay->setTimerType(Qt::PreciseTimer);
    connect(delay, &QTimer::timeout, this, [this, delay] {
        // The timer is the sender of the running signal, so it is deleted from the event loop and
        // not here.
        delay->deleteLater();
        // When the command goes away, pending is cleared at once while the timer's deletion is
        // still queued, so a timeout can still arrive.
        if (!pending || pending->opened) return;
        // Checked again because the user can open an overlay while the delay runs.
        if (controller->isVisible()) {
            auto waiting = std::move(pending);
            waiting->replier->send(failure(
                CommandFailed, QStringLiteral("a capture overlay was opened during the delay (by a hotkey "
                                              "or the menu)")));
            return;
        }
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // As with the capture hotkeys: a dialog of ours runs its own loop and keeps the
            // keyboard, so an overlay over it would leave the first Esc to close the dialog and
            // drop its edits. The dialog comes to the front instead.
            modal->raise();
            modal->activateWindow();
            auto waiting = std::move(pending);
            waiting->replier->send(failure(CommandFailed, openDialogMessage(modal)));
            return;
        }
        // Set before the call: the signal handlers skip a pending that is not opened, so a failure
        // signalled from inside startCaptureMode() would otherwise go unanswered.
        pending->opened = true;
        controller->startCaptureMode(pending->request.freeForm ? CaptureWidget::CaptureMode::FreeForm
                                                               : CaptureWidget::CaptureMode::Region);
    });
    // A command that goes away during the delay takes its overlay with it; once the overlay is
    // open it stays the user's, without the command's outputs.
    replier->onGone([this, asker = replier.get(), delay = QPointer<QTimer>(delay)] {
        // asker is only compared, never dereferenced; a later command that now holds pending is
        // left alone. With the overlay already open, the reset makes its signals find no command,
        // so nothing is written or sent for it.
        if (!pending || pending->replier.get() != asker) return;
        if (delay) delay->deleteLater();
        pending.reset();
    });
    // Even a delay of 0 fires from the event loop, after handle() has returned.
    delay->start(request.delayMs);
}

void CaptureCommands::onPictureDelivered(const QPixmap &picture, const QRect &globalRect,
                                         CaptureWidget::OutputAction action)
{
    // Pictures from an overlay the user opened are not the command's, even while a command waits
    // for its delay.
    if (!pending || !pending->opened) return;
    // Moved out before the reply, so that a captureEnded that follows does not report the same
    // capture as cancelled.
    auto waiting = std::move(pending);
    // Save is the one action after which deliver() may still have to copy. After Pin it is told
    // that the picture is both copied and pinned.
    const bool copied = action != CaptureWidget::OutputAction::Save;
    waiting->replier->send(deliver(waiting->request, picture.toImage(), globalRect, copied,
                                   action == CaptureWidget::OutputAction::Pin));
}

void CaptureCommands::onCaptureFailed(const QString &why)
{
    if (!pending || !pending->opened) return;
    auto waiting = std::move(pending);
    waiting->replier->send(
        failure(CommandFailed, QStringLiteral("the screen could not be grabbed: %1").arg(why)));
}

void CaptureCommands::onCaptureEnded()
{
    // Comes before the check of pending, because the overlay that held up direct captures may have
    // been the user's own. The zero timer lets the code that emitted the signal finish before the
    // queue looks at the overlay's visibility.
    if (!afterOverlay.isEmpty()) QTimer::singleShot(0, this, &CaptureCommands::runQueuedDirect);
    if (!pending || !pending->opened) return;
    // Still set here only if neither a delivered picture nor a failure has taken it.
    auto waiting = std::move(pending);
    waiting->replier->send(failure(
        CommandFailed, QStringLiteral("the capture was cancelled (it ended without a copy, save or pin)")));
}

// Called when a request arrives and again just before its grab, since screens can come and go
// during the delay.
QRect CaptureCommands::targetArea(const CaptureRequest &request, QString *error) const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QRect desktop;
    // The bounding box of all screens: 0,0 1920x1080 and 1920,0 1280x1024 give 0,0 3200x1080.
    for (QScreen *s : screens)
        desktop = desktop.united(s->geometry());
    switch (request.kind) {
    case CommandKind::Full:
        return desktop;
    case CommandKind::Screen: {
        // Screens count from 0, so with two of them number 2 is refused. A negative number stands
        // for no choice and leads to defaultScreen().
        if (request.screen >= screens.size()) {
            *error = QStringLiteral("there is no screen %1 (screens: 0 to %2)")
                         .arg(request.screen)
                         .arg(screens.size() - 1);
            return QRect();
        }
        QScreen *screen =
            request.screen >= 0 ? screens[request.screen] : defaultScreen(controller->floatWindowWidget());
        return screen ? screen->geometry() : QRect();
    }
    case CommandKind::Region:
        // The region must lie wholly inside the box; one that hangs over the edge is refused, not
        // cut to fit.
        if (!desktop.contains(request.region)) {
            *error = QStringLiteral("the region %1,%2,%3,%4 is not on the desktop (%5,%6,%7,%8)")
                         .arg(request.region.x())
                         .arg(request.region.y())
                         .arg(request.region.width())
                         .arg(request.region.height())
                         .arg(desktop.x())
                         .arg(desktop.y())
                         .arg(desktop.width())
                         .arg(desktop.height());
            return QRect();
        }
        return request.region;
    default:
        return QRect();
    }
}

void CaptureCommands::takeDirect(const CaptureRequest &request, const CommandReplierPtr &replier)
{
    QString error;
    // Checked before the delay so that a wrong screen number or region is answered at once. Only
    // the verdict is used; grabDirect() works out the area afresh.
    if (targetArea(request, &error).isEmpty()) {
        replier->send(failure(CommandUsage, error));
        return;
    }
    // Direct captures need no overlay: any number wait for their delays side by side.
    auto *delay = new QTimer(this);
    delay->setSingleShot(true);
    delay->setTimerType(Qt::PreciseTimer);
    connect(delay, &QTimer::timeout, this, [this, delay, request, replier] {
        delay->deleteLater();
        if (replier->gone()) return;
        if (controller->isVisible()) {
            // The queue follows the order in which delays run out, not the order of the requests.
            // captureEnded sets it going again.
            afterOverlay.append(Direct{request, replier});
            return;
        }
        grabDirect(request, replier);
    });
    // The pointer is null once the timer has fired and been deleted, so a command that goes away
    // later does no harm here.
    replier->onGone([delay = QPointer<QTimer>(delay)] {
        if (delay) delay->deleteLater();
    });
    delay->start(request.delayMs);
}

void CaptureCommands::runQueuedDirect()
{
    // Visibility is checked before each grab; if an overlay opens in between, the rest stays
    // queued until that one ends.
    while (!afterOverlay.isEmpty() && !controller->isVisible()) {
        // Taken off the list before the grab, so that a nested run of this loop cannot take the
        // same request twice.
        const Direct next = afterOverlay.takeFirst();
        if (!next.replier->gone()) grabDirect(next.request, next.replier);
    }
}

void CaptureCommands::grabDirect(const CaptureRequest &request, const CommandReplierPtr &replier)
{
    QString why;
    const QRect area = targetArea(request, &why); // the screens may have changed meanwhile
    // Reported as a failure and not as wrong usage: the request was valid when it was accepted.
    if (area.isEmpty()) {
        replier->send(failure(CommandFailed, why));
        return;
    }
    // The launcher stays out of the picture, as in the overlay's grab.
    FloatWindow *launcher = controller->floatWindowWidget();
    // Remembered so that a launcher that was hidden before the grab is not brought up after it.
    const bool launcherShown = launcher && launcher->isVisible();
    if (launcherShown) WindowHelpers::hideAndWait(launcher, kLauncherHideTimeoutMs);
    const QPointer<MagnifierWidget> lens = MagnifierWidget::stepAsideForGrab(kLauncherHideTimeoutMs);
    const QVector<ScreenShot> shots = grabAllScreens();
    // Both windows come back before the shots are checked, so a failed grab does not leave them
    // hidden.
    if (lens) lens->show();
    if (launcherShown) launcher->show();
    const QString grabError = grabFailure(shots);
    if (!grabError.isEmpty()) {
        replier->send(
            failure(CommandFailed, QStringLiteral("the screen could not be grabbed: %1").arg(grabError)));
        return;
    }
    QVector<QRect> geometries;
    for (const ScreenShot &s : shots)
        geometries << s.geometry;
    // Built from the shots themselves and not from the current screen list, so that it matches the
    // picture composed below.
    const QRect desktop = unitedDesktopRect(geometries);
    const QPixmap frozen = composeDesktop(desktop, shots);
    const QVector<ScreenArea> areas = screenAreas(desktop, shots);
    if (frozen.isNull()) {
        replier->send(failure(CommandFailed, QStringLiteral("the desktop could not be grabbed")));
        return;
    }
    // From global coordinates to those of the composed picture. With a screen to the left at x
    // -1280 the desktop starts there, and an area at 100,50 becomes 1380,50.
    const QRect local = area.translated(-desktop.topLeft());
    const qreal scale =
        SettingsStore::read(SettingKey::LogicalSizeOutput).toBool() ? 1.0 : outputScale(local, areas);
    const QImage picture = renderFrozenArea(frozen, areas, local, scale).toImage();
    replier->send(deliver(request, picture, area, false, false));
}

// The steps that can fail come first: after a failed write or encoding nothing has been pinned or
// copied by this call. A file already written stays when the encoding fails.
CommandReply CaptureCommands::deliver(const CaptureRequest &request, const QImage &picture,
                                      const QRect &globalRect, bool copied, bool pinned)
{
    CommandReply reply;
    if (!request.path.isEmpty()) {
        // The time is that of delivery, so a delayed command's file is named after the moment its
        // picture was ready.
        const QString fileName = commandPictureFileName(request.path, QDateTime::currentDateTime());
        QString error;
        if (!writeImageAtomically(picture, fileName, &error))
            return failure(CommandFailed, QStringLiteral("cannot write %1: %2").arg(fileName, error));
        reply.path = fileName;
    }
    if (request.raw) {
        reply.raw = encodePng(picture);
        // An empty result means the encoder failed; Qt's own PNG writer then fills the same, still
        // empty, array.
        if (reply.raw.isEmpty()) {
            QBuffer buffer(&reply.raw);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            writer.setQuality(kPngWriteQuality);
            if (!writer.write(picture))
                return failure(CommandFailed, QStringLiteral("the picture could not be encoded"));
        }
    }
    // Skips what the overlay has already done: a command that asks for a pin gets no second one
    // when the user ended the capture by pinning.
    if (request.pin && !pinned) controller->pinPicture(QPixmap::fromImage(picture), globalRect.topLeft());
    if (request.clipboard && !copied) copyImageToClipboard(picture);
    return reply;
}

void CaptureCommands::pinFile(const CaptureRequest &request, const CommandReplierPtr &replier)
{
    const ImageLimits limits = SettingsStore::imageLimits();
    ImageFileRefusal refusal;
    QImage image = readImageFile(request.file, limits, &refusal);
    if (image.isNull()) {
        QString why;
        switch (refusal.reason) {
        case ImageFileRefusal::TooLarge:
            // A megapixel here is 1024 x 1024 pixels, so a limit of 104857600 is shown as 100.
            why = QStringLiteral("%1 is %2x%3 pixels, larger than the image limits (%4 pixels a side, %5 "
                                 "megapixels; see maxImageSide and maxImageMegapixels)")
                      .arg(request.file)
                      .arg(refusal.size.width())
                      .arg(refusal.size.height())
                      .arg(limits.maxSide)
                      .arg(limits.maxPixels / (1024 * 1024));
            break;
        case ImageFileRefusal::NotRegularFile:
            why = QStringLiteral("%1 is not a regular file").arg(request.file);
            break;
        case ImageFileRefusal::Unreadable:
            why = QStringLiteral("%1 cannot be read").arg(request.file);
            break;
        default:
            why = QStringLiteral("%1 is not an image").arg(request.file);
            break;
        }
        replier->send(failure(CommandUsage, why));
        return;
    }
    QScreen *screen = defaultScreen(controller->floatWindowWidget());
    // Leaves out the space of panels where the platform reports it. Without a screen the picture's
    // own size serves as the area.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, image.width(), image.height());
    QSize size = image.size();
    // From pixels to logical size: 800x600 at a ratio of 2 becomes 400x300, the unit of the screen
    // area it is compared with.
    if (image.devicePixelRatio() > 0) size /= image.devicePixelRatio();
    // A pin never covers more than its screen: a larger picture opens zoomed to fit.
    const double zoom = pinFitZoom(size, area.size());
    // The conversion to int cuts fractions, so a very thin picture could lose a side: 4000x1 at
    // zoom 0.25 would be 1000x0 and is kept at 1000x1.
    size = QSize(qMax(1, int(size.width() * zoom)), qMax(1, int(size.height() * zoom)));
    QPoint topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
    // Keeps the top left corner inside the area. A pin as wide as a 1920 pixel area at 0 needs it:
    // the centre is 959, and 959 - 960 gives -1.
    topLeft.setX(qMax(area.left(), topLeft.x()));
    topLeft.setY(qMax(area.top(), topLeft.y()));
    if (image.hasAlphaChannel() && !WindowHelpers::hasTranslucentWindows()) {
        // Without a compositor the see-through parts would show black.
        QImage flat(image.size(), QImage::Format_RGB32);
        // Must match the picture's ratio: at 2 against 1 the drawing below would cover only a
        // quarter of the white image.
        flat.setDevicePixelRatio(image.devicePixelRatio());
        flat.fill(Qt::white);
        // The temporary painter ends with this statement, so flat is no longer being painted on
        // when it is assigned.
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    // Ten files pinned one after the other would all open on the same point.
    controller->pinPicture(QPixmap::fromImage(std::move(image)), PinWidget::freePlace(topLeft), zoom);
    replier->send(CommandReply());
}
