#pragma once

#include <QDialog>
#include <QPair>
#include <QString>
#include <QVector>

class QTextEdit;

// Top-level window that shows recognised or translated text; deletes itself when closed.
class ResultWindow : public QDialog
{
    Q_OBJECT
public:
    // offerTranslate adds the "翻译文本" button.
    ResultWindow(const QString &title, const QString &text, const QString &previousText, bool offerTranslate);

    // Between a source text and its translation.
    static QString separator();
    // The text before the first separator, trimmed: what a menu translation sends.
    static QString sourcePart(const QString &editorText);
    // Entries of the language menu: label and language code, in menu order.
    static const QVector<QPair<QString, QString>> &languages();

    QTextEdit *editor() const { return textEdit; }
    // The most characters the editor shows; a longer text is shown in part and read-only.
    static constexpr int displayLimit = 100000;
    // What copying and translating use: the editor's text, or all of a text shown in part.
    QString currentText() const;

signals:
    void translateRequested();
    void languageChosen(const QString &sourceText, const QString &targetCode);

private:
    void showLanguageMenu();

    QTextEdit *textEdit;
    QString fullText;
    bool shownInPart = false;
};
