/*
 * Checks how the program picks its private runtime folder and how its lock file keeps a second
 * holder out. The folder is searched for in order: the runtime variable, then a folder named after
 * the user id below a run folder, then one in the user's cache. Variable, run folder and home are
 * passed in as arguments, which lets each test build its own small file system in a temporary
 * folder. A refusal is an empty path together with an error text.
 */
#include "platform/userruntime.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The slots use real files, links and permissions. Cases with a folder of another user need chown
// and therefore run only as root.
class UserRuntimeTest : public QObject
{
    Q_OBJECT
private slots:
    void runtimeVariableWins();
    void runUserWhenNoVariable();
    void fallbackDependsOnTheUserOnly();
    void fallbackOthersCannotTake();
    void saysWhatIsWrong_data();
    void saysWhatIsWrong();
    void refusesAForeignOrFakeFolder();
    void lockThatIsALinkSaysSo();
    void lockIsExclusiveAndReleased();
};

// Uses lstat, so a link is reported as itself and not as its target. For a path that does not
// exist the zeroed struct gives 0, which no expected mode here equals.
static int mode(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

void UserRuntimeTest::runtimeVariableWins()
{
    QTemporaryDir tmp;
    const QString xdg = tmp.path() + "/xdg";
    // Starts wider than allowed on purpose, so that the 0700 checked below can only come from the
    // call.
    QVERIFY(QDir().mkdir(xdg));
    ::chmod(QFile::encodeName(xdg).constData(), 0755);
    QString error;
    QCOMPARE(UserRuntime::directory(QFile::encodeName(xdg), tmp.path() + "/run", tmp.path(), &error), xdg);
    QCOMPARE(mode(xdg), 0700); // made private
}

void UserRuntimeTest::runUserWhenNoVariable()
{
    QTemporaryDir tmp;
    // The folder is named after the numeric user id, so the test has to build that name from
    // getuid too.
    const QString runUser = tmp.path() + "/run/" + QString::number(::getuid());
    QVERIFY(QDir().mkpath(runUser));
    QString error;
    QCOMPARE(UserRuntime::directory(QByteArray(), tmp.path() + "/run", tmp.path() + "/tmp", &error), runUser);
}

void UserRuntimeTest::fallbackDependsOnTheUserOnly()
{
    QTemporaryDir tmp;
    QString error;
    const QString home = tmp.path() + "/home";
    QVERIFY(QDir().mkdir(home));
    const QString expected = home + "/.cache/snipora-runtime";
    qputenv("TMPDIR", QFile::encodeName(tmp.path() + "/elsewhere"));
    // The first call has to create both .cache and the folder in it, as only home exists. The
    // second finds them in place and must accept its own folder.
    QCOMPARE(UserRuntime::directory(QByteArray(), tmp.path() + "/no-run", home, &error), expected);
    QCOMPARE(UserRuntime::directory(QByteArray(), tmp.path() + "/no-run", home, &error), expected);
    QCOMPARE(mode(expected), 0700);
}

void UserRuntimeTest::fallbackOthersCannotTake()
{
    // Another user creating /tmp/snipora-<uid> first used to stop every start: the fallback is in
    // the user's home, never in a folder everyone may write to.
    QTemporaryDir tmp;
    const QString home = tmp.path() + "/home";
    QVERIFY(QDir().mkdir(home));
    QString error;
    const QString chosen = UserRuntime::directory(QByteArray(), tmp.path() + "/no-run", home, &error);
    // Checked first so that a refusal prints its reason; the path checks below would only say that
    // they failed.
    QVERIFY2(!chosen.isEmpty(), qPrintable(error));
    QVERIFY(!chosen.startsWith(QStringLiteral("/tmp/snipora-")));
    QVERIFY(chosen.startsWith(home));
}

// Each row breaks one thing and names a part of the message that must appear, so the wording
// around it may change.
void UserRuntimeTest::saysWhatIsWrong_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("words");
    QTest::newRow("no home") << "no home"
                             << "XDG_RUNTIME_DIR is not set";
    QTest::newRow("cache folder is a file") << "cache file"
                                            << ".cache";
    QTest::newRow("runtime folder of another user") << "foreign"
                                                    << "not a folder of this user";
    QTest::newRow("runtime folder is a link") << "link"
                                              << "not a folder of this user";
}

void UserRuntimeTest::saysWhatIsWrong()
{
    QFETCH(QString, setup);
    QFETCH(QString, words);
    QTemporaryDir tmp;
    const QString home = tmp.path() + "/home";
    // Without a home there is nowhere left to go, as the variable is empty and the run folder is
    // missing as well.
    if (setup != QLatin1String("no home")) QVERIFY(QDir().mkdir(home));
    if (setup == QLatin1String("cache file")) {
        QFile file(home + "/.cache");
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (setup == QLatin1String("foreign")) {
        // Only root may give a folder away, so for other users this row is skipped and not failed.
        if (::getuid() != 0) QSKIP("another user's folder needs root");
        QVERIFY(QDir().mkpath(home + "/.cache/snipora-runtime"));
        QCOMPARE(::chown(QFile::encodeName(home + "/.cache/snipora-runtime").constData(), 65534, 65534), 0);
    } else if (setup == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(home + "/.cache"));
        // The link leads to a real folder of this same user, so the refusal must come from the
        // link itself and not from its target.
        QVERIFY(QFile::link(tmp.path(), home + "/.cache/snipora-runtime"));
    }
    QString error;
    QVERIFY(UserRuntime::directory(QByteArray(), tmp.path() + "/no-run", home, &error).isEmpty());
    QVERIFY2(error.contains(words), qPrintable(error));
}

void UserRuntimeTest::refusesAForeignOrFakeFolder()
{
    QTemporaryDir tmp;
    QString error;
    // A file is no folder.
    QFile file(tmp.path() + "/file");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    error.clear();
    // The home given here could hold the fallback, yet the result must be empty: a runtime
    // variable that is set but unusable is an error and is not passed over.
    QVERIFY(
        UserRuntime::directory(QFile::encodeName(file.fileName()), tmp.path(), tmp.path(), &error).isEmpty());
    QVERIFY(!error.isEmpty());
    if (::getuid() == 0) {
        // Another user's folder.
        const QString foreign = tmp.path() + "/foreign";
        QVERIFY(QDir().mkdir(foreign));
        QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        QVERIFY(UserRuntime::directory(QFile::encodeName(foreign), tmp.path(), tmp.path(), &error).isEmpty());
    }
}

// A link at the lock's place is refused, and this is not the same as being busy: busy starts as
// true and must come back false. The link's target does not exist, and the last check shows that
// it was not created through the link either.
void UserRuntimeTest::lockThatIsALinkSaysSo()
{
    QTemporaryDir tmp;
    QVERIFY(QFile::link(tmp.path() + "/elsewhere", tmp.path() + "/snipora.lock"));
    ProcessLock lock;
    bool busy = true;
    QString error;
    QVERIFY(!lock.tryLock(tmp.path() + "/snipora.lock", &busy, &error));
    QVERIFY(!busy);
    QVERIFY2(error.contains(QStringLiteral("is a link")), qPrintable(error));
    QVERIFY(!QFileInfo::exists(tmp.path() + "/elsewhere"));
}

void UserRuntimeTest::lockIsExclusiveAndReleased()
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/snipora.lock";
    bool busy = true;
    QString error;
    {
        // Both locks live in one process, so the lock must hold between objects too, which fcntl
        // record locks, owned by the process, would not give. The end of this block destroys both,
        // and the file must then be free again.
        ProcessLock first;
        QVERIFY(first.tryLock(path, &busy, &error));
        QVERIFY(!busy);
        ProcessLock second;
        QVERIFY(!second.tryLock(path, &busy, &error));
        QVERIFY(busy);
    }
    ProcessLock again;
    QVERIFY(again.tryLock(path, &busy, &error));
}

QTEST_GUILESS_MAIN(UserRuntimeTest)
#include "tst_userruntime.moc"
