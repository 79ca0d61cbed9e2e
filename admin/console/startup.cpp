// The console's start-up, in its fixed order, and its shut-down.

#include "admin/console/frmRunlineAdmin.h"

#include "ui_frmRunlineAdmin.h"

#include "admin/console/formregistry.h"
#include "admin/console/consolemenus.h"
#include "admin/console/frmStart.h"
#include "common/makerweb.h"
#include "admin/data/message.h"
#include "admin/data/messagesfile.h"
#include "admin/console/migration.h"
#include "admin/console/picturebox.h"
#include "admin/data/options.h"
#include "admin/data/sitesfile.h"
#include "admin/console/startupfiles.h"
#include "common/agentprofile.h"
#include "common/blockingjobs.h"
#include "common/colour.h"
#include "common/datafolders.h"
#include "common/errors.h"
#include "common/formtimer.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/shellproc.h"
#include "common/tracelog.h"
#include "common/transfers.h"
#include "common/twips.h"
#include "common/userinputhold.h"
#include "platform/folders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QPushButton>

#include <algorithm>

namespace rl {
namespace {

const QString kFreeTextPrompt = QStringLiteral(
    "(Please enter your custom message or use the 'Free-text' button to copy a predefined message into this text box)");

// The all-users files are in this account's own folder: every start traces it, and the first start
// there tells the administrator, with the one step that lets several administrators share a folder.
void reportOwnAllUsersFolder(const QString& unusable, bool firstStart) {
    WriteTrace(QStringLiteral("Warning: The all-users folder '") + unusable +
               QStringLiteral("' could not be made or written to by this account; the all-users files are kept in '") +
               AllUsersDataFolder + QStringLiteral("'"));
    if (!firstStart)
        return;
    Message(QStringLiteral("The all-users folder '") + unusable +
                QStringLiteral("' could not be made or written to by this account.\r\n\r\nRunline keeps its settings, "
                               "Sites, messages, agent profiles and logs in your own folder instead:\r\n'") +
                AllUsersDataFolder +
                QStringLiteral("'\r\n\r\nOther administrators of this computer do not see them there. To share one "
                               "folder, have it made once as root for your administrators' group alone, with the "
                               "set-group-id bit:\r\n"
                               "install -d -m 2770 -g <group> '") +
                unusable +
                QStringLiteral("'\r\nRunline makes the files it creates there writable by the group. So that files "
                               "put there by other means are too, each administrator uses 'umask 002', or root "
                               "gives the folder a default ACL once (setfacl, from the package 'acl'):\r\n"
                               "setfacl -d -m g:<group>:rwX '") +
                unusable +
                QStringLiteral("'\r\nWhere the console's package '") +
                kAdminPackageName +
                QStringLiteral("' is installed, it has made '/var/lib/Quillmere/Runline Administrator' this way for the "
                               "group 'runline-admins': root only adds each administrator to it (usermod -aG "
                               "runline-admins <name>), who then logs in again."
                               "\r\nOnce that folder can be used, Runline offers at its next start to copy your files "
                               "into it."
                               "\r\n\r\nOr name a shared folder in RUNLINE_COMMON_APPDATA."),
            MsgStyle::Information, false);
}

} // namespace

void frmRunlineAdmin::Form_Load() {
    try {
        // 1. Version and title.
        AppVersion = versionText();
        AppTitle = QStringLiteral("Runline ") + AppVersion;

        // 2. Menus (built with the window); the items of windows that are not built stay disabled.
        updateMenuAvailability();

        // 3. The built-in settings.
        SetDefaultOptions();

        // 4. The Site panel on its first pane, the focus button out of sight, the window on screen
        //    while the data files are read.
        butSitePane[0]->setEnabled(false);
        butSitePane[1]->setEnabled(true);
        butHide->move(-pixelsFromTwipsX(500, *this), -pixelsFromTwipsY(500, *this));
        setWindowTitle(AppTitle);
        fitToWorkArea();
        show();
        repaint();

        // 5. Data folders.
        const QString unusableAllUsers = SetDataFolders();
        // A shared all-users folder that has appeared since this account kept its files in its own
        // folder: they are offered to it, before the trace log (one of them) opens.
        const QStringList sharedFolderTrace =
            unusableAllUsers.isEmpty() ? OfferOwnFilesToSharedFolder() : QStringList();

        // 6. Old data files from the program's folder, before the trace log (one of them) opens.
        const QString programFolder = platform::programFolder();
        if (MigrationDue(programFolder)) {
            UpdateStatus(QStringLiteral("Migrating files from application install directory..."), 0);
            MigrateFiles(kMigrateFileList, programFolder, [this](const QString& text) {
                UpdateStatus(text, 0);
                status(text);
            });
        }

        // 7. The trace log.
        const bool firstStartHere = !QFileInfo::exists(QDir(AllUsersDataFolder).filePath(kTraceLogName));
        OpenLogFile();
        TraceStartBanner(QApplication::arguments().mid(1).join(QLatin1Char(' ')));
        if (!unusableAllUsers.isEmpty())
            reportOwnAllUsersFolder(unusableAllUsers, firstStartHere);
        for (const QString& line : sharedFolderTrace)
            WriteTrace(line);

        // 8. The administrator's settings; a folder without them first gets those a new
        //    installation starts from.
        InstallNewInstallationSettings();
        ReadOptions();

        // 9. The default agent profile, made from the settings when it is missing, then loaded.
        PrepareDefaultAgentProfile();

        // 10. The preview banner's size.
        SizePreview();

        // 11. The append text as the caption of its check box.
        ui->txtAppendMessage->setText(QStringLiteral("Append message with '") + APPENDMESSAGE + QStringLiteral("'"));

        // 12. The preview's and the current-output pane's speed.
        tmrTick->setInterval(AgentSettings.DEFAULTRUNLINESPEED);
        tmrTickCurrent->setInterval(tmrTick->interval());

        // 13. The composer's controls for the design's choices.
        RefreshControls();

        // 14. The type options in their background colours.
        const qint64 typeColours[] = {AgentSettings.INFORMATIONALBACKGROUND, AgentSettings.WARNINGBACKGROUND,
                                      AgentSettings.CRITICALBACKGROUND};
        for (int i = 0; i < 3; ++i) {
            QPalette captionColour = optionType[i]->palette();
            captionColour.setColor(QPalette::WindowText, colorFromColorRef(typeColours[i], captionColour));
            optionType[i]->setPalette(captionColour);
        }

        // 15. The free-text prompt and 16. the caption.
        // A placeholder: it is never part of the message, and an empty box is no message to send.
        ui->txtMessage->setPlaceholderText(kFreeTextPrompt);
        setWindowTitle(AppTitle);

        // 17. The progress window.
        startWindow->setWindowTitle(AppTitle);
        startWindow->show();
        startWindow->repaint();

        // 18. and 19. The Sites: each stored Site's box takes the start of its name, the pane's
        //     first four rows the whole name.
        WriteTrace(QStringLiteral("Reading Sites File..."));
        status(QStringLiteral("Reading Runline Sites File..."));
        SleepSeconds(0.3f);
        ReadSitesFile();
        for (int i = 0; i <= SiteCount && i < kSiteSlots; ++i) {
            setSiteBoxCaption(i, Sites[i].Name);
            if (i < kOutputRows)
                labRegion[i]->setText(Sites[i].Name);
        }

        // 20. The predefined messages.
        status(QStringLiteral("Reading Runline Messages..."));
        SleepSeconds(0.3f);
        WriteTrace(QStringLiteral("Reading Runline Messages..."));
        const MessageTypesFound typesFound = ReadPredefinedMessages();
        for (int i = 0; i < 3; ++i) {
            FilterEnabled[i] = typesFound[i];
            optionMessageFilter[i]->setEnabled(typesFound[i]);
        }
        FilterEnabled[3] = true;
        // Every message listed, the first one chosen.
        if (optionMessageFilter[3]->isChecked())
            optionMessageFilter_Click(3);
        else
            optionMessageFilter[3]->setChecked(true);

        // 21. and 22. Nothing to send to, or nothing predefined.
        if (SiteCount < 0)
            Message(QStringLiteral("No Sites appear to exist!\n\nPlease create some via the Edit/Configuration menu "
                                   "option prior to attempting to use Runline"),
                    MsgStyle::Exclamation, false);
        if (MessageCount == 0)
            Message(QStringLiteral("No predefined messages appear to exist!\n\nPlease create some via the "
                                   "Edit/Configuration menu option"),
                    MsgStyle::Exclamation, false);

        // 23. The current-output pane from the first Site; every stored Site not yet polled.
        FirstShownSite = 0;
        LastShownSite = 3;
        for (int i = 0; i <= SiteCount && i < kSiteSlots; ++i)
            SiteOutput[i] = QStringLiteral("EMPTY");

        // 24. The two commands.
        ui->comboSpecialCommand->clear();
        ui->comboSpecialCommand->addItem(QStringLiteral("Clear Runline Messages On Agents"));
        ui->comboSpecialCommand->addItem(QStringLiteral("Terminate The Runline Agent On Agents"));
        ui->comboSpecialCommand->setCurrentIndex(0);

        // 25. The first read-back of every Site, which also starts the countdown.
        RefreshCountdown = 0;
        tmrUpdate_Timer();

        // 26. The progress window goes; the composer shows the chosen predefined message.
        startWindow->hide();
        lstMessage_Click();
        // The Site boxes as the scope wants them, also when the chosen message changed nothing.
        RefreshControls();

        // 27. Now and then, the survey prompt.
        if (SurveyPromptDue())
            AskForSurvey(makerPage(kSurveyPagePath));

        // 28. The timers.
        tmrTick->setEnabled(true);
        tmrTickCurrent->setEnabled(true);
        tmrUpdate->setEnabled(true);
        WriteTrace(QStringLiteral("Initial Initialization finished"));

        // 29. The welcome dialog on first use.
        QAction* reEnableWelcome = menuItem(QStringLiteral("mnuToolsItem"), 7);
        if (!WelcomeSuppressed()) {
            reEnableWelcome->setEnabled(false);
            showForm(QStringLiteral("frmWelcome"), true);
        } else {
            reEnableWelcome->setEnabled(true);
        }

        // 30. Repaint.
        repaint();

        // 31. The update check when it is due.
        if (UpdateCheckDue()) {
            UpdateStatus(QStringLiteral("Checking for Runline Updates..."), 0);
            NewVersionText = RunUpdateCheck(UpdateAvailable);
            UpdateIsAvailable = !NewVersionText.isEmpty();
        }

        // 32. Panel 2.
        StatusPanel[2]->setText(UpdateIsAvailable ? QStringLiteral("Update Available!")
                                                  : QStringLiteral("Help improve Runline"));
        UpdateStatus(QString(), 0);
    } catch (const RunlineError& error) {
        Message(unexpectedErrorText(error, QStringLiteral("FormLoad")) +
                    QStringLiteral(" - Runline will now exit but please report the circumstances to Quillmere!"),
                MsgStyle::Exclamation, true);
        seams().exitProgram(1);
    }
}

void frmRunlineAdmin::SizePreview() {
    // The banner line is as high as the profile's font plus one pixel, at most 540 twips.
    QFont font(AgentSettings.MESSAGEFONTFAMILY);
    font.setPointSize(AgentSettings.MESSAGEFONTSIZE > 0 ? AgentSettings.MESSAGEFONTSIZE : 9);
    font.setItalic(false);
    const int h = static_cast<int>(twipsFromPixelsY(QFontMetrics(font, this).height(), *this) +
                                   twipsPerPixelY(*this));
    ui->lblText->setFont(font);
    ui->pbscrollbox->setFont(font);
    ui->pbscrollbox->setFixedHeight(pixelsFromTwipsY(std::min(h, 540), *this));
}

void frmRunlineAdmin::Form_Activate() {
    if (!ConfigDialogOpen)
        return;
    if (QWidget* config = openForm(QStringLiteral("frmConfig"))) {
        config->raise();
        config->activateWindow();
    }
}

void frmRunlineAdmin::butCancel_Click() {
    // The refresh stands until the program ends, or until the answer No.
    const MessageBoxOpen standing;
    const MsgAnswer answer = showMessageBox(messageBoxRequest(QStringLiteral("Are you sure you wish to exit Runline?"),
                                                              AppTitle, MsgStyle::YesNo + MsgStyle::Question));
    if (answer == MsgAnswer::Yes)
        TidyUpAndTerminate();
}

void frmRunlineAdmin::mnuFileExit_Click(int index) {
    if (index == 1)
        butCancel_Click();
}

void frmRunlineAdmin::TidyUpAndTerminate() {
    // The send lets window events run between Sites, so the exit question or the close box can
    // come in the middle of it: ending there would lose the message log row of the Sites already
    // written.
    if (SendRunning) {
        ExitAfterSend = true;
        return;
    }
    if (!TerminateStarted) {
        TerminateStarted = true;
        tmrUpdate->setEnabled(false);
        tmrTick->setEnabled(false);
        tmrTickCurrent->setEnabled(false);
        TidyUpBeforeExit(objectName());
        // Closing the window comes back here through closeEvent; the flag sends that call straight on.
        close();
    }
    // A read-back pass or an update check may be waiting on a server: its transfer is abandoned
    // and its thread waited for, so that nothing runs while the program's data is torn down.
    BlockingJobs::finishAll();
    seams().exitProgram(0);
}

void frmRunlineAdmin::closeEvent(QCloseEvent* event) {
    TidyUpAndTerminate();
    if (ExitAfterSend)
        event->ignore(); // the window stays until the send is done
    else
        event->accept();
}

void frmRunlineAdmin::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            Form_Activate();
        else if (PreviewHeld)
            // A box that opened while the preview's text was held takes the button's release.
            pbscrollbox_MouseUp(Qt::LeftButton, QPoint());
    }
    QMainWindow::changeEvent(event);
}

} // namespace rl
