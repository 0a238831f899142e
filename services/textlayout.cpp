#include "services/textlayout.h"

#include <QRegularExpression>
#include <algorithm>

namespace
{

bool isCjk(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

// CJK punctuation ("，", "。", "、", full-width forms): nothing goes after or before it in a join.
bool isCjkPunctuation(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF);
}

// Width in columns: a CJK character takes two.
int columns(const QString &s)
{
    int n = 0;
    for (QChar c : s)
        n += isCjk(c) ? 2 : 1;
    return n;
}

bool endsSentence(const QString &line)
{
    static const QString stops = QStringLiteral(".!?:;…\"'”’)»。！？：；」』）");
    return !line.isEmpty() && stops.contains(line.back());
}

// The part of a line that a wrap could have put at the end of the line before: its first word, or
// its first character in CJK text, which may break anywhere.
QString firstWord(const QString &line)
{
    if (line.isEmpty()) return line;
    if (isCjk(line.at(0))) return line.left(1);
    const int space = line.indexOf(QLatin1Char(' '));
    return space < 0 ? line : line.left(space);
}

struct Line {
    const TextLine *line;
    int paragraph;
};

// Decides the break between every two lines of one block: "\n" kept, "\n\n" paragraph, or a joiner.
class BlockWriter
{
public:
    explicit BlockWriter(const TextBlock &block)
    {
        for (int p = 0; p < block.paragraphs.size(); ++p)
            for (const TextLine &l : block.paragraphs.at(p).lines)
                if (!l.text.isEmpty()) lines.push_back({&l, p});
        int code = 0;
        geometry = !lines.empty();
        QVector<int> heights;
        for (const Line &l : lines) {
            code += TextLayout::looksLikeCode(l.line->text);
            maxColumns = std::max(maxColumns, columns(l.line->text));
            if (l.line->box.isNull()) {
                geometry = false;
            } else {
                right = std::max(right, l.line->box.right());
                heights << l.line->box.height();
            }
        }
        // Terminal output and code keep every line; a stray symbol-rich line in prose does not
        // make the prose code.
        codeBlock = code > 0 && code * 3 >= int(lines.size());
        if (!heights.isEmpty()) {
            std::sort(heights.begin(), heights.end());
            lineHeight = heights.at(heights.size() / 2);
        }
    }

    QString text() const
    {
        if (lines.empty()) return QString();
        QStringList seps;
        for (size_t i = 1; i < lines.size(); ++i)
            seps << separator(lines[i - 1], lines[i]);
        if (!codeBlock) separateParagraphs(seps);
        QString out = lines.front().line->text;
        for (size_t i = 1; i < lines.size(); ++i)
            out += seps.at(int(i) - 1) + lines[i].line->text;
        return out;
    }

private:
    bool isBreak(const QString &sep) const { return sep.startsWith(QLatin1Char('\n')); }

    // An empty line between two pieces of running text that the layout (or the lack of one) left in
    // one paragraph: after a paragraph's short last line, before the next paragraph's wrapped lines.
    void separateParagraphs(QStringList &seps) const
    {
        const int n = seps.size();
        for (int i = 0; i < n; ++i) {
            if (seps.at(i) != QLatin1String("\n")) continue;
            if (TextLayout::startsListItem(lines[size_t(i) + 1].line->text)) continue;
            const bool joinedBefore = i > 0 && !isBreak(seps.at(i - 1));
            const bool joinedAfter = i + 1 < n && !isBreak(seps.at(i + 1));
            if (joinedBefore || joinedAfter || gapBetween(size_t(i)) > lineHeight * 0.6) seps[i] = "\n\n";
        }
    }

    // Empty space between line i and line i + 1, or 0 without boxes.
    int gapBetween(size_t i) const
    {
        if (!geometry) return 0;
        return lines[i + 1].line->box.top() - lines[i].line->box.bottom() - 1;
    }

    QString separator(const Line &a, const Line &b) const
    {
        const QString &before = a.line->text, &after = b.line->text;
        const bool newParagraph = a.paragraph != b.paragraph;
        if (codeBlock) {
            // Blank lines of the listing show as a gap of more than a line.
            return geometry && gapBetween(size_t(&a - &lines.front())) > lineHeight ? "\n\n" : "\n";
        }
        if (newParagraph) {
            // List items the engine made paragraphs of stay one list.
            const bool listed = TextLayout::startsListItem(after);
            return listed && gapBetween(size_t(&a - &lines.front())) <= lineHeight * 0.6 ? "\n" : "\n\n";
        }
        if (TextLayout::startsListItem(after) || !wrapped(*a.line, *b.line)) return "\n";
        // A sentence, then a last line that ends no sentence ("Version 1.3"): two lines, not prose.
        const size_t next = size_t(&b - &lines.front()) + 1;
        const bool lastOfParagraph = next == lines.size() || lines[next].paragraph != b.paragraph;
        if (lastOfParagraph && endsSentence(before) && !endsSentence(after)) return "\n";
        return TextLayout::wrapJoiner(before, after);
    }

    // A line was wrapped when the next line's first word would not have fitted after it.
    bool wrapped(const TextLine &a, const TextLine &b) const
    {
        const QString word = firstWord(b.text);
        // A full line of running text holds several words; single words under each other are a
        // column of labels.
        if (a.text.count(QLatin1Char(' ')) < 2 && columns(a.text) < 16) return false;
        // A capitalised word after a line without any closing punctuation starts a line of its own
        // (labels, messages one per line) more often than it continues a sentence.
        const QChar last = a.text.back();
        if (last.isLetterOrNumber() && !isCjk(last) && b.text.size() > 1 && b.text.at(0).isUpper() &&
            b.text.at(1).isLower())
            return false;
        if (geometry) {
            const int h1 = a.box.height(), h2 = b.box.height();
            // Text of another size is another line (a heading, a caption).
            if (h1 * 10 > h2 * 14 || h2 * 10 > h1 * 14) return false;
            const double pitch = double(b.box.width()) / std::max(1, columns(b.text));
            const double need = (columns(word) + (isCjk(word.at(0)) ? 0 : 1)) * pitch;
            return a.box.right() + need * 0.8 > right;
        }
        // By characters: proportional fonts make line lengths vary, hence the slack.
        if (maxColumns < 24) return false;
        const int need = columns(word) + (isCjk(word.at(0)) ? 0 : 1);
        return columns(a.text) + need > maxColumns * 0.85;
    }

    std::vector<Line> lines;
    bool geometry = false;
    bool codeBlock = false;
    int right = 0;
    int lineHeight = 0;
    int maxColumns = 0;
};

} // namespace

TextLayout TextLayout::fromLines(const QStringList &lines)
{
    TextLayout layout;
    TextParagraph paragraph;
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) {
            // An empty line the server sent is a paragraph break.
            if (!paragraph.lines.isEmpty()) layout.blocks.append(TextBlock{{paragraph}});
            paragraph = TextParagraph();
            continue;
        }
        paragraph.lines.append({trimmed, QRect()});
    }
    if (!paragraph.lines.isEmpty()) layout.blocks.append(TextBlock{{paragraph}});
    return layout;
}

QString TextLayout::text() const
{
    QString out;
    const TextLine *last = nullptr;
    for (const TextBlock &block : blocks) {
        const QString t = BlockWriter(block).text();
        if (t.isEmpty()) continue;
        const TextLine *first = nullptr;
        for (const TextParagraph &p : block.paragraphs)
            for (const TextLine &l : p.lines)
                if (!first && !l.text.isEmpty()) first = &l;
        if (last) {
            // The engine often makes a block of each list item: the items of one list stay together.
            const int height = std::max(last->box.height(), first->box.height());
            const bool close = !last->box.isNull() && !first->box.isNull() &&
                               first->box.top() - last->box.bottom() - 1 <= height * 0.6;
            out += close && startsListItem(first->text) ? QStringLiteral("\n") : QStringLiteral("\n\n");
        }
        out += t;
        for (const TextParagraph &p : block.paragraphs)
            for (const TextLine &l : p.lines)
                if (!l.text.isEmpty()) last = &l;
    }
    return out;
}

QStringList TextLayout::lines() const
{
    QStringList out;
    for (const TextBlock &block : blocks)
        for (const TextParagraph &p : block.paragraphs)
            for (const TextLine &l : p.lines)
                if (!l.text.isEmpty()) out << l.text;
    return out;
}

bool TextLayout::isEmpty() const
{
    return lines().isEmpty();
}

bool TextLayout::startsListItem(const QString &line)
{
    // Bullets, "1." "(2)" "a)", and Chinese "1、" "一、" (numerals written as code points).
    static const QRegularExpression marker(
        QStringLiteral("^(?:[•·●○◦▪■□►▶✓✔*+\\-–—]|\\(?\\d{1,3}[.)]|\\(?[A-Za-z][.)]|\\d{1,3}、|[\\x{4E00}\\x{"
                       "4E8C}\\x{4E09}\\x{56DB}\\x{4E94}\\x{516D}\\x{4E03}\\x{516B}\\x{4E5D}\\x{5341}]{1,3}"
                       "、)"
                       "(?:\\s|$)|^[•●○◦▪■□►▶✓✔]|^[*](?=\\p{Lu})|^\\d{1,3}、|^[\\x{4E00}\\x{4E8C}\\x{4E09}"
                       "\\x{56DB}\\x{4E94}\\x{516D}\\x{4E03}\\x{516B}\\x{4E5D}\\x{5341}]{1,3}、"));
    return marker.match(line).hasMatch();
}

bool TextLayout::looksLikeCode(const QString &line)
{
    static const QRegularExpression prompt(
        QStringLiteral("^(?:[$#%>❯➜]\\s|\\S+@\\S+?[:~$#]|\\[\\S+@\\S+[^\\]]*\\][$#])"));
    if (prompt.match(line).hasMatch()) return true;
    const QString t = line.trimmed();
    if (t.isEmpty()) return false;
    const QChar last = t.back();
    if (last == QLatin1Char('{') || last == QLatin1Char(';') || last == QLatin1Char('\\') ||
        t.front() == QLatin1Char('}'))
        return true;
    static const QString symbols = QStringLiteral("{}[]<>=|\\/_$#~`*&^%@:-");
    int visible = 0;
    double score = 0;
    for (QChar c : t) {
        if (c.isSpace()) continue;
        ++visible;
        if (symbols.contains(c))
            score += 1;
        else if (c.isDigit())
            score += 0.5;
    }
    return visible >= 4 && score >= visible * 0.2;
}

QString TextLayout::wrapJoiner(const QString &before, const QString &after)
{
    if (before.isEmpty() || after.isEmpty()) return QString();
    const QChar last = before.back(), first = after.front();
    if ((isCjk(last) && isCjk(first)) || isCjkPunctuation(last) || isCjkPunctuation(first)) return QString();
    // A word broken at its hyphen ("well-" / "known") is one word again.
    if (last == QLatin1Char('-') && before.size() > 1 && before.at(before.size() - 2).isLetter() &&
        first.isLetter())
        return QString();
    return QStringLiteral(" ");
}
