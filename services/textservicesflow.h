#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QImage;
class LibreTranslateAPI;
class LocalOcrAPI;
struct LocalOcrResult;
class ResultWindow;
class TrWebOcrAPI;

// The recognition and translation chain: OCR, language detection, translation and the
// results windows. The overlay is reached only through signals.
class TextServicesFlow : public QObject
{
    Q_OBJECT
public:
    // The clients stay owned by the caller and must outlive the flow.
    TextServicesFlow(TrWebOcrAPI *ocrApi, LibreTranslateAPI *translateApi, QObject *parent = nullptr);

    // Entry for the overlay's recognition and translation actions. A null image (no selection)
    // requests nothing. closeOpenWindows is false only for the context menu's "识别截图".
    void recognize(const QImage &image, bool translateAfter, bool closeOpenWindows = true);

    // The in-process engine, used whenever the OCR client has no server address. Owned by the caller.
    void setLocalEngine(LocalOcrAPI *engine);
    LocalOcrAPI *localEngine() const { return localOcr; }
    bool usesLocalEngine() const;

    ResultWindow *showResultWindow(const QString &title, const QString &text, const QString &previousText);

    // Lines ending in ".\n" end a paragraph; all other line breaks are dropped.
    static QString cleanResultText(const QString &allText);
    // Target for a detected source language: "zh" for "en", "en" for any Chinese code, else empty.
    static QString translationTarget(const QString &language);

    QString resultText;
    QString detectedLanguage = QStringLiteral("zh");
    bool translateAfterRecognition = false;

signals:
    // Every open results window closes itself on this signal.
    void closeShowRes();
    // A results window was opened: the overlay should end the capture (endCapture).
    void captureFinished();
    // "翻译文本" in a results window: render the selection and call recognize(image, true).
    void translateSelectionRequested();

private:
    void onOcrSuccess(const QString &allText);
    void onOcrError();
    void onDetectSuccess(const QString &language);
    void onTranslationSuccess(const QString &translatedText);
    // Detection and translation failures show the same window.
    void onTranslateError();
    void translateFromMenu(const QString &sourceText, const QString &targetCode);
    // Local engine (textservicesflowlocal.cpp): the results window opens at once and shows progress.
    void recognizeLocally(const QImage &image);
    void refuseWhileBusy();
    void onLocalFinished(quint64 id, const LocalOcrResult &result);
    void finishLocalWindow(ResultWindow *window);

    TrWebOcrAPI *ocr;
    LocalOcrAPI *localOcr = nullptr;
    QPointer<ResultWindow> progressWindow;
    quint64 localRequest = 0;
    LibreTranslateAPI *translator;
};
