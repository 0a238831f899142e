/*
 * Builds the recording panel and the texts it shows. The panel keeps no recording state: button
 * clicks and Escape leave it as signals, and its owner passes progress and the paused state back
 * in.
 */
#include "record/recordpanel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

// Hours appear only when there are some: 3725000 ms is 3725 s, so minutes are 62 % 60 = 2 and the
// text is "1:02:05". Negative times count as 0.
QString recordingTimeText(qint64 elapsedMs)
{
    const qint64 s = qMax<qint64>(0, elapsedMs) / 1000;
    const QString mmss = QStringLiteral("%1:%2")
                             .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                             .arg(s % 60, 2, 10, QLatin1Char('0'));
    return s >= 3600 ? QStringLiteral("%1:%2").arg(s / 3600).arg(mmss) : mmss;
}

QString recordingSizeText(qint64 bytes)
{
    const double mb = double(qMax<qint64>(0, bytes)) / (1024.0 * 1024.0);
    return mb < 10 ? QStringLiteral("%1 MB").arg(mb, 0, 'f', 1) : QStringLiteral("%1 MB").arg(qRound64(mb));
}

RecordPanel::RecordPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Snipora recording"));
    setObjectName(QStringLiteral("recordPanel"));
    // Showing the panel must not take the focus from the window being recorded.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    auto *dot = new QLabel(QStringLiteral("\u25cf"), this);
    dot->setStyleSheet(QStringLiteral("color: #e02020;"));
    // The labels and the pause button are members because their text changes later; the other
    // widgets only need their parent, which deletes them.
    elapsed = new QLabel(recordingTimeText(0), this);
    elapsed->setObjectName(QStringLiteral("recordElapsed"));
    size = new QLabel(recordingSizeText(0), this);
    size->setObjectName(QStringLiteral("recordSize"));
    pause = new QPushButton(tr("暂停"), this);
    pause->setObjectName(QStringLiteral("recordPause"));
    auto *stop = new QPushButton(tr("停止"), this);
    stop->setObjectName(QStringLiteral("recordStop"));
    auto *cancel = new QPushButton(tr("取消"), this);
    cancel->setObjectName(QStringLiteral("recordCancel"));
    layout->setSpacing(4);
    for (QWidget *w :
         {static_cast<QWidget *>(dot), static_cast<QWidget *>(elapsed), static_cast<QWidget *>(size)})
        layout->addWidget(w);
    for (QPushButton *b : {pause, stop, cancel}) {
        b->setFixedWidth(kButtonWidth);
        // A click on a button does not give it the keyboard focus, so keys still go to the panel,
        // where keyPressEvent() handles Escape.
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    connect(pause, &QPushButton::clicked, this, &RecordPanel::pauseClicked);
    connect(stop, &QPushButton::clicked, this, &RecordPanel::stopClicked);
    connect(cancel, &QPushButton::clicked, this, &RecordPanel::cancelClicked);
    adjustSize();
}

void RecordPanel::showProgress(qint64 elapsedMs, qint64 bytes)
{
    elapsed->setText(recordingTimeText(elapsedMs));
    size->setText(recordingSizeText(bytes));
}

void RecordPanel::showPaused(bool paused)
{
    // The button names what the next click does. Both texts send the same pauseClicked(), and the
    // owner decides which way to switch.
    pause->setText(paused ? tr("继续") : tr("暂停"));
}

void RecordPanel::keyPressEvent(QKeyEvent *event)
{
    // Reached only while the panel has the keyboard focus, which showing it does not give.
    if (event->key() == Qt::Key_Escape) {
        emit cancelClicked();
        return;
    }
    QWidget::keyPressEvent(event);
}
