#pragma once

#include "settings/settingsstore.h"

#include <QGroupBox>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSettings;

// The settings dialog's recognition and translation box: engine (local or server), recognition
// languages, the two server addresses and the translation key.
class TextServicesGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit TextServicesGroup(QWidget *parent = nullptr);

    void load(const QSettings &store);
    // Choosing the local engine stores an empty OCR address, which is what selects it.
    SettingsStore::TextServiceValues values() const;

    QRadioButton *localEngineButton() const { return localButton; }
    QRadioButton *serverEngineButton() const { return serverButton; }
    QComboBox *languagesBox() const { return languages; }
    QLineEdit *ocrServerEdit() const { return ocrServer; }
    QLineEdit *translateServerEdit() const { return translateServer; }
    QLineEdit *apiKeyEdit() const { return apiKey; }
    // Shown while the translation address is the built-in one, which is not a configured server.
    QLabel *translateWarningLabel() const { return translateWarning; }

private:
    void updateEnabled();
    void updateTranslateWarning();

    QRadioButton *localButton;
    QRadioButton *serverButton;
    QComboBox *languages;
    QLineEdit *ocrServer;
    QLineEdit *translateServer;
    QLineEdit *apiKey;
    QLabel *translateWarning;
};
