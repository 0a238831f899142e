/*
 * Chooses between a Chinese and an English interface and installs the translator it needs.
 * install() passes the stored choice and the locale variables to resolve(), where the environment
 * counts only if the choice is neither "zh" nor "en". The program's own texts are Chinese in the
 * source and Qt's are English, so Chinese needs a translator for Qt's texts and English one for
 * the program's.
 */
#include "settings/uilanguage.h"

#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace UiLanguageChoice
{

QString normalized(const QString &stored)
{
    const QString value = stored.trimmed().toLower();
    return value == QLatin1String("zh") || value == QLatin1String("en") ? value : QStringLiteral("auto");
}

// The separator is part of the test: "zh_CN.UTF-8" and "zh-TW" match, while a longer code that
// merely begins with "zh" does not.
static bool isChinese(const QString &locale)
{
    return locale == QLatin1String("zh") || locale.startsWith(QLatin1String("zh_")) ||
           locale.startsWith(QLatin1String("zh-")) || locale.startsWith(QLatin1String("zh."));
}

UiLanguage fromEnvironment(const QString &language, const QString &lcAll, const QString &lcMessages,
                           const QString &lang)
{
    // LANGUAGE is a list of preferences; the first one this program has a text for decides.
    for (const QString &entry : language.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Entries in other languages are passed over: "fr:zh_CN:en" gives Chinese.
        if (isChinese(entry)) return UiLanguage::Chinese;
        if (entry == QLatin1String("en") || entry.startsWith(QLatin1String("en_")))
            return UiLanguage::English;
    }
    // The first value that is set decides, even when it is neither language: LC_ALL=de_DE with
    // LANG=zh_CN gives English.
    for (const QString &value : {lcAll, lcMessages, lang})
        if (!value.isEmpty()) return isChinese(value) ? UiLanguage::Chinese : UiLanguage::English;
    return UiLanguage::English;
}

UiLanguage fromEnvironment()
{
    // An unset variable reads as an empty string, so it counts the same as one set to nothing.
    const auto var = [](const char *name) { return QString::fromLocal8Bit(qgetenv(name)); };
    return fromEnvironment(var("LANGUAGE"), var("LC_ALL"), var("LC_MESSAGES"), var("LANG"));
}

UiLanguage resolve(const QString &stored, UiLanguage system)
{
    const QString choice = normalized(stored);
    if (choice == QLatin1String("zh")) return UiLanguage::Chinese;
    if (choice == QLatin1String("en")) return UiLanguage::English;
    return system;
}

UiLanguage install(QCoreApplication &app)
{
    const UiLanguage chosen =
        resolve(SettingsStore::read(SettingKey::UiLanguage).toString(), fromEnvironment());
    // Qt's own texts (dialog buttons, the file and colour dialogs) are English in the source.
    const QString qtTranslations = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    const QLocale locale = chosen == UiLanguage::Chinese ? QLocale(QLocale::Chinese, QLocale::China)
                                                         : QLocale(QLocale::English, QLocale::UnitedStates);
    // installTranslator() takes no ownership, so the application is made the parent and keeps the
    // translator alive. If its file cannot be loaded it is not installed, and the source texts
    // stay.
    auto *qtTranslator = new QTranslator(&app);
    if (chosen == UiLanguage::Chinese &&
        qtTranslator->load(locale, QStringLiteral("qt"), QStringLiteral("_"), qtTranslations))
        app.installTranslator(qtTranslator);
    auto *own = new QTranslator(&app);
    if (chosen == UiLanguage::English && own->load(QStringLiteral(":/translations/snipora_en.qm")))
        app.installTranslator(own);
    return chosen;
}

} // namespace UiLanguageChoice
