// The main window's menu bar: its items, pictures and help texts, and what each item does.

#include "admin/console/frmRunlineAdmin.h"

#include "ui_frmRunlineAdmin.h"

#include "admin/console/configbackup.h"
#include "admin/console/consolemenus.h"
#include "admin/console/formregistry.h"
#include "admin/console/frmVariableMenu.h"
#include "admin/console/startupfiles.h"
#include "common/makerweb.h"
#include "admin/data/message.h"
#include "admin/data/options.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/shellproc.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/userinputhold.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextCursor>

namespace rl {
namespace {

// Dynamic property under which each menu action carries its help text, which is read back when the
// action is hovered.
const char* const kHelpTextProperty = "runlineHelpText";
const QString kCrLf = QStringLiteral("\r\n");

/// The pictures of the menu items, by their keys.
QIcon menuIcon(const QString& key, const QStyle& style) {
    // Built once, on first use. The picture itself comes from the style passed in, and a key not
    // listed gives an empty icon.
    static const QHash<QString, QStyle::StandardPixmap> pictures = {
        {QStringLiteral("EXIT"), QStyle::SP_DialogCloseButton},
        {QStringLiteral("CONFIG"), QStyle::SP_FileDialogDetailedView},
        {QStringLiteral("DEPLOY"), QStyle::SP_ComputerIcon},
        {QStringLiteral("UPLOAD"), QStyle::SP_ArrowUp},
        {QStringLiteral("REENABLEWELCOME"), QStyle::SP_DialogResetButton},
        {QStringLiteral("EXPORTCONFIG"), QStyle::SP_DialogSaveButton},
        {QStringLiteral("IMPORTCONFIG"), QStyle::SP_DialogOpenButton},
        {QStringLiteral("REFRESH"), QStyle::SP_BrowserReload},
        {QStringLiteral("HELP"), QStyle::SP_DialogHelpButton},
        {QStringLiteral("VIEWHISTORY"), QStyle::SP_FileDialogContentsView},
        {QStringLiteral("VIEWLOG"), QStyle::SP_FileIcon},
        {QStringLiteral("VIEWMESSAGES"), QStyle::SP_FileDialogListView},
        {QStringLiteral("WEB"), QStyle::SP_DriveNetIcon},
        {QStringLiteral("HOMEPAGE"), QStyle::SP_DirHomeIcon},
        {QStringLiteral("DOWNLOADSPAGE"), QStyle::SP_ArrowDown},
        {QStringLiteral("FAQPAGE"), QStyle::SP_MessageBoxQuestion},
        {QStringLiteral("SUPPORTPAGE"), QStyle::SP_MessageBoxInformation},
        {QStringLiteral("SURVEYPAGE"), QStyle::SP_FileDialogInfoView},
        {QStringLiteral("ABOUT"), QStyle::SP_MessageBoxInformation},
    };
    const auto it = pictures.constFind(key);
    return it == pictures.constEnd() ? QIcon() : style.standardIcon(*it);
}

/// The window each item opens, for the items that open another part's window.
struct FormItem {
    const char* key;
    const char* form;
};
// Keys are full action names that already include the index, so updateMenuAvailability looks them
// up with index 0, which menuItem leaves unchanged.
constexpr FormItem kFormItems[] = {
    {"mnuEditPreferences(1)", "frmConfig"}, {"mnuToolsItem(1)", "frmDeploy"}, {"mnuToolsItem(5)", "frmUpload"},
    {"mnuHelpItem(3)", "frmInfo"},          {"mnuHelpItem(4)", "frmViewLog"}, {"mnuHelpItem(5)", "frmViewMessageLog"},
    {"mnuHelp2(2)", "frmAbout"},
};

} // namespace

// Walks menuTable in order. A top menu resets the current submenu; depth-2 entries go into the
// last submenu and all others into the last top menu. The table must therefore list each submenu
// after its top menu, and each depth-2 entry after its submenu.
void frmRunlineAdmin::buildMenus() {
    QMenuBar* bar = ui->menubar;
    QMenu* topMenu = nullptr;
    QMenu* subMenu = nullptr;
    for (const MenuEntry& entry : menuTable()) {
        QAction* action = nullptr;
        QMenu* into = entry.depth == 2 ? subMenu : topMenu;
        switch (entry.kind) {
        case MenuEntry::TopMenu:
            topMenu = bar->addMenu(entry.caption);
            topMenu->setObjectName(entry.control);
            subMenu = nullptr;
            action = topMenu->menuAction();
            break;
        case MenuEntry::Submenu:
            subMenu = topMenu->addMenu(entry.caption);
            subMenu->setObjectName(entry.control);
            action = subMenu->menuAction();
            break;
        case MenuEntry::Separator: action = into->addSeparator(); break;
        case MenuEntry::Item:
            action = into->addAction(entry.caption);
            if (!entry.shortcut.isEmpty())
                action->setShortcut(QKeySequence(entry.shortcut));
            break;
        }
        // Every kind of entry, separators and menus included, gets its name, help text and
        // optional picture, and is registered in menuItems_ under entry.key(), where menuItem
        // finds it.
        action->setObjectName(entry.key());
        action->setProperty(kHelpTextProperty, entry.helpText);
        if (!entry.iconKey.isEmpty())
            action->setIcon(menuIcon(entry.iconKey, *style()));
        menuItems_.insert(entry.key(), action);

        // Hovering any action of a top menu or submenu shows that action's help text, and hiding
        // the menu releases the status hold.
        if (entry.kind == MenuEntry::TopMenu || entry.kind == MenuEntry::Submenu) {
            QMenu* menu = entry.kind == MenuEntry::TopMenu ? topMenu : subMenu;
            connect(menu, &QMenu::hovered, this,
                    [this](QAction* hovered) { menuItemHighlighted(hovered->property(kHelpTextProperty).toString()); });
            connect(menu, &QMenu::aboutToHide, this, &frmRunlineAdmin::menuClosed);
        }
        // Only plain items run a handler; menus and separators stop here.
        if (entry.kind != MenuEntry::Item)
            continue;
        const QString control = entry.control;
        const int index = entry.index;
        // Dispatches by control name, passing the entry's index; a control name not listed does
        // nothing.
        connect(action, &QAction::triggered, this, [this, control, index] {
            if (control == QLatin1String("mnuFileExit"))
                mnuFileExit_Click(index);
            else if (control == QLatin1String("mnuEditPreferences"))
                mnuEditPreferences_Click(index);
            else if (control == QLatin1String("mnuToolsItem"))
                mnuToolsItem_Click(index);
            else if (control == QLatin1String("mnuHelpItem"))
                mnuHelpItem_Click(index);
            else if (control == QLatin1String("mnuHelp11"))
                mnuHelp11_Click(index);
            else if (control == QLatin1String("mnuHelp2"))
                mnuHelp2_Click(index);
        });
    }
    // Runs last, because it looks up items that the loop has only just registered.
    updateMenuAvailability();
}

// Each window listed in kFormItems has its item enabled to match formAvailable; items not in that
// table are left as they are.
void frmRunlineAdmin::updateMenuAvailability() {
    // Items whose window is not part of this build stay visible but cannot be chosen.
    for (const FormItem& item : kFormItems)
        menuItem(QString::fromLatin1(item.key), 0)->setEnabled(formAvailable(QString::fromLatin1(item.form)));
}

// Appends "(index)" unless the name already ends in ")" or the index is 0. So
// menuItem("mnuToolsItem", 7) looks up "mnuToolsItem(7)", while menuItem("mnuHelp2(2)", 0) looks
// up "mnuHelp2(2)" as it stands. A key that was never registered gives a null pointer.
QAction* frmRunlineAdmin::menuItem(const QString& control, int index) const {
    const QString key = control.endsWith(QLatin1Char(')')) || index == 0 ? control
                                                                         : control + QStringLiteral("(%1)").arg(index);
    return menuItems_.value(key);
}

void frmRunlineAdmin::menuItemHighlighted(const QString& helpText) {
    // Separators and top-level menus have no help text: the last one stays.
    if (helpText.isEmpty())
        return;
    // Zeroing the hold first lets the help text replace whatever the status line was holding.
    StatusHoldUntilMs = 0;
    UpdateStatus(helpText, 4);
}

void frmRunlineAdmin::menuClosed() {
    // The next clock refresh puts the clocks back.
    StatusHoldUntilMs = 0;
}

// Opens a window by name. If a modeless window of that name is already open, it is brought forward
// instead of opening a second one; otherwise createForm makes the window. The result is false only
// when createForm gives none, and a non-empty caption replaces the window's title.
bool frmRunlineAdmin::showForm(const QString& name, bool modal, const QString& caption) {
    if (!modal) {
        if (QWidget* open = modelessForms_.value(name)) {
            open->show();
            open->raise();
            open->activateWindow();
            return true;
        }
    }
    QWidget* form = createForm(name);
    if (!form)
        return false;
    if (!caption.isEmpty())
        form->setWindowTitle(caption);
    if (!modal) {
        // The window is kept under its name so that a later call finds it, and it deletes itself
        // when closed.
        form->setAttribute(Qt::WA_DeleteOnClose);
        modelessForms_.insert(name, form);
        form->show();
        return true;
    }
    // A modal window runs its own event loop here and is deleted once exec returns.
    if (auto* dialog = qobject_cast<QDialog*>(form))
        dialog->exec();
    delete form;
    return true;
}

QWidget* frmRunlineAdmin::openForm(const QString& name) const {
    return modelessForms_.value(name);
}

void frmRunlineAdmin::mnuEditPreferences_Click(int index) {
    if (index == 1)
        showForm(QStringLiteral("frmConfig"), false);
}

// Items 9 and 10 share one path. Export asks its question at once, while import is first checked
// by importRefusedWhileConfigOpen and stops there without asking. Only a Yes answer goes on to
// export or import.
void frmRunlineAdmin::mnuToolsItem_Click(int index) {
    switch (index) {
    case 1: showForm(QStringLiteral("frmDeploy"), false); break;
    case 5: showForm(QStringLiteral("frmUpload"), true); break;
    case 7: ReEnableWelcomeScreen(); break;
    case 9:
    case 10: {
        if (index == 10 && importRefusedWhileConfigOpen())
            break;
        const QString question =
            index == 9
                ? QStringLiteral("The Export Configuration menu choice allows you to backup this Runline Administrator's "
                                 "configuration to a ZIP file on your desktop.\r\n\r\nYou can then import the "
                                 "configuration back into the Administrator software at any time, providing a simple "
                                 "means to transfer the configuration to another Administrator installation or return "
                                 "to a previous 'known good' configuration.\r\n\r\nDo you want to export the "
                                 "configuration?")
                : QStringLiteral("The Import Configuration menu choice allows you to restore a previously backed up "
                                 "Runline Administrator configuration into this instance of the Administrator "
                                 "software.\r\n\r\nThis allows an easy way to return to a previous 'known good' "
                                 "configuration or to update this Administrator instance with the configuration of a "
                                 "different Administrator installation.\r\n\r\nDo you want to continue to choose the "
                                 "previously exported configuration backup?");
        // The refresh stands from the question to the end of the export or the import.
        const MessageBoxOpen standing;
        const MsgAnswer answer = showMessageBox(messageBoxRequest(question, AppTitle, MsgStyle::YesNo));
        if (answer == MsgAnswer::Yes) {
            if (index == 9)
                ExportConfig();
            else
                ImportConfig();
        }
        break;
    }
    // Item 12 refreshes the Sites at once; any index not handled above does nothing.
    case 12: RefreshSitesNow(); break;
    default: break;
    }
}

// Removes the per-user welcome marker, which is found without regard to case. With no marker,
// nothing is removed but the confirmation is still shown. A failed removal throws and ends in the
// warning instead.
void frmRunlineAdmin::ReEnableWelcomeScreen() {
    try {
        if (const auto marker = existingFileNoCase(PerUserDataFolder, kWelcomeMarkerFile)) {
            QFile file(*marker);
            if (!file.remove())
                throw RunlineError(ErrPathFileAccess, file.errorString());
            // Once the marker is gone there is nothing left to re-enable, so the item is greyed.
            menuItem(QStringLiteral("mnuToolsItem"), 7)->setEnabled(false);
        }
        Message(QStringLiteral("Welcome screen will now be shown on future launches"), MsgStyle::Information, false);
    } catch (const RunlineError&) {
        Message(QStringLiteral("WARNING: The Runline Welcome screen could not be re-enabled - please ensure you have "
                               "the appropriate permissions to Modify files in your user data directory ('") +
                    PerUserDataFolder + QStringLiteral("')"),
                MsgStyle::Exclamation, true);
    }
}

void frmRunlineAdmin::mnuHelpItem_Click(int index) {
    switch (index) {
    case 1: openHelp(); break;
    case 3:
        WriteTrace(QStringLiteral("Launching Program History viewer"));
        InfoFileName = QStringLiteral("About_Runline.rtf");
        // The history viewer runs modal under its own title rather than the window's default one.
        showForm(QStringLiteral("frmInfo"), true, QStringLiteral("Program History"));
        break;
    case 4:
        WriteTrace(QStringLiteral("Launching Log File viewer"));
        showForm(QStringLiteral("frmViewLog"), true);
        break;
    case 5:
        WriteTrace(QStringLiteral("Launching Message Log File viewer"));
        showForm(QStringLiteral("frmViewMessageLog"), true);
        break;
    default: break;
    }
}

void frmRunlineAdmin::openHelp() {
    // The desktop reports neither a missing file nor a missing browser: say so here, or F1 would
    // seem to do nothing at all. A help page in the all-users folder stands; otherwise the one the
    // program ships with it, which an installation always has and no all-users folder needs.
    auto help = existingFileNoCase(AllUsersDataFolder, kHelpFileName);
    // An all-users entry that is missing, or is not a regular file, falls back to the copy in the
    // program folder.
    if (!help || !QFileInfo(*help).isFile())
        help = existingFileNoCase(programFilesFolder(), kHelpFileName);
    // The path named in the messages: the file that was found, or else where the program folder's
    // copy should be, written with the platform's separators.
    const QString shown =
        QDir::toNativeSeparators(help.value_or(QDir(programFilesFolder()).filePath(kHelpFileName)));
    // When neither folder holds a regular file, the warning names the program folder path and
    // nothing is opened.
    if (!help || !QFileInfo(*help).isFile()) {
        Message(QStringLiteral("The Runline Help file '") + shown + QStringLiteral("' couldn't be found.") + kCrLf +
                    kCrLf + QStringLiteral("Please reinstall Runline Administrator (the package '") +
                    kAdminPackageName + QStringLiteral("') to restore it"),
                MsgStyle::Exclamation, true);
        return;
    }
    WriteTrace(QStringLiteral("Launching Runline Help '") + shown + QLatin1Char('\''));
    // A false result from ShellOpen gets its own message, separate from the missing-file one.
    if (!ShellOpen(*help))
        Message(QStringLiteral("The Runline Help file '") + shown + QStringLiteral("' couldn't be opened.") + kCrLf +
                    kCrLf + QStringLiteral("Please ensure a web browser is set up as this desktop's default "
                                           "application for web pages"),
                MsgStyle::Exclamation, true);
}

// Each handled index picks a path from which makerPage builds the page to open; any other index
// opens nothing.
void frmRunlineAdmin::mnuHelp11_Click(int index) {
    QString path;
    switch (index) {
    case 1: path = QStringLiteral("/"); break;
    case 2: path = QStringLiteral("/downloads.htm"); break;
    case 3: path = QStringLiteral("/helpdesk/knowledgebase.php?category=3"); break;
    case 4: path = QStringLiteral("/helpdesk/knowledgebase.php?category=2"); break;
    case 6: path = kSurveyPagePath; break;
    default: return;
    }
    ShellOpen(makerPage(path));
}

void frmRunlineAdmin::mnuHelp2_Click(int index) {
    if (index == 2)
        showForm(QStringLiteral("frmAbout"), true);
}

// Reacts to the right button only. It pops up the variable menu at the click and, once the menu
// closes, inserts the chosen word at the text cursor.
void frmRunlineAdmin::txtMessage_MouseDown(Qt::MouseButton button, const QPoint& position) {
    if (button != Qt::RightButton)
        return;
    QPlainTextEdit* box = ui->txtMessage;
    // Disabling and enabling again lets go of the mouse before the menu takes it.
    box->setEnabled(false);
    box->setEnabled(true);
    box->setFocus();
    // popUp clears VariableMenuCommand and waits for the menu, so the word read next is this
    // choice, or empty when the menu was dismissed.
    variableMenu_->popUp(box->viewport()->mapToGlobal(position));
    const QString word = VariableMenuCommand;
    if (word.isEmpty() || word == QLatin1String("CANCEL"))
        return;
    // The variable goes in at the start of any selection; the selected text is kept and follows
    // it.
    const VariableInsertion inserted = insertVariable(box->toPlainText(), box->textCursor().selectionStart(), word);
    box->setPlainText(inserted.text);
    // Replacing the text moves the cursor, so the cursor is set explicitly to just after the
    // inserted variable.
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(inserted.cursor);
    box->setTextCursor(cursor);
}

} // namespace rl
