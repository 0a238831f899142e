/*
 * Shows text in an editor with buttons to copy, translate and close, and can put a progress panel
 * and a list of decoded codes above it. Copying and the right-click language menu both read
 * currentText(), which hides whether the editor holds the whole text or only its start. The window
 * translates nothing itself; it emits signals for that. The busyPanel pointer doubles as the busy
 * state, and progress and notices have no effect while it is null.
 */
#include "services/resultwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

ResultWindow::ResultWindow(const QString &title, const QString &text, const QString &previousText,
                           bool offerTranslate)
    : QDialog(nullptr), textEdit(new QTextEdit(this))
{
    setWindowTitle(title);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Closing deletes the window, so it must be created with new, and a pointer kept elsewhere
    // dangles after that unless it is a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(500, 400);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    textEdit->setStyleSheet(QStringLiteral("QTextEdit{margin:0px;padding:0px;}"));
    textEdit->setToolTip(tr("点击右键可选择要翻译的语种！"));
    textEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    // The earlier text goes first, so that sourcePart() finds it again, and not the translation,
    // when another language is chosen.
    fullText = previousText.isEmpty() ? text : previousText + separator() + text;
    // Laying out megabytes of text blocks the whole program, so a huge answer is shown in part;
    // copying and translating still use all of it.
    shownInPart = fullText.size() > displayLimit;
    // Read-only because an edit would be lost: currentText() returns fullText in this case. A text
    // of exactly displayLimit characters is still shown whole and can be edited.
    if (shownInPart) {
        textEdit->setReadOnly(true);
        textEdit->setPlainText(fullText.left(displayLimit) +
                               tr("\n\n……（共 %1 个字符，这里只显示前 %2 个；“复制全部”复制完整文本）")
                                   .arg(fullText.size())
                                   .arg(displayLimit));
    } else {
        textEdit->setPlainText(fullText);
    }
    connect(textEdit, &QWidget::customContextMenuRequested, this, &ResultWindow::showLanguageMenu);
    layout->addWidget(textEdit);

    auto *buttons = new QHBoxLayout;
    auto *copyButton = new QPushButton(tr("复制全部"), this);
    connect(copyButton, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(currentText());
        close();
    });
    buttons->addWidget(copyButton);
    if (offerTranslate) {
        auto *translateButton = new QPushButton(tr("翻译文本"), this);
        connect(translateButton, &QPushButton::clicked, this, &ResultWindow::translateRequested);
        buttons->addWidget(translateButton);
    }
    auto *closeButton = new QPushButton(tr("关闭"), this);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
}

QString ResultWindow::currentText() const
{
    // The editor is read afresh, so the user's corrections are copied and translated too; fullText
    // stays as the constructor built it.
    return shownInPart ? fullText : textEdit->toPlainText();
}

QString ResultWindow::separator()
{
    return QStringLiteral("\n---------------------\n");
}

QString ResultWindow::sourcePart(const QString &editorText)
{
    // Without a separator section() returns the whole string, so a text that has no translation
    // below it comes through complete.
    return editorText.section(separator(), 0, 0).trimmed();
}

const QVector<QPair<QString, QString>> &ResultWindow::languages()
{
    // Built on the first call, so the labels keep the language in use at that moment; a translator
    // installed later does not change them.
    static const QVector<QPair<QString, QString>> table = {
        {tr("中文"), QStringLiteral("zh")},     {tr("英文"), QStringLiteral("en")},
        {tr("德语"), QStringLiteral("de")},     {tr("俄语"), QStringLiteral("ru")},
        {tr("法语"), QStringLiteral("fr")},     {tr("韩语"), QStringLiteral("ko")},
        {tr("日语"), QStringLiteral("ja")},     {tr("泰语"), QStringLiteral("th")},
        {tr("土耳其语"), QStringLiteral("tr")}, {tr("西班牙语"), QStringLiteral("es")},
        {tr("意大利语"), QStringLiteral("it")}, {tr("越南语"), QStringLiteral("vi")},
    };
    return table;
}

void ResultWindow::showLanguageMenu()
{
    const QString source = sourcePart(currentText());
    QMenu menu(this);
    for (const auto &language : languages())
        menu.addAction(language.first)->setData(language.second);
    // The menu runs its own event loop, and the source was read before it. Dismissing the menu
    // gives null, and nothing is emitted.
    const QAction *chosen = menu.exec(QCursor::pos());
    if (chosen) emit languageChosen(source, chosen->data().toString());
}

void ResultWindow::setBusy(bool busy)
{
    // A repeated call with the same value changes nothing, so a second setBusy(true) keeps the
    // progress and notice already shown.
    if (busy == isBusy()) return;
    textEdit->setEnabled(!busy);
    // findChildren() also descends into codesPanel; the parent check leaves those buttons alone,
    // so codes can be copied during a recognition. The close button is known by its label alone,
    // which must match the one in the constructor.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (button->text() != tr("关闭") && button->parent() == this) button->setEnabled(!busy);
    if (!busy) {
        // Deleting the panel also deletes its label and bar and takes it out of the layout. Their
        // pointers must be cleared with it, since setProgress(), setNotice() and notice() test
        // them.
        delete busyPanel;
        busyPanel = nullptr;
        progressBar = nullptr;
        noticeLabel = nullptr;
        return;
    }
    busyPanel = new QWidget(this);
    auto *panelLayout = new QVBoxLayout(busyPanel);
    panelLayout->setContentsMargins(6, 6, 6, 6);
    noticeLabel = new QLabel(tr("正在识别文字，请稍候…"), busyPanel);
    noticeLabel->setWordWrap(true);
    progressBar = new QProgressBar(busyPanel);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    panelLayout->addWidget(noticeLabel);
    panelLayout->addWidget(progressBar);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, busyPanel);
}

void ResultWindow::setProgress(int percent)
{
    // QProgressBar ignores a value outside its range: 120 would leave the bar where it was, while
    // clamped it shows 100.
    if (progressBar) progressBar->setValue(qBound(0, percent, 100));
}

void ResultWindow::setNotice(const QString &text)
{
    if (noticeLabel) noticeLabel->setText(text);
}

QString ResultWindow::notice() const
{
    return noticeLabel ? noticeLabel->text() : QString();
}

void ResultWindow::setCodes(const QVector<DecodedCode> &codes)
{
    // Each call replaces the whole list, so an empty one just removes the panel.
    delete codesPanel;
    codesPanel = nullptr;
    if (codes.isEmpty()) return;
    codesPanel = new QWidget(this);
    auto *rows = new QVBoxLayout(codesPanel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Fixed widths keep the row's buttons where a user (and the end-to-end test) expects them.
    for (const DecodedCode &code : codes) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        const bool qr = code.format.contains(QLatin1String("QR"));
        row->addWidget(new QLabel(qr ? tr("二维码：") : tr("条形码："), codesPanel));
        // A line edit shows the payload as plain text, whatever it contains.
        auto *payload = new QLineEdit(code.text, codesPanel);
        payload->setReadOnly(true);
        // Shows the start of a long payload; the cursor would otherwise sit at its end and scroll
        // the field there.
        payload->setCursorPosition(0);
        payload->setObjectName(QStringLiteral("codePayload"));
        row->addWidget(payload, 1);
        auto *copy = new QPushButton(tr("复制"), codesPanel);
        copy->setFixedWidth(56);
        // The handlers capture their own copy, because the caller's codes may be gone by the time
        // of a click.
        const QString text = code.text;
        connect(copy, &QPushButton::clicked, this, [text] { QApplication::clipboard()->setText(text); });
        row->addWidget(copy);
        if (CodeReader::isWebAddress(text)) {
            auto *open = new QPushButton(tr("打开"), codesPanel);
            open->setFixedWidth(56);
            open->setToolTip(tr("用默认浏览器打开这个网址"));
            // Strict parsing does not repair a malformed address and rejects stray blanks, hence
            // the trimming.
            connect(open, &QPushButton::clicked, this,
                    [text] { QDesktopServices::openUrl(QUrl(text.trimmed(), QUrl::StrictMode)); });
            row->addWidget(open);
        }
        rows->addLayout(row);
    }
    // The busy panel holds index 0, so the codes go below it. If setBusy() comes later it inserts
    // at 0 and pushes them down, which gives the same order.
    static_cast<QVBoxLayout *>(layout())->insertWidget(isBusy() ? 1 : 0, codesPanel);
}
