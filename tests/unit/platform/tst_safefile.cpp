/*
 * Checks that writing and opening files cannot be misled by what lies at the path: links, FIFOs,
 * folders or devices. init() builds a fresh folder for each data row, with a file of the user's
 * own (victim) next to a folder that everyone may write to (shared), and cleanup() removes it.
 * Each test then plants something, runs AtomicFile or SafeRead on it, and looks at the result on
 * disk as well as the returned value. Planting links owned by another user needs root, so without
 * it the tests are skipped.
 */
#include "platform/safefile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Another local user: nobody, who owns nothing here.
constexpr uid_t otherUser = 65534;

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// The link is made as the current user and then given away. lchown() changes the link itself;
// chown() would follow it and change the owner of the target.
bool makeLink(const QString &to, const QString &at, bool foreign)
{
    if (::symlink(native(to).constData(), native(at).constData()) != 0) return false;
    return !foreign || ::lchown(native(at).constData(), otherUser, otherUser) == 0;
}

// The marker keeps a missing file apart from an empty one.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// lstat() looks at the entry itself, not at what a link points to. The mask keeps the sticky and
// set-id bits along with the permissions; -1 means there is no such entry.
int modeOf(const QString &path)
{
    struct stat st = {};
    return ::lstat(native(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

bool isLink(const QString &path)
{
    struct stat st = {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The chain stops at the first failure, so commit() runs only after a complete write. The reason
// is read afterwards in either case and is None on success.
bool write(const QString &path, const QByteArray &bytes, bool isPrivate, AtomicFile::Failure *why)
{
    AtomicFile file(path);
    file.setPrivate(isPrivate);
    const bool done = file.open() && file.device().write(bytes) == bytes.size() && file.commit();
    *why = file.failure();
    return done;
}
} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writes_data();
    void writes();
    void permissions_data();
    void permissions();
    void openRegularFileOnly_data();
    void openRegularFileOnly();

private:
    QTemporaryDir *root = nullptr;
    QString victim; // a file of this user outside the shared folder
    QString shared; // a sticky folder everyone may write to
};

void TestSafeFile::init()
{
    // The tests use root without checking it, so they must not run when init() stops here.
    // cleanup() copes, as deleting a null pointer does nothing.
    if (::geteuid() != 0) QSKIP("planting another user's links needs root");
    root = new QTemporaryDir;
    QVERIFY(root->isValid());
    victim = root->filePath(QStringLiteral("notes.txt"));
    QFile notes(victim);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("my notes");
    notes.close();
    shared = root->filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(shared));
    // Set with chmod() because the umask would trim the mode at creation. The sticky bit lets
    // everyone add entries but, root aside, only owners remove them, as in /tmp.
    QVERIFY(::chmod(native(shared).constData(), 01777) == 0);
}

void TestSafeFile::cleanup()
{
    delete root;
    root = nullptr;
}

void TestSafeFile::writes_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("name"); // written, relative to the shared folder
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("lands"); // where the bytes land when written (relative to root)

    const int none = int(AtomicFile::Failure::None);
    QTest::newRow("new name") << ""
                              << "shot.png" << true << none << "shared/shot.png";
    QTest::newRow("existing file replaced") << "file"
                                            << "shot.png" << true << none << "shared/shot.png";
    // The write goes through the link: the bytes land in notes.txt, and the link itself stays.
    QTest::newRow("own link followed") << "own link"
                                       << "shot.png" << true << none << "notes.txt";
    QTest::newRow("another user's link refused")
        << "foreign link"
        << "shot.png" << false << int(AtomicFile::Failure::ForeignLink) << "";
    QTest::newRow("own link to nothing refused")
        << "own dangling link"
        << "shot.png" << false << int(AtomicFile::Failure::DanglingLink) << "";
    // Whose link it is counts before where it leads: this reports ForeignLink, while the same link
    // owned by the user reports DanglingLink.
    QTest::newRow("another user's link to nothing refused")
        << "foreign dangling link"
        << "shot.png" << false << int(AtomicFile::Failure::ForeignLink) << "";
    // The last name, notes.txt, is a plain file of the user's; the link is the folder before it.
    // So the folders on the way are checked as well.
    QTest::newRow("another user's folder link refused")
        << "foreign folder link"
        << "sub/notes.txt" << false << int(AtomicFile::Failure::ForeignLink) << "";
    QTest::newRow("own folder link followed") << "own folder link"
                                              << "sub/notes.txt" << true << none << "notes.txt";
    QTest::newRow("FIFO refused") << "fifo"
                                  << "shot.png" << false << int(AtomicFile::Failure::NotRegularFile) << "";
    QTest::newRow("folder refused") << "folder"
                                    << "shot.png" << false << int(AtomicFile::Failure::NotRegularFile) << "";
    // Nothing suspicious here, just a folder that does not exist, so the failure is the general
    // System one.
    QTest::newRow("missing folder") << ""
                                    << "none/shot.png" << false << int(AtomicFile::Failure::System) << "";
}

void TestSafeFile::writes()
{
    QFETCH(QString, setup);
    QFETCH(QString, name);
    QFETCH(bool, written);
    QFETCH(int, failure);
    QFETCH(QString, lands);

    const QString shot = shared + QStringLiteral("/shot.png");
    // The target of the dangling links. It never exists beforehand, so finding it later would mean
    // that a write had followed one.
    const QString nowhere = root->filePath(QStringLiteral("created-by-a-link.png"));
    if (setup == QLatin1String("file")) {
        QFile old(shot);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    } else if (setup == QLatin1String("own link")) {
        QVERIFY(makeLink(victim, shot, false));
    } else if (setup == QLatin1String("foreign link")) {
        QVERIFY(makeLink(victim, shot, true));
    } else if (setup == QLatin1String("own dangling link")) {
        QVERIFY(makeLink(nowhere, shot, false));
    } else if (setup == QLatin1String("foreign dangling link")) {
        QVERIFY(makeLink(nowhere, shot, true));
    } else if (setup == QLatin1String("foreign folder link")) {
        // "sub" leads to root, which makes "sub/notes.txt" the victim file.
        QVERIFY(makeLink(root->path(), shared + QStringLiteral("/sub"), true));
    } else if (setup == QLatin1String("own folder link")) {
        QVERIFY(makeLink(root->path(), shared + QStringLiteral("/sub"), false));
    } else if (setup == QLatin1String("fifo")) {
        // Opening a FIFO can wait for the other end, and nobody is there. The time limit further
        // down is meant for this case.
        QVERIFY(::mkfifo(native(shot).constData(), 0666) == 0);
    } else if (setup == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(shot));
    }
    // Taken after the setup, so that any difference later comes from the write alone.
    const QStringList before = QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QElapsedTimer clock;
    clock.start();
    AtomicFile::Failure why = AtomicFile::Failure::None;
    QCOMPARE(write(shared + QLatin1Char('/') + name, "new picture", false, &why), written);
    QVERIFY2(clock.elapsed() < 5000, "never blocks");
    QCOMPARE(int(why), failure);
    if (written) {
        QCOMPARE(contents(root->filePath(lands)), QByteArray("new picture"));
    } else {
        QCOMPARE(contents(victim), QByteArray("my notes"));
        QVERIFY(!QFileInfo::exists(nowhere));
    }
    // A link the user owns stays the link it was.
    if (setup.startsWith(QLatin1String("own")) || setup.startsWith(QLatin1String("foreign")))
        QVERIFY(isLink(setup.contains(QLatin1String("folder")) ? shared + QStringLiteral("/sub") : shot));
    // No staged file is left behind, whatever happened.
    QStringList after = QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Only the "new name" row may add an entry. In the "file" row shot.png is already in the first
    // list.
    if (written && setup.isEmpty()) after.removeOne(QStringLiteral("shot.png"));
    QCOMPARE(after, before);
    // Writes through a link land in root and not in shared, so leftovers are searched for here
    // too.
    QCOMPARE(QDir(root->path()).entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot).filter(".part"),
             QStringList());
}

void TestSafeFile::permissions_data()
{
    QTest::addColumn<int>("existingMode"); // -1: no file yet
    QTest::addColumn<bool>("isPrivate");
    QTest::addColumn<int>("expected");

    // 0666 & ~0022 is 0644.
    QTest::newRow("new file follows the umask") << -1 << false << (0666 & ~0022);
    // 0640 differs from the 0644 a new file would get, so it shows that the mode was taken over
    // from the old file.
    QTest::newRow("existing mode kept") << 0640 << false << 0640;
    QTest::newRow("new private file") << -1 << true << 0600;
    QTest::newRow("private file kept private") << 0600 << true << 0600;
    // Being private wins over keeping the existing mode.
    QTest::newRow("private file left readable by everyone is closed") << 0644 << true << 0600;
}

void TestSafeFile::permissions()
{
    QFETCH(int, existingMode);
    QFETCH(bool, isPrivate);
    QFETCH(int, expected);
    // The umask belongs to the whole process. A fixed one makes the expected modes independent of
    // the shell that started the test.
    const mode_t oldMask = ::umask(0022);
    const QString path = root->filePath(QStringLiteral("settings.conf"));
    if (existingMode >= 0) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        // Set explicitly, since open() creates the file with a mode that depends on the umask.
        QVERIFY(::chmod(native(path).constData(), mode_t(existingMode)) == 0);
    }
    AtomicFile::Failure why;
    const bool done = write(path, "apiKey=secret", isPrivate, &why);
    ::umask(oldMask);
    // Checked only once the umask is back, because a failing QVERIFY leaves the function at once.
    QVERIFY(done);
    // Compared as octal text so that a failure reads "644" and not "420".
    QCOMPARE(QString::number(modeOf(path), 8), QString::number(expected, 8));
}

void TestSafeFile::openRegularFileOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opened");
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("FIFO without a writer") << "fifo" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("device") << "device" << false;
}

void TestSafeFile::openRegularFileOnly()
{
    QFETCH(QString, kind);
    QFETCH(bool, opened);
    QString path = root->filePath(QStringLiteral("picture.png"));
    if (kind == QLatin1String("file")) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("bytes");
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(native(path).constData(), 0600) == 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("device")) {
        // Reading this device never reaches an end, so readAll() on it would not return.
        path = QStringLiteral("/dev/zero");
    }
    QElapsedTimer clock;
    clock.start();
    QFile file;
    QCOMPARE(SafeRead::openRegularFile(file, path), opened);
    // A plain open for reading would wait for a writer on the FIFO, so a refusal has to come
    // without waiting.
    QVERIFY2(clock.elapsed() < 5000, "never blocks");
    // A missing path is refused too but does not count as non-regular, so the two results together
    // tell "not there" from "wrong kind".
    QCOMPARE(SafeRead::isNonRegular(path), kind == QLatin1String("fifo") || kind == QLatin1String("folder") ||
                                               kind == QLatin1String("device"));
    if (opened) QCOMPARE(file.readAll(), QByteArray("bytes"));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
