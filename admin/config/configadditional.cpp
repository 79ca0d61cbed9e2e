// The "Additional Agent Settings" tab: the agent's behaviour switches, the custom menu item and
// the IP ranges in which agents show no messages.

#include "admin/config/frmConfig.h"

#include "admin/config/configtips.h"

#include "ui_frmConfig.h"

#include "admin/config/iprangeeditor.h"
#include "admin/data/message.h"
#include "common/eventhook.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/tooltip.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace rl {
namespace {

// Flag fields in the working copy are qint16, so a check box maps to 1 when ticked and 0 when not.
qint16 checkValue(const QCheckBox* box) {
    return box->isChecked() ? 1 : 0;
}

} // namespace

// Both butRange and mskIP are indexed 0 and 1 here, so both arrays must hold live widgets before
// this runs.
void frmConfig::connectAdditionalTab() {
    connect(ui->chkFullScreenSuppress, &QCheckBox::toggled, this, &frmConfig::chkFullScreenSuppress_Click);
    connect(ui->chkAllowUserToUnloadAgent, &QCheckBox::toggled, this,
            &frmConfig::chkAllowUserToUnloadAgent_Click);
    connect(ui->chkRemoveSendToTrayFromAgent, &QCheckBox::toggled, this,
            &frmConfig::chkRemoveSendToTrayFromAgent_Click);
    connect(ui->chkCustomAgentMenu, &QCheckBox::toggled, this, &frmConfig::chkCustomAgentMenu_Click);
    // The working copy follows every change of the two texts, so that a refresh of the agent tabs
    // shows what was typed.
    connect(ui->txtMenuChoiceText, &QLineEdit::textChanged, this,
            [this](const QString& text) { Working.MENUCHOICETEXT = text; });
    connect(ui->txtMenuChoiceURL, &QLineEdit::textChanged, this,
            [this](const QString& text) { Working.MENUCHOICEURL = text; });
    // The two address boxes stand together at the top of their column.
    ui->layoutRangeEntry->setRowStretch(2, 1);
    for (int i = 0; i < 2; ++i) {
        connect(butRange[i], &QPushButton::clicked, this, [this, i] { butRange_Click(i); });
        mskIP[i]->setMaxLength(15);
        // The hook swallows an event only when it is a key press that mskIP_KeyPress handled;
        // every other event goes on to the box.
        EventHook::install(mskIP[i], [this, i](QEvent* event) {
            return event->type() == QEvent::KeyPress && mskIP_KeyPress(i, static_cast<QKeyEvent*>(event));
        });
    }

    showTipsOnMouseMove(
        this,
        {
            {ui->chkAllowUserToUnloadAgent, "Allow Agent Exit?",
             "If checked, the user is allowed to terminate the Agent software via the secondary mouse "
             "button pop-up context menu"},
            {ui->chkCustomAgentMenu, "Show custom Agent menu choice?",
             "Defines whether an additional choice is shown on the Agent secondary mouse button pop-up "
             "context menu"
             "\r\n\r\n"
             "This would usually be used to provide a means to launch a URL to an Intranet status page "
             "or similar"},
            {ui->chkFullScreenSuppress, "Suppress Agent?",
             "If checked, the Agent will not show itself if it detects that a full screen application"
             "\r\n"
             "is in use - useful to avoid interrupting presentations for example"},
            {ui->chkRemoveSendToTrayFromAgent, "Remove 'Send to Tray' functionality from Agent?",
             "If checked, the 'Send to Tray' button, usually shown at the far right of the Agent message "
             "bar (and its associated"
             "\r\n"
             "pop-up menu choice), will not be available within the Agent and the user will not be "
             "able to remove the Agent"
             "\r\n"
             "message off the screen."},
            {ui->txtMenuChoiceText, "Custom Menu Choice",
             "Enter the text shown for the custom menu option i.e. 'Go to Intranet'"},
            {ui->txtMenuChoiceURL, "Custom Menu Choice Launches..",
             "Enter the command to run when the custom menu option is selected by the"
             "\r\n"
             "user. This would normally be a URL such as 'http://intranet.example.com/status'"},
            {butRange[0], "Add entered IP range",
             "Adds the entered range into the list of Suppressed IP Address Ranges list"},
            {butRange[1], "Remove selected IP range",
             "Removes the currently selected range from the list of suppressed IP ranges"},
        });
    // A list's moves arrive at its viewport.
    ShowToolTipOnMouseMove(
        this, ui->lstSuppressedIPRanges, QStringLiteral("Suppressed IP Ranges"),
        [] { return QStringLiteral("Agent computers within these IP ranges will not show any messages"); },
        ui->lstSuppressedIPRanges->viewport());
}

// Only a typed "." is considered. dotCaretTarget works from the caret and the displayed text, and
// a negative target lets the dot be typed as usual. Otherwise the caret moves and returning true
// keeps the dot out of the box.
bool frmConfig::mskIP_KeyPress(int index, QKeyEvent* event) {
    if (event->text() != QLatin1String("."))
        return false;
    const int target = dotCaretTarget(mskIP[index]->cursorPosition(), mskIP[index]->displayText());
    if (target < 0)
        return false;
    mskIP[index]->setCursorPosition(target);
    return true;
}

// Only RangeCheck::Valid passes; every other result of checkIPRange counts as refused.
bool frmConfig::CheckRange(const QString& start, const QString& end) const {
    return checkIPRange(start, end) == RangeCheck::Valid;
}

// Index 0 adds the range typed in the two boxes and index 1 removes the selected list entry; any
// other index does nothing.
void frmConfig::butRange_Click(int index) {
    if (index == 0) {
        // The same cleaned texts are checked and then listed, so the item shows exactly what
        // passed the check.
        const QString start = addressBoxText(mskIP[0]->text());
        const QString end = addressBoxText(mskIP[1]->text());
        const RangeCheck check = checkIPRange(start, end);
        // A refused range changes neither the list nor the settings, and the boxes keep their text
        // so it can be mended.
        if (check != RangeCheck::Valid) {
            configBox(rangeRefusal(check), MsgStyle::Exclamation);
            return;
        }
        // The boxes are cleared only after a successful add, so settleTypedRange then finds
        // nothing pending.
        markSettingsChanged();
        ui->lstSuppressedIPRanges->addItem(rangeItem(start, end));
        clearTypedRange();
    } else if (index == 1) {
        QListWidgetItem* item = ui->lstSuppressedIPRanges->currentItem();
        // A list can have a current item that is not selected; removal needs both.
        if (!item || !item->isSelected())
            return;
        // DefaultButton2 makes No the default, so pressing Enter keeps the range; only an explicit
        // Yes removes it.
        if (configBox(QStringLiteral("Are you sure you wish to remove the IP address range '") +
                          item->text() + QStringLiteral("' ?"),
                      MsgStyle::YesNo + MsgStyle::Question + MsgStyle::DefaultButton2) != MsgAnswer::Yes)
            return;
        markSettingsChanged();
        // Deleting a QListWidgetItem takes it out of its list.
        delete item;
    }
}

// Both boxes empty gives an empty TypedRange. When only one box is filled, the pair still goes
// through checkIPRange and comes back as Whole or Refused. A Whole result carries the item text
// and a Refused result carries the refusal message.
frmConfig::TypedRange frmConfig::typedRange() const {
    const QString start = addressBoxText(mskIP[0]->text());
    const QString end = addressBoxText(mskIP[1]->text());
    if (addressBoxEmpty(start) && addressBoxEmpty(end))
        return {};
    const RangeCheck check = checkIPRange(start, end);
    if (check == RangeCheck::Valid)
        return {TypedRange::Whole, rangeItem(start, end)};
    return {TypedRange::Refused, rangeRefusal(check)};
}

// The boxes are emptied only after the range has been added to the list.
void frmConfig::clearTypedRange() {
    for (QLineEdit* box : mskIP)
        box->clear();
}

bool frmConfig::discardRefusedRange(const TypedRange& typed, const QString& goingOn) {
    // What the add button would refuse is not dropped unseen either: the administrator sees why it
    // cannot be added, and chooses between leaving it behind and mending it.
    ui->SSTab1->setCurrentWidget(ui->tabAdditional);
    const MsgAnswer answer = configBox(
        typed.text +
            QStringLiteral("\n\nThe IP range entered cannot be added. Do you wish to discard it and ") +
            goingOn + QStringLiteral("?"),
        MsgStyle::YesNo + MsgStyle::Exclamation + MsgStyle::DefaultButton2);
    // On No, focus goes to the start box so the range can be corrected, and false stops the
    // caller.
    if (answer == MsgAnswer::Yes)
        return true;
    mskIP[0]->setFocus(Qt::OtherFocusReason);
    return false;
}

// Returns true when the way out may proceed. Nothing typed returns true at once, and a refused
// range goes to the discard question. A valid range gets Yes, No or Cancel: Yes adds it, No leaves
// it unadded and proceeds, and Cancel stops.
bool frmConfig::settleTypedRange() {
    // A range typed in the two boxes but not added is an edit like an open record: a way out asks
    // about it rather than dropping it.
    const TypedRange typed = typedRange();
    if (typed.kind == TypedRange::None)
        return true;
    if (typed.kind == TypedRange::Refused)
        return discardRefusedRange(typed, QStringLiteral("close this dialog"));
    ui->SSTab1->setCurrentWidget(ui->tabAdditional);
    const MsgAnswer answer = configBox(
        QStringLiteral("The IP range '") + typed.text +
            QStringLiteral(
                "' has been entered but not added to the Suppressed IP Ranges list of the profile '") +
            ActiveProfileDescription +
            QStringLiteral("'!\n\nDo you wish to add it before closing this dialog?"),
        MsgStyle::YesNoCancel + MsgStyle::Question);
    if (answer == MsgAnswer::Yes) {
        // The add button's own way, checks included.
        const int listed = ui->lstSuppressedIPRanges->count();
        butRange_Click(0);
        return ui->lstSuppressedIPRanges->count() > listed;
    }
    return answer == MsgAnswer::No;
}

void frmConfig::chkFullScreenSuppress_Click() {
    flagClicked(ui->chkFullScreenSuppress, Working.SUPPRESSAGENTONFULLSCREENAPP);
}

void frmConfig::chkAllowUserToUnloadAgent_Click() {
    flagClicked(ui->chkAllowUserToUnloadAgent, Working.ALLOWUSERTOUNLOADAGENT);
}

void frmConfig::chkRemoveSendToTrayFromAgent_Click() {
    flagClicked(ui->chkRemoveSendToTrayFromAgent, Working.REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT);
}

// RefreshSettingsFields sets these boxes with setChecked, which fires toggled. While FormLoading
// is set, returning false leaves SettingsChanged and the field alone, so a load never counts as an
// edit. The field is written through the reference.
bool frmConfig::flagClicked(const QCheckBox* box, qint16& field) {
    if (FormLoading)
        return false;
    SettingsChanged = true;
    field = checkValue(box);
    return true;
}

// While loading, RefreshSettingsFields enables the two text boxes itself, so this handler changes
// them only for a recorded click.
void frmConfig::chkCustomAgentMenu_Click() {
    if (!flagClicked(ui->chkCustomAgentMenu, Working.SHOWCUSTOMAGENTMENUCHOICE))
        return;
    const bool on = ui->chkCustomAgentMenu->isChecked();
    ui->txtMenuChoiceText->setEnabled(on);
    ui->txtMenuChoiceURL->setEnabled(on);
}

} // namespace rl
