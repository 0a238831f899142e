/*
 * Sends made-up mouse and wheel events straight to a widget, compares images pixel by pixel and
 * looks after the pins a test creates. Events go through sendEvent(), so their handlers have
 * finished when a helper returns. A test class calls useTemporarySettings() once before its first
 * pin, makePin() as often as needed and cleanup() after each test.
 */
#pragma once
// Helpers shared by the pinned-window widget tests: synthetic input and a fixture that owns the pins of one
// test and a private settings store.
#include "annotate/items.h"
#include "pin/pintoolbar.h"
#include "pin/pinwidget.h"
#include "settings/settingsstore.h"
#include "tests/support/modalanswer.h"
#include "tests/support/patternpicture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>
#include <functional>
#include <memory>

inline void mouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                  Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  QPoint global = QPoint())
{
    // A null point means "derive it from pos". QPoint(0, 0) is null too, so an explicit global
    // position at the screen origin is replaced as well.
    if (global.isNull()) global = w->mapToGlobal(pos);
    QMouseEvent event(type, pos, global, button, buttons, mods);
    QApplication::sendEvent(w, &event);
}

// Press at from, move in steps of about stepLength, release at to.
inline void drag(QWidget *w, const QPoint &from, const QPoint &to,
                 Qt::KeyboardModifiers mods = Qt::NoModifier,
                 Qt::KeyboardModifiers releaseMods = Qt::NoModifier, int stepLength = 4)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
    // At least one move is sent even when from equals to. A drag of 160 pixels with the default
    // step gives 40 moves, and the last lands exactly on to.
    const int steps = qMax(1, int(QLineF(from, to).length() / stepLength));
    for (int i = 1; i <= steps; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton, mods);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, releaseMods);
}

inline void wheel(QWidget *w, int delta, Qt::KeyboardModifiers mods)
{
    const QPointF pos(5, 5);
    QWheelEvent event(pos, w->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// The bounding rectangle of the pixels where a and b differ; null when they are equal.
inline QRect changedArea(const QImage &a, const QImage &b)
{
    // Starts null, and uniting a null rectangle with a pixel gives that pixel. The loops follow
    // the size of a, so b must be at least as large.
    QRect area;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) area |= QRect(x, y, 1, 1);
    return area;
}

// Measures the thickness of a horizontal stroke: the number of rows in column x that no longer
// match the original.
inline int inkRowsInColumn(const QImage &image, int x, const QImage &original)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += image.pixel(x, y) != original.pixel(x, y);
    return rows;
}

// Clipboard ownership on X11 is asynchronous; wait until the text is really there.
inline bool setClipboardText(const QString &text)
{
    QApplication::clipboard()->setText(text);
    return QTest::qWaitFor([&] { return QApplication::clipboard()->text() == text; }, 2000);
}

class PinFixture
{
public:
    QTemporaryDir config;
    // Guarded pointers, since a pin may be deleted during a test. Deleting the null left behind
    // does nothing.
    QList<QPointer<PinWidget>> pins;

    bool useTemporarySettings()
    {
        if (!config.isValid()) return false;
        // Must happen before settings are first opened, because QSettings::setPath() does not
        // affect objects that already exist.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
        return true;
    }

    PinWidget *makePin(const QPixmap &image, const QPoint &at = QPoint(100, 100), bool show = true)
    {
        auto *pin = new PinWidget(image);
        // The fixture owns the pin from here on, so tests must not keep the returned pointer past
        // cleanup().
        pins.append(pin);
        pin->move(at);
        if (show) {
            pin->show();
            if (!QTest::qWaitForWindowExposed(pin)) qWarning("pin not exposed");
        }
        return pin;
    }

    void cleanup()
    {
        // Pins go before the settings are cleared, so anything saved during their destruction is
        // wiped too.
        for (const QPointer<PinWidget> &pin : qAsConst(pins))
            delete pin.data();
        pins.clear();
        SettingsStore::open()->clear();
        // This value is shared by all pins. Left set, it could turn the next test's first eraser
        // click into the second of a double click.
        PinWidget::lastPinEraserClick = 0;
    }
};
