#include "longshot/longshotsession.h"

#include "longshot/previewdialog.h"
#include "longshot/stitch.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

QPoint scrollPanelPosition(const QRect &selection, int primaryScreenWidth)
{
    if (selection.right() + 164 >= primaryScreenWidth) return QPoint(selection.left() - 165, selection.top());
    return QPoint(selection.right() + 15, selection.top());
}

LongShotSession::LongShotSession(QObject *parent) : QObject(parent), grab(grabPrimaryScreen) {}

LongShotSession::~LongShotSession()
{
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
    grab = grabFunction ? std::move(grabFunction) : GrabFunction(grabPrimaryScreen);
}

QImage LongShotSession::grabPrimaryScreen(const QRect &globalRect)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return QImage();
    const QPoint origin = screen->geometry().topLeft();
    return screen
        ->grabWindow(0, globalRect.x() - origin.x(), globalRect.y() - origin.y(), globalRect.width(),
                     globalRect.height())
        .toImage();
}

bool LongShotSession::start(const QRect &globalSelectionRect)
{
    if (globalSelectionRect.isEmpty() || isActive()) return false;
    emit aboutToStart();

    selection = globalSelectionRect;
    frameList.clear();

    scrollPanel = buildScrollPanel();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 0;
    scrollPanel->move(scrollPanelPosition(selection, screenWidth));
    scrollPanel->show();

    frameTimer = new QTimer(this);
    connect(frameTimer, &QTimer::timeout, this, &LongShotSession::grabFrame);
    // The first frame comes with the first tick, not at once: right after the overlay is hidden the
    // screen still shows it until the windows below have repainted.
    frameTimer->start(250);
    return true;
}

QWidget *LongShotSession::buildScrollPanel()
{
    auto *panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel->setStyleSheet(
        QStringLiteral("background-color: #ffcccc; border: 2px solid red; border-radius: 5px;"));
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(new QLabel(QStringLiteral("请向下滚动，到底部后点击停止"), panel));
    auto *stopButton = new QPushButton(QStringLiteral("\u23F9\uFE0F 停止并生成长图"), panel);
    stopButton->setStyleSheet(QStringLiteral("background-color: white; padding: 5px; font-weight: bold;"));
    layout->addWidget(stopButton);
    // Queued: stop() deletes the panel and runs a modal dialog, so let the click finish first.
    connect(stopButton, &QPushButton::clicked, this, &LongShotSession::stop, Qt::QueuedConnection);
    return panel;
}

void LongShotSession::grabFrame()
{
    const QImage frame = grab(selection);
    if (!frame.isNull()) frameList.append(frame);
}

void LongShotSession::stop()
{
    if (!isRecording()) return;
    frameTimer->stop();
    frameTimer->deleteLater();
    frameTimer.clear();
    if (scrollPanel) {
        scrollPanel->close();
        scrollPanel->deleteLater();
        scrollPanel.clear();
    }

    previewing = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage stitched = stitchFrames(frameList);
    QApplication::restoreOverrideCursor();

    {
        PreviewDialog dialog(stitched);
        dialog.exec();
    }
    previewing = false;
    emit finished();
}
