// The wizard's texts that follow the operation mode, and the tips of its controls.

#include "admin/deploy/frmDeploy.h"

#include "ui_frmDeploy.h"

#include "common/eventhook.h"
#include "common/tooltip.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace rl {
namespace {

// One row of wording per operation mode. UpdateCaptions puts top, method, manual, manualPage and
// ping into the controls named beside them, and joins p1 to p4 into the confirmation page's text.
struct ModeTexts {
    // The OperationMode string this row belongs to. modeIndex compares it exactly, case included,
    // so "deploy" in lower case matches no row.
    const char* mode;
    QString top;        // labMode(0)
    QString method;     // labMode(1)
    QString manual;     // labMode(4)
    QString manualPage; // labManualEntry
    QString ping;       // chkPing
    // Pieces of the confirmation text. p2 ends mid-sentence ("will ") and p3 carries on ("attempt
    // to connect..."), so the two are joined with no break between them. p1 and p4 stand as
    // paragraphs of their own.
    QString p1, p2, p3, p4;
};

// Gives the row for a mode index: 0 is DEPLOY, 1 is CHECK, 2 is REMOVE. The table is a
// function-local static, so it is built on the first call and the returned reference stays valid
// for the rest of the program. There is no bounds check. modeIndex passes 0 to 2, and
// UpdateCaptions returns before calling here when modeIndex gives -1.
const ModeTexts& textsFor(int mode) {
    static const ModeTexts table[] = {
        {"DEPLOY",
         QStringLiteral(
             "Select the UNC-based Runline Site that the computers you choose will be associated with - "
             "please ensure that the selected Site details are ") +
             QStringLiteral("definately correct before deploying the Agent to the chosen computers.  A test "
                            "deployment to just a few computers initially ") +
             QStringLiteral("is recommended to ensure everything is configured as intended."),
         QStringLiteral(
             "Select the most appropriate method to choose the computers to deploy the Agent software to "
             "and click the 'Next' button"),
         QStringLiteral(
             "Use this method when there are only a small number of computers the Agent needs deploying "
             "to and you already have their names or IP addresses to hand."),
         QStringLiteral(
             "Please enter the computer names and/or IP addresses you wish to deploy the Runline Agent "
             "software to. When finished, click the 'Next' button to proceed."),
         QStringLiteral("Confirm computer online before install attempt (recommended)"),
         QStringLiteral(
             "The Runline Agent Maintenance Wizard will attempt to deploy and install the Runline Agent "
             "on the computers listed below - if required, you can first edit the list of computers to "
             "remove any you no longer wish to install the Agent on."),
         QStringLiteral("Before clicking the 'Start!' button, please ensure that the deployment options are "
                        "appropriately set. By default, the Agent Maintenance Wizard will "),
         QStringLiteral(
             "attempt to connect to and deploy the Agent using the credentials that you're currently "
             "logged in with - if this is not appropriate, please specify the alternate login "
             "credentials below."),
         QStringLiteral("Note that it IS possible to interrupt the deployment process once it has begun.")},
        {"CHECK",
         QStringLiteral(
             "Choose the computers you wish to check the status of the Agent software on using one of the "
             "three selection methods below. ") +
             QStringLiteral(
                 "The Agent Maintenance Wizard will check whether the Runline Agent software appears to be "
                 "installed and running on each. Note ") +
             QStringLiteral("that NO changes will be made to the computers."),
         QStringLiteral(
             "Select the most appropriate method to choose the computers to check the Agent software on "
             "and click the 'Next' button"),
         QStringLiteral(
             "Use this method when there are only a small number of computers the Agent needs checking on "
             "and you already have their names or IP addresses to hand."),
         QStringLiteral(
             "Please enter the computer names and/or IP addresses you wish to check the Runline Agent "
             "software on. When finished, click the 'Next' button to proceed."),
         QStringLiteral("Confirm computer online before check attempt (recommended)"),
         QStringLiteral(
             "The Runline Agent Maintenance Wizard will attempt to check the installation status of the "
             "Runline Agent on the computers listed below - if required, you can first edit the list of "
             "computers to remove any you no longer wish to check the Agent on."),
         QStringLiteral(
             "Before clicking the 'Start!' button, please ensure that any options are appropriately set. "
             "By default, the Agent Maintenance Wizard will "),
         QStringLiteral(
             "attempt to connect to and check the Agent using the credentials that you're currently "
             "logged in with - if this is not appropriate, please specify the alternate login "
             "credentials below."),
         QStringLiteral("Note that it IS possible to interrupt the checking process once it has begun.")},
        {"REMOVE",
         QStringLiteral(
             "Choose the computers you wish to REMOVE the Agent software from using one of the three "
             "selection methods below. ") +
             QStringLiteral(
                 "The Agent Maintenance Wizard will attempt to uninstall the Runline Agent software from "
                 "the selected computers. Note ") +
             QStringLiteral("that you'll be given chance to cancel this operation several times prior to it "
                            "beginning. "),
         QStringLiteral(
             "Select the most appropriate method to choose the computers to REMOVE the Agent software "
             "from and click the 'Next' button"),
         QStringLiteral(
             "Use this method when there are only a small number of computers the Agent needs removing "
             "from and you already have their names or IP addresses to hand."),
         QStringLiteral(
             "Please enter the computer names and/or IP addresses you wish to REMOVE the Runline Agent "
             "software from. When finished, click the 'Next' button to proceed."),
         QStringLiteral("Confirm computer online before REMOVAL attempt (recommended)"),
         QStringLiteral(
             "The Runline Agent Maintenance Wizard will attempt to REMOVE the Runline Agent from the "
             "computers listed below - if required, you can first edit the list of computers to remove "
             "any you no longer wish to remove the Agent from."),
         QStringLiteral("By default, the Agent Maintenance Wizard will "),
         QStringLiteral(
             "attempt to connect to and REMOVE the Agent using the credentials that you're currently "
             "logged in with - if this is not appropriate, please specify the alternate login "
             "credentials below."),
         QStringLiteral("Note that it IS possible to interrupt the removal process once it has begun.")},
    };
    // Indexing the three-row table directly, so an index outside 0 to 2 reads past the array.
    return table[mode];
}

// A fifth paragraph about starting the agent after install. UpdateCaptions adds it only in deploy
// mode, the one mode in which chkTriggerAgent is shown.
const QString kReminderP5 = QStringLiteral("Additionally, please note that, unless the 'Attempt to start the "
                                           "Agent software once installed' checkbox is "
                                           "selected, the installed Agent will generally only be active "
                                           "following a reboot of the target workstations");

// Turns OperationMode into a row index by scanning the three rows' mode strings. For example,
// "REMOVE" gives 2, and any string that matches no row gives -1.
int modeIndex(const QString& mode) {
    for (int i = 0; i < 3; ++i)
        if (mode == QLatin1String(textsFor(i).mode))
            return i;
    // With -1, UpdateCaptions leaves every caption as it was. byMode in setUpToolTips treats -1
    // like deploy, since it falls through to its first choice.
    return -1;
}

// A tip's lines as ShowToolTip takes them.
QString lines(std::initializer_list<const char*> parts) {
    // Builds one tip text from several literal lines, joined by CR LF. For example, {"a", "b"}
    // becomes "a\r\nb". The parts are read as Latin-1, so only plain ASCII or Latin-1 literals
    // come through unchanged.
    QStringList joined;
    for (const char* part : parts)
        joined << QString::fromLatin1(part);
    // CR LF is the line separator in the form ShowToolTip takes it, as the comment above lines
    // says.
    return joined.join(QStringLiteral("\r\n"));
}

} // namespace

// Rewrites the mode-dependent captions from the current OperationMode. It fills three labMode
// labels, the manual-entry prompt, the ping box and the confirmation text, and shows or hides the
// deploy-only options.
void frmDeploy::UpdateCaptions() {
    const int mode = modeIndex(OperationMode);
    if (mode < 0)
        return;
    // From here on, mode is 0, 1 or 2, so textsFor is indexed within its table.
    const ModeTexts& texts = textsFor(mode);
    labMode[0]->setText(texts.top);
    labMode[1]->setText(texts.method);
    labMode[4]->setText(texts.manual);
    ui->labManualEntry->setText(texts.manualPage);
    ui->chkPing->setText(texts.ping);
    // Only deploying installs an agent, so the poll-rate, debug and start-after-install controls
    // are hidden when checking or removing. They are shown again if the mode returns to deploy.
    const bool deploy = mode == 0;
    for (QWidget* option :
         {static_cast<QWidget*>(ui->chkAlternatePollRate), static_cast<QWidget*>(ui->txtPollRate),
          static_cast<QWidget*>(ui->UpDownPoll), static_cast<QWidget*>(ui->labPollEvery),
          static_cast<QWidget*>(ui->labPollMinutes), static_cast<QWidget*>(ui->chkEnableDebug),
          static_cast<QWidget*>(ui->chkTriggerAgent)})
        option->setVisible(deploy);
    // An empty line between paragraphs of the confirmation label.
    const QString blank = QStringLiteral("\n\n");
    // Gives p1, a blank line, p2 and p3 as one sentence, a blank line, then p4. For example, in
    // REMOVE mode p2 is "By default, the Agent Maintenance Wizard will " and p3 continues "attempt
    // to connect to and REMOVE the Agent...".
    QString confirm = texts.p1 + blank + texts.p2 + texts.p3 + blank + texts.p4;
    if (deploy)
        confirm += blank + kReminderP5;
    // Replaces the whole label each time, so changing mode never piles up text from an earlier
    // mode.
    ui->labConfirm->setText(confirm);
}

// Sets up every hover tip of the wizard's controls. Tips given as fixed strings are decided once,
// here. Tips given as lambdas are worked out again at each hover, so they follow changes to
// OperationMode or methodChosen made after this call.
void frmDeploy::setUpToolTips() {
    // Picks one of three texts by the mode at the moment the tip is shown. Index 1 gives the check
    // text, 2 the remove text, and anything else, -1 included, the deploy text.
    auto byMode = [this](const char* deploy, const char* check, const char* remove) {
        const int mode = modeIndex(OperationMode);
        // fromLatin1 because the choices are plain char literals.
        return QString::fromLatin1(mode == 1 ? check : mode == 2 ? remove : deploy);
    };
    // Next on page 0 names the method chosen.
    static const char* const nextTitles[] = {"Continue to AD chooser", "Continue to Import",
                                             "Continue to manual entry"};
    // In the same order as nextTitles: AD browser, text-file import, manual entry. methodChosen's
    // result indexes both tables.
    static const char* const nextTexts[] = {
        "Continue forward to choose computers via your Active Directory",
        "Continue forward to choose computers by importing from a text file",
        "Continue forward to manually enter computer names or IP addresses"};
    // Hooks a control so that both its tip title and tip text are computed on every mouse move or
    // enter. Unlike a fixed title, this lets the title itself change with the mode or chosen
    // method.
    auto tipOnMove = [this](QWidget* control, std::function<QString()> title, std::function<QString()> text) {
        // The lambdas are captured by value into the hook, so they outlive this call and go on
        // working after setUpToolTips returns.
        EventHook::install(control, [this, control, title, text](QEvent* event) {
            if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
                ShowToolTip(this, control, title(), text());
            // Returning false lets the control go on handling the event, so hovering never
            // swallows mouse input.
            return false;
        });
    };
    tipOnMove(
        butNext[0],
        [this] {
            // A negative result shows an empty title rather than indexing the table. The same
            // check guards the text lambda below.
            const int m = methodChosen();
            return m < 0 ? QString() : QString::fromLatin1(nextTitles[m]);
        },
        [this] {
            const int m = methodChosen();
            return m < 0 ? QString() : QString::fromLatin1(nextTexts[m]);
        });
    // Pages 1 to 3 are the three ways of choosing computers. Their Next buttons lead to the
    // confirmation page, and their Back buttons lead to the Mode tab, so all three share the same
    // tips.
    for (int page = 1; page <= 3; ++page) {
        // Only the end of the text depends on the mode, so byMode is captured and called at each
        // hover.
        ShowToolTipOnMouseMove(this, butNext[page], QStringLiteral("Continue to next stage"), [byMode] {
            return QStringLiteral("Click to refine the list of computers and specify Agent ") +
                   byMode("deployment options", "check options", "removal options");
        });
        // This tip speaks of deploying even in check or remove mode, since it is a fixed string.
        ShowToolTipOnMouseMove(
            this, butBack[page], QStringLiteral("Back to Mode tab"),
            lines({"Go back to the Mode tab to allow you to chose how best to provide Runline",
                   "with a list of computers to deploy the Agent to"}));
    }
    // On page 4, the confirmation page, Next starts the run, so its tip names the action of the
    // current mode.
    ShowToolTipOnMouseMove(this, butNext[4], QStringLiteral("Start"), [byMode] {
        return byMode("Click to start the deployment of the Agent software onto the selected computers",
                      "Click to start checking the Agent software on the selected computers",
                      "Click to start the REMOVAL of the Agent software from the selected computers");
    });
    // On page 5, Next resumes a run that was interrupted. Both its title and its text follow the
    // mode, so tipOnMove is used rather than a fixed title.
    tipOnMove(
        butNext[5],
        [byMode] {
            return byMode("Resume Agent Deployment", "Resume Agent Checking", "Resume Agent REMOVAL");
        },
        [byMode] {
            return byMode("Continue the Agent deployment from where it was previously interrupted",
                          "Continue the Agent checking from where it was previously interrupted",
                          "Continue the Agent REMOVAL from where it was previously interrupted");
        });
    // Back on the confirmation page returns to whichever selection page was used, so its title
    // comes from methodChosen, in the same order as nextTitles.
    static const char* const backTitles[] = {"Back to the AD Browser tab",
                                             "Back to the Import from Text File tab",
                                             "Back to the Manual Entry tab"};
    tipOnMove(
        butBack[4],
        [this] {
            const int m = methodChosen();
            return m < 0 ? QString() : QString::fromLatin1(backTitles[m]);
        },
        [this] {
            // 0 is the AD browser, 1 is file import and 2 is manual entry. Any other value,
            // including a negative one meaning no method yet, gives an empty text.
            switch (methodChosen()) {
            case 0:
                return QStringLiteral(
                    "Go back to the AD browser to allow computer selection from your Active Directory");
            case 1:
                return lines({"Go back to the Import from Text File tab to allow you to choose a standard",
                              "text file to import a list of computers from"});
            case 2:
                return lines({"Go back to the Manual Entry tab to allow you to manually enter a list of",
                              "either computer names or IP addresses"});
            default:
                return QString();
            }
        });
    // Page 5's Back returns to the confirmation page, with a fixed title and text.
    ShowToolTipOnMouseMove(
        this, butBack[5], QStringLiteral("Back to the confirmation tab"),
        lines({"Go back to the confirmation tab to allow you to alter the list of computers to deploy",
               " to and confirm the Agent deployment options to use"}));
    ShowToolTipOnMouseMove(this, ui->butCancel, QStringLiteral("Close"),
                           QStringLiteral("Return to the main interface"));
    // Removing selected rows from the confirmation list, with wording fixed to deploying.
    ShowToolTipOnMouseMove(this, ui->butConfirmRemove, QStringLiteral("Remove Selected Computer(s)"),
                           lines({"Remove the currently selected computer(s) from the list of computers",
                                  "to deploy the Agent software to"}));

    // The run options.
    ShowToolTipOnMouseMove(
        this, ui->chkPing, QStringLiteral("Check Computer Online?"),
        lines({"Check this box to 'ping' each computer to check that it's online before attempting",
               "to install the Agent software. This normally speeds up the overall Agent deployment",
               "process by ignoring computers that are uncontactable; however, you may need to",
               "un-check the box if your computers are configured not to reply to a ping"}));
    // The text is the same in every mode. It speaks of installing.
    ShowToolTipOnMouseMove(
        this, ui->chkIntegratedCreds, QStringLiteral("Use Alternate Credentials?"),
        lines({"Check this box to use different credentials that the ones you are currently logged in",
               "with to connect to the computers you wish to install the Agent software onto",
               "This may be necessary if your current credentials don't have the appropriate permissions",
               "to install software on the computers"}));
    ShowToolTipOnMouseMove(
        this, ui->txtAlternateUser, QStringLiteral("Alternate User ID"),
        lines({"Specify the User ID that should be used by Runline to connect to, and install, the",
               "Agent software"}));
    ShowToolTipOnMouseMove(this, ui->txtAlternatePassword, QStringLiteral("Alternate Users' Password"),
                           QStringLiteral("Enter the password for the specified user"));
    // Shown only in deploy mode, along with the rest of the poll-rate controls that UpdateCaptions
    // hides otherwise.
    ShowToolTipOnMouseMove(
        this, ui->chkAlternatePollRate, QStringLiteral("Adjust Agent Poll Rate?"),
        lines({"Alter the rate that the Agent checks for changes to its Sites' Message Control File (MCF)",
               "The default of 1 minute is normally fine, allowing the Agents to show new messages",
               "quickly with only a small network traffic overhead. If you wish to reduce network traffic",
               "even further and don't mind Agents taking longer to show new messages, increase the",
               "period between polls to up to 60 minutes"}));
    ShowToolTipOnMouseMove(
        this, ui->chkEnableDebug, QStringLiteral("Configure Agents to create debug log file?"),
        lines({"Configure the Agent on the target workstation(s) to create a diagnostic log file of their "
               "activities",
               "while running. This can be useful to help diagnose any issues experienced with the Agents"}));
    ShowToolTipOnMouseMove(
        this, ui->chkTriggerAgent, QStringLiteral("Attempt to start the Agent software?"),
        QStringLiteral("Tries to launch the newly installed Agent software on the target machine "
                       "once installed"));

    // Import and manual entry.
    ShowToolTipOnMouseMove(
        this, ui->butManualAdd, QStringLiteral("Add to List"),
        lines({"Add the entered computer to the list of computers that the Agent will", "be deployed to"}));
    ShowToolTipOnMouseMove(this, ui->butManualRemove, QStringLiteral("Delete entry"),
                           QStringLiteral("Removes the currently selected computer from the list"));
    ShowToolTipOnMouseMove(this, ui->butSelect, QStringLiteral("Select import file"),
                           lines({"Click to browse to the location of a standard text file containing",
                                  "the computer names or addresses you wish to deploy the Agent to"}));
    ShowToolTipOnMouseMove(
        this, ui->chkIgnoreHeader, QStringLiteral("Header line toggle"),
        QStringLiteral("If your import file contains a file header, check this box to ignore it"));
    // The list's viewport is passed as well. A Qt item view gets its mouse events through its
    // viewport widget rather than the view itself, so hovering over the rows needs that widget.
    ShowToolTipOnMouseMove(
        this, ui->lstSample, QStringLiteral("Imported Computers"),
        [] {
            return QStringLiteral(
                "This box shows the computer names or IP addresses read from your import file");
        },
        ui->lstSample->viewport());
    // Like lstSample, hooked through its viewport so the tip appears over the rows.
    ShowToolTipOnMouseMove(
        this, ui->lstSelected, QStringLiteral("Selected Computers"),
        [] {
            return lines({"This is the list of computers that the Agent software will be deployed",
                          "to if you continue. If required, remove any unnecessary ones prior",
                          "to clicking the 'Start' button"});
        },
        ui->lstSelected->viewport());
    // The text mentions hitting return, which the manual-entry page handles as a press of Add.
    ShowToolTipOnMouseMove(this, ui->txtManualHostname, QStringLiteral("Manual entry"),
                           lines({"Enter the computer names or addresses here and hit return to add",
                                  "them to the list on the right"}));
}

} // namespace rl
