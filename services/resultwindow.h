#pragma once

#include "services/codereader.h"

#include <QDialog>
#include <QPair>
#include <QString>
#include <QVector>

class QLabel;
class QProgressBar;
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

    // While a recognition runs: a progress bar and a status line, the text and its buttons disabled;
    // "关闭" stays usable (closing the window cancels the recognition).
    void setBusy(bool busy);
    bool isBusy() const { return busyPanel != nullptr; }
    void setProgress(int percent);
    // A sentence in the status line, e.g. why a second request was refused.
    void setNotice(const QString &text);
    QString notice() const;
    // Decoded QR codes and barcodes, shown above the text: each copyable, web addresses openable.
    void setCodes(const QVector<DecodedCode> &codes);

signals:
    void translateRequested();
    void languageChosen(const QString &sourceText, const QString &targetCode);

private:
    void showLanguageMenu();

    QTextEdit *textEdit;
    QString fullText;
    bool shownInPart = false;
    QWidget *busyPanel = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *noticeLabel = nullptr;
    QWidget *codesPanel = nullptr;
};
