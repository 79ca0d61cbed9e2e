/*
 * Runs the "Load Site choices" dialog. The list shows the computed selections first and then the
 * selections saved in the all-users data folder, and SelectionFiles maps each saved row to its
 * file. A chosen row enables Ok, and enables the delete link only for saved rows. Ok builds one
 * flag per slot, either from the saved file or from each slot's status indicator and letter, and
 * ticks the owner window's Site boxes by it. Delete removes the file after a confirmation and
 * fills the list again. A failed load or delete shows a message and leaves the dialog open.
 */
#include "admin/console/frmSiteLoad.h"

#include "ui_frmSiteLoad.h"

#include "admin/console/frmRunlineAdmin.h"
#include "admin/data/message.h"
#include "admin/data/siteselection.h"
#include "admin/console/statusshape.h"

#include "common/errors.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/tooltip.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>

#include <cerrno>
#include <filesystem>

namespace rl {

frmSiteLoad::frmSiteLoad(frmRunlineAdmin& owner)
    : QDialog(&owner), ui(std::make_unique<Ui::frmSiteLoad>()), owner_(owner) {
    // The delete label is drawn as a link: underlined, with a pointing hand, and coloured by
    // RefreshButtons.
    ui->setupUi(this);
    QFont link = ui->labDelete->font();
    link.setUnderline(true);
    ui->labDelete->setFont(link);
    ui->labDelete->setCursor(Qt::PointingHandCursor);

    connect(ui->lstSiteDefinitions, &QListWidget::itemSelectionChanged, this,
            &frmSiteLoad::lstSiteDefinitions_Click);
    connect(ui->lstSiteDefinitions, &QListWidget::itemDoubleClicked, this,
            &frmSiteLoad::lstSiteDefinitions_DblClick);
    connect(ui->butOk, &QPushButton::clicked, this, &frmSiteLoad::butOk_Click);
    connect(ui->butCancel, &QPushButton::clicked, this, &frmSiteLoad::butCancel_Click);
    // The label has no click signal, so a mouse release on it acts as the click. The isEnabled
    // test holds it to the same rule RefreshButtons applies, so only saved rows can be deleted.
    EventHook::install(ui->labDelete, [this](QEvent* event) {
        if (event->type() == QEvent::MouseButtonRelease && ui->labDelete->isEnabled())
            labDelete_Click();
        return false;
    });

    ShowToolTipOnMouseMove(
        this, ui->butOk, QStringLiteral("Ok"),
        QStringLiteral("Load the selected Site selection and return to the main interface"));
    ShowToolTipOnMouseMove(this, ui->butCancel, QStringLiteral("Close"),
                           QStringLiteral("Return to the main interface"));
    // The viewport is passed as well because the list's items cover the list widget itself.
    ShowToolTipOnMouseMove(
        this, ui->lstSiteDefinitions, QStringLiteral("Available Site definitions"),
        [] {
            return QStringLiteral(
                "This list shows the Site selections previously saved via the Site selection save "
                "button on the main interface");
        },
        ui->lstSiteDefinitions->viewport());
    PopulateList();
}

frmSiteLoad::~frmSiteLoad() = default;

void frmSiteLoad::PopulateList() {
    ui->lstSiteDefinitions->clear();
    // Every file name is cleared first, so a row that held a saved selection in an earlier fill
    // keeps no stale file.
    SelectionFiles.fill(QString());
    ui->lstSiteDefinitions->addItems(dynamicSelectionEntries());
    // Saved entries start after the computed ones. With kDynamicSelectionCount at 6, the first
    // saved file sits at row 6 and SelectionFiles[6].
    int position = kDynamicSelectionCount;
    for (const SavedSelectionEntry& entry : listSavedSelections(AllUsersDataFolder)) {
        ui->lstSiteDefinitions->addItem(entry.description);
        SelectionFiles[position++] = entry.fileName;
    }
    // Nothing starts chosen, so Ok and the delete link open disabled.
    ui->lstSiteDefinitions->setCurrentRow(-1);
    RefreshButtons();
}

int frmSiteLoad::chosenRow() const {
    const QListWidgetItem* item = ui->lstSiteDefinitions->currentItem();
    return item && item->isSelected() ? ui->lstSiteDefinitions->row(item) : -1;
}

void frmSiteLoad::RefreshButtons() {
    const int chosen = chosenRow();
    ui->butOk->setEnabled(chosen >= 0);
    // Only rows at kDynamicSelectionCount and above have a file behind them. A chosen value of -1
    // fails this test as well.
    const bool deletable = chosen >= kDynamicSelectionCount;
    ui->labDelete->setEnabled(deletable);
    ui->labDelete->setStyleSheet(deletable ? QStringLiteral("color: #0000ff")
                                           : QStringLiteral("color: #808080"));
}

void frmSiteLoad::lstSiteDefinitions_Click() {
    RefreshButtons();
}

void frmSiteLoad::lstSiteDefinitions_DblClick() {
    // A double click on a chosen row does what Ok does.
    if (chosenRow() >= 0)
        butOk_Click();
}

void frmSiteLoad::butOk_Click() {
    const int k = chosenRow();
    if (k < 0)
        return;
    const QString entry = ui->lstSiteDefinitions->item(k)->text();
    SlotFlags picked{};
    try {
        if (k >= kDynamicSelectionCount) {
            picked = loadSiteSelection(QDir(AllUsersDataFolder).filePath(SelectionFiles[k])).ticked;
        } else {
            // A computed selection ticks each slot by the entry's rule, applied to that slot's
            // indicator colour, its status letter and AgentSettings.
            for (int i = 0; i < kSelectionSlots; ++i)
                picked[i] = dynamicSelectionRule(k, owner_.shapeStatus[i]->fillColor(),
                                                 owner_.labStatus[i]->text(), AgentSettings);
        }
    } catch (const RunlineError& error) {
        // The selection stays as it was and the dialog open, so another entry can be tried.
        Message(unexpectedErrorText(error, QStringLiteral("butOk_Click")), MsgStyle::Exclamation, true);
        return;
    }

    // The owner's scope moves to its second option before its Site boxes are set.
    owner_.optionRegions[1]->setChecked(true);
    // Only live Sites are ticked: a Site that is switched off or ignored, or a slot without a
    // Site, is never sent to because an old selection named it.
    for (int i = 0; i < kSelectionSlots; ++i)
        owner_.chkRegions[i]->setCheckState(picked[i] && owner_.siteSlotLive(i) ? Qt::Checked
                                                                                : Qt::Unchecked);
    // The wording tells a saved definition that was loaded apart from a computed choice that was
    // set.
    if (k >= kDynamicSelectionCount)
        Message(QStringLiteral("Site choices definition '") + entry + QStringLiteral("' successfully loaded"),
                MsgStyle::Information, false);
    else
        Message(QStringLiteral("Site choices '") + entry + QStringLiteral("' successfully set"),
                MsgStyle::Information, false);
    accept();
}

void frmSiteLoad::butCancel_Click() {
    reject();
}

void frmSiteLoad::labDelete_Click() {
    const int k = chosenRow();
    // This returns for no choice (-1) and for every computed entry, because none of them has a
    // file to delete.
    if (k < kDynamicSelectionCount)
        return;
    const QString entry = ui->lstSiteDefinitions->item(k)->text();
    // DefaultButton2 makes No the default answer, so a bare Enter deletes nothing.
    if (Message(QStringLiteral("Are you sure you wish to delete the Site choices definition '") + entry +
                    QStringLiteral("' ?"),
                MsgStyle::YesNo + MsgStyle::Question + MsgStyle::DefaultButton2, false) != MsgAnswer::Yes)
        return;
    try {
        std::error_code failure;
        const QString path = QDir(AllUsersDataFolder).filePath(SelectionFiles[k]);
        // remove returns false with no error when the file is already gone. ENOENT is reported in
        // that case, so the failure still gets a message.
        if (!std::filesystem::remove(path.toStdString(), failure))
            throw errorFromErrno(failure ? failure.value() : ENOENT);
    } catch (const RunlineError& error) {
        Message(unexpectedErrorText(error, QStringLiteral("labDelete")), MsgStyle::Exclamation, true);
        return;
    }
    // The list is filled again, so rows and SelectionFiles match the files that remain.
    PopulateList();
}

} // namespace rl
