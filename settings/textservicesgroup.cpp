/*
 * Builds the settings form for text recognition and translation and carries its values between the
 * widgets and the settings. load() fills the widgets from a QSettings, while values() collects
 * them into a struct for the caller and writes nothing itself. The engine has no setting of its
 * own here: an empty recognition address stands for the local one. Two update methods keep the
 * enabled fields and the warning label in step with the input.
 */
#include "settings/textservicesgroup.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>

TextServicesGroup::TextServicesGroup(QWidget *parent)
    : QGroupBox(tr("🔤 文字识别与翻译"), parent), localButton(new QRadioButton(tr("本机识别"), this)),
      serverButton(new QRadioButton(tr("识别服务器"), this)), languages(new QComboBox(this)),
      ocrServer(new QLineEdit(this)), translateServer(new QLineEdit(this)), apiKey(new QLineEdit(this)),
      translateWarning(new QLabel(this))
{
    setStyleSheet(QStringLiteral("margin-top:10px;"));
    auto *engines = new QButtonGroup(this);
    engines->addButton(localButton);
    engines->addButton(serverButton);
    auto *engineRow = new QHBoxLayout;
    engineRow->addWidget(localButton);
    engineRow->addWidget(serverButton);
    engineRow->addStretch();

    // Editable, so that language combinations outside this list can be typed, loaded and returned
    // too.
    languages->setEditable(true);
    languages->addItems({QStringLiteral("chi_sim+eng"), QStringLiteral("eng"), QStringLiteral("chi_sim"),
                         QStringLiteral("chi_sim+chi_tra+eng")});
    languages->setToolTip(tr("Tesseract 语言代码，用“+”连接；每种语言需要安装对应的 "
                             "tesseract-ocr-语言 软件包"));
    ocrServer->setPlaceholderText(QStringLiteral("http://127.0.0.1:8089/api/tr-run/"));
    translateServer->setPlaceholderText(QStringLiteral("http://127.0.0.1:8199/"));

    auto *form = new QFormLayout(this);
    form->addRow(tr("识别引擎:"), engineRow);
    form->addRow(tr("识别语言:"), languages);
    form->addRow(tr("识别服务器:"), ocrServer);
    form->addRow(tr("翻译服务器:"), translateServer);
    translateWarning->setWordWrap(true);
    translateWarning->setStyleSheet(QStringLiteral("color:#b35900;"));
    translateWarning->setText(tr("尚未配置翻译服务器：默认地址是本机的一个端口，本机任何用户都能抢先占用它。"
                                 "被其他用户占用时不发送任何内容，不能确认是您自己的程序时不发送翻译密钥。"
                                 "请填写您自己的翻译服务器。"));
    form->addRow(QString(), translateWarning);
    connect(translateServer, &QLineEdit::textChanged, this, &TextServicesGroup::updateTranslateWarning);
    form->addRow(tr("翻译密钥:"), apiKey);
    // One button's signal is enough: the exclusive group changes both buttons together, so a
    // switch in either direction toggles localButton.
    connect(localButton, &QRadioButton::toggled, this, &TextServicesGroup::updateEnabled);
}

void TextServicesGroup::load(const QSettings &store)
{
    const QString ocrUrl = SettingsStore::read(store, SettingKey::OcrServerUrl).toString().trimmed();
    ocrServer->setText(ocrUrl);
    (ocrUrl.isEmpty() ? localButton : serverButton)->setChecked(true);
    languages->setCurrentText(SettingsStore::read(store, SettingKey::OcrLanguages).toString());
    translateServer->setText(SettingsStore::read(store, SettingKey::TranslateServerUrl).toString());
    apiKey->setText(SettingsStore::read(store, SettingKey::ApiKey).toString());
    // Both updates are called directly because the signals fire only on a change: an empty address
    // loaded into an empty field emits no textChanged.
    updateEnabled();
    updateTranslateWarning();
}

SettingsStore::TextServiceValues TextServicesGroup::values() const
{
    SettingsStore::TextServiceValues v;
    // An address typed before switching to the local engine stays in the field but is left out of
    // the result. A blank field with the server chosen also gives an empty string, which load()
    // reads as the local engine.
    v.ocrServerUrl = serverButton->isChecked() ? ocrServer->text().trimmed() : QString();
    v.ocrLanguages = languages->currentText().trimmed();
    v.translateServerUrl = translateServer->text().trimmed();
    v.apiKey = apiKey->text();
    return v;
}

void TextServicesGroup::updateEnabled()
{
    languages->setEnabled(localButton->isChecked());
    ocrServer->setEnabled(serverButton->isChecked());
}

void TextServicesGroup::updateTranslateWarning()
{
    // Makes addresses comparable whatever their outer blanks or single final slash: "host:1 " and
    // "host:1/" both become "host:1/".
    const auto normalized = [](QString url) {
        url = url.trimmed();
        return url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
    };
    QString builtIn;
    // The default comes from the settings table, so the comparison below follows a change made
    // there.
    for (const SettingDef &def : SettingsStore::table())
        if (def.key == SettingKey::TranslateServerUrl) builtIn = def.defaultValue.toString();
    const QString given = translateServer->text();
    translateWarning->setVisible(given.trimmed().isEmpty() || normalized(given) == normalized(builtIn));
}
