/*
 * Builds the modal dialog that lists the saved Agent profiles, loads the chosen one into the
 * owning configuration dialog, or deletes one. PopulateList fills the list and ProfileFiles
 * together, so a list row is also the index of its file name. RefreshButtons runs on every change
 * of the current row and after each refill. OK and a double-click both go through butOk_Click,
 * which closes the dialog only when frmConfig reports the profile loaded. The delete link is a
 * plain QLabel whose left-button release, caught by an event hook, calls labDelete_Click; that
 * method checks the use count and the default and active profiles again before it asks and removes
 * the file.
 */
#include "admin/config/frmAgentProfileLoad.h"
#include "admin/config/frmAgentProfileSave.h"

#include "admin/config/configtips.h"
#include "admin/config/frmConfig.h"
#include "admin/data/message.h"
#include "common/agentprofile.h"
#include "common/errors.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tooltip.h"
#include "common/tracelog.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace rl {
namespace {

// Shows a message box titled with the application title in the given style, and returns the answer
// the user chose.
MsgAnswer loadBox(const QString& text, int style) {
    return showMessageBox(messageBoxRequest(text, AppTitle, style));
}

} // namespace

frmAgentProfileLoad::frmAgentProfileLoad(frmConfig& config) : QDialog(&config), config_(config) {
    setObjectName(QStringLiteral("frmAgentProfileLoad"));
    setWindowTitle(QStringLiteral("Load Agent configuration profile"));
    setModal(true);
    Label1 = new QLabel(
        QStringLiteral("Please select a previously saved Agent configuration profile to load from the list below;"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    lstSiteDefinitions = new QListWidget(this);
    lstSiteDefinitions->setObjectName(QStringLiteral("lstSiteDefinitions"));
    labDelete = new QLabel(QStringLiteral("Delete the selected definition"), this);
    labDelete->setObjectName(QStringLiteral("labDelete"));
    labDelete->setTextFormat(Qt::PlainText);
    labDelete->setCursor(Qt::PointingHandCursor);
    // The Ok button of the pair is the dialog's default button; Close is not auto-default.
    std::tie(butOk, butCancel) = okCloseButtons(this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(labDelete);
    buttons->addStretch();
    buttons->addWidget(butOk);
    buttons->addWidget(butCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(lstSiteDefinitions);
    layout->addLayout(buttons);
    setMinimumSize(440, 300);

    connect(butOk, &QPushButton::clicked, this, &frmAgentProfileLoad::butOk_Click);
    connect(butCancel, &QPushButton::clicked, this, &frmAgentProfileLoad::butCancel_Click);
    // Every change of the current row decides again whether OK and the delete link may be used.
    connect(lstSiteDefinitions, &QListWidget::currentRowChanged, this, &frmAgentProfileLoad::RefreshButtons);
    connect(lstSiteDefinitions, &QListWidget::itemDoubleClicked, this, &frmAgentProfileLoad::butOk_Click);
    // The hook returns false, so the label still receives the release; the isEnabled check makes a
    // greyed link ignore clicks.
    EventHook::install(labDelete, [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonRelease && labDelete->isEnabled() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            labDelete_Click();
        return false;
    });
    showTipsOnMouseMove(
        this, {{butOk, "Ok", "Load the selected Agent configuration options and return to the configuration interface"},
               {butCancel, "Close", "Return to the configuration interface"}});
    // The tip hangs on the list's viewport, the child widget that receives the mouse moves over
    // the items.
    ShowToolTipOnMouseMove(this, lstSiteDefinitions, QStringLiteral("Saved Agent configuration(s)"),
                           [] {
                               return QStringLiteral("This list shows the Agent configurations previously saved "
                                                     "via the 'Save as new profile' button on the configuration "
                                                     "interface");
                           },
                           lstSiteDefinitions->viewport());
    // Filled last, once butOk and labDelete exist, because the refill calls RefreshButtons, which
    // uses both.
    PopulateList();
}

void frmAgentProfileLoad::PopulateList() {
    lstSiteDefinitions->clear();
    ProfileFiles.clear();
    // Every profile is listed, so that any of them can be loaded or deleted.
    QStringList descriptions;
    // Appended in pairs, so list row i and ProfileFiles[i] name the same profile.
    for (const AgentProfileRow& row : listAgentProfiles()) {
        descriptions << row.description;
        ProfileFiles << row.fileName;
    }
    lstSiteDefinitions->addItems(descriptions);
    RefreshButtons();
}

void frmAgentProfileLoad::RefreshButtons() {
    const int row = lstSiteDefinitions->currentRow();
    // OK needs a selected row; after a refill that leaves none, the row is -1 and OK is disabled.
    butOk->setEnabled(row >= 0);
    // Neither the default profile (wherever the listing puts it) nor the active one, which the
    // dialog's OK would write again, is deleted from here.
    const bool deletable = row >= 0 && row < ProfileFiles.size() &&
                           ProfileFiles[row].compare(kDefaultProfileFile, Qt::CaseInsensitive) != 0 &&
                           ProfileFiles[row].compare(config_.ActiveProfileFile, Qt::CaseInsensitive) != 0;
    labDelete->setEnabled(deletable);
    // Blue marks the link as clickable; grey goes with the disabled state.
    labDelete->setStyleSheet(deletable ? QStringLiteral("color: rgb(0, 0, 255);")
                                       : QStringLiteral("color: rgb(128, 128, 128);"));
}

void frmAgentProfileLoad::butOk_Click() {
    const int row = lstSiteDefinitions->currentRow();
    // With nothing selected the row is -1 and the click does nothing.
    if (row < 0 || row >= ProfileFiles.size())
        return;
    const QString description = lstSiteDefinitions->item(row)->text();
    // When loadAgentProfile returns false, this dialog stays open and shows no message of its own.
    if (!config_.loadAgentProfile(ProfileFiles[row]))
        return;
    loadBox(QStringLiteral("Agent configuration profile '") + description + QStringLiteral("' successfully loaded"),
            MsgStyle::Information);
    // Accepted only after the success box is closed.
    accept();
}

void frmAgentProfileLoad::butCancel_Click() {
    reject();
}

void frmAgentProfileLoad::labDelete_Click() {
    const int row = lstSiteDefinitions->currentRow();
    if (row < 0 || row >= ProfileFiles.size())
        return;
    // Copied by value, since the PopulateList call at the end clears ProfileFiles.
    const QString file = ProfileFiles[row];
    const QString description = lstSiteDefinitions->item(row)->text();
    try {
        // A profile that any Site uses is refused first; for example, a count of 2 reports "in use
        // by 2 Site(s)".
        const int count = config_.profileUseCount(file);
        if (count > 0) {
            loadBox(QStringLiteral("The Agent configuration profile '") + description +
                        QStringLiteral("' appears to be in use by ") + QString::number(count) +
                        QStringLiteral(" Site(s) and therefore cannot be deleted\r\n\r\nAgent configuration "
                                       "profiles can only be deleted if they're not currently in use"),
                    MsgStyle::Exclamation);
            return;
        }
        // The profile being edited would be written again by the dialog's OK; it stays.
        if (file.compare(kDefaultProfileFile, Qt::CaseInsensitive) == 0 ||
            file.compare(config_.ActiveProfileFile, Qt::CaseInsensitive) == 0) {
            loadBox(QStringLiteral("The Agent configuration profile '") + description +
                        QStringLiteral("' is the active profile and therefore cannot be deleted"),
                    MsgStyle::Exclamation);
            return;
        }
        // DefaultButton2 makes No the default, so only an explicit Yes removes the file.
        if (loadBox(QStringLiteral("Are you sure you wish to delete the Agent configuration profile '") + description +
                        QStringLiteral("' ?"),
                    MsgStyle::YesNo + MsgStyle::Question + MsgStyle::DefaultButton2) != MsgAnswer::Yes)
            return;
        // The file name is joined to the all-users data folder; a failed remove is raised as a
        // RunlineError so that the catch below reports it.
        QFile profile(QDir(AllUsersDataFolder).filePath(file));
        if (!profile.remove())
            throw RunlineError(ErrPathFileAccess, profile.errorString());
        WriteTrace(QStringLiteral("Agent profile '") + file + QStringLiteral("' deleted"));
        // Refilling drops the deleted row and its file name together and runs RefreshButtons
        // again.
        PopulateList();
    } catch (const RunlineError& error) {
        // Errors from profileUseCount or from the removal are traced and shown, and the dialog
        // stays open.
        const QString text = unexpectedErrorText(error, QStringLiteral("labDelete"));
        WriteTrace(text);
        loadBox(text, MsgStyle::Exclamation);
    }
}

} // namespace rl
