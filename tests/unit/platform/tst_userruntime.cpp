#include "platform/userruntime.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class UserRuntimeTest : public QObject
{
    Q_OBJECT
private slots:
    void runtimeVariableWins();
    void runUserWhenNoVariable();
    void fallbackDependsOnTheUserOnly();
    void refusesAForeignOrFakeFolder();
    void lockIsExclusiveAndReleased();
};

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
    QVERIFY(QDir().mkdir(xdg));
    ::chmod(QFile::encodeName(xdg).constData(), 0755);
    QString error;
    QCOMPARE(UserRuntime::directory(QFile::encodeName(xdg), tmp.path() + "/run", tmp.path(), &error), xdg);
    QCOMPARE(mode(xdg), 0700); // made private
}

void UserRuntimeTest::runUserWhenNoVariable()
{
    QTemporaryDir tmp;
    const QString runUser = tmp.path() + "/run/" + QString::number(::getuid());
    QVERIFY(QDir().mkpath(runUser));
    QString error;
    QCOMPARE(UserRuntime::directory(QByteArray(), tmp.path() + "/run", tmp.path() + "/tmp", &error), runUser);
}

void UserRuntimeTest::fallbackDependsOnTheUserOnly()
{
    QTemporaryDir tmp;
    QString error;
    const QString expected = tmp.path() + "/snipora-" + QString::number(::getuid());
    qputenv("TMPDIR", QFile::encodeName(tmp.path() + "/elsewhere"));
    QCOMPARE(UserRuntime::directory(QByteArray(), tmp.path() + "/no-run", tmp.path(), &error), expected);
    QCOMPARE(UserRuntime::directory(QByteArray(), tmp.path() + "/no-run", tmp.path(), &error), expected);
    QCOMPARE(mode(expected), 0700);
}

void UserRuntimeTest::refusesAForeignOrFakeFolder()
{
    QTemporaryDir tmp;
    QString error;
    // A link planted where the private folder goes is not followed.
    const QString target = tmp.path() + "/target";
    QVERIFY(QDir().mkdir(target));
    QVERIFY(QFile::link(target, tmp.path() + "/snipora-" + QString::number(::getuid())));
    QVERIFY(UserRuntime::directory(QByteArray(), tmp.path() + "/no-run", tmp.path(), &error).isEmpty());
    QVERIFY(!error.isEmpty());
    // A file is no folder.
    QFile file(tmp.path() + "/file");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    error.clear();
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

void UserRuntimeTest::lockIsExclusiveAndReleased()
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/snipora.lock";
    bool busy = true;
    QString error;
    {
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
