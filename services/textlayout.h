#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

// One recognised line: its text (words with single spaces) and where it was found; the box is null
// when the engine gave only the text (a server's answer).
struct TextLine {
    QString text;
    QRect box;
};

struct TextParagraph {
    QVector<TextLine> lines;
};

struct TextBlock {
    QVector<TextParagraph> paragraphs;
};

// Recognised text as the page laid it out: blocks of paragraphs of lines, in reading order.
// text() turns it into what the user reads and copies: wrapped lines of running text are joined (with
// a space in Latin scripts, with nothing between Chinese or Japanese characters), lines that are no
// running text (terminal output, code, lists, tables, short lines) keep their line breaks, and
// paragraphs and blocks are kept apart by one empty line.
struct TextLayout {
    QVector<TextBlock> blocks;

    // Lines alone, as a server answers: one block of one paragraph, without boxes.
    static TextLayout fromLines(const QStringList &lines);
    QString text() const;
    QStringList lines() const;
    bool isEmpty() const;

    // Parts of the decision, for the tests.
    static bool startsListItem(const QString &line);
    static bool looksLikeCode(const QString &line);
    // What goes between two lines that a wrap split: "" or " ".
    static QString wrapJoiner(const QString &before, const QString &after);
};
