#pragma once

#include <QString>

class QCoreApplication;

enum class UiLanguage { Chinese, English };

namespace UiLanguageChoice
{
// The stored choice: "auto" follows the system locale, "zh" and "en" force a language; any other
// text counts as "auto".
QString normalized(const QString &stored);

// The system's language from the locale variables, in gettext's order of precedence: the first
// entry of LANGUAGE that is Chinese or English, else the first of LC_ALL, LC_MESSAGES and LANG that
// is set. Chinese locales get the source texts, every other locale English.
UiLanguage fromEnvironment(const QString &language, const QString &lcAll, const QString &lcMessages,
                           const QString &lang);
UiLanguage fromEnvironment();

UiLanguage resolve(const QString &stored, UiLanguage system);

// Reads the stored choice and installs the interface's and Qt's translations for the language it
// resolves to. Call once, after the application object exists and before any window.
UiLanguage install(QCoreApplication &app);
} // namespace UiLanguageChoice
