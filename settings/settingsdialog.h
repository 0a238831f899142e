#pragma once

#include "settings/settingsstore.h"

#include <QColor>
#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class HotkeyEdit;
class TextServicesGroup;

// The one window that edits the stored settings; it writes them only through saveSettings.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SettingsDialog(QWidget *parent = nullptr);

    // The controls, for the launcher's hide entry and for tests.
    QCheckBox *autoStartCheck() const { return autoStartBox; }
    QCheckBox *floatWindowCheck() const { return floatWindowBox; }
    QCheckBox *logicalSizeCheck() const { return logicalSizeBox; }
    // One of the six hotkeys the dialog edits; nullptr for any other key.
    HotkeyEdit *hotkeyEditor(SettingKey key) const;
    QPushButton *colorChooserButton() const { return colorButton; }
    QComboBox *widthCombo() const { return widthList; }
    QPushButton *saveButton() const { return saveBtn; }
    QColor chosenColor() const { return currentColor; }
    TextServicesGroup *textServicesGroup() const { return textServicesBox; }
    QComboBox *languageCombo() const { return languageList; }

    static QStringList widthItems();

    // The edited combinations another program holds, as "Alt+X（快速截图）": they would never fire.
    QStringList hotkeysHeldElsewhere() const;
    QLabel *heldHotkeysNote() const { return heldNote; }

signals:
    void settingsUpdated();

private slots:
    void saveSettings();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showHeldHotkeys();
    void buildLayout();
    void loadFromStore();
    void chooseColor();
    void showColor();

    QCheckBox *autoStartBox = nullptr;
    QCheckBox *floatWindowBox = nullptr;
    QCheckBox *logicalSizeBox = nullptr;
    HotkeyEdit *hotkeyCaptureEdit = nullptr;
    HotkeyEdit *hotkeyFreeCaptureEdit = nullptr;
    HotkeyEdit *hotkeyFullScreenEdit = nullptr;
    HotkeyEdit *hotkeyClearCaptureEdit = nullptr;
    HotkeyEdit *hotkeyLongCaptureEdit = nullptr;
    HotkeyEdit *hotkeyQuitEdit = nullptr;
    QPushButton *colorButton = nullptr;
    QComboBox *widthList = nullptr;
    QColor currentColor;
    QPushButton *saveBtn = nullptr;
    TextServicesGroup *textServicesBox = nullptr;
    QComboBox *languageList = nullptr;
    QSpinBox *heightLimitBox = nullptr;
    QLabel *heldNote = nullptr;
    QHash<const HotkeyEdit *, QString> hotkeyNames;
};
