/*
 * Runs recognition in the in-process engine, with the results window open from the start instead
 * of created for the answer. localRequest marks the job as pending and stays apart from running,
 * so isBusy() does not cover it; progressWindow follows the window and becomes null when it is
 * destroyed. A finished job either fills that window or closes it and joins the common chain at
 * the detection stage.
 */
#include "services/libretranslateapi.h"
#include "services/localocrapi.h"
#include "services/resultwindow.h"
#include "services/textservicesflow.h"
#include "services/trwebocrapi.h"

#include <QTextEdit>

void TextServicesFlow::setLocalEngine(LocalOcrAPI *engine)
{
    localOcr = engine;
    connect(localOcr, &LocalOcrAPI::progress, this, [this](quint64 id, int percent) {
        if (id == localRequest && progressWindow) progressWindow->setProgress(percent);
    });
    connect(localOcr, &LocalOcrAPI::finished, this, &TextServicesFlow::onLocalFinished);
}

bool TextServicesFlow::usesLocalEngine() const
{
    // Any other kind of recognizer makes the cast null, and the local engine is then not used.
    const auto *server = qobject_cast<const TrWebOcrAPI *>(ocr);
    return localOcr && server && server->apiUrl().trimmed().isEmpty();
}

void TextServicesFlow::recognizeLocally(const QImage &image, quint64 capture)
{
    const quint64 id = localOcr->recognizeImage(image);
    // An id of 0 means the engine took no job, so no window is opened and the pending one gets the
    // notice.
    if (id == 0) return refuseWhileBusy();
    localRequest = id;
    localCapture = capture;
    auto *window = new ResultWindow(tr("识别结果"), QString(), QString(), !translateAfterRecognition);
    connect(window, &ResultWindow::languageChosen, this, &TextServicesFlow::translateFromMenu);
    connect(window, &ResultWindow::translateRequested, this, &TextServicesFlow::translateSelectionRequested);
    // Closing the window while it waits drops the request, and with it a pending translation.
    connect(window, &QObject::destroyed, this, [this, id] {
        if (localRequest != id) return;
        localOcr->cancel(id);
        localRequest = 0;
        resultText.clear();
        translateAfterRecognition = false;
    });
    window->setBusy(true);
    progressWindow = window;
    emit captureFinished(capture);
    window->show();
}

void TextServicesFlow::refuseWhileBusy()
{
    if (!progressWindow) return;
    progressWindow->setNotice(tr("上一次识别还没有完成，请等它结束或关闭此窗口后再试。"));
    // Raised but not activated: the keyboard stays with the overlay, so Esc still ends the capture
    // instead of closing (and cancelling) the running recognition.
    progressWindow->raise();
}

void TextServicesFlow::onLocalFinished(quint64 id, const LocalOcrResult &result)
{
    if (id != localRequest) return;
    // Cleared before the window may be closed below. The destroyed handler compares this id; if it
    // still matched, closing the window would cancel the job and wipe the resultText that
    // detection and translation need.
    localRequest = 0;
    ResultWindow *window = progressWindow;
    if (!window) return;
    window->setCodes(result.codes);
    if (!result.error.isEmpty()) {
        window->setWindowTitle(tr("错误提示"));
        window->editor()->setPlainText(result.error);
        return finishLocalWindow(window);
    }
    resultText = result.text;
    // An empty result is not sent to the translator; the open window shows it instead.
    if (translateAfterRecognition && !resultText.isEmpty()) {
        window->close();
        start(Stage::Detect, translator->detectLanguage(resultText), localCapture);
        return;
    }
    window->editor()->setPlainText(resultText);
    finishLocalWindow(window);
}

// The end of showResultWindow for a window that is already open.
void TextServicesFlow::finishLocalWindow(ResultWindow *window)
{
    // Emitted before this window is connected, so it closes the older results windows but not this
    // one.
    emit closeShowRes();
    connect(this, &TextServicesFlow::closeShowRes, window, &QWidget::close);
    window->setBusy(false);
    resultText.clear();
    translateAfterRecognition = false;
}
