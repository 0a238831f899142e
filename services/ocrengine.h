#pragma once

#include "services/textlayout.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tesseract
{
class TessBaseAPI;
}

// The in-process Tesseract engine. Not thread-safe: one owner thread loads, recognises and releases.
class OcrEngine
{
public:
    static constexpr const char *defaultLanguages = "chi_sim+eng";

    OcrEngine();
    ~OcrEngine();
    OcrEngine(const OcrEngine &) = delete;
    OcrEngine &operator=(const OcrEngine &) = delete;

    struct Outcome {
        TextLayout layout;
        QStringList lines; // the layout's lines in reading order, without line feeds
        QString error;     // a sentence for the user; empty on success
        bool cancelled = false;
    };

    // Where the language data is looked for: $TESSDATA_PREFIX, else the Debian location.
    static QString dataDirectory();
    // "chi_sim+eng" style list, every name letters, digits and "_" only; empty or malformed gives
    // the default list.
    static QStringList parseLanguages(const QString &languages);
    // The Debian package that carries a language's data ("chi_sim" -> "tesseract-ocr-chi-sim").
    static QString packageFor(const QString &language);
    static QString missingLanguageError(const QString &language);
    static QString noTextError();

    // Loads the languages unless exactly these are loaded already; returns an error sentence or "".
    QString load(const QString &languages);
    bool isLoaded() const { return api != nullptr; }
    // A Tesseract parameter of the loaded engine, for measurements.
    bool setVariable(const char *name, const char *value);
    void release();

    // Progress gets 0..100 and returns false to cancel. The image should come from OcrImagePrep.
    Outcome recognize(const QImage &prepared, const std::function<bool(int)> &progress = {});

    // Runs the engine's parallel sections on the calling thread; done by load().
    static void limitEngineThreads();

    // Spaces the engine puts between CJK characters are no part of Chinese text.
    static QString tidyLine(const QString &line);

private:
    std::unique_ptr<tesseract::TessBaseAPI> api;
    QString loadedLanguages;
};
