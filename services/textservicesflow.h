#pragma once

#include "services/servicelimits.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QImage;
class LibreTranslateAPI;
class LocalOcrAPI;
struct LocalOcrResult;
class ResultWindow;
class TextRecognizer;

// The recognition and translation chain: OCR, language detection, translation and the
// results windows. The overlay is reached only through signals.
//
// One request runs at a time. It carries the id its engine gave it and the capture that asked
// (0 for none); an answer with another id is dropped, and a capture that ends cancels its request.
class TextServicesFlow : public QObject
{
    Q_OBJECT
public:
    // The engines stay owned by the caller and must outlive the flow.
    TextServicesFlow(TextRecognizer *ocrEngine, LibreTranslateAPI *translateApi, QObject *parent = nullptr);

    // Entry for the overlay's recognition and translation actions. A null image (no selection)
    // requests nothing. closeOpenWindows is false only for the context menu's "识别截图".
    // While a request runs nothing new starts and false is returned.
    bool recognize(const QImage &image, bool translateAfter, bool closeOpenWindows = true,
                   quint64 capture = 0);
    // Cancels the running request if it belongs to the capture.
    void cancelForCapture(quint64 capture);
    // Cancels the running request, if any; no window appears for it.
    void cancel();
    bool isBusy() const { return running.id != 0; }
    // Applied to both engines for the requests that start afterwards.
    void setLimits(const ServiceLimits &limits);

    // The in-process engine, used whenever the OCR client has no server address. Owned by the caller.
    void setLocalEngine(LocalOcrAPI *engine);
    LocalOcrAPI *localEngine() const { return localOcr; }
    bool usesLocalEngine() const;

    ResultWindow *showResultWindow(const QString &title, const QString &text, const QString &previousText,
                                   quint64 capture = 0);

    // A server's recognised lines (one per line feed) as readable text: see TextLayout::text().
    static QString cleanResultText(const QString &allText);
    // Target for a detected source language: the interface's language ("zh" or "en"), or the other
    // of the two when the text is already in it; empty when no language was detected.
    static QString translationTarget(const QString &language, const QString &interfaceLanguage);
    // "zh" or "en": what a detected text is translated into.
    void setInterfaceLanguage(const QString &code) { interfaceLanguage = code; }

    QString resultText;
    QString detectedLanguage = QStringLiteral("zh");
    bool translateAfterRecognition = false;

signals:
    // Every open results window closes itself on this signal.
    void closeShowRes();
    // A results window was opened for a request of this capture: the overlay should end that
    // capture (endCapture) if it is still the one on screen.
    void captureFinished(quint64 capture);
    // "翻译文本" in a results window: render the selection and call recognize(image, true).
    void translateSelectionRequested();
    // A request started (busy, with what it is doing) or ended, whichever engine runs it.
    void busyChanged(bool busy, const QString &activity);
    // Share of the running request done, when its engine can tell.
    void progress(int percent);

private:
    enum class Stage { Idle, Recognize, Detect, Translate };
    struct Running {
        quint64 id = 0;
        quint64 capture = 0;
        Stage stage = Stage::Idle;
    };

    void start(Stage stage, quint64 id, quint64 capture);
    // Ends the running request and returns what it was.
    Running finish();
    bool isRunning(Stage stage, quint64 id) const { return running.id == id && running.stage == stage; }

    void onOcrSuccess(const QString &allText, quint64 id);
    void onOcrError(const QString &reason, quint64 id);
    void onDetectSuccess(const QString &language, quint64 id);
    void onTranslationSuccess(const QString &translatedText, quint64 id);
    // Detection and translation failures show the same window.
    void onTranslateError(const QString &reason, quint64 id);
    void translateFromMenu(const QString &sourceText, const QString &targetCode);
    // Local engine (textservicesflowlocal.cpp): the results window opens at once and shows progress.
    void recognizeLocally(const QImage &image, quint64 capture);
    void refuseWhileBusy();
    void onLocalFinished(quint64 id, const LocalOcrResult &result);
    void finishLocalWindow(ResultWindow *window);

    TextRecognizer *ocr;
    LocalOcrAPI *localOcr = nullptr;
    QPointer<ResultWindow> progressWindow;
    quint64 localRequest = 0;
    quint64 localCapture = 0;
    LibreTranslateAPI *translator;
    Running running;
    QString interfaceLanguage = QStringLiteral("zh");
};
