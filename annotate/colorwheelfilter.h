#pragma once

#include <QColor>
#include <QObject>
#include <QVector>
#include <functional>

// The colours a wheel over a colour button steps through, in order.
const QVector<QColor> &colorCycle();
// One wheel step from current: up (delta > 0) to the next entry, down to the previous one, zero
// stays. A colour outside the cycle counts as its first entry.
QColor cycledColor(const QColor &current, int delta);

// Turns wheel events on the watched widget into calls of callback with the vertical angle
// delta, and swallows them; every other event passes on.
class ColorWheelFilter : public QObject
{
    Q_OBJECT
public:
    explicit ColorWheelFilter(QObject *parent = nullptr);

    std::function<void(int)> callback;

    bool eventFilter(QObject *watched, QEvent *event) override;
};
