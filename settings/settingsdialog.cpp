/*
 * Builds the settings form, fills it from the store and writes it back when the user saves. The
 * widgets hold the edited state, apart from the colour, which lives in currentColor; nothing is
 * stored before saveSettings() collects it all. Hotkeys are looked up through hotkeyEditor(), so
 * loading, saving and the check for combinations held by other programs walk the same list of
 * keys. That check runs when the dialog is shown, when a field changes and again before saving.
 */
#include "settings/settingsdialog.h"

#include "platform/globalhotkeys.h"
#include "platform/hotkeyparse.h"
#include "platform/session.h"
#include "settings/hotkeyedit.h"
#include "settings/textservicesgroup.h"
#include "settings/uilanguage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

SettingsDialog::SettingsDialog(QWidget *parent) : QDialog(parent)
{
    // Has to come first: loadFromStore() writes straight into the widgets created here.
    buildLayout();
    loadFromStore();
}

// The "3px" form of these texts is shared: loadFromStore() builds the same form to find the stored
// width, and saveSettings() hands the chosen text on unchanged.
QStringList SettingsDialog::widthItems()
{
    QStringList items;
    for (int w : SettingsStore::offeredWidths())
        items << QStringLiteral("%1px").arg(w);
    return items;
}

// Callers use the result without a null check, so each key in SettingsStore::editedHotkeys() needs
// a case here. Other keys give nullptr.
HotkeyEdit *SettingsDialog::hotkeyEditor(SettingKey key) const
{
    switch (key) {
    case SettingKey::HotkeyCapture:
        return hotkeyCaptureEdit;
    case SettingKey::HotkeyFreeCapture:
        return hotkeyFreeCaptureEdit;
    case SettingKey::HotkeyFullScreenEdit:
        return hotkeyFullScreenEdit;
    case SettingKey::HotkeyClearCapture:
        return hotkeyClearCaptureEdit;
    case SettingKey::HotkeyLongCapture:
        return hotkeyLongCaptureEdit;
    case SettingKey::HotkeyQuit:
        return hotkeyQuitEdit;
    default:
        return nullptr;
    }
}

void SettingsDialog::buildLayout()
{
    // Above the pins and the launcher, which stay on top themselves and would cover it.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowStaysOnTopHint);
    setMinimumWidth(200);
    setStyleSheet(QStringLiteral(
        "QCheckBox{font-size:10pt;} QGroupBox{font-size:10pt;font-weight:bold;padding-top:10px;} QDialog { "
        "font-size:10pt;background-color: #ffffff; } QLabel { color: #333; font-size: 10pt; "
        "text-align:left;}"));
    setWindowTitle(tr("设置中心 - Snipora v1.3"));

    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setContentsMargins(5, 5, 5, 5);
    mainLayout->setAlignment(Qt::AlignLeft);

    auto *generalGroup = new QGroupBox(tr("🚀 通用设置"), this);
    auto *generalLayout = new QVBoxLayout(generalGroup);
    generalLayout->setSpacing(5);
    auto *checkRow = new QHBoxLayout;
    checkRow->setContentsMargins(5, 5, 5, 5);
    autoStartBox = new QCheckBox(tr("开机自动启动"), generalGroup);
    floatWindowBox = new QCheckBox(tr("开启浮动菜单"), generalGroup);
    checkRow->addWidget(autoStartBox);
    checkRow->addStretch();
    checkRow->addWidget(floatWindowBox);
    // In this row, not one of its own: the dialog must still fit a 640×480 screen.
    logicalSizeBox = new QCheckBox(tr("按逻辑尺寸输出"), generalGroup);
    logicalSizeBox->setToolTip(tr("在高分辨率屏幕上按缩放前的尺寸输出截图，文件更小但不够清晰"));
    checkRow->addWidget(logicalSizeBox);
    // Recognition and translation settings open in their own small window, so the dialog keeps its
    // height on small screens; what is edited there is saved with "保存设置".
    auto *servicesWindow = new QDialog(this);
    servicesWindow->setWindowTitle(tr("文字识别与翻译"));
    servicesWindow->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto *servicesLayout = new QVBoxLayout(servicesWindow);
    textServicesBox = new TextServicesGroup(servicesWindow);
    servicesLayout->addWidget(textServicesBox);
    auto *servicesDone = new QPushButton(tr("确定"), servicesWindow);
    // Accepting only hides the window. Edits stay in its widgets until saveSettings() reads them,
    // and closing it in another way does not undo them either.
    connect(servicesDone, &QPushButton::clicked, servicesWindow, &QDialog::accept);
    servicesLayout->addWidget(servicesDone, 0, Qt::AlignRight);
    auto *servicesButton = new QPushButton(tr("文字识别…"), generalGroup);
    connect(servicesButton, &QPushButton::clicked, servicesWindow, &QDialog::exec);
    checkRow->addWidget(servicesButton);
    generalLayout->addLayout(checkRow);
    auto *languageRow = new QHBoxLayout;
    languageRow->setContentsMargins(5, 0, 5, 5);
    // The second argument of each item is the code that is stored and later searched for; the
    // visible text plays no part in saving, so it may be translated freely.
    languageList = new QComboBox(generalGroup);
    // Each language is named in itself, so that anyone can find theirs.
    languageList->addItem(tr("自动"), QStringLiteral("auto"));
    languageList->addItem(QStringLiteral("中文"), QStringLiteral("zh"));
    languageList->addItem(QStringLiteral("English"), QStringLiteral("en"));
    auto *languageLabel = new QLabel(tr("界面语言:"), generalGroup);
    languageLabel->setBuddy(languageList);
    languageRow->addWidget(languageLabel);
    languageRow->addWidget(languageList);
    languageRow->addWidget(new QLabel(tr("（重新启动 Snipora 后生效）"), generalGroup));
    languageRow->addStretch();
    generalLayout->addLayout(languageRow);
    mainLayout->addWidget(generalGroup);

    auto *hotkeyGroup =
        new QGroupBox(tr("⌨️ 快捷键设置（先点击，再按组合键设置）"), this);
    hotkeyGroup->setStyleSheet(QStringLiteral("margin-top:10px;"));
    auto *grid = new QGridLayout(hotkeyGroup);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(5);
    hotkeyCaptureEdit = new HotkeyEdit(hotkeyGroup);
    hotkeyFreeCaptureEdit = new HotkeyEdit(hotkeyGroup);
    hotkeyFullScreenEdit = new HotkeyEdit(hotkeyGroup);
    hotkeyClearCaptureEdit = new HotkeyEdit(hotkeyGroup);
    hotkeyLongCaptureEdit = new HotkeyEdit(hotkeyGroup);
    hotkeyQuitEdit = new HotkeyEdit(hotkeyGroup);
    // The column is the label's; the editor goes into the next one. Row 1, column 2 therefore puts
    // a label in column 2 and its editor in column 3. QT_TR_NOOP only marks the texts for
    // translation, and tr() in the loop looks them up.
    const struct {
        const char *label;
        HotkeyEdit *edit;
        int row, column;
    } cells[] = {
        {QT_TR_NOOP("&快速截图:"), hotkeyCaptureEdit, 0, 0},
        {QT_TR_NOOP("&全屏截图:"), hotkeyFullScreenEdit, 0, 2},
        {QT_TR_NOOP("&任意截图:"), hotkeyFreeCaptureEdit, 1, 0},
        {QT_TR_NOOP("&截取长图:"), hotkeyLongCaptureEdit, 1, 2},
        {QT_TR_NOOP("&清除画布:"), hotkeyClearCaptureEdit, 2, 0},
        {QT_TR_NOOP("&关闭退出:"), hotkeyQuitEdit, 2, 2},
    };
    // Negative means not measured yet; the first pass through the loop sets the width that all
    // labels then share.
    int labelWidth = -1;
    for (const auto &cell : cells) {
        auto *label = new QLabel(tr(cell.label), hotkeyGroup);
        label->setBuddy(cell.edit);
        // Every label is as wide as the first one's measure, so the editors line up.
        if (labelWidth < 0) {
            // If the first text measures 60 pixels, the start value is 76; another label 75 pixels
            // wide asks for 83 and wins. The "&" is removed before measuring because it marks the
            // shortcut letter and is not drawn.
            labelWidth = label->fontMetrics().horizontalAdvance(tr("快速截图：")) + 16;
            // Translated labels differ in length: none may be cut.
            for (const auto &other : cells)
                labelWidth = qMax(
                    labelWidth,
                    label->fontMetrics().horizontalAdvance(tr(other.label).remove(QLatin1Char('&'))) + 8);
        }
        // The plain name for messages: "&快速截图:" becomes "快速截图".
        hotkeyNames.insert(cell.edit, tr(cell.label).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        // loadFromStore() sets the fields while the dialog is still hidden. Without the visibility
        // test, each of those changes would query the system for all the hotkeys.
        connect(cell.edit, &QKeySequenceEdit::keySequenceChanged, this, [this] {
            if (isVisible()) showHeldHotkeys();
        });
        label->setFixedWidth(labelWidth);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cell.edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(label, cell.row, cell.column);
        grid->addWidget(cell.edit, cell.row, cell.column + 1);
    }
    // Spare width goes to the two editor columns; the labels keep their fixed width.
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 0);
    grid->setColumnStretch(3, 1);
    // Row 4 lies below the desktop note, which takes row 3 when there is one. It stays hidden
    // until showHeldHotkeys() finds something to report.
    heldNote = new QLabel(hotkeyGroup);
    heldNote->setObjectName(QStringLiteral("hotkeyHeldNote"));
    heldNote->setWordWrap(true);
    // Its own margin: the group box's "margin-top" would reach it and cut its lines off.
    heldNote->setStyleSheet(QStringLiteral("color: #c00000; margin: 0px;"));
    heldNote->hide();
    grid->addWidget(heldNote, 4, 0, 1, 4);
    // Three outcomes: hotkeys that cannot work here get a note on setting up commands in the
    // desktop, a Wayland session where they can work gets the note about confirmation, and other
    // sessions get none. At most one note is made, which is why both can use row 3 and the same
    // object name.
    const bool unbound = Session::desktopLeftHotkeysUnbound();
    if (!Session::has(Session::Capability::GlobalHotkeys) || unbound) {
        // The fields stay: the same settings serve again in an X11 session.
        auto *note = new QLabel(
            (unbound ? tr("桌面的全局快捷键服务没有绑定以上组合键，它们在这里不起作用。")
                     : tr("此桌面（Wayland）不允许程序注册全局快捷键，以上组合键在这里不起作用。")) +
                tr("请在桌面自带的键盘快捷键设置中添加自定义快捷键，命令填写 <b>snipora gui</b>（快速截图）、"
                   "<b>snipora gui --freeform</b>（任意截图）或 <b>snipora full</b>（全屏截图到剪贴板）。"),
            hotkeyGroup);
        note->setObjectName(QStringLiteral("waylandHotkeyNote"));
        note->setWordWrap(true);
        note->setTextFormat(Qt::RichText);
        grid->addWidget(note, 3, 0, 1, 4);
    } else if (Session::isWayland()) {
        // The desktop's portal holds the shortcuts: ours are only what we would like.
        auto *note = new QLabel(tr("以上组合键交给桌面的全局快捷键服务：桌面可能先请你确认，"
                                   "也可以在它自己的快捷键设置中改成别的组合键。"),
                                hotkeyGroup);
        note->setObjectName(QStringLiteral("waylandHotkeyNote"));
        note->setWordWrap(true);
        grid->addWidget(note, 3, 0, 1, 4);
    }
    mainLayout->addWidget(hotkeyGroup);

    auto *defaultsGroup = new QGroupBox(tr("🖊️ 默认参数"), this);
    defaultsGroup->setStyleSheet(QStringLiteral("margin-top:10px;"));
    auto *form = new QFormLayout(defaultsGroup);
    // Has no text: showColor() paints it in the current colour, and a click opens the colour
    // picker.
    colorButton = new QPushButton(defaultsGroup);
    widthList = new QComboBox(defaultsGroup);
    widthList->addItems(widthItems());
    form->addRow(tr("默认颜色:"), colorButton);
    heightLimitBox = new QSpinBox(defaultsGroup);
    heightLimitBox->setObjectName(QStringLiteral("longShotHeightLimit"));
    // The range also applies to setValue(), so a stored number outside it is shown, and later
    // saved, as the nearest bound.
    heightLimitBox->setRange(SettingsStore::kMinLongShotHeightLimit, SettingsStore::kMaxLongShotHeightLimit);
    // Affects the arrows only; any whole number within the range can still be typed.
    heightLimitBox->setSingleStep(1000);
    // Part of the display only: value() returns the bare number.
    heightLimitBox->setSuffix(tr(" 像素"));
    heightLimitBox->setToolTip(tr("长截图（手动滚动或自动滚动）达到这个高度时停止"));
    // Beside the width, so the dialog keeps its height on small screens.
    auto *widthRow = new QHBoxLayout;
    widthRow->addWidget(widthList);
    widthRow->addStretch(1);
    widthRow->addWidget(new QLabel(tr("长截图高度上限:"), defaultsGroup));
    widthRow->addWidget(heightLimitBox);
    form->addRow(tr("默认粗细:"), widthRow);
    mainLayout->addWidget(defaultsGroup);
    connect(colorButton, &QPushButton::clicked, this, &SettingsDialog::chooseColor);

    auto *about = new QLabel(tr("<b>Snipora工具</b>是一款极简易用且功能强大的截图神器！<p>"
                                "如果你觉得好用，请推荐给你的朋友！"),
                             this);
    about->setAlignment(Qt::AlignCenter);
    about->setStyleSheet(
        QStringLiteral("color: #666; margin-top: 5pt;text-align:left;padding:5pt;font-size: 9pt;"));
    mainLayout->addWidget(about);

    saveBtn = new QPushButton(tr("保存设置"), this);
    saveBtn->setStyleSheet(QStringLiteral("background-color: #0078D4; font-size:9pt;color: white; padding: "
                                          "8px; border-radius: 4px; font-weight: bold;"));
    // Enter anywhere in the dialog saves; without this it would press the colour button, the
    // first one in the dialog.
    colorButton->setAutoDefault(false);
    // The default button is what Enter presses, unless the focus is on another button that has
    // autoDefault set.
    saveBtn->setDefault(true);
    mainLayout->addWidget(saveBtn);
    connect(saveBtn, &QPushButton::clicked, this, &SettingsDialog::saveSettings);
}

void SettingsDialog::loadFromStore()
{
    auto store = SettingsStore::open();
    autoStartBox->setChecked(SettingsStore::read(*store, SettingKey::AutoStart).toBool());
    floatWindowBox->setChecked(SettingsStore::read(*store, SettingKey::FloatWindow).toBool());
    logicalSizeBox->setChecked(SettingsStore::read(*store, SettingKey::LogicalSizeOutput).toBool());
    for (SettingKey key : SettingsStore::editedHotkeys()) {
        const QString text = SettingsStore::read(*store, key).toString();
        // Setting the sequence emits keySequenceChanged when it differs; the slot connected in
        // buildLayout() ignores that while the dialog is hidden.
        hotkeyEditor(key)->setKeySequence(QKeySequence::fromString(text, QKeySequence::NativeText));
    }

    currentColor =
        SettingsStore::parseColor(SettingsStore::read(*store, SettingKey::DefaultColor).toString());
    // Scales the square with the screen's logical DPI: 25 pixels at 96, and 37 at 144, where 37.5
    // is cut down.
    const int side = int(25 * logicalDpiX() / 96.0);
    colorButton->setFixedSize(side, side);
    showColor();

    const int index = widthList->findText(QStringLiteral("%1px").arg(
        SettingsStore::usableWidth(SettingsStore::read(*store, SettingKey::DefaultWidth).toString())));
    // A width that is not offered leaves the current item in place. Passing -1 on would clear the
    // selection, and saveSettings() would then read an empty width.
    if (index >= 0) widthList->setCurrentIndex(index);
    heightLimitBox->setValue(SettingsStore::read(*store, SettingKey::LongShotHeightLimit).toInt());
    textServicesBox->load(*store);
    // The normalized code has to be one of the item codes given in buildLayout(). For another
    // value findData() returns -1, which leaves no language selected.
    languageList->setCurrentIndex(languageList->findData(
        UiLanguageChoice::normalized(SettingsStore::read(*store, SettingKey::UiLanguage).toString())));
}

// Looks at what the fields show now, not at what is stored, so an unsaved change is checked too.
// An entry combines the keys with the action's name, as in "Alt+W（快速截图）".
QStringList SettingsDialog::hotkeysHeldElsewhere() const
{
    QStringList held;
    for (SettingKey key : SettingsStore::editedHotkeys()) {
        const HotkeyEdit *edit = hotkeyEditor(key);
        const Hotkey hotkey = parseHotkey(edit->keySequence().toString(QKeySequence::NativeText));
        // Without a virtual key there is nothing to ask the system about, so the field is passed
        // over.
        if (hotkey.virtualKey == 0) continue;
        // Just this one answer counts; a key that is unavailable for another reason is not listed
        // as taken by a program.
        if (GlobalHotkeys::availability(hotkey.modifiers, hotkey.virtualKey) ==
            GlobalHotkeys::Availability::HeldElsewhere)
            held << tr("%1（%2）")
                        .arg(edit->keySequence().toString(QKeySequence::NativeText), hotkeyNames.value(edit));
    }
    return held;
}

void SettingsDialog::showHeldHotkeys()
{
    // Rebuilt from all the fields, not just the changed one, so a warning disappears as soon as
    // its combination is replaced or released.
    const QStringList held = hotkeysHeldElsewhere();
    heldNote->setText(
        held.isEmpty()
            ? QString()
            : tr("以下组合键已被其他程序占用，按下时不会触发 Snipora：%1").arg(held.join(tr("、"))));
    heldNote->setVisible(!held.isEmpty());
}

void SettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Asked when shown, not when built: the hidden dialog of the launcher's hide entry never asks.
    showHeldHotkeys();
}

void SettingsDialog::showColor()
{
    // QColor::name() gives "#rrggbb" without the alpha part, so the button shows the colour as
    // opaque.
    colorButton->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid gray;").arg(currentColor.name()));
}

void SettingsDialog::chooseColor()
{
    const QColor chosen = QColorDialog::getColor(currentColor, this, QString(), {});
    // Cancelling the picker returns an invalid colour; the current one then stays.
    if (!chosen.isValid()) return;
    currentColor = chosen;
    showColor();
}

// Collects the fields, asks about combinations held by other programs, then stores. Returning
// early keeps the dialog open with the user's input; accept() is reached only when everything was
// stored.
void SettingsDialog::saveSettings()
{
    SettingsStore::SavedValues values;
    values.autoStart = autoStartBox->isChecked();
    values.floatWindow = floatWindowBox->isChecked();
    values.logicalSizeOutput = logicalSizeBox->isChecked();
    values.color = currentColor;
    values.widthText = widthList->currentText();
    // One entry is added per key, in the order of editedHotkeys(), whatever the field holds.
    // Skipping one would shift those after it to the wrong action.
    for (SettingKey key : SettingsStore::editedHotkeys())
        values.hotkeys << SettingsStore::firstCombination(
            hotkeyEditor(key)->keySequence().toString(QKeySequence::PortableText));
    values.textServices = textServicesBox->values();
    values.uiLanguage = languageList->currentData().toString();
    values.longShotHeightLimit = heightLimitBox->value();

    // Skipped when the fields conflict with each other, since SettingsStore::save() reports that
    // below and there is no point in first offering to save anyway. A hidden dialog saves without
    // asking.
    if (isVisible() && !SettingsStore::hotkeysConflict(values.hotkeys)) {
        // Queried afresh: another program may have taken or released a combination since the note
        // was last updated.
        const QStringList held = hotkeysHeldElsewhere();
        showHeldHotkeys();
        if (!held.isEmpty()) {
            QMessageBox box(QMessageBox::Warning, tr("操作提示"),
                            tr("以下组合键已被其他程序占用，保存后按下也不会触发 Snipora：\n\n%1\n\n"
                               "请换一个组合键，或先在占用它的程序中释放。")
                                .arg(held.join(QLatin1Char('\n'))),
                            QMessageBox::NoButton, this);
            QPushButton *back = box.addButton(tr("返回修改"), QMessageBox::RejectRole);
            QPushButton *anyway = box.addButton(tr("仍然保存"), QMessageBox::AcceptRole);
            // Enter then leads back to editing, so saving a combination that will not fire takes a
            // deliberate choice.
            box.setDefaultButton(back);
            box.exec();
            // Compared with the one button that continues, so dismissing the box with Esc also
            // returns without storing anything.
            if (box.clickedButton() != anyway) return;
        }
    }

    QString problem;
    switch (SettingsStore::save(values, QCoreApplication::applicationFilePath(), &problem)) {
    case SettingsStore::SaveResult::Conflict: {
        // The magnifier's hotkey has no field in this dialog, so it is read from the store and
        // added to the list. If a field repeats it, the duplicate would otherwise be missing from
        // the message, and the extra sentence tells the user where the second use comes from.
        const QString magnifier = SettingsStore::read(SettingKey::HotkeyMagnify).toString();
        const QStringList twice = SettingsStore::duplicatedHotkeys(values.hotkeys + QStringList{magnifier});
        QMessageBox box(QMessageBox::Warning, tr("操作提示"), tr("快捷键设置存在冲突，请检查并重新设置！"),
                        QMessageBox::Ok, this);
        QString detail = tr("重复的组合键：%1").arg(twice.join(tr("、")));
        if (twice.contains(magnifier)) detail += tr("（%1 是放大镜的快捷键）").arg(magnifier);
        box.setInformativeText(detail);
        box.exec();
        return;
    }
    case SettingsStore::SaveResult::AutostartFailed:
        // Everything else is stored; the dialog stays open showing the real state. No
        // settingsUpdated: applying would register the hotkeys again while the fields are open.
        // They are applied when the dialog closes.
        autoStartBox->setChecked(Autostart::isSet());
        // The wording follows values.autoStart, which still holds what the user asked for; the
        // check box has just been set to the real state and may now say the opposite.
        QMessageBox::warning(this, tr("操作提示"),
                             (values.autoStart ? tr("开机自动启动未能开启") : tr("开机自动启动未能关闭")) +
                                 tr("，其余设置已保存。\n\n") + problem);
        return;
    // The fields are left as they are, so the user can try again without entering them anew.
    case SettingsStore::SaveResult::Failed:
        QMessageBox::warning(this, tr("保存失败"), tr("设置没有保存。\n\n原因：%1").arg(problem));
        return;
    case SettingsStore::SaveResult::Saved:
        break;
    }
    // Sent before accept(), so directly connected slots run while the dialog is still open, with
    // the new values already in the store.
    emit settingsUpdated();
    accept();
}
