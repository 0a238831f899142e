/*
 * Works out where the loupe's box and colour panel lie and what the panel says. The repaint area
 * is derived from the box and panel functions, so it follows changes to the layout. The panel font
 * is fitted by measuring the same text the panel builds, and its size cache is the only state kept
 * here.
 */
#include "capture/loupe.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>

QRect loupeSourceRect(const QPoint &cursor, const QSize &screen)
{
    // Both corners are inclusive: 23 + 1 + 22 = 46 wide and 13 + 1 + 12 = 26 high. With the cursor
    // at (0, 0) the cut below leaves 23 x 13.
    const QRect source(QPoint(cursor.x() - 23, cursor.y() - 13), QPoint(cursor.x() + 22, cursor.y() + 12));
    return source & QRect(QPoint(0, 0), screen);
}

QRect loupeBox(const QPoint &cursor, const QRect &screen)
{
    const int x = cursor.x() - screen.left();
    const int y = cursor.y() - screen.top();
    int left = x + 155 > screen.width() ? x - 155 : x + 15;
    int top = y + 130 > screen.height() ? y - 130 : y + 15;
    // Box and panel together are 140 x 155.
    left = qMax(0, qMin(left, screen.width() - 140));
    // The flip test reserves 130 px but box and panel need 155, so this clamp matters: on a 1080
    // px high screen, y = 940 gives top 955, pulled up to 925.
    top = qMax(0, qMin(top, screen.height() - 155));
    return QRect(screen.left() + left, screen.top() + top, 140, 80);
}

QRect loupePanel(const QRect &box)
{
    return QRect(box.left(), box.top() + 80, 140, 75);
}

QRect loupeArea(const QPoint &cursor, const QRect &screen)
{
    const QRect box = loupeBox(cursor, screen);
    // The 2 px border and the crosshair's square caps reach just past the box.
    return (box | loupePanel(box)).adjusted(-3, -3, 3, 3);
}

QString colorCode(const QColor &color, bool rgb)
{
    if (rgb) return QStringLiteral("%1,%2,%3").arg(color.red()).arg(color.green()).arg(color.blue());
    // Each component is padded to two digits, so 10 becomes 0A and (255, 10, 0) gives #FF0A00.
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString loupeText(const QColor &color, bool rgb)
{
    const QString line = rgb ? QCoreApplication::translate("Loupe", "RGB：") + colorCode(color, true)
                             : QCoreApplication::translate("Loupe", "HEX：") + colorCode(color, false);
    return QCoreApplication::translate("Loupe", "%1\nShift：切换颜色格式\n C 或右键复制颜色代码").arg(line);
}

QFont loupePanelFont(const QFont &base, int panelWidth)
{
    static QHash<QString, int> fitted; // point size by font and width
    const QString key = base.key() + QLatin1Char('/') + QString::number(panelWidth);
    QFont font = base;
    auto it = fitted.constFind(key);
    if (it != fitted.constEnd()) {
        font.setPointSize(*it);
        return font;
    }
    const int room = panelWidth - 6;
    // Components of 255 take three digits each, giving the RGB line its greatest length.
    const QStringList widest = {loupeText(QColor(255, 255, 255), true),
                                loupeText(QColor(255, 255, 255), false)};
    auto fits = [&](const QFont &f) {
        const QFontMetrics metrics(f);
        for (const QString &text : widest)
            if (metrics.boundingRect(QRect(0, 0, room, 1000), Qt::AlignCenter, text).width() > room)
                return false;
        return true;
    };
    font.setPointSize(8);
    // Stops at 5 pt even if the text is still too wide; that size is cached like a fitting one.
    while (font.pointSize() > 5 && !fits(font))
        font.setPointSize(font.pointSize() - 1);
    fitted.insert(key, font.pointSize());
    return font;
}
