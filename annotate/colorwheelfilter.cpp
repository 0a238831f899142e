/*
 * Steps through a fixed ring of colours and hands wheel movement to a callback. The filter knows
 * nothing of the colours; cycledColor works out the next one from a delta.
 */
#include "annotate/colorwheelfilter.h"

#include <QWheelEvent>

const QVector<QColor> &colorCycle()
{
    static const QVector<QColor> colors = {
        QColor(Qt::red),     QColor(255, 165, 0),   QColor(Qt::yellow),   QColor(Qt::green), QColor(Qt::cyan),
        QColor(Qt::blue),    QColor(Qt::magenta),   QColor(Qt::black),    QColor(Qt::white), QColor(Qt::gray),
        QColor(Qt::darkRed), QColor(Qt::darkGreen), QColor(Qt::darkBlue),
    };
    return colors;
}

QColor cycledColor(const QColor &current, int delta)
{
    const QVector<QColor> &colors = colorCycle();
    const int count = colors.size();
    // indexOf gives -1 for an unlisted colour, which becomes 0, so a step up from it lands on
    // orange, the second entry.
    int i = qMax(0, colors.indexOf(current));
    if (delta > 0)
        i = (i + 1) % count;
    else if (delta < 0)
        i = (i + count - 1) % count;
    return colors.at(i);
}

ColorWheelFilter::ColorWheelFilter(QObject *parent) : QObject(parent) {}

bool ColorWheelFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        if (callback) callback(static_cast<QWheelEvent *>(event)->angleDelta().y());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
