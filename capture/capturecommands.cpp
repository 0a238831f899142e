#include "capture/capturecommands.h"
#include "capture/desktopgrab.h"
#include "imagefile/imagefile.h"
#include "imagefile/pngencoder.h"
#include "magnifier/magnifierwidget.h"
#include "pin/pinwidget.h"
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

namespace
{
constexpr int kLauncherHideTimeoutMs = 100;

CommandReply failure(int status, const QString &message)
{
    CommandReply r;
    r.status = status;
    r.message = message;
    return r;
}
} // namespace

QString commandPictureFileName(const QString &path, const QDateTime &time)
{
    if (!QFileInfo(path).isDir()) return path;
    const QString first = defaultCaptureFileName(path, time);
    if (!QFileInfo::exists(first)) return first;
    const QString stem = first.left(first.size() - 4);
    for (int n = 2;; ++n) {
        const QString name = QStringLiteral("%1_%2.png").arg(stem).arg(n);
        if (!QFileInfo::exists(name)) return name;
    }
}

CaptureCommands::CaptureCommands(CaptureWidget *c) : QObject(c), controller(c)
{
    connect(c, &CaptureWidget::pictureDelivered, this, &CaptureCommands::onPictureDelivered);
    connect(c, &CaptureWidget::captureEnded, this, &CaptureCommands::onCaptureEnded);
}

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
    if (pending || controller->isVisible()) {
        replier->send(failure(CommandFailed, QStringLiteral("a capture is already open")));
        return;
    }
    pending = std::make_unique<Pending>();
    pending->request = request;
    pending->replier = replier;
    // A coarse timer may fire up to 5 % early; a user's --delay is a promise.
    QTimer::singleShot(request.delayMs, Qt::PreciseTimer, this, [this] {
        if (!pending || pending->opened) return;
        if (controller->isVisible()) {
            // A hotkey opened a capture during the delay.
            auto waiting = std::move(pending);
            waiting->replier->send(failure(CommandFailed, QStringLiteral("a capture is already open")));
            return;
        }
        pending->opened = true;
        controller->startCaptureMode(pending->request.freeForm ? CaptureWidget::CaptureMode::FreeForm
                                                               : CaptureWidget::CaptureMode::Region);
    });
}

void CaptureCommands::onPictureDelivered(const QPixmap &picture, const QRect &globalRect,
                                         CaptureWidget::OutputAction action)
{
    if (!pending || !pending->opened) return;
    auto waiting = std::move(pending);
    const bool copied = action != CaptureWidget::OutputAction::Save;
    waiting->replier->send(deliver(waiting->request, picture.toImage(), globalRect, copied,
                                   action == CaptureWidget::OutputAction::Pin));
}

void CaptureCommands::onCaptureEnded()
{
    if (!pending || !pending->opened) return;
    auto waiting = std::move(pending);
    waiting->replier->send(failure(
        CommandFailed, QStringLiteral("the capture was cancelled (it ended without a copy, save or pin)")));
}

QRect CaptureCommands::targetArea(const CaptureRequest &request, QString *error) const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QRect desktop;
    for (QScreen *s : screens)
        desktop = desktop.united(s->geometry());
    switch (request.kind) {
    case CommandKind::Full:
        return desktop;
    case CommandKind::Screen: {
        if (request.screen >= screens.size()) {
            *error = QStringLiteral("there is no screen %1 (screens: 0 to %2)")
                         .arg(request.screen)
                         .arg(screens.size() - 1);
            return QRect();
        }
        QScreen *screen =
            request.screen >= 0 ? screens[request.screen] : QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry() : QRect();
    }
    case CommandKind::Region:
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
    if (controller->isVisible() || directBusy) {
        replier->send(failure(CommandFailed, QStringLiteral("a capture is already open")));
        return;
    }
    QString error;
    if (targetArea(request, &error).isEmpty()) {
        replier->send(failure(CommandUsage, error));
        return;
    }
    directBusy = true;
    QTimer::singleShot(request.delayMs, Qt::PreciseTimer, this, [this, request, replier] {
        directBusy = false;
        QString why;
        const QRect area = targetArea(request, &why); // the screens may have changed meanwhile
        if (area.isEmpty()) {
            replier->send(failure(CommandFailed, why));
            return;
        }
        if (controller->isVisible()) {
            replier->send(failure(CommandFailed, QStringLiteral("a capture is already open")));
            return;
        }
        // The launcher stays out of the picture, as in the overlay's grab.
        FloatWindow *launcher = controller->floatWindowWidget();
        const bool launcherShown = launcher && launcher->isVisible();
        if (launcherShown) WindowHelpers::hideAndWait(launcher, kLauncherHideTimeoutMs);
        const QPointer<MagnifierWidget> lens = MagnifierWidget::stepAsideForGrab(kLauncherHideTimeoutMs);
        const QVector<ScreenShot> shots = grabAllScreens();
        if (lens) lens->show();
        if (launcherShown) launcher->show();
        QVector<QRect> geometries;
        for (const ScreenShot &s : shots)
            geometries << s.geometry;
        const QRect desktop = unitedDesktopRect(geometries);
        const QPixmap frozen = composeDesktop(desktop, shots);
        const QVector<ScreenArea> areas = screenAreas(desktop, shots);
        if (frozen.isNull()) {
            replier->send(failure(CommandFailed, QStringLiteral("the desktop could not be grabbed")));
            return;
        }
        const QRect local = area.translated(-desktop.topLeft());
        const qreal scale =
            SettingsStore::read(SettingKey::LogicalSizeOutput).toBool() ? 1.0 : outputScale(local, areas);
        const QImage picture = renderFrozenArea(frozen, areas, local, scale).toImage();
        replier->send(deliver(request, picture, area, false, false));
    });
}

CommandReply CaptureCommands::deliver(const CaptureRequest &request, const QImage &picture,
                                      const QRect &globalRect, bool copied, bool pinned)
{
    CommandReply reply;
    if (!request.path.isEmpty()) {
        const QString fileName = commandPictureFileName(request.path, QDateTime::currentDateTime());
        QString error;
        if (!writeImageAtomically(picture, fileName, &error))
            return failure(CommandFailed, QStringLiteral("cannot write %1: %2").arg(fileName, error));
        reply.path = fileName;
    }
    if (request.raw) {
        reply.raw = encodePng(picture);
        if (reply.raw.isEmpty()) {
            QBuffer buffer(&reply.raw);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            writer.setQuality(kPngWriteQuality);
            if (!writer.write(picture))
                return failure(CommandFailed, QStringLiteral("the picture could not be encoded"));
        }
    }
    if (request.pin && !pinned) controller->pinPicture(QPixmap::fromImage(picture), globalRect.topLeft());
    if (request.clipboard && !copied) QApplication::clipboard()->setImage(picture);
    return reply;
}

void CaptureCommands::pinFile(const CaptureRequest &request, const CommandReplierPtr &replier)
{
    QImage image(request.file);
    if (image.isNull()) {
        replier->send(failure(CommandUsage, QStringLiteral("%1 is not an image").arg(request.file)));
        return;
    }
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, image.width(), image.height());
    QSize size = image.size();
    if (image.devicePixelRatio() > 0) size /= image.devicePixelRatio();
    QPoint topLeft = area.center() - QPoint(size.width() / 2, size.height() / 2);
    topLeft.setX(qMax(area.left(), topLeft.x()));
    topLeft.setY(qMax(area.top(), topLeft.y()));
    if (image.hasAlphaChannel() && !WindowHelpers::hasTranslucentWindows()) {
        // Without a compositor the see-through parts would show black.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.setDevicePixelRatio(image.devicePixelRatio());
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    controller->pinPicture(QPixmap::fromImage(image), topLeft);
    replier->send(CommandReply());
}
