/*
 * Checks what parseCommandLine makes of an argument list, which ends in one of three outcomes: a
 * request to run, a usage error or text to print. Each outcome has a table of argument lists and a
 * test that parses every row with the version "1.3". Requests are compared member by member, while
 * errors and printed text are matched on a telling part, so the wording around it may change.
 * Together the tables also fix the defaults the parser fills in and the limits it puts on numbers.
 */
#include "command/commandline.h"

#include <QtTest>

// Lets a CaptureRequest be stored in a test data column and fetched again by QFETCH.
Q_DECLARE_METATYPE(CaptureRequest)

class CommandLineTest : public QObject
{
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void usageErrors_data();
    void usageErrors();
    void printed_data();
    void printed();
};

// Members other than the kind keep their defaults, so a row states only what its arguments are
// expected to change.
static CaptureRequest make(CommandKind kind)
{
    CaptureRequest r;
    r.kind = kind;
    return r;
}

void CommandLineTest::requests_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<CaptureRequest>("expected");

    QTest::newRow("no arguments: the plain start") << QStringList() << make(CommandKind::Start);
    QTest::newRow("resident") << QStringList{"--resident"} << make(CommandKind::Resident);

    // One variable serves several rows. Streaming it into a row stores a copy, so later changes
    // leave earlier rows alone; but a value set here stays for the following rows until make()
    // starts afresh.
    CaptureRequest r = make(CommandKind::Gui);
    QTest::newRow("gui alone leaves outputs to the user") << QStringList{"gui"} << r;
    r.freeForm = true;
    r.delayMs = 500;
    r.path = "out.png";
    r.clipboard = true;
    r.pin = true;
    QTest::newRow("gui with every option")
        << QStringList{"gui", "--freeform", "--delay", "500", "--path", "out.png", "--clipboard", "--pin"}
        << r;
    // Shares the expected request with the row above: "--delay 500" and "--delay=500" must mean
    // the same.
    QTest::newRow("gui with = values")
        << QStringList{"gui", "--freeform", "--delay=500", "--path=out.png", "--clipboard", "--pin"} << r;

    r = make(CommandKind::Full);
    // The clipboard is filled in by the parser when no output is named. The next rows name a path,
    // raw or pin, and each of these alone is enough to keep the clipboard off.
    r.clipboard = true;
    QTest::newRow("full without outputs goes to the clipboard") << QStringList{"full"} << r;
    r = make(CommandKind::Full);
    r.path = "/tmp/x";
    QTest::newRow("full to a path only") << QStringList{"full", "--path", "/tmp/x"} << r;
    r = make(CommandKind::Full);
    r.raw = true;
    r.delayMs = 0;
    QTest::newRow("full raw, zero delay") << QStringList{"full", "--raw", "--delay", "0"} << r;
    r = make(CommandKind::Full);
    r.pin = true;
    QTest::newRow("full pinned only") << QStringList{"full", "--pin"} << r;

    r = make(CommandKind::Screen);
    r.screen = 1;
    r.clipboard = true;
    QTest::newRow("screen by number") << QStringList{"screen", "--number", "1"} << r;
    // -1 stands for the screen under the pointer. The clipboard stays set from the row above, as
    // this command line names no output either.
    r.screen = -1;
    QTest::newRow("screen under the pointer") << QStringList{"screen"} << r;

    r = make(CommandKind::Region);
    r.region = QRect(10, 20, 300, 200);
    r.raw = true;
    QTest::newRow("region") << QStringList{"region", "10,20,300,200", "--raw"} << r;
    // The argument begins with a dash yet must be read as the region, not as an unknown option.
    r.region = QRect(-1280, 0, 5, 6);
    QTest::newRow("region at a negative x") << QStringList{"region", "--raw", "-1280,0,5,6"} << r;

    r = make(CommandKind::Pin);
    r.file = "a.png";
    QTest::newRow("pin") << QStringList{"pin", "a.png"} << r;
    // After "--" everything is positional, which is the way to pass a file whose name starts with
    // a dash.
    r.file = "-odd.png";
    QTest::newRow("pin a file named like an option after --") << QStringList{"pin", "--", "-odd.png"} << r;

    r = make(CommandKind::Record);
    // Without options a recording gets a format and a frame rate but, unlike a full capture, no
    // clipboard output. The row takes the rate from the constant, so it follows a change of the
    // default, whereas "mp4" is fixed here.
    r.format = "mp4";
    r.fps = kDefaultRecordFps;
    QTest::newRow("record the screen under the pointer until stopped") << QStringList{"record"} << r;
    r.region = QRect(-10, 20, 300, 201);
    r.format = "webm";
    r.fps = 12;
    // The duration is typed in seconds and stored in milliseconds, so 5 becomes 5000. The delay is
    // typed in milliseconds already.
    r.durationMs = 5000;
    r.path = "/tmp/v";
    QTest::newRow("record with every option")
        << QStringList{"record", "--region", "-10,20,300,201", "--format", "webm", "--fps", "12",
                       "--duration", "5", "--path", "/tmp/v"}
        << r;
    r = make(CommandKind::Record);
    r.format = "mp4";
    // 60 is the highest rate accepted; 61 appears among the usage errors.
    r.fps = 60;
    r.screen = 1;
    QTest::newRow("record a screen") << QStringList{"record", "--screen=1", "--fps=60"} << r;
    r.format = "gif";
    r.fps = 10;
    QTest::newRow("record a GIF") << QStringList{"record", "--screen=1", "--format=gif", "--fps=10"} << r;
}

void CommandLineTest::requests()
{
    QFETCH(QStringList, args);
    QFETCH(CaptureRequest, expected);
    const ParsedCommandLine p = parseCommandLine(args, "1.3");
    // The text comes first so that an unexpected usage error shows its own message in the failure
    // instead of two differing outcome numbers.
    QCOMPARE(p.text, QString());
    QCOMPARE(int(p.outcome), int(ParsedCommandLine::Run));
    QCOMPARE(int(p.request.kind), int(expected.kind));
    QCOMPARE(p.request.freeForm, expected.freeForm);
    QCOMPARE(p.request.delayMs, expected.delayMs);
    QCOMPARE(p.request.path, expected.path);
    QCOMPARE(p.request.clipboard, expected.clipboard);
    QCOMPARE(p.request.pin, expected.pin);
    QCOMPARE(p.request.raw, expected.raw);
    QCOMPARE(p.request.screen, expected.screen);
    QCOMPARE(p.request.region, expected.region);
    QCOMPARE(p.request.file, expected.file);
    QCOMPARE(p.request.format, expected.format);
    QCOMPARE(p.request.fps, expected.fps);
    QCOMPARE(p.request.durationMs, expected.durationMs);
    // The comparisons above name the member that differs; this one also covers whatever else
    // operator== looks at, such as a member added later without a line of its own here.
    QVERIFY(p.request == expected);
}

void CommandLineTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    // The reasons are plain literals, which QTest turns into QString to fit this column.
    QTest::addColumn<QString>("reason"); // a part of the one-line message

    QTest::newRow("unknown command") << QStringList{"fulll"} << "unknown command 'fulll'";
    QTest::newRow("unknown first option") << QStringList{"--frobnicate"} << "unknown option '--frobnicate'";
    // Once a command is known, the message names it too, which tells a misspelt option from one
    // that belongs to another command.
    QTest::newRow("unknown option") << QStringList{"full", "--colour"}
                                    << "unknown option '--colour' for 'full'";
    QTest::newRow("short unknown option") << QStringList{"full", "-x"} << "unknown option '-x'";
    QTest::newRow("raw is not for gui") << QStringList{"gui", "--raw"} << "unknown option '--raw' for 'gui'";
    QTest::newRow("freeform is only for gui")
        << QStringList{"full", "--freeform"} << "'--freeform' for 'full'";
    QTest::newRow("number is only for screen")
        << QStringList{"full", "--number", "0"} << "'--number' for 'full'";
    QTest::newRow("pin takes no options")
        << QStringList{"pin", "--clipboard", "a.png"} << "'--clipboard' for 'pin'";
    QTest::newRow("delay without value") << QStringList{"full", "--delay"} << "--delay needs a value";
    // Both orders are tried, so the clash must be found whichever option comes first.
    QTest::newRow("record: region and screen") << QStringList{"record", "--screen", "0", "--region", "0,0,5,5"}
                                               << "not both";
    QTest::newRow("record: screen and region") << QStringList{"record", "--region", "0,0,5,5", "--screen", "0"}
                                               << "not both";
    QTest::newRow("record: no such format") << QStringList{"record", "--format", "avi"} << "'avi' is not a video format";
    // Refused in the same words as a format that does not exist.
    QTest::newRow("record: the lossless format is not for users") << QStringList{"record", "--format", "mkv"}
                                                                  << "'mkv' is not a video format";
    QTest::newRow("record: no frame rate") << QStringList{"record", "--fps", "0"} << "not a frame rate";
    QTest::newRow("record: too fast") << QStringList{"record", "--fps", "61"} << "not a frame rate";
    // Whole seconds only, although the request itself holds milliseconds.
    QTest::newRow("record: fractional duration") << QStringList{"record", "--duration", "1.5"}
                                                 << "not a duration";
    QTest::newRow("record: empty region") << QStringList{"record", "--region", "0,0,0,5"} << "not a region";
    QTest::newRow("record: no delay option") << QStringList{"record", "--delay", "5"}
                                             << "unknown option '--delay' for 'record'";
    // A recording takes its region through --region; the bare form belongs to the region command.
    QTest::newRow("record: no positional") << QStringList{"record", "0,0,5,5"} << "unexpected argument";
    QTest::newRow("format is only for record") << QStringList{"full", "--format", "mp4"}
                                               << "'--format' for 'full'";
    QTest::newRow("delay not a number") << QStringList{"full", "--delay", "soon"} << "'soon' is not a delay";
    QTest::newRow("delay with unit") << QStringList{"full", "--delay", "5s"} << "'5s' is not a delay";
    QTest::newRow("delay negative") << QStringList{"full", "--delay=-1"} << "'-1' is not a delay";
    QTest::newRow("delay fractional") << QStringList{"full", "--delay", "1.5"} << "'1.5' is not a delay";
    // One past the limit: 3600000 is the longest delay.
    QTest::newRow("delay too long") << QStringList{"full", "--delay", "3600001"}
                                    << "'3600001' is not a delay";
    // Too large for a 32-bit int, so it must be refused rather than wrapped into some other delay.
    QTest::newRow("delay overflow") << QStringList{"full", "--delay", "99999999999"} << "is not a delay";
    // -1 is the request's own mark for the screen under the pointer, so a user may not type it;
    // leaving out --number gives that result.
    QTest::newRow("screen number negative")
        << QStringList{"screen", "--number", "-1"} << "not a screen number";
    QTest::newRow("screen number text") << QStringList{"screen", "--number", "left"} << "not a screen number";
    QTest::newRow("region missing") << QStringList{"region"} << "region needs one X,Y,W,H";
    QTest::newRow("region three numbers") << QStringList{"region", "1,2,3"} << "'1,2,3' is not a region";
    QTest::newRow("region zero width") << QStringList{"region", "0,0,0,10"} << "is not a region";
    QTest::newRow("region negative size") << QStringList{"region", "0,0,10,-5"} << "is not a region";
    QTest::newRow("region letters") << QStringList{"region", "a,b,c,d"} << "is not a region";
    QTest::newRow("region beyond any desktop")
        << QStringList{"region", "0,0,999999999,1"} << "is not a region";
    // The corner is limited as well as the size: this region is only 1 × 1 but lies far out.
    QTest::newRow("region corner beyond any desktop")
        << QStringList{"region", "-999999999,0,1,1"} << "is not a region";
    QTest::newRow("screen number past any")
        << QStringList{"screen", "--number", "100000"} << "not a screen number";
    QTest::newRow("region twice") << QStringList{"region", "0,0,1,1", "2,2,1,1"} << "region needs one";
    QTest::newRow("pin without file") << QStringList{"pin"} << "pin needs one image file";
    QTest::newRow("pin two files") << QStringList{"pin", "a.png", "b.png"} << "pin needs one image file";
    QTest::newRow("stray argument") << QStringList{"full", "now"} << "unexpected argument 'now'";
    QTest::newRow("option twice") << QStringList{"full", "--raw", "--raw"} << "--raw given twice";
    QTest::newRow("flag with value") << QStringList{"full", "--raw=1"} << "--raw takes no value";
    // An option with an empty value differs from one without a value: here "=" is present, so the
    // complaint is about the path itself.
    QTest::newRow("empty path") << QStringList{"full", "--path="} << "--path needs a file or folder";
    // --resident is accepted only as the sole argument; followed by a command it counts as
    // unknown.
    QTest::newRow("resident with more") << QStringList{"--resident", "full"} << "unknown option '--resident'";
}

void CommandLineTest::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    const ParsedCommandLine p = parseCommandLine(args, "1.3");
    QCOMPARE(int(p.outcome), int(ParsedCommandLine::UsageError));
    QVERIFY2(p.text.contains(reason), qPrintable(p.text));
    // The message must stay on one line, so a line break anywhere in it fails the row.
    QVERIFY(!p.text.contains('\n'));
}

void CommandLineTest::printed_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("starts");

    // The number is the one handed to parseCommandLine, and the line break belongs to the expected
    // text.
    QTest::newRow("version") << QStringList{"--version"} << "snipora 1.3\n";
    QTest::newRow("help") << QStringList{"--help"} << "Usage: snipora [COMMAND [OPTIONS]]";
    QTest::newRow("-h") << QStringList{"-h"} << "Usage: snipora [COMMAND [OPTIONS]]";
    QTest::newRow("gui help") << QStringList{"gui", "--help"} << "Usage: snipora gui";
    // Help is honoured even after other options. The region and pin rows below go further: their
    // required argument is missing, yet help is printed instead of a usage error.
    QTest::newRow("full help wins over other options")
        << QStringList{"full", "--raw", "--help"} << "Usage: snipora full";
    QTest::newRow("screen help") << QStringList{"screen", "--help"} << "Usage: snipora screen";
    QTest::newRow("region help") << QStringList{"region", "--help"} << "Usage: snipora region";
    QTest::newRow("pin help") << QStringList{"pin", "--help"} << "Usage: snipora pin FILE";
}

void CommandLineTest::printed()
{
    QFETCH(QStringList, args);
    QFETCH(QString, starts);
    const ParsedCommandLine p = parseCommandLine(args, "1.3");
    QCOMPARE(int(p.outcome), int(ParsedCommandLine::Print));
    // Only the beginning is compared, so the option lists in the help can grow without touching
    // this table.
    QVERIFY2(p.text.startsWith(starts), qPrintable(p.text));
}

// A core application is enough, because parsing needs no windows or display.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
