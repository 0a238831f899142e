#include "capture/loupe.h"

QRect loupeSourceRect(const QPoint &cursor, const QSize &screen)
{
    const QRect source(QPoint(cursor.x() - 23, cursor.y() - 13), QPoint(cursor.x() + 22, cursor.y() + 12));
    return source & QRect(QPoint(0, 0), screen);
}

QRect loupeBox(const QPoint &cursor, const QSize &overlay)
{
    const int left = cursor.x() + 155 > overlay.width() ? cursor.x() - 155 : cursor.x() + 15;
    const int top = cursor.y() + 130 > overlay.height() ? cursor.y() - 130 : cursor.y() + 15;
    return QRect(left, top, 140, 80);
}

QRect loupePanel(const QRect &box)
{
    return QRect(box.left(), box.top() + 80, 140, 75);
}

QRect loupeArea(const QPoint &cursor, const QSize &overlay)
{
    const QRect box = loupeBox(cursor, overlay);
    // The 2 px border and the crosshair's square caps reach just past the box.
    return (box | loupePanel(box)).adjusted(-3, -3, 3, 3);
}

QString colorCode(const QColor &color, bool rgb)
{
    if (rgb) return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString loupeText(const QColor &color, bool rgb)
{
    const QString line = rgb ? QStringLiteral("RGB：") + colorCode(color, true)
                             : QStringLiteral("HEX：") + colorCode(color, false);
    return QStringLiteral("%1\nShift：切换颜色格式\n C 或右键复制颜色代码").arg(line);
}
