/*
 * Runs one recording as a state machine from Idle through Opening, Running and Closing to Done.
 * start() has the encoder open the file, onOpened() shows the panel and starts the clock, and
 * tick() then grabs frames and sets its own timer for the next one. Stop, cancel, the duration and
 * errors meet in end(), which asks the encoder to finish; onFinished() completes the result and
 * emits ended(). Each slot checks the state first, so late signals change nothing.
 */
#include "record/recorder.h"

#include "record/panelplacement.h"
#include "record/recordpanel.h"

#include "platform/screengrab.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

Recorder::Recorder(const RecordingArea &a, const VideoSettings &s, int duration, const QString &file,
                   QObject *parent)
    : QObject(parent), area(a), settings(s), durationMs(duration), fileName(file)
{
    // The caller's size is replaced: the encoder must expect the size that tick() grabs.
    settings.size = area.native.size();
    frameTimer.setSingleShot(true);
    frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer, &QTimer::timeout, this, &Recorder::tick);
    panelTimer.setInterval(500);
    connect(&panelTimer, &QTimer::timeout, this, [this] {
        if (panel) panel->showProgress(recordedMs(), encoder.bytesWritten());
    });
    connect(&encoder, &EncoderThread::opened, this, &Recorder::onOpened);
    // Not a cancel, so what was written before the failure is kept.
    connect(&encoder, &EncoderThread::failed, this, [this](const QString &error) { end(error, false); });
    connect(&encoder, &EncoderThread::finished, this, &Recorder::onFinished);
}

Recorder::~Recorder()
{
    // The panel is created without a parent, so nothing else deletes it. If it was never created,
    // the pointer is null and delete does nothing.
    delete panel;
}

void Recorder::start()
{
    if (state != State::Idle) return;
    if (!ScreenGrab::isAvailable()) {
        state = State::Done;
        result.error =
            QStringLiteral("recording needs the X11 screen grab, which this session does not have");
        // Queued, so that ended() comes after start() has returned, as it does on the other paths.
        QMetaObject::invokeMethod(
            this, [this] { emit ended(result); }, Qt::QueuedConnection);
        return;
    }
    state = State::Opening;
    ScreenGrab::warmUp(area.native.size());
    encoder.start(fileName, settings);
}

void Recorder::onOpened(bool ok, const QString &error)
{
    // After a stop or cancel during opening the state is Closing: no panel appears, and
    // onFinished() reports the end.
    if (state != State::Opening) return;
    if (!ok) {
        state = State::Done;
        result.error = error;
        emit ended(result);
        return;
    }
    state = State::Running;
    panel = new RecordPanel;
    connect(panel, &RecordPanel::pauseClicked, this, &Recorder::togglePause);
    connect(panel, &RecordPanel::stopClicked, this, &Recorder::stop);
    connect(panel, &RecordPanel::cancelClicked, this, &Recorder::cancel);
    QVector<QRect> screens;
    for (QScreen *s : QGuiApplication::screens())
        screens << s->geometry();
    QPoint at;
    // Without room outside the area the panel would be in every frame: it stays hidden, and the
    // duration or the command stops the recording.
    if (placeRecordingPanel(area.logical, panel->sizeHint(), screens, &at)) {
        panel->move(at);
        panel->show();
    }
    // The clock starts only here, so the time spent opening the file is not recorded.
    clock.start();
    panelTimer.start();
    tick();
    emit started();
}

qint64 Recorder::recordedMs() const
{
    // While paused, the time stands still at pausedAt. Paused at 2000 ms and resumed at 5000,
    // pausedFor is 3000, so a clock of 6000 gives 3000 ms recorded.
    return (paused() ? pausedAt : clock.elapsed()) - pausedFor;
}

void Recorder::togglePause()
{
    if (state != State::Running) return;
    if (paused()) {
        pausedFor += clock.elapsed() - pausedAt;
        pausedAt = -1;
        // Pausing stopped the frame timer; this tick sets it going again.
        tick();
    } else {
        pausedAt = clock.elapsed();
        frameTimer.stop();
    }
    if (panel) panel->showPaused(paused());
}

void Recorder::tick()
{
    if (state != State::Running || paused()) return;
    const qint64 elapsed = recordedMs();
    const qint64 index = elapsed * settings.fps / 1000;
    // Compared in frames: 1000 ms at 30 fps gives a limit of 30, so frames 0 to 29 belong to the
    // recording. A duration of 0 sets no limit.
    if (durationMs > 0 && index >= qint64(durationMs) * settings.fps / 1000) {
        stop();
        return;
    }
    // The index follows the clock, so a late tick skips numbers. A tick within the slot of the
    // last frame grabs nothing and only sets the timer again.
    if (index > lastIndex) {
        const QImage frame = ScreenGrab::grabDesktopArea(area.native, area.ratio);
        if (frame.isNull() || frame.size() != area.native.size()) {
            end(QStringLiteral("the screen could not be grabbed"), false);
            return;
        }
        encoder.addFrame(frame, index);
        lastIndex = index;
    }
    // Counted from the start of the recording rather than from this tick, so delays do not add up.
    const qint64 next = (lastIndex + 1) * 1000 / settings.fps;
    // The division rounds down: the frame is due at the first whole millisecond of its slot.
    frameTimer.start(int(qMax<qint64>(0, next - recordedMs())));
}

void Recorder::stop()
{
    end(QString(), false);
}

void Recorder::cancel()
{
    end(QString(), true);
}

void Recorder::end(const QString &error, bool cancelled)
{
    if (state == State::Opening) {
        // The file is being opened: close it as soon as it is.
        state = State::Closing;
        result.error = error;
        result.cancelled = cancelled;
        encoder.finish(cancelled);
        return;
    }
    // The first call decides the error and the cancel flag; later ones find Closing or Done and
    // return.
    if (state != State::Running) return;
    state = State::Closing;
    result.error = error;
    result.cancelled = cancelled;
    frameTimer.stop();
    panelTimer.stop();
    if (panel) panel->hide();
    encoder.finish(cancelled);
}

void Recorder::onFinished(bool ok, const QString &error, qint64 frames)
{
    if (state != State::Closing) return;
    state = State::Done;
    result.frames = frames;
    result.dropped = encoder.droppedFrames();
    result.bytes = QFileInfo(fileName).size();
    // The reason given to end() goes before the encoder's own, which may only follow from it.
    if (result.error.isEmpty() && !ok) result.error = error;
    if (result.cancelled || frames == 0) {
        QFile::remove(fileName);
    } else {
        result.path = fileName;
    }
    emit ended(result);
}
