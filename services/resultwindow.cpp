#include "services/resultwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

ResultWindow::ResultWindow(const QString &title, const QString &text, const QString &previousText,
                           bool offerTranslate)
    : QDialog(nullptr), textEdit(new QTextEdit(this))
{
    setWindowTitle(title);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(500, 400);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    textEdit->setStyleSheet(QStringLiteral("QTextEdit{margin:0px;padding:0px;}"));
    textEdit->setToolTip(QStringLiteral("点击右键可选择要翻译的语种！"));
    textEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    fullText = previousText.isEmpty() ? text : previousText + separator() + text;
    // Laying out megabytes of text blocks the whole program, so a huge answer is shown in part;
    // copying and translating still use all of it.
    shownInPart = fullText.size() > displayLimit;
    if (shownInPart) {
        textEdit->setReadOnly(true);
        textEdit->setPlainText(
            fullText.left(displayLimit) +
            QStringLiteral("\n\n……（共 %1 个字符，这里只显示前 %2 个；“复制全部”复制完整文本）")
                .arg(fullText.size())
                .arg(displayLimit));
    } else {
        textEdit->setPlainText(fullText);
    }
    connect(textEdit, &QWidget::customContextMenuRequested, this, &ResultWindow::showLanguageMenu);
    layout->addWidget(textEdit);

    auto *buttons = new QHBoxLayout;
    auto *copyButton = new QPushButton(QStringLiteral("复制全部"), this);
    connect(copyButton, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(currentText());
        close();
    });
    buttons->addWidget(copyButton);
    if (offerTranslate) {
        auto *translateButton = new QPushButton(QStringLiteral("翻译文本"), this);
        connect(translateButton, &QPushButton::clicked, this, &ResultWindow::translateRequested);
        buttons->addWidget(translateButton);
    }
    auto *closeButton = new QPushButton(QStringLiteral("关闭"), this);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
}

QString ResultWindow::currentText() const
{
    return shownInPart ? fullText : textEdit->toPlainText();
}

QString ResultWindow::separator()
{
    return QStringLiteral("\n---------------------\n");
}

QString ResultWindow::sourcePart(const QString &editorText)
{
    return editorText.section(separator(), 0, 0).trimmed();
}

const QVector<QPair<QString, QString>> &ResultWindow::languages()
{
    static const QVector<QPair<QString, QString>> table = {
        {QStringLiteral("中文"), QStringLiteral("zh")},
        {QStringLiteral("英文"), QStringLiteral("en")},
        {QStringLiteral("德语"), QStringLiteral("de")},
        {QStringLiteral("俄语"), QStringLiteral("ru")},
        {QStringLiteral("法语"), QStringLiteral("fr")},
        {QStringLiteral("韩语"), QStringLiteral("ko")},
        {QStringLiteral("日语"), QStringLiteral("ja")},
        {QStringLiteral("泰语"), QStringLiteral("th")},
        {QStringLiteral("土耳其语"), QStringLiteral("tr")},
        {QStringLiteral("西班牙语"), QStringLiteral("es")},
        {QStringLiteral("意大利语"), QStringLiteral("it")},
        {QStringLiteral("越南语"), QStringLiteral("vi")},
    };
    return table;
}

void ResultWindow::showLanguageMenu()
{
    const QString source = sourcePart(currentText());
    QMenu menu(this);
    for (const auto &language : languages())
        menu.addAction(language.first)->setData(language.second);
    const QAction *chosen = menu.exec(QCursor::pos());
    if (chosen) emit languageChosen(source, chosen->data().toString());
}
