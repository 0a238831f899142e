#include "services/textservicesflow.h"

#include "services/libretranslateapi.h"
#include "services/resultwindow.h"
#include "services/trwebocrapi.h"

#include <QImage>

TextServicesFlow::TextServicesFlow(TrWebOcrAPI *ocrApi, LibreTranslateAPI *translateApi, QObject *parent)
    : QObject(parent), ocr(ocrApi), translator(translateApi)
{
    connect(ocr, &TrWebOcrAPI::ocrSuccess, this, [this](const QString &allText) { onOcrSuccess(allText); });
    connect(ocr, &TrWebOcrAPI::ocrError, this, &TextServicesFlow::onOcrError);
    connect(translator, &LibreTranslateAPI::detectSuccess, this,
            [this](const QString &language) { onDetectSuccess(language); });
    connect(translator, &LibreTranslateAPI::detectError, this, &TextServicesFlow::onTranslateError);
    connect(translator, &LibreTranslateAPI::translationSuccess, this,
            [this](const QString &translatedText) { onTranslationSuccess(translatedText); });
    connect(translator, &LibreTranslateAPI::translationError, this, &TextServicesFlow::onTranslateError);
}

void TextServicesFlow::recognize(const QImage &image, bool translateAfter, bool closeOpenWindows)
{
    // Checked first: the running request's window must survive to say why nothing starts.
    if (usesLocalEngine() && localRequest != 0) return refuseWhileBusy();
    if (closeOpenWindows || translateAfter) emit closeShowRes();
    // Without a selection nothing is requested, and no pending translation is left behind.
    if (image.isNull()) return;
    if (translateAfter) translateAfterRecognition = true;
    if (usesLocalEngine()) return recognizeLocally(image);
    ocr->recognizeImage(image);
}

QString TextServicesFlow::cleanResultText(const QString &allText)
{
    QString text = allText;
    text.replace(QStringLiteral(".\n"), QStringLiteral("||"));
    text.remove(QLatin1Char('\n'));
    text.replace(QStringLiteral("||"), QStringLiteral(".\n\n<p>"));
    return text;
}

QString TextServicesFlow::translationTarget(const QString &language)
{
    if (language == QLatin1String("en")) return QStringLiteral("zh");
    if (language.contains(QLatin1String("zh"))) return QStringLiteral("en");
    return QString();
}

ResultWindow *TextServicesFlow::showResultWindow(const QString &title, const QString &text,
                                                 const QString &previousText)
{
    auto *window = new ResultWindow(title, text, previousText, !translateAfterRecognition);
    connect(window, &ResultWindow::languageChosen, this, &TextServicesFlow::translateFromMenu);
    connect(window, &ResultWindow::translateRequested, this, &TextServicesFlow::translateSelectionRequested);
    connect(this, &TextServicesFlow::closeShowRes, window, &QWidget::close);
    emit captureFinished();
    window->show();
    resultText.clear();
    translateAfterRecognition = false;
    return window;
}

void TextServicesFlow::onOcrSuccess(const QString &allText)
{
    resultText = cleanResultText(allText);
    if (translateAfterRecognition) {
        translator->detectLanguage(resultText);
        return;
    }
    emit closeShowRes();
    showResultWindow(QStringLiteral("识别结果"), resultText, QString());
}

void TextServicesFlow::onOcrError()
{
    showResultWindow(QStringLiteral("错误提示"), QStringLiteral("识别过程出错，请重新操作！"), QString());
}

void TextServicesFlow::onDetectSuccess(const QString &language)
{
    detectedLanguage = language;
    const QString target = translationTarget(language);
    if (target.isEmpty()) {
        // Nothing to translate into; don't let the next plain recognition become a translation.
        translateAfterRecognition = false;
        return;
    }
    translator->translate(resultText, QStringLiteral("auto"), target);
}

void TextServicesFlow::onTranslationSuccess(const QString &translatedText)
{
    // The window copies the texts before showResultWindow clears resultText.
    showResultWindow(QStringLiteral("翻译结果"), translatedText, resultText);
}

void TextServicesFlow::onTranslateError()
{
    showResultWindow(QStringLiteral("错误提示"), QStringLiteral("翻译过程出错，请重新操作！"), QString());
}

void TextServicesFlow::translateFromMenu(const QString &sourceText, const QString &targetCode)
{
    resultText = sourceText;
    emit closeShowRes();
    translateAfterRecognition = true;
    translator->translate(resultText, detectedLanguage, targetCode);
}
