// The send button of the main window: confirmation, the per-Site send with its progress window,
// and the message log row (the work itself is in sitesend.cpp).

#include "admin/console/frmRunlineAdmin.h"
#include "ui_frmRunlineAdmin.h"

#include "admin/console/frmConfirmSend.h"
#include "admin/console/frmStart.h"
#include "admin/data/message.h"
#include "admin/console/picturebox.h"
#include "admin/console/sitesend.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/tooltip.h"
#include "common/tracelog.h"
#include "common/userinputhold.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>

#include <span>

namespace rl {
namespace {

// Only a full tick counts: a box in the partly checked state reads as not ticked.
bool ticked(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}

// Gives the index of the first checked option, or 0 when none is checked, so the kinds table in
// proposedComposition is never indexed out of range.
int chosenType(const std::array<QRadioButton*, 3>& options) {
    for (int i = 0; i < 3; ++i)
        if (options[i]->isChecked())
            return i;
    return 0;
}

} // namespace

void frmRunlineAdmin::connectSendButton() {
    connect(ui->butOk, &QPushButton::clicked, this, &frmRunlineAdmin::butOk_Click);
    ShowToolTipOnMouseMove(this, ui->butOk, QStringLiteral("Apply these settings"),
                           QStringLiteral("Send the proposed message with the configured settings to the selected Sites"));
}

// Reads the message to send from the window's controls. The command is TERMINATE only for the
// second entry of the command list; any other choice gives CLEAR. When the second message option
// is chosen, the text is the typed text. Otherwise it is the predefined message at the current
// list item's stored index, and it stays empty when no item is current or the index lies outside
// the table.
MessageComposition frmRunlineAdmin::proposedComposition() const {
    static const char* const kinds[] = {"Info", "Warning", "Critical"};
    MessageComposition c;
    c.isCommand = optionMessage[2]->isChecked();
    c.command = ui->comboSpecialCommand->currentIndex() == 1 ? QStringLiteral("TERMINATE") : QStringLiteral("CLEAR");
    c.kind = QString::fromLatin1(kinds[chosenType(optionType)]);
    if (optionMessage[1]->isChecked()) {
        c.text = ui->txtMessage->toPlainText();
    } else if (const QListWidgetItem* item = ui->lstMessage->currentItem()) {
        const int k = item->data(Qt::UserRole).toInt();
        if (k >= 0 && k < kMessageTableSlots)
            c.text = PredefinedMessages[static_cast<size_t>(k)][MsgPartText];
    }
    c.append = ticked(ui->chkAppend);
    c.appendText = APPENDMESSAGE;
    c.timeStamp = ticked(ui->chkTimeStamp);
    c.hasValidity = ticked(ui->chkTime);
    c.validityMinutes = CLng(Val(ui->txtTime->text()));
    c.alert = ticked(ui->chkAlert);
    return c;
}

// Gathers what the confirmation dialog shows. currentColours reads the preview's colours each time
// it is called rather than copying them now.
ConfirmationSummary frmRunlineAdmin::confirmationSummary() const {
    ConfirmationSummary s;
    s.timeStamp = ticked(ui->chkTimeStamp);
    s.append = ticked(ui->chkAppend);
    s.type = chosenType(optionType);
    s.isCommand = optionMessage[2]->isChecked();
    s.command = ui->comboSpecialCommand->currentIndex();
    s.alert = ticked(ui->chkAlert);
    s.hasValidity = ticked(ui->chkTime);
    s.validityText = ui->txtTime->text();
    s.previewText = ui->lblText->text();
    s.foreground = ui->pbscrollbox->foreColor();
    s.background = ui->pbscrollbox->backColor();
    const BannerArea* preview = ui->pbscrollbox;
    s.currentColours = [preview] { return std::make_pair(preview->foreColor(), preview->backColor()); };
    for (int i = 0; i < kSiteSlots; ++i) {
        const auto slot = static_cast<size_t>(i);
        s.siteCaptions[slot] = siteBoxCaption(i);
        // The send writes only to live Sites (SendToSites): a ticked box of a Site ignored since
        // it was ticked is shown as skipped, and not counted.
        const bool boxTicked = ticked(chkRegions[slot]);
        s.ticked[slot] = boxTicked && siteSlotLive(i);
        // Slots above SiteCount are neither ticked nor skipped: with SiteCount 4, a ticked box in
        // slot 6 counts as neither.
        s.skipped[slot] = boxTicked && !s.ticked[slot] && i <= SiteCount;
    }
    return s;
}

void frmRunlineAdmin::butOk_Click() {
    // The send pumps window events while it runs: a second click must not start another one.
    if (SendRunning)
        return;
    SendRunning = true;
    try {
        // The minutes box is held to 1..720 when the focus leaves it; a send started from the
        // keyboard while the box still has the focus must not take an empty or out-of-range value.
        txtTime_Validate();
        // last is the highest Site slot in use, kept within the slot array; a SiteCount of -1
        // gives an empty box list and an empty span below.
        const int last = std::clamp<int>(SiteCount, -1, kSiteSlots - 1);
        QList<bool> boxes;
        // Only a live Site with an unticked box clears the flag; unticked boxes of other Sites
        // leave it set.
        AllSitesSelected = true;
        for (int i = 0; i <= last; ++i) {
            boxes << ticked(chkRegions[static_cast<size_t>(i)]);
            if (Sites[static_cast<size_t>(i)].isLive() && !boxes.back())
                AllSitesSelected = false;
        }

        // Cleared before the dialog, so a confirmation left over from an earlier send cannot start
        // this one.
        SendConfirmed = false;
        {
            const MessageBoxOpen standing;
            frmConfirmSend dialog(confirmationSummary(), this);
            dialog.exec();
        }

        if (SendConfirmed) {
            const MessageComposition composition = proposedComposition();
            SendHooks hooks;
            hooks.status = [this](const QString& text) { status(text); };
            hooks.message = [](const QString& text, int style, bool traceIt) { return Message(text, style, traceIt); };
            hooks.populateCurrentOutput = [this](int first, int lastSite) { PopulateCurrentOutput(first, lastSite); };
            // Shown: the start window takes the send's title, the status text is cleared, and the
            // window is painted at once rather than when events are next handled. Hidden: the
            // program's title comes back.
            hooks.progressWindow = [this](bool shown) {
                if (shown) {
                    startWindow->setWindowTitle(QStringLiteral("Updating Runline Agent files..."));
                    status(QString());
                    startWindow->show();
                    startWindow->repaint();
                } else {
                    startWindow->hide();
                    startWindow->setWindowTitle(AppTitle);
                }
            };
            // The span and the box list both cover slots 0 to last, so box i belongs to Sites[i].
            DeliverAndLog(composition, std::span<Site>(Sites.data(), static_cast<size_t>(last + 1)), boxes, hooks);
            SettingsChanged = false;
            RefreshControls();
        }
    } catch (const RunlineError& e) {
        Message(unexpectedErrorText(e, QStringLiteral("butOk")), MsgStyle::Exclamation, true);
    } catch (const std::exception& e) {
        Message(unexpectedErrorText(ErrInvalidCall, QString::fromLocal8Bit(e.what()), __LINE__, QStringLiteral("butOk")),
                MsgStyle::Exclamation, true);
    }
    // Reached after a normal end and after either handler above, so an error of those kinds never
    // leaves the button blocked.
    SendRunning = false;
    // When ExitAfterSend is set, the flag is cleared and the program is ended here, only after
    // SendRunning has been cleared.
    if (ExitAfterSend) {
        ExitAfterSend = false;
        TidyUpAndTerminate();
    }
}

} // namespace rl
