#include "longshot/longshotsession.h"

#include "longshot/previewdialog.h"
#include "platform/globalhotkeys.h"
#include "platform/hotkeyevent.h"
#include "platform/hotkeyparse.h"
#include "platform/screengrab.h"
#include "platform/session.h"
#include "platform/testsync.h"
#include "platform/wheelinjection.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{

constexpr int PanelGap = 15;
// A window's vertical scroll bar usually lies just right of a selection of its page: the panel keeps
// off a strip this wide there, so that the user can still drag the bar.
constexpr int ScrollBarStrip = 30;
constexpr int EscapeHotkeyId = 0x4c53;
// Automatic scrolling: how often the region is looked at after a step, how long the page may take to
// start moving before it counts as stopped, and how long it may take to settle.
constexpr int PollMs = 30;
constexpr int StillMs = 1500;
constexpr int SettleMs = 1500;

const char *const AutoText = QT_TRANSLATE_NOOP("LongShotSession", "自动滚动");
const char *const AutoStopText = QT_TRANSLATE_NOOP("LongShotSession", "停止自动滚动 (Esc)");

QRect placedAt(const QPoint &topLeft, const QSize &size)
{
    return QRect(topLeft, size);
}

// The picture's rows were many separate blocks; hand the pages back to the system now that they are
// free, not whenever the allocator next trims.
void releaseFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

qint64 overlapArea(const QRect &a, const QRect &b)
{
    const QRect i = a.intersected(b);
    return i.isEmpty() ? 0 : qint64(i.width()) * i.height();
}

} // namespace

QPoint scrollPanelPosition(const QRect &selection, const QSize &panelSize, const QRect &screen)
{
    const int w = panelSize.width(), h = panelSize.height();
    const QRect sel = selection.intersected(screen).isEmpty() ? selection : selection.intersected(screen);
    auto clampX = [&](int x) {
        return qBound(screen.left(), x, qMax(screen.left(), screen.right() - w + 1));
    };
    auto clampY = [&](int y) { return qBound(screen.top(), y, qMax(screen.top(), screen.bottom() - h + 1)); };

    // Room between the selection and each screen edge; a side is used when the panel fits there.
    const int right = screen.right() - sel.right(), left = sel.left() - screen.left();
    const int below = screen.bottom() - sel.bottom(), above = sel.top() - screen.top();
    QVector<QPoint> outside;
    if (right >= w + ScrollBarStrip) outside.append({sel.right() + 1 + ScrollBarStrip, clampY(sel.top())});
    if (left >= w) outside.append({sel.left() - w - qMin(PanelGap - 1, left - w), clampY(sel.top())});
    if (below >= h)
        outside.append({clampX(sel.right() - w + 1), sel.bottom() + 1 + qMin(PanelGap - 1, below - h)});
    if (above >= h)
        outside.append({clampX(sel.right() - w + 1), sel.top() - h - qMin(PanelGap - 1, above - h)});
    for (const QPoint &p : outside)
        if (screen.contains(placedAt(p, panelSize)) && !placedAt(p, panelSize).intersects(selection))
            return p;

    // Inside a corner: the one hiding the least of the region. The top usually holds the window's
    // own fixed bars, which the stitcher sets aside anyway.
    const QPoint corners[] = {{screen.right() - w + 1, screen.top()},
                              {screen.right() - w + 1, screen.bottom() - h + 1},
                              {screen.left(), screen.top()},
                              {screen.left(), screen.bottom() - h + 1}};
    QPoint best = corners[0];
    qint64 bestArea = -1;
    for (const QPoint &c : corners) {
        const QPoint p(clampX(c.x()), clampY(c.y()));
        const qint64 area = overlapArea(placedAt(p, panelSize), selection);
        if (bestArea < 0 || area < bestArea) {
            best = p;
            bestArea = area;
        }
    }
    return best;
}

LongShotSession::LongShotSession(QObject *parent)
    : QObject(parent), grab(grabScreen), wheel(WheelInjection::scroll)
{
    autoTimer = new QTimer(this);
    autoTimer->setSingleShot(true);
    connect(autoTimer, &QTimer::timeout, this, &LongShotSession::autoPoll);
}

LongShotSession::~LongShotSession()
{
    if (worker) worker->wait();
    if (scrollPanel) GlobalHotkeys::unregisterHotkey(scrollPanel, EscapeHotkeyId);
    // The panel is a parentless window.
    delete scrollPanel;
}

bool LongShotSession::isActive() const
{
    return isRecording() || previewing;
}

bool LongShotSession::isRecording() const
{
    return !frameTimer.isNull();
}

void LongShotSession::setGrabFunction(GrabFunction grabFunction)
{
    grab = grabFunction ? std::move(grabFunction) : GrabFunction(grabScreen);
}

void LongShotSession::setWheelFunction(WheelFunction wheelFunction)
{
    wheel = wheelFunction ? std::move(wheelFunction) : WheelFunction(WheelInjection::scroll);
}

QSize LongShotSession::frameSize(const QSize &logical, qreal ratio)
{
    return QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}

QImage LongShotSession::grabScreen(const QRect &globalRect)
{
    QScreen *screen = QGuiApplication::screenAt(globalRect.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return QImage();
    if (ScreenGrab::isAvailable()) {
        // The screen's own pixels; Qt keeps a scaled screen's top-left at its native position.
        const qreal ratio = screen->devicePixelRatio();
        const QRect geometry = screen->geometry();
        const QRect native(geometry.topLeft() + (globalRect.topLeft() - geometry.topLeft()) * ratio,
                           QSize(qRound(globalRect.width() * ratio), qRound(globalRect.height() * ratio)));
        QImage image = ScreenGrab::grabDesktopArea(native, ratio);
        if (image.size() == native.size()) return image;
    }
    const QPoint origin = screen->geometry().topLeft();
    if (Session::isWayland()) {
        // Only whole outputs can be read there: the frame is cut from one.
        const QImage whole = ScreenGrab::grabScreen(screen);
        if (whole.isNull()) return QImage();
        const qreal ratio = qreal(whole.width()) / screen->geometry().width();
        const QRect local = globalRect.translated(-origin);
        const QRect part(qRound(local.x() * ratio), qRound(local.y() * ratio), qRound(local.width() * ratio),
                         qRound(local.height() * ratio));
        if (!whole.rect().contains(part)) return QImage();
        QImage image = whole.copy(part);
        image.setDevicePixelRatio(ratio);
        return image;
    }
    return screen
        ->grabWindow(0, globalRect.x() - origin.x(), globalRect.y() - origin.y(), globalRect.width(),
                     globalRect.height())
        .toImage();
}

bool LongShotSession::start(const QRect &globalSelectionRect, const QImage &firstFrame)
{
    if (globalSelectionRect.isEmpty() || isActive()) return false;
    emit aboutToStart();

    selection = globalSelectionRect;
    stitcher = std::make_shared<LongShotStitcher>(heightLimit);
    grabbed = 0;
    firstGrab = QImage();
    lastResult = StitchResult();
    // The frozen picture shows the region before any input could reach the page.
    if (!firstFrame.isNull() &&
        firstFrame.size() == frameSize(selection.size(), firstFrame.devicePixelRatio()))
        offer(firstFrame);

    scrollPanel = buildScrollPanel();
    scrollPanel->adjustSize();
    QScreen *screen = QGuiApplication::screenAt(selection.center());
    qint64 bestArea = -1;
    for (QScreen *s : QGuiApplication::screens()) {
        const qint64 area = overlapArea(s->geometry(), selection);
        if (area > bestArea) {
            bestArea = area;
            screen = s;
        }
    }
    if (screen) {
        const QRect available =
            screen->availableGeometry().isEmpty() ? screen->geometry() : screen->availableGeometry();
        QPoint at = scrollPanelPosition(selection, scrollPanel->size(), available);
        if (QRect(at, scrollPanel->size()).intersects(selection)) {
            // No room outside for the full panel: one row of buttons often still fits above or below.
            auto *box = static_cast<QBoxLayout *>(scrollPanel->layout());
            panelLabel->hide();
            box->setDirection(QBoxLayout::LeftToRight);
            scrollPanel->adjustSize();
            const QPoint compact = scrollPanelPosition(selection, scrollPanel->size(), available);
            if (!QRect(compact, scrollPanel->size()).intersects(selection)) {
                at = compact;
            } else {
                panelLabel->show();
                box->setDirection(QBoxLayout::TopToBottom);
                scrollPanel->adjustSize();
            }
        }
        scrollPanel->move(at);
    }
    // A tiling Wayland compositor floats a window of fixed size instead of rearranging the
    // windows being recorded; it also chooses the place.
    if (Session::isWayland()) scrollPanel->setFixedSize(scrollPanel->size());
    scrollPanel->show();

    frameTimer = new QTimer(this);
    connect(frameTimer, &QTimer::timeout, this, &LongShotSession::grabFrame);
    frameTimer->start(250);
    return true;
}

QWidget *LongShotSession::buildScrollPanel()
{
    auto *panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel->setStyleSheet(
        QStringLiteral("background-color: #ffcccc; border: 2px solid red; border-radius: 5px;"));
    auto *layout = new QVBoxLayout(panel);
    panelLabel = new QLabel(tr("请向下滚动，到底部后点击停止"), panel);
    layout->addWidget(panelLabel);
    auto *stopButton = new QPushButton(QStringLiteral("\u23F9\uFE0F ") + tr("停止并生成长图"), panel);
    stopButton->setStyleSheet(QStringLiteral("background-color: white; padding: 5px; font-weight: bold;"));
    layout->addWidget(stopButton);
    autoButton = new QPushButton(tr(AutoText), panel);
    autoButton->setStyleSheet(QStringLiteral("background-color: white; padding: 5px;"));
    layout->addWidget(autoButton);
    // Queued: stop() deletes the panel, so let the click finish first.
    connect(stopButton, &QPushButton::clicked, this, &LongShotSession::stop, Qt::QueuedConnection);
    connect(autoButton, &QPushButton::clicked, this, [this] {
        if (autoScrolling)
            stopAutoScroll();
        else
            startAutoScroll();
    });
    panel->installEventFilter(this);
    return panel;
}

bool LongShotSession::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scrollPanel && event->type() == HotkeyEvent::eventType() &&
        static_cast<HotkeyEvent *>(event)->id() == EscapeHotkeyId) {
        stopAutoScroll();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LongShotSession::grabFrame()
{
    const QImage frame = grab(selection);
    if (!frame.isNull()) offer(frame);
    if (isRecording() && stitcher && stitcher->heightLimitReached()) stop();
}

void LongShotSession::offer(const QImage &frame)
{
    if (frame.isNull() || !stitcher) return;
    if (grabbed == 0) firstGrab = frame;
    ++grabbed;
    stitcher->add(frame);
    TestSync::sign("long screenshot frame");
}

qint64 LongShotSession::bytesHeld() const
{
    qint64 bytes = stitcher ? stitcher->bytesHeld() : 0;
    if (!lastResult.image.isNull()) bytes += lastResult.image.sizeInBytes();
    return bytes;
}

void LongShotSession::updateAutoButton()
{
    if (autoButton) autoButton->setText(tr(autoScrolling ? AutoStopText : AutoText));
}

void LongShotSession::startAutoScroll()
{
    if (!isRecording() || autoScrolling) return;
    autoScrolling = true;
    frameTimer->stop();
    if (scrollPanel) GlobalHotkeys::registerHotkey(scrollPanel, EscapeHotkeyId, 0, VirtualKey::Escape);
    updateAutoButton();
    emit autoScrollChanged(true);
    notchesPerStep = 1;
    slowestAnswer = 0;
    stepBase = grab(selection);
    if (stepBase.isNull()) {
        stopAutoScroll();
        return;
    }
    offer(stepBase);
    autoStep();
}

void LongShotSession::stopAutoScroll()
{
    if (!autoScrolling) return;
    autoScrolling = false;
    autoTimer->stop();
    if (scrollPanel) GlobalHotkeys::unregisterHotkey(scrollPanel, EscapeHotkeyId);
    if (frameTimer) frameTimer->start(250);
    updateAutoButton();
    emit autoScrollChanged(false);
}

void LongShotSession::autoStep()
{
    if (!autoScrolling) return;
    if (!wheel(selection.center(), notchesPerStep)) {
        stopAutoScroll();
        return;
    }
    lastPoll = QImage();
    stepClock.start();
    autoTimer->start(PollMs);
}

void LongShotSession::autoPoll()
{
    if (!autoScrolling) return;
    const QImage frame = grab(selection);
    const bool moved = !frame.isNull() && frame != stepBase;
    if (!moved) {
        // A busy window may answer slowly: it counts as stopped only after several times its slowest
        // answer so far.
        if (stepClock.elapsed() < qMax<qint64>(StillMs, 4 * slowestAnswer)) {
            autoTimer->start(PollMs);
            return;
        }
        // The page no longer moves: the end is reached.
        stopAutoScroll();
        stop();
        return;
    }
    if (lastPoll.isNull()) slowestAnswer = qMax(slowestAnswer, stepClock.elapsed());
    // Wait for two equal grabs in a row, so that a smooth-scrolling page has come to rest.
    if (frame != lastPoll && stepClock.elapsed() < SettleMs) {
        lastPoll = frame;
        autoTimer->start(PollMs);
        return;
    }
    offer(frame);
    const ShiftEstimate e = estimateShift(stepBase, frame);
    if (e.confident && e.shift > 0) {
        // Steps of about half the region keep a wide overlap whatever a notch scrolls.
        const int perNotch = qMax(1, e.shift / notchesPerStep);
        notchesPerStep = qBound(1, selection.height() / 2 / perNotch, 10);
    } else {
        notchesPerStep = 1;
    }
    stepBase = frame;
    if (stitcher && stitcher->heightLimitReached()) {
        stopAutoScroll();
        stop();
        return;
    }
    autoStep();
}

void LongShotSession::stop()
{
    if (!isRecording()) return;
    stopAutoScroll();
    frameTimer->stop();
    frameTimer->deleteLater();
    frameTimer.clear();
    previewing = true;
    stepBase = QImage();
    lastPoll = QImage();

    const bool atLimit = stitcher && stitcher->heightLimitReached();
    if (panelLabel)
        panelLabel->setText(atLimit ? tr("已达到高度上限（%1 像素），正在生成长图…").arg(heightLimit)
                                    : tr("正在生成长图…"));
    if (scrollPanel) {
        panelLabel->show();
        for (QPushButton *b : scrollPanel->findChildren<QPushButton *>())
            b->hide();
        scrollPanel->adjustSize();
    }

    // The frames are joined already: what is left is to copy the rows into one picture.
    auto result = std::make_shared<StitchResult>();
    auto joined = std::move(stitcher);
    const qreal ratio = firstGrab.isNull() ? 1.0 : firstGrab.devicePixelRatio();
    const bool logical = logicalOutput;
    worker = QThread::create([joined, result, ratio, logical] {
        if (joined) *result = joined->takeResult();
        // Frames of a high-density screen hold its own pixels; the picture keeps them (shown at its
        // logical size in the preview) unless logical-size outputs were asked for.
        if (ratio > 1.0 && !result->image.isNull()) {
            if (logical)
                result->image = result->image.scaled(qRound(result->image.width() / ratio),
                                                     qRound(result->image.height() / ratio),
                                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            else
                result->image.setDevicePixelRatio(ratio);
        }
    });
    connect(worker, &QThread::finished, this, [this, result] {
        worker->deleteLater();
        worker.clear();
        // The connection outlives this call until the thread object goes: it keeps no picture.
        const StitchResult done = std::move(*result);
        *result = StitchResult();
        stitchDone(done);
    });
    worker->start();
}

void LongShotSession::stitchDone(const StitchResult &result)
{
    lastResult = result;
    if (scrollPanel) {
        scrollPanel->close();
        scrollPanel->deleteLater();
        scrollPanel.clear();
    }
    {
        PreviewDialog dialog(result.image);
        QStringList notices;
        const int repeated = result.repeatedRows.size();
        const int missing = result.gapRows.size() - repeated;
        if (missing > 0)
            notices << tr("有 %n "
                          "处未能拼接（滚动过快，或相邻两帧只有空白相同）：断开处前后的内容"
                          "不相连，中间可能缺少一段。",
                          nullptr, missing);
        if (repeated > 0)
            notices << tr("有 %n 处未能拼接：断开处之后的一段内容在长图中重复出现。", nullptr, repeated);
        if (result.heightLimitReached)
            notices << tr("已达到高度上限（%1 像素），长图在此停止；页面在下方还有内容。").arg(heightLimit);
        if (!notices.isEmpty()) dialog.setNotice(notices.join(QLatin1Char('\n')));
        dialog.exec();
    }
    // Nothing of the recording outlives its preview.
    lastResult.image = QImage();
    firstGrab = QImage();
    releaseFreedMemory();
    previewing = false;
    emit finished();
}
