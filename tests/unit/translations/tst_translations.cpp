/*
 * Guards the English translation of the interface from three sides. One test refreshes a copy of
 * the .ts file and inspects its messages, another scans the C++ sources for Chinese literals that
 * bypass translation, and others query the compiled .qm embedded in the test program. The
 * remaining tests cover how the language is picked from the environment and from the stored
 * setting. The helpers at the top serve the first two: literals() cuts source code into string
 * literals, while hasChinese() and placeholders() judge texts.
 */
#include "settings/uilanguage.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace
{
// The build has to define SNIPORA_SOURCE_DIR as a string literal. The sources are read when the
// test runs, so the tree must still be at that path.
const QString sourceDir = QStringLiteral(SNIPORA_SOURCE_DIR);
// Folders relative to sourceDir. Chinese text in a new top-level folder goes unnoticed by
// noChineseTextOutsideTranslation until the folder is added here.
const QStringList interfaceFolders = {"app", "annotate", "capture",  "command",  "longshot", "magnifier",
                                      "pin", "platform", "record", "services", "settings", "shell"};

// One character in the range is enough: 中 is 0x4e2d and counts. Punctuation such as 。 (0x3002) or
// ： (0xff1a) lies outside, so a text with nothing but such marks is not Chinese here.
bool hasChinese(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9fff) return true;
    return false;
}

// The result is sorted because a translation may reorder its placeholders: "%2 of %1" and "%1 of
// %2" both give %1, %2. Repeats are kept, so a placeholder used twice must appear twice in the
// translation. The pattern wants digits, so %n is not found and callers have to compare it
// themselves.
QStringList placeholders(const QString &text)
{
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("%\\d+")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

// The text is kept as written in the source, with its backslashes. For a joined group, line and
// before belong to the first literal.
struct Literal {
    int line;
    QString text;
    QString before; // the code in front of the first literal of a group of adjacent literals
};

// The string literals of a C++ file, adjacent ones joined, comments skipped.
QVector<Literal> literals(const QString &code)
{
    // A single pass in which each branch consumes one comment, character literal, string literal
    // or plain character. Every branch leaves i on the last character it used, since the loop adds
    // one more.
    QVector<Literal> found;
    QString plain; // the code with literals and comments taken out, as far as read
    int line = 1;
    // Stays true after a literal until some code other than white space follows. Comments leave it
    // alone, so literals with only a comment between them are still joined.
    bool joinNext = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('\n')) ++line;
        if (code.midRef(i, 2) == QLatin1String("//")) {
            while (i < code.size() && code.at(i) != QLatin1Char('\n'))
                ++i;
            // Steps back so that the loop's own increment lands on the newline, which is then
            // counted like any other.
            --i;
            continue;
        }
        if (code.midRef(i, 2) == QLatin1String("/*")) {
            const int end = code.indexOf(QLatin1String("*/"), i + 2);
            // The jump to the end of the comment passes over its newlines, so they are added here
            // to keep later line numbers right.
            line += code.midRef(i, end - i).count(QLatin1Char('\n'));
            i = end + 1;
            continue;
        }
        // Character literals are taken whole, or the quote in '"' would open a string. The search
        // for the closing mark starts behind the content: at i + 2 for 'x', and at i + 3 for '\'',
        // where i + 2 is the escaped quote itself.
        if (c == QLatin1Char('\'')) {
            const int end =
                code.indexOf(QLatin1Char('\''), i + (code.at(i + 1) == QLatin1Char('\\') ? 3 : 2));
            plain += code.mid(i, end - i + 1);
            i = end;
            continue;
        }
        if (c != QLatin1Char('"')) {
            if (!c.isSpace()) joinNext = false;
            plain += c;
            continue;
        }
        QString text;
        int j = i + 1;
        for (; j < code.size() && code.at(j) != QLatin1Char('"'); ++j) {
            // Copies the backslash and moves on, so that the escaped character is added by the
            // next line without being tested. An escaped quote therefore does not end the literal.
            if (code.at(j) == QLatin1Char('\\')) text += code.at(j++);
            text += code.at(j);
        }
        if (joinNext && !found.isEmpty())
            found.last().text += text;
        else
            found.append({line, text, plain.right(80)});
        // An empty pair of quotes stands in for each literal. For translate("Ctx", "文") the second
        // literal gets a before that ends in translate("", and this is the form the pattern in
        // noChineseTextOutsideTranslation looks for.
        plain += QStringLiteral("\"\"");
        joinNext = true;
        i = j;
    }
    return found;
}
} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    // lupdate over the sources into a copy of the .ts: every text the interface shows must have a
    // finished English translation that keeps the placeholders and the line structure.
    void everyTextHasEnglish()
    {
        // The script rewrites the file it is given, so it works on a copy in a directory that is
        // removed when the test ends.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ts = dir.filePath(QStringLiteral("snipora_en.ts"));
        QVERIFY(QFile::copy(sourceDir + QStringLiteral("/translations/snipora_en.ts"), ts));
        // QFile::copy takes over the permissions, so a copy from a read-only source tree could not
        // be updated without this.
        QFile::setPermissions(ts, QFile::ReadOwner | QFile::WriteOwner);
        QProcess update;
        update.setProcessChannelMode(QProcess::ForwardedChannels);
        update.start(QStringLiteral("bash"),
                     {sourceDir + QStringLiteral("/scripts/update-translations"), ts});
        // False if the script did not start or ran longer than two minutes. The exit code means
        // something only after this check.
        QVERIFY(update.waitForFinished(120000));
        QCOMPARE(update.exitCode(), 0);

        QFile file(ts);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        // context and source keep the last value read. Both come before the translation in a .ts
        // file, so at that point they describe the message in hand.
        QString context, source, problems;
        int messages = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            if (xml.name() == QLatin1String("name")) context = xml.readElementText();
            if (xml.name() == QLatin1String("source")) source = xml.readElementText();
            if (xml.name() != QLatin1String("translation")) continue;
            ++messages;
            // Read before the inner loop, because the next readNext() replaces the attributes of
            // the current element.
            const QString type = xml.attributes().value(QStringLiteral("type")).toString();
            // A plural text holds one form per plural instead of the text itself; each must do.
            QString text;
            QStringList forms;
            // readElementText() reports an error on child elements by default, and a plural
            // translation has numerusform children, hence the loop by hand. White space between
            // those children ends up in text, which is not used once forms has entries.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters()) text += xml.text();
                if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                    forms << xml.readElementText();
                if (xml.isEndElement() && xml.name() == QLatin1String("translation")) break;
            }
            if (forms.isEmpty()) forms << text;
            QString problem;
            // The first problem found is the one reported, so an empty translation is called empty
            // and not a mismatch of placeholders. Every plural form must pass, the singular
            // included: if the source has %n, a form that spells out "one file" is reported
            // because its %n is missing.
            for (const QString &translation : qAsConst(forms)) {
                if (!problem.isEmpty()) break;
                if (!type.isEmpty())
                    problem = type; // unfinished, vanished or obsolete
                else if (translation.trimmed().isEmpty())
                    problem = QStringLiteral("empty");
                else if (hasChinese(translation))
                    problem = QStringLiteral("still Chinese");
                else if (placeholders(translation) != placeholders(source) ||
                         translation.contains(QLatin1String("%n")) != source.contains(QLatin1String("%n")))
                    problem = QStringLiteral("placeholders differ");
                else if (translation.count(QLatin1Char('\n')) != source.count(QLatin1Char('\n')) ||
                         translation.count(QLatin1String("<br>")) != source.count(QLatin1String("<br>")))
                    problem = QStringLiteral("line breaks differ");
                else if (source.contains(QLatin1Char('&')) != translation.contains(QLatin1Char('&')))
                    problem = QStringLiteral("keyboard accelerator differs");
            }
            // Problems are collected so that one run lists them all. The arg() call with three
            // strings replaces in one pass, so a %1 inside the source text is left as it is.
            if (!problem.isEmpty())
                problems += QStringLiteral("\n  %1 \"%2\": %3").arg(context, source, problem);
        }
        // A parse error also ends the loop, so without this check a damaged file could look like a
        // short one with no problems.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("run scripts/update-translations and translate:") + problems));
        // A broken lupdate run that found nothing must not pass as "all translated".
        QVERIFY2(messages > 150, qPrintable(QString::number(messages)));
    }

    // Chinese text shown to the user goes through the translation machinery; only the language
    // names in the language chooser are shown as they are.
    void noChineseTextOutsideTranslation()
    {
        const QRegularExpression wrapped(QStringLiteral("(\\btr|QT_TR_NOOP|\\btranslate\\(\\s*\"\"\\s*,|QT_"
                                                        "TRANSLATE_NOOP\\(\\s*\"\"\\s*,)\\s*\\(?\\s*$"));
        // Entries are the relative path, a colon and the whole literal. Only an exact match is
        // exempt, so a longer text in the same file that contains this word is still reported.
        const QStringList untranslated = {QStringLiteral("settings/settingsdialog.cpp:中文")};
        QStringList unwrapped;
        int files = 0;
        for (const QString &folder : interfaceFolders) {
            QDirIterator it(sourceDir + QLatin1Char('/') + folder, {"*.cpp", "*.h"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                ++files;
                // The extra 1 drops the slash after sourceDir, which gives paths in the form used
                // by the exemption list.
                const QString relative = file.fileName().mid(sourceDir.size() + 1);
                for (const Literal &literal : literals(QString::fromUtf8(file.readAll()))) {
                    // Adjacent literals arrive as one, so a long text split over several lines
                    // needs only the call in front of its first piece. Comments never get here,
                    // and Chinese in them is allowed.
                    if (!hasChinese(literal.text) || wrapped.match(literal.before).hasMatch()) continue;
                    if (untranslated.contains(relative + QLatin1Char(':') + literal.text)) continue;
                    // The literal is filled in last, so that a %1 within it is not taken for one
                    // of the format's own placeholders.
                    unwrapped
                        << QStringLiteral("%1:%2: \"%3\"").arg(relative).arg(literal.line).arg(literal.text);
                }
            }
        }
        // A wrong source path yields no files and so no findings; the count keeps that from
        // passing.
        QVERIFY(files > 50);
        QVERIFY2(unwrapped.isEmpty(),
                 qPrintable(QStringLiteral("not wrapped in tr():\n") + unwrapped.join('\n')));
    }

    void theScannerSeesWhatIsWrapped()
    {
        const QVector<Literal> found = literals(QStringLiteral(
            "a = tr(\"一\");\n// \"二\"\nb = QStringLiteral(\"三\"\n \"四\"); c = '\"'; d = \"x\\\"五\";"));
        QCOMPARE(found.size(), 3);
        QCOMPARE(found.at(0).text, QStringLiteral("一"));
        QVERIFY(found.at(0).before.endsWith(QLatin1String("tr(")));
        QCOMPARE(found.at(1).text, QStringLiteral("三四"));
        QCOMPARE(found.at(1).line, 3);
        // The backslash is still there: the expected text is x, a backslash, a quote and 五.
        QCOMPARE(found.at(2).text, QStringLiteral("x\\\"五"));
    }

    // The build compiles the .ts and embeds it: the English texts are there at run time.
    void embeddedEnglish_data()
    {
        // Context and source together are the lookup key, so a row must be changed when its class
        // or its Chinese text is renamed.
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("english");
        QTest::newRow("launcher menu") << "ShellMenus"
                                       << "快速截图"
                                       << "Quick capture";
        QTest::newRow("quit prompt") << "ShellPrompts"
                                     << "后台运行"
                                     << "Keep running";
        QTest::newRow("settings") << "SettingsDialog"
                                  << "保存设置"
                                  << "Save settings";
        QTest::newRow("overlay menu") << "CaptureWidget"
                                      << "钉住截图"
                                      << "Pin to desktop";
    }
    void embeddedEnglish()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, english);
        QTranslator translator;
        // The path starts with a colon, so it is looked up in the resources built into the program
        // and not on disk.
        QVERIFY(translator.load(QStringLiteral(":/translations/snipora_en.qm")));
        // The translator is asked directly and gives an empty string for an unknown key, so a
        // missing entry cannot pass as its Chinese source.
        QCOMPARE(translator.translate(context.toUtf8(), source.toUtf8()), english);
    }

    // Counted texts take the English plural that fits the number.
    void embeddedEnglishPlurals_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("english");
        const QString quit = QStringLiteral("退出会关闭桌面上的 %n 张贴图");
        const QString files = QStringLiteral("有 %n 个图片文件无法读取，例如：\n%1");
        QTest::newRow("one pin") << "ShellPrompts" << quit << 1
                                 << "Quitting closes 1 pinned image on the desktop";
        QTest::newRow("three pins") << "ShellPrompts" << quit << 3
                                    << "Quitting closes 3 pinned images on the desktop";
        // Only %n is replaced by the lookup. The %1 stays in the expected text, to be filled in
        // later with arg().
        QTest::newRow("two files") << "CaptureWidget" << files << 2
                                   << "2 image files could not be read, for example:\n%1";
        const QString repeats = QStringLiteral("有 %n 处未能拼接：断开处之后的一段内容在长图中重复出现。");
        QTest::newRow("one repeated place") << "LongShotSession" << repeats << 1
                                            << "1 place could not be joined: the part after the break "
                                               "repeats content already in the picture.";
        QTest::newRow("two repeated places") << "LongShotSession" << repeats << 2
                                             << "2 places could not be joined: the part after the break "
                                                "repeats content already in the picture.";
        const QString skipped = QStringLiteral("一次最多粘贴 %1 个图片文件，其余 %n 个没有粘贴。");
        QTest::newRow("one skipped file") << "CaptureWidget" << skipped << 1
                                          << "One paste takes at most %1 image files; the other 1 was not pasted.";
    }
    // Uses QCoreApplication::translate() because that is where %n is replaced by the number; the
    // translator alone only picks the plural form. It asks installed translators, so this one has
    // to be installed first. Without a matching entry it would return the Chinese source, and the
    // comparison would fail.
    void embeddedEnglishPlurals()
    {
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(int, n);
        QFETCH(QString, english);
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/translations/snipora_en.qm")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        // The temporary byte arrays live until the end of the statement, which is long enough for
        // the pointers passed here.
        const QString shown = QCoreApplication::translate(context.toUtf8().constData(),
                                                          source.toUtf8().constData(), nullptr, n);
        // Done before the comparison, since a failing QCOMPARE returns at once and would skip it.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(shown, english);
    }

    // The rows set the precedence: LANGUAGE first, then LC_ALL, LC_MESSAGES and LANG. Each value
    // stands for the environment variable its column is named after.
    void languageFromEnvironment_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcMessages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("LANG zh_CN") << ""
                                    << ""
                                    << ""
                                    << "zh_CN.UTF-8" << true;
        QTest::newRow("LANG zh_TW") << ""
                                    << ""
                                    << ""
                                    << "zh_TW.UTF-8" << true;
        QTest::newRow("LANG zh") << ""
                                 << ""
                                 << ""
                                 << "zh" << true;
        QTest::newRow("LANG en_US") << ""
                                    << ""
                                    << ""
                                    << "en_US.UTF-8" << false;
        QTest::newRow("LANG de_DE") << ""
                                    << ""
                                    << ""
                                    << "de_DE.UTF-8" << false;
        QTest::newRow("LANG C.UTF-8") << ""
                                      << ""
                                      << ""
                                      << "C.UTF-8" << false;
        QTest::newRow("nothing set") << ""
                                     << ""
                                     << ""
                                     << "" << false;
        // The two variables disagree on purpose, so the result shows which one was used.
        QTest::newRow("LC_MESSAGES over LANG") << ""
                                               << ""
                                               << "en_GB.UTF-8"
                                               << "zh_CN.UTF-8" << false;
        QTest::newRow("LC_ALL over LC_MESSAGES") << ""
                                                 << "zh_CN.UTF-8"
                                                 << "en_GB.UTF-8"
                                                 << "" << true;
        QTest::newRow("LANGUAGE over all") << "zh_CN"
                                           << "en_US.UTF-8"
                                           << ""
                                           << "" << true;
        // French is skipped as unknown and zh_CN is the next entry, so it wins over the later en
        // and over LANG.
        QTest::newRow("LANGUAGE list: first known") << "fr:zh_CN:en"
                                                    << ""
                                                    << ""
                                                    << "en_US.UTF-8" << true;
        // The order in the list decides, not whether Chinese occurs in it.
        QTest::newRow("LANGUAGE list: English first") << "en_GB:zh_CN"
                                                      << ""
                                                      << ""
                                                      << "zh_CN.UTF-8" << false;
        // A list without a known language is passed over as a whole, and LANG decides.
        QTest::newRow("LANGUAGE unknown only") << "fr"
                                               << ""
                                               << ""
                                               << "zh_CN.UTF-8" << true;
        // The language code decides, not the country: za_CN has the same country as zh_CN but is
        // not Chinese.
        QTest::newRow("zhuang is not Chinese") << ""
                                               << ""
                                               << ""
                                               << "za_CN.UTF-8" << false;
    }
    void languageFromEnvironment()
    {
        QFETCH(QString, language);
        QFETCH(QString, lcAll);
        QFETCH(QString, lcMessages);
        QFETCH(QString, lang);
        QFETCH(bool, chinese);
        // A false row says only that the result is not Chinese.
        QCOMPARE(UiLanguageChoice::fromEnvironment(language, lcAll, lcMessages, lang) == UiLanguage::Chinese,
                 chinese);
    }

    // Rows with zh or en pair the stored value with the opposite system language, so the expected
    // result can come only from the setting.
    void storedChoice_data()
    {
        // The languages travel as int because UiLanguage is not registered as a metatype here; the
        // test casts them back.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("chosen");
        const int zh = int(UiLanguage::Chinese), en = int(UiLanguage::English);
        QTest::newRow("auto follows zh") << "auto" << zh << zh;
        QTest::newRow("auto follows en") << "auto" << en << en;
        QTest::newRow("zh forces") << "zh" << en << zh;
        QTest::newRow("en forces") << "en" << zh << en;
        // Spaces around the value and its case must not matter.
        QTest::newRow("upper case") << " EN " << zh << en;
        // An unknown value falls back to the system language, here Chinese, and not to a fixed
        // default.
        QTest::newRow("unknown is auto") << "fr" << zh << zh;
        QTest::newRow("empty is auto") << "" << en << en;
    }
    void storedChoice()
    {
        QFETCH(QString, stored);
        QFETCH(int, system);
        QFETCH(int, chosen);
        QCOMPARE(int(UiLanguageChoice::resolve(stored, UiLanguage(system))), chosen);
    }
};

// A QCoreApplication without a GUI is enough for these tests, and installing a translator needs
// one.
QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
