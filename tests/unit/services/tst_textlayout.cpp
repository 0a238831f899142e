// Recognised text as it is shown and copied: layouts the engine gave for real pages (boxes and texts
// as it reported them, its misreadings included) and servers' line lists, with the text a reader
// expects from each written out.
#include "services/textlayout.h"
#include "services/textservicesflow.h"

#include <QtTest>

// Checks how recognised lines are put together into the text a user reads: which breaks are kept,
// which lines are joined, and where an empty line goes. The same question is asked on two paths,
// once with boxes through TextLayout::text() and once with bare lines through
// TextServicesFlow::cleanResultText(). Two further tables pin down the line tests for list items
// and code on single lines. Neither an engine nor a picture is involved, so a failure here points
// at the text rules. The metatype lets a whole layout be a test data column.
Q_DECLARE_METATYPE(TextLayout)

namespace
{
// A line as it is written in the tables: left, top, width and height in pixels, then its text in
// UTF-8.
struct L {
    int x, y, w, h;
    const char *text;
};
using Para = QVector<L>;
using Block = QVector<Para>;

// Turns nested braces into a TextLayout. From the outside in they stand for the list of blocks, a
// block, a paragraph and a line, so "}}}, {{{" starts a new block, "}}, {{" a new paragraph in the
// same block and "}, {" just the next line. A brace too few or too many changes the structure
// under test, not merely the look of the table.
TextLayout layout(const QVector<Block> &blocks)
{
    TextLayout out;
    for (const Block &b : blocks) {
        TextBlock block;
        for (const Para &p : b) {
            TextParagraph para;
            for (const L &l : p)
                para.lines.append({QString::fromUtf8(l.text), QRect(l.x, l.y, l.w, l.h)});
            block.paragraphs.append(para);
        }
        out.blocks.append(block);
    }
    return out;
}
} // namespace

// Each test function is paired with a _data function that fills its rows; Qt Test finds the pair
// by name, so the two must be renamed together.
class TestTextLayout : public QObject
{
    Q_OBJECT
private slots:
    void engineLayouts_data();
    void engineLayouts();
    void serverLines_data();
    void serverLines();
    void listItems_data();
    void listItems();
    void code_data();
    void code();
};

void TestTextLayout::engineLayouts_data()
{
    QTest::addColumn<TextLayout>("layout");
    QTest::addColumn<QString>("expected");

    // Lines within a block are 29 or 30 px apart and become one paragraph with single spaces; the
    // step from 101 to 159 falls between the blocks and gives an empty line. In the second block
    // the first line ends in a full stop and is still joined to the next, because that sentence
    // just happens to end near the right edge.
    QTest::newRow("two wrapped paragraphs")
        << layout({{{{46, 42, 846, 25, "The licence lets you share and change the program, and pass on"},
                     {47, 72, 885, 24, "copies to others, as long as they receive the same freedom to share"},
                     {48, 101, 403, 19, "and run modified versions of it."}}},
                   {{{48, 159, 832, 24, "Before you report a problem, check whether it is already known."},
                     {46, 188, 644, 25, "Attach the log file and say which version you run."}}}})
        << QStringLiteral(
               "The licence lets you share and change the program, and pass on copies to others, as "
               "long as they receive the same freedom to share and run modified versions of it.\n\n"
               "Before you report a problem, check whether it is already known. Attach the log "
               "file and say which version you run.");

    // The paragraph borders inside this block must not become empty lines: tops are 29 or 30 px
    // apart throughout, and each line keeps a single break. The four lines of the note file look
    // like prose on their own and stay apart too. Misread characters such as "-fw" and "we -L" are
    // expected back unchanged, as the layout does not correct the engine.
    QTest::newRow("terminal listing, a paragraph per command")
        << layout({{{{51, 43, 218, 25, "$ ls -1L ~/notes"}},
                    {{50, 73, 117, 21, "total 48"}},
                    {{53, 102, 718, 27, "-rw-r--r-- 1 ada ada 2210 Mar 12 09:14 agenda.md"},
                     {53, 132, 704, 21, "-rw-r--r-- 1 ada ada 418 Mar 12 09:15 todo.txt"},
                     {50, 161, 677, 21, "drwxr-xr-x 2 ada ada 4096 Mar 10 17:02 drafts"},
                     {53, 191, 734, 26, "-fw-r--r-- 1 ada ada 12873 Mar 11 22:40 report.tex"},
                     {53, 220, 689, 27, "-rwxr-xr-x 1 ada ada 905 Mar 9 08:01 sync.sh"}},
                    {{51, 250, 203, 24, "$ cat todo.txt"}},
                    {{51, 279, 352, 27, "call the printer service"}},
                    {{51, 309, 397, 21, "send the slides to the team"}},
                    {{51, 338, 383, 22, "book a room for the review"}},
                    {{53, 368, 423, 26, "renew the domain before April"}},
                    {{51, 398, 233, 24, "$ we -L todo.txt"}},
                    {{50, 427, 145, 21, "4 todo.txt"}}}})
        << QStringLiteral("$ ls -1L ~/notes\ntotal 48\n"
                          "-rw-r--r-- 1 ada ada 2210 Mar 12 09:14 agenda.md\n"
                          "-rw-r--r-- 1 ada ada 418 Mar 12 09:15 todo.txt\n"
                          "drwxr-xr-x 2 ada ada 4096 Mar 10 17:02 drafts\n"
                          "-fw-r--r-- 1 ada ada 12873 Mar 11 22:40 report.tex\n"
                          "-rwxr-xr-x 1 ada ada 905 Mar 9 08:01 sync.sh\n"
                          "$ cat todo.txt\ncall the printer service\nsend the slides to the team\n"
                          "book a room for the review\nrenew the domain before April\n"
                          "$ we -L todo.txt\n4 todo.txt");

    // The engine gave one paragraph, so the empty line has to come from the boxes. Tops are 30 px
    // apart except for the step from 40 to 100: that leaves 40 px free between the lines where the
    // others leave 10.
    QTest::newRow("terminal listing with a blank line")
        << layout({{{{20, 10, 300, 20, "$ make test"},
                     {20, 40, 520, 20, "ctest --output-on-failure -j2"},
                     {20, 100, 560, 20, "100% tests passed, 0 tests failed out of 41"},
                     {20, 130, 200, 20, "$ git status -s"}}}})
        << QStringLiteral("$ make test\nctest --output-on-failure -j2\n\n"
                          "100% tests passed, 0 tests failed out of 41\n$ git status -s");

    // Here block borders must not become empty lines, since the items follow each other at the
    // usual 29 or 30 px. The wrapped line starts at x = 74 against 50 for the items and is joined
    // to the item above it. "*Download" lacks the blank after its star and still counts as an
    // item.
    QTest::newRow("list, an engine block per item, one item wrapped")
        << layout({{{{46, 43, 226, 19, "To install the tool:"},
                     {50, 72, 537, 24, "*Download the package for your system."}}},
                   {{{50, 101, 726, 24, "* Open a terminal in the folder that holds it and run the"},
                     {74, 130, 437, 24, "installer with administrator rights."}}},
                   {{{50, 159, 465, 25, "* Start the program from the menu."}}}})
        << QStringLiteral("To install the tool:\n*Download the package for your system.\n"
                          "* Open a terminal in the folder that holds it and run the installer with "
                          "administrator rights.\n* Start the program from the menu.");

    // Chinese lines are joined without a blank, even when the next one starts with a punctuation
    // mark. The boxes overlap: the first ends at 35 + 40 = 75 and the second starts at 69, so the
    // distance between lines can be negative and must not upset the joining.
    QTest::newRow("chinese paragraph")
        << layout({{{{40, 35, 526, 40, "截图完成后可以在选区上直接添加标注，例如矩形"},
                     {40, 69, 526, 40, "、箭头、文字和马赛克。识别文字功能会把选中区"},
                     {39, 104, 531, 40, "域里的内容转换成可以编辑和复制的文本，也可以"},
                     {40, 139, 226, 40, "继续翻译成其他语言。"}}}})
        << QStringLiteral("截图完成后可以在选区上直接添加标注，例如矩形、箭头、文字和马赛克。识别文字功能会把"
                          "选中区域里的内容转换成可以编辑和复制的文本，也可以继续翻译成其他语言。");

    // Even spacing and a single paragraph look like wrapped text, yet each entry has to stay on
    // its own line. Joining them would give "File Edit View Selection".
    QTest::newRow("menu of short lines") << layout({{{{12, 10, 40, 14, "File"},
                                                      {12, 30, 38, 14, "Edit"},
                                                      {12, 50, 44, 14, "View"},
                                                      {12, 70, 80, 14, "Selection"}}}})
                                         << QStringLiteral("File\nEdit\nView\nSelection");

    // The heading is 560 px wide against 600 for the line below, so by width it could pass for a
    // wrapped line. Its height of 30 against 16 sets it apart, and an empty line follows it
    // although the engine put both in one paragraph.
    QTest::newRow("heading of another size above a paragraph")
        << layout({{{{10, 10, 560, 30, "Release notes for"},
                     {10, 48, 600, 16, "This version keeps the layout of recognised text and joins"},
                     {10, 68, 420, 16, "the lines of each paragraph."}}}})
        << QStringLiteral("Release notes for\n\nThis version keeps the layout of recognised text and joins "
                          "the lines of each paragraph.");

    // The hyphen stays and no blank is added after it. Dropping it would give "wellknown", and
    // joining as usual "well- known".
    QTest::newRow("hyphen at the wrap")
        << layout({{{{10, 10, 600, 16, "Recognition runs on the selection as a single well-"},
                     {10, 30, 300, 16, "known step."}}}})
        << QStringLiteral("Recognition runs on the selection as a single well-known step.");

    // With a Latin word on one side of the wrap a blank is added, unlike between two Chinese
    // lines. This agrees with OcrEngine::tidyLine(), which keeps the blank at such a border.
    QTest::newRow("mixed chinese and english at a wrap")
        << layout({{{{10, 10, 600, 20, "打开设置页面，把识别语言改为"},
                     {10, 34, 260, 20, "English 后点击保存。"}}}})
        << QStringLiteral("打开设置页面，把识别语言改为 English 后点击保存。");

    QTest::newRow("empty") << TextLayout() << QString();
}

void TestTextLayout::engineLayouts()
{
    // Within this function the fetched value hides the helper of the same name, so layout() cannot
    // be called here.
    QFETCH(TextLayout, layout);
    QFETCH(QString, expected);
    QCOMPARE(layout.text(), expected);
    QVERIFY(!layout.text().contains(QLatin1String("<p>")));
}

void TestTextLayout::serverLines_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    // Without boxes the paragraph border has to be found from the text. "and run modified versions
    // of it." ends in a full stop at 32 characters, far short of the lines above it, and closes
    // the paragraph. "... already known." ends in one as well but at 63 characters, about full
    // width, so the next line is joined to it.
    QTest::newRow("wrapped prose, two paragraphs")
        << QStringLiteral("The licence lets you share and change the program, and pass on\n"
                          "copies to others, as long as they receive the same freedom to share\n"
                          "and run modified versions of it.\n"
                          "Before you report a problem, check whether it is already known.\n"
                          "Attach the log file and say which version you run.")
        << QStringLiteral(
               "The licence lets you share and change the program, and pass on copies to others, as "
               "long as they receive the same freedom to share and run modified versions of it.\n\n"
               "Before you report a problem, check whether it is already known. Attach the log "
               "file and say which version you run.");
    // The answer must come back unchanged, including the last two lines, which look like prose and
    // would otherwise invite joining.
    QTest::newRow("terminal listing")
        << QStringLiteral("$ ls -l ~/notes\ntotal 48\n-rw-r--r-- 1 ada ada 2210 Mar 12 09:14 agenda.md\n"
                          "-rw-r--r-- 1 ada ada 418 Mar 12 09:15 todo.txt\n"
                          "drwxr-xr-x 2 ada ada 4096 Mar 10 17:02 drafts\n"
                          "-rw-r--r-- 1 ada ada 12873 Mar 11 22:40 report.tex\n$ cat todo.txt\n"
                          "call the printer service\nsend the slides to the team")
        << QStringLiteral("$ ls -l ~/notes\ntotal 48\n-rw-r--r-- 1 ada ada 2210 Mar 12 09:14 agenda.md\n"
                          "-rw-r--r-- 1 ada ada 418 Mar 12 09:15 todo.txt\n"
                          "drwxr-xr-x 2 ada ada 4096 Mar 10 17:02 drafts\n"
                          "-rw-r--r-- 1 ada ada 12873 Mar 11 22:40 report.tex\n$ cat todo.txt\n"
                          "call the printer service\nsend the slides to the team");
    // There is no indent to show that "installer with" continues the item. It is joined because it
    // carries no bullet of its own, while the next bullet starts a new line.
    QTest::newRow("list with a wrapped item")
        << QStringLiteral("To install the tool:\n• Download the package for your system.\n"
                          "• Open a terminal in the folder that holds it and run the\n"
                          "installer with administrator rights.\n• Start the program from the menu.")
        << QStringLiteral("To install the tool:\n• Download the package for your system.\n"
                          "• Open a terminal in the folder that holds it and run the installer with "
                          "administrator rights.\n• Start the program from the menu.");
    QTest::newRow("chinese paragraph")
        << QStringLiteral(
               "截图完成后可以在选区上直接添加标注，例如矩形\n、箭头、文字和马赛克。识别文字功能会把选中区\n"
               "域里的内容转换成可以编辑和复制的文本，也可以\n继续翻译成其他语言。")
        << QStringLiteral("截图完成后可以在选区上直接添加标注，例如矩形、箭头、文字和马赛克。识别文字功能会把"
                          "选中区域里的内容转换成可以编辑和复制的文本，也可以继续翻译成其他语言。");
    // A full stop on a very short line neither joins it to the next nor opens a new paragraph, so
    // "a." keeps its single break.
    QTest::newRow("short lines stay lines") << "a.\nb\nc"
                                            << "a.\nb\nc";
    // Short lines in different scripts stay apart as well, and the full stop in the first adds no
    // empty line.
    QTest::newRow("dialog lines") << QStringLiteral("Snipora OCR check.\n第一行\nsecond line")
                                  << QStringLiteral("Snipora OCR check.\n第一行\nsecond line");
    // A break the server sent as an empty line is kept as exactly one, neither swallowed nor
    // doubled.
    QTest::newRow("empty line is a paragraph break") << "first part\n\nsecond part"
                                                     << "first part\n\nsecond part";
    QTest::newRow("single line") << "hello world"
                                 << "hello world";
    // Empty input gives empty output, with no break added.
    QTest::newRow("empty") << QString() << QString();
}

void TestTextLayout::serverLines()
{
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    // The server's lines enter as one string separated by newlines, the only structure this path
    // has to go by.
    QCOMPARE(TextServicesFlow::cleanResultText(answer), expected);
}

void TestTextLayout::listItems_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("item");
    QTest::newRow("bullet") << QStringLiteral("• Download") << true;
    // Engines may read a bullet as a star and lose the blank after it, so a star directly before a
    // word can open an item. The "pointer" row below marks the limit: there the rest of the line
    // is code.
    QTest::newRow("bullet read as a star") << QStringLiteral("*Download") << true;
    QTest::newRow("dash") << QStringLiteral("- one") << true;
    QTest::newRow("number") << QStringLiteral("2. Open") << true;
    QTest::newRow("number in brackets") << QStringLiteral("(3) Start") << true;
    QTest::newRow("letter") << QStringLiteral("b) Start") << true;
    // The Chinese enumeration comma closes the number by itself, so no blank is needed after it.
    QTest::newRow("chinese number") << QStringLiteral("二、安装") << true;
    // A number and a dot are not enough. In "2. Open" a blank follows the dot, here another digit
    // does.
    QTest::newRow("version is no item") << QStringLiteral("1.3.0 is out") << false;
    QTest::newRow("word") << QStringLiteral("Download") << false;
    QTest::newRow("pointer") << QStringLiteral("*ptr = 0;") << false;
}

void TestTextLayout::listItems()
{
    QFETCH(QString, line);
    QFETCH(bool, item);
    // The answer decides on line breaks: a line wrongly taken for an item would split a paragraph,
    // and an item not recognised could be drawn into the line above.
    QCOMPARE(TextLayout::startsListItem(line), item);
}

void TestTextLayout::code_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("code");
    QTest::newRow("prompt") << QStringLiteral("$ cat todo.txt") << true;
    // The prompt need not stand at the start of the line; here the user, host and directory come
    // before the "$".
    QTest::newRow("user at host") << QStringLiteral("ada@box:~/src$ make") << true;
    QTest::newRow("ls -l") << QStringLiteral("-rw-r--r-- 1 ada ada 418 Mar 12 09:15 todo.txt") << true;
    QTest::newRow("brace") << QStringLiteral("int main(int argc, char **argv) {") << true;
    QTest::newRow("statement") << QStringLiteral("return 0;") << true;
    QTest::newRow("prose") << QStringLiteral("Open the settings dialog to change the capture hotkeys")
                           << false;
    // Digits and dots turn up in file listings too, so figures alone must not make a line code.
    QTest::newRow("prose with figures")
        << QStringLiteral("Version 1.3.0 build 2718, released on 12 March 2024") << false;
    // A slash path and brackets inside a sentence are not enough either. Were this taken for code,
    // the line would risk losing its place in a wrapped paragraph.
    QTest::newRow("prose with a path")
        << QStringLiteral("Saved 3 files to /home/user/Pictures (2.4 MB)") << false;
}

void TestTextLayout::code()
{
    QFETCH(QString, line);
    QFETCH(bool, code);
    QCOMPARE(TextLayout::looksLikeCode(line), code);
}

// Strings and rectangles need no display, so a plain core application is enough and the test runs
// without a window system.
QTEST_GUILESS_MAIN(TestTextLayout)
#include "tst_textlayout.moc"
