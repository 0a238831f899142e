/*
 * Carries one request from a picture to readable text and, if asked, on to a translation. start()
 * records the id that an engine returned, the engine's queued signal brings the answer to a
 * handler, and the handler either calls start() for the next stage or calls finish() and opens a
 * results window. Between stages the source text waits in resultText and the wish to translate in
 * translateAfterRecognition. Both showResultWindow() and cancel() clear the two, so whatever still
 * needs them has to read them earlier.
 */
#include "services/textservicesflow.h"

#include "services/libretranslateapi.h"
#include "services/resultwindow.h"
#include "services/textlayout.h"
#include "services/textrecognizer.h"

#include <QImage>
#include <QRegularExpression>

TextServicesFlow::TextServicesFlow(TextRecognizer *ocrEngine, LibreTranslateAPI *translateApi,
                                   QObject *parent)
    : QObject(parent), ocr(ocrEngine), translator(translateApi)
{
    // Queued, so that an engine failing inside its own call still finds the request started.
    const auto queued = Qt::QueuedConnection;
    connect(
        ocr, &TextRecognizer::ocrSuccess, this,
        [this](const QString &allText, const QJsonArray &, quint64 id) { onOcrSuccess(allText, id); },
        queued);
    connect(ocr, &TextRecognizer::ocrError, this, &TextServicesFlow::onOcrError, queued);
    connect(
        ocr, &TextRecognizer::progress, this,
        [this](quint64 id, int percent) {
            if (isRunning(Stage::Recognize, id)) emit progress(percent);
        },
        queued);
    connect(
        translator, &LibreTranslateAPI::detectSuccess, this,
        [this](const QString &language, double, quint64 id) { onDetectSuccess(language, id); }, queued);
    // Detection and translation errors share onTranslateError(), which ends whatever is running
    // without looking at the id. The stage and id are therefore compared here and in the
    // translationError connection; without that, a late error would end a newer request.
    connect(
        translator, &LibreTranslateAPI::detectError, this,
        [this](const QString &reason, quint64 id) {
            if (isRunning(Stage::Detect, id)) onTranslateError(reason, id);
        },
        queued);
    connect(
        translator, &LibreTranslateAPI::translationSuccess, this,
        [this](const QString &translatedText, const QString &, quint64 id) {
            onTranslationSuccess(translatedText, id);
        },
        queued);
    connect(
        translator, &LibreTranslateAPI::translationError, this,
        [this](const QString &reason, quint64 id) {
            if (isRunning(Stage::Translate, id)) onTranslateError(reason, id);
        },
        queued);
}

bool TextServicesFlow::recognize(const QImage &image, bool translateAfter, bool closeOpenWindows,
                                 quint64 capture)
{
    // Checked first: the running request's window must survive to say why nothing starts.
    if (usesLocalEngine() && localRequest != 0) {
        refuseWhileBusy();
        return false;
    }
    if (isBusy()) return false;
    // Comes before the null check, so old windows close even when there turns out to be no
    // selection.
    if (closeOpenWindows || translateAfter) emit closeShowRes();
    // Without a selection nothing is requested, and no pending translation is left behind.
    if (image.isNull()) return false;
    if (translateAfter) translateAfterRecognition = true;
    if (usesLocalEngine()) {
        recognizeLocally(image, capture);
        return true;
    }
    start(Stage::Recognize, ocr->recognizeImage(image), capture);
    return true;
}

void TextServicesFlow::cancelForCapture(quint64 capture)
{
    // Detection and translation inherit the capture number from recognition, so a capture can
    // cancel its request at any stage. A translation started from a results window carries 0 and
    // does not match a numbered capture.
    if (isBusy() && running.capture == capture) cancel();
}

void TextServicesFlow::cancel()
{
    if (!isBusy()) return;
    // Cleared before the engine is told: an answer already waiting in the event queue then fails
    // isRunning() and is dropped.
    const Running was = finish();
    if (was.stage == Stage::Recognize)
        ocr->cancel(was.id);
    else
        translator->cancel(was.id);
    translateAfterRecognition = false;
    resultText.clear();
}

void TextServicesFlow::setLimits(const ServiceLimits &limits)
{
    ocr->setLimits(limits);
    translator->setLimits(limits);
}

void TextServicesFlow::start(Stage stage, quint64 id, quint64 capture)
{
    // A following stage simply overwrites the previous one without finish(). Listeners get another
    // busyChanged(true) with the new activity, and no "not busy" gap between the stages.
    running = {id, capture, stage};
    emit busyChanged(true, stage == Stage::Recognize ? tr("正在识别…") : tr("正在翻译…"));
}

TextServicesFlow::Running TextServicesFlow::finish()
{
    const Running was = running;
    // Reset before the signal, so a slot that reacts to it already sees isBusy() as false.
    running = Running();
    emit busyChanged(false, QString());
    return was;
}

QString TextServicesFlow::cleanResultText(const QString &allText)
{
    return TextLayout::fromLines(allText.split(QLatin1Char('\n'))).text();
}

QString TextServicesFlow::translationTarget(const QString &language, const QString &interfaceLanguage)
{
    if (language.trimmed().isEmpty()) return QString();
    // "zh-Hant", "en_GB", "EN": the base language decides.
    const QString base =
        language.trimmed().toLower().section(QRegularExpression(QStringLiteral("[-_]")), 0, 0);
    // Any interface language but "en" counts as "zh". With a "zh" interface, "zh-Hant" is cut to
    // "zh", equals the interface and yields "en", while "fr" yields "zh".
    const QString ui = interfaceLanguage == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("zh");
    if (base == ui) return ui == QLatin1String("zh") ? QStringLiteral("en") : QStringLiteral("zh");
    return ui;
}

ResultWindow *TextServicesFlow::showResultWindow(const QString &title, const QString &text,
                                                 const QString &previousText, quint64 capture)
{
    // The last argument reads translateAfterRecognition, so the flag may be reset only after the
    // window is built.
    auto *window = new ResultWindow(title, text, previousText, !translateAfterRecognition);
    connect(window, &ResultWindow::languageChosen, this, &TextServicesFlow::translateFromMenu);
    connect(window, &ResultWindow::translateRequested, this, &TextServicesFlow::translateSelectionRequested);
    // Callers that want older windows gone emit closeShowRes before calling this; emitted after
    // this connection, it would close the new window too.
    connect(this, &TextServicesFlow::closeShowRes, window, &QWidget::close);
    emit captureFinished(capture);
    window->show();
    resultText.clear();
    translateAfterRecognition = false;
    return window;
}

void TextServicesFlow::onOcrSuccess(const QString &allText, quint64 id)
{
    if (!isRunning(Stage::Recognize, id)) return;
    resultText = cleanResultText(allText);
    if (translateAfterRecognition) {
        // The capture number is passed by value, so start() can overwrite running and still hand
        // the same capture on.
        start(Stage::Detect, translator->detectLanguage(resultText), running.capture);
        return;
    }
    const Running was = finish();
    emit closeShowRes();
    showResultWindow(tr("识别结果"), resultText, QString(), was.capture);
}

void TextServicesFlow::onOcrError(const QString &reason, quint64 id)
{
    if (!isRunning(Stage::Recognize, id)) return;
    const Running was = finish();
    showResultWindow(tr("错误提示"), tr("识别过程出错，请重新操作！\n\n原因：%1").arg(reason), QString(),
                     was.capture);
}

void TextServicesFlow::onDetectSuccess(const QString &language, quint64 id)
{
    if (!isRunning(Stage::Detect, id)) return;
    // Kept after the request ends: translateFromMenu() passes it as the source language of a later
    // translation. The automatic translation below sends "auto" and uses the detected code only to
    // choose the target.
    detectedLanguage = language;
    const QString target = translationTarget(language, interfaceLanguage);
    if (target.isEmpty()) {
        const Running was = finish();
        showResultWindow(tr("错误提示"), tr("翻译服务器认不出这段文字的语言，无法翻译。"), QString(),
                         was.capture);
        return;
    }
    start(Stage::Translate, translator->translate(resultText, QStringLiteral("auto"), target),
          running.capture);
}

void TextServicesFlow::onTranslationSuccess(const QString &translatedText, quint64 id)
{
    if (!isRunning(Stage::Translate, id)) return;
    const Running was = finish();
    // The window copies the texts before showResultWindow clears resultText.
    showResultWindow(tr("翻译结果"), translatedText, resultText, was.capture);
}

void TextServicesFlow::onTranslateError(const QString &reason, quint64)
{
    const Running was = finish();
    showResultWindow(tr("错误提示"), tr("翻译过程出错，请重新操作！\n\n原因：%1").arg(reason), QString(),
                     was.capture);
}

void TextServicesFlow::translateFromMenu(const QString &sourceText, const QString &targetCode)
{
    if (isBusy()) return;
    // Copied before closeShowRes, which closes the window the text came from.
    resultText = sourceText;
    emit closeShowRes();
    // No recognition follows here; the flag only makes the coming results window get the same last
    // argument as after an automatic translation.
    translateAfterRecognition = true;
    start(Stage::Translate, translator->translate(resultText, detectedLanguage, targetCode), 0);
}
