// Widget tests must meet the libraries the program meets: its windows are drawn without OpenGL,
// so no OpenGL integration or driver (a GLX vendor library, a DRI module) may be in a test process
// after a window is shown either. The dispatch libraries QtGui links are always there.
#include <QApplication>
#include <QFile>
#include <QWidget>
#include <QtTest>

namespace
{
QStringList openGlMappings()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text)) return {QStringLiteral("(maps unreadable)")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString text = QString::fromLocal8Bit(line);
        if (text.contains(QLatin1String("xcbglintegrations/")) || text.contains(QLatin1String("/libGLX_")) ||
            text.contains(QLatin1String("/libEGL")) || text.contains(QLatin1String("_dri.so")))
            found << text.section(QLatin1Char(' '), -1);
    }
    found.removeDuplicates();
    return found;
}
} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT
private slots:
    void windowsLoadNoOpenGl_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<bool>("translucent");
        QTest::newRow("managed window") << int(Qt::Window) << false;
        QTest::newRow("frameless overlay")
            << int(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint) << false;
        QTest::newRow("translucent tool window") << int(Qt::Tool | Qt::FramelessWindowHint) << true;
    }

    void windowsLoadNoOpenGl()
    {
        QFETCH(int, flags);
        QFETCH(bool, translucent);
        QWidget window(nullptr, Qt::WindowFlags(flags));
        window.setAttribute(Qt::WA_TranslucentBackground, translucent);
        window.resize(120, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.repaint();
        const QStringList found = openGlMappings();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String(", "))));
    }
};

QTEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
