/*
 * Asks before quitting, from the tray or from the launcher, and runs the settings dialog for the
 * shell. Both quit questions go through askQuit(), which appends what would be lost and returns
 * the index of the clicked button; the askQuitFrom functions turn that into a choice, and the
 * confirmQuit functions act on it. The settings functions own the dialog they create and delete it
 * before they return.
 */
#include "shell/shellprompts.h"

#include "settings/settingsdialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <cstdlib>

// With no pins the text is empty, whatever unsavedPins says. With 3 pins of which 1 is unsaved,
// the sentence names 3 and the inserted clause names 1; with none unsaved the clause is left out.
QString quitLossText(const QuitLosses &losses)
{
    if (losses.pins <= 0) return QString();
    QString text =
        QCoreApplication::translate("ShellPrompts", "退出会关闭桌面上的 %n 张贴图", nullptr, losses.pins);
    if (losses.unsavedPins > 0)
        text += QCoreApplication::translate("ShellPrompts", "，其中 %n 张的标注尚未保存", nullptr,
                                            losses.unsavedPins);
    return text + QCoreApplication::translate("ShellPrompts", "。");
}

static int askQuit(QWidget *parent, const QString &question, const QuitLosses &losses,
                   const QStringList &buttons)
{
    // A second quit hotkey or menu item while the question is up shows the same question.
    static QPointer<QMessageBox> asking;
    // The pointer clears itself when the box is destroyed at the end of the first call, so the
    // next request asks anew. Until then a repeated request gets -1, and only the first call
    // delivers an answer.
    if (asking) {
        asking->raise();
        asking->activateWindow();
        return -1;
    }
    const QString loss = quitLossText(losses);
    const QString text = loss.isEmpty() ? question : question + QStringLiteral("\n\n") + loss;
    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("ShellPrompts", "操作提示："), text,
                    QMessageBox::NoButton, parent);
    // Above the pins and the launcher, which stay on top themselves.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QList<QAbstractButton *> added;
    for (const QString &label : buttons)
        added << box.addButton(label, QMessageBox::ActionRole);
    // The first label is what Enter chooses, so callers put the choice that keeps the program
    // running there.
    box.setDefaultButton(static_cast<QPushButton *>(added.first()));
    asking = &box;
    // No escape button: with several action buttons Esc and the close button do nothing.
    box.exec();
    // The index follows the order of the labels passed in; without a clicked button it is -1,
    // which callers turn into Dismissed.
    return added.indexOf(box.clickedButton());
}

TrayQuitChoice askQuitFromTray(QWidget *parent, const QuitLosses &losses)
{
    const int index = askQuit(
        parent,
        QCoreApplication::translate(
            "ShellPrompts", "你确定要退出Snipora工具吗？\n\n也可以选择后台继续运行哦！方便随时使用！"),
        losses,
        {QCoreApplication::translate("ShellPrompts", "后台运行"),
         QCoreApplication::translate("ShellPrompts", "退出")});
    // The index is cast straight to the enum, so the order of the labels above and the enum's
    // values have to change together. The same holds for askQuitFromFloat().
    return index < 0 ? TrayQuitChoice::Dismissed : TrayQuitChoice(index);
}

FloatQuitChoice askQuitFromFloat(QWidget *parent, const QuitLosses &losses)
{
    const int index =
        askQuit(parent,
                QCoreApplication::translate(
                    "ShellPrompts", "你确定要退出Snipora工具吗？\n\n也可以选择隐藏哦！方便你随时使用！"),
                losses,
                {QCoreApplication::translate("ShellPrompts", "隐藏"),
                 QCoreApplication::translate("ShellPrompts", "退出"),
                 QCoreApplication::translate("ShellPrompts", "取消")});
    return index < 0 ? FloatQuitChoice::Dismissed : FloatQuitChoice(index);
}

void confirmQuitFromTray(QWidget *controller, const QuitLosses &losses)
{
    // std::exit() does not return and does not unwind the stack: destructors of local objects in
    // the calling functions do not run.
    if (askQuitFromTray(controller, losses) == TrayQuitChoice::Quit) std::exit(0);
}

void confirmQuitFromFloat(QWidget *controller, QWidget *floatWindow, const QuitLosses &losses)
{
    switch (askQuitFromFloat(controller, losses)) {
    case FloatQuitChoice::Hide:
        if (floatWindow) floatWindow->hide();
        break;
    case FloatQuitChoice::Quit:
        std::exit(0);
    // Cancel and a dismissed question both end here and change nothing.
    default:
        break;
    }
}

void openSettingsDialog(QWidget *controller, SettingsEntry entry,
                        const std::function<void()> &unregisterHotkeys,
                        const std::function<void()> &loadSettings)
{
    QPointer<SettingsDialog> dialog = new SettingsDialog(controller);
    // From the launcher, loadSettings also runs each time the open dialog emits settingsUpdated,
    // besides the call after it closes.
    if (entry == SettingsEntry::Launcher && loadSettings)
        QObject::connect(dialog.data(), &SettingsDialog::settingsUpdated, dialog.data(),
                         [loadSettings] { loadSettings(); });
    if (unregisterHotkeys) unregisterHotkeys();
    dialog->exec();
    // Runs however the dialog was closed, saved or not, and after unregisterHotkeys, which came
    // before the dialog opened.
    if (loadSettings) loadSettings();
    // If the dialog was already destroyed while it ran, for instance along with its parent, the
    // QPointer is null and the delete does nothing.
    delete dialog.data();
}

// Works through a settings dialog that it never shows itself, so the change takes the same path as
// a save by the user.
void hideFloatWindowForGood(QWidget *controller, QWidget *floatWindow)
{
    QPointer<SettingsDialog> dialog = new SettingsDialog(controller);
    QCheckBox *box = dialog->floatWindowCheck();
    box->setChecked(!box->isChecked());
    // The save button is the dialog's one way into its save.
    dialog->saveButton()->click();
    // click() runs the directly connected slots before it returns, so the dialog is checked again
    // in case one of them deleted it.
    if (dialog) dialog->close();
    if (floatWindow) floatWindow->hide();
    delete dialog.data();
}
