// The wizard's pages, navigation, options, import and manual entry, through its widgets.

#include "wizardtest.h"

#include "admin/console/formregistry.h"
#include "admin/console/frmRunlineAdmin.h"
#include "common/tracelog.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QSignalSpy>
#include <QTimer>

using namespace rl;

namespace {

// Each row covers a different case for the Site filter: S1 is inactive, Web has a web address and
// a 1 in its fourth field, S2 and S3 spell the status in two casings, and S4 is "ACTIVE" with an
// empty folder. Only S2 and S3 reach the Site combo.
const QStringList kSites = {
    "S1,/srv/sites/s1,inactive,0,,,/srv/sites/s1,AC000000.def",
    "Web,http://127.0.0.1/w,active,1,,,ftp://127.0.0.1/w,AC000000.def",
    "S2,/srv/sites/s2,active,0,,,/srv/sites/s2,AC000000.def",
    "S3,/srv/sites/s3,Active,0,,,/srv/sites/s3,AC000000.def",
    "S4,,ACTIVE,0,,,,AC000000.def",
};

// Checks the state the wizard is in right after construction, before any input.
TEST_F(WizardTest, LoadShowsTheModePageAndTheIntroduction) {
    writeSites(kSites);
    auto w = std::make_unique<frmDeploy>();
    // Exactly one box appears on load: the introduction, shown with the information icon and the
    // application title.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith(
        "The Runline Agent Maintenance Wizard allows you to easily deploy, remove or check the status"));
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Information);
    EXPECT_EQ(boxes.shown()[0].title, AppTitle);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Runline Agent Maintenance Wizard"));
    // DEPLOY is the starting operation, so the Site combo and the deploy-only texts are in force
    // from the start.
    EXPECT_EQ(w->OperationMode, QStringLiteral("DEPLOY"));
    EXPECT_EQ(w->ui->SSTab1->currentIndex(), 0);
    // Pages 1 to 5 are hidden at load, so the mode page is the only one reachable until a method
    // is chosen.
    for (int page = 1; page <= 5; ++page)
        EXPECT_FALSE(w->ui->SSTab1->isTabVisible(page)) << page;
    // The prompt and the two share Sites that are active and have a folder, in file order.
    ASSERT_EQ(w->ui->comboSites->count(), 3);
    EXPECT_EQ(w->ui->comboSites->itemText(0),
              "Please choose the UNC-based Runline Site that the selected computers will be associated with");
    EXPECT_EQ(w->ui->comboSites->itemText(1), "S2  -  /srv/sites/s2");
    EXPECT_EQ(w->ui->comboSites->itemText(2), "S3  -  /srv/sites/s3");
    // The wizard holds four loaded Sites but offers only two in the combo, so the combo is filled
    // more narrowly than the Site list is loaded.
    EXPECT_EQ(w->DeploySites.sites.size(), 4);
    for (int i : {0, 1, 2, 3, 4, 5})
        EXPECT_EQ(w->butNext[i]->isEnabled(), false) << i; // Start too: nothing is confirmed yet
    // At load, Back is enabled only on pages 2 and 4. Pages 0, 1, 3 and 5 start with Back
    // disabled.
    for (int i : {0, 1, 3, 5})
        EXPECT_FALSE(w->butBack[i]->isEnabled()) << i;
    EXPECT_TRUE(w->butBack[2]->isEnabled());
    EXPECT_TRUE(w->butBack[4]->isEnabled());
    // None of the selection methods can be picked until a Site is chosen in DEPLOY, or until
    // another operation is chosen.
    for (QRadioButton* method : w->optionMode)
        EXPECT_FALSE(method->isEnabled());
    EXPECT_EQ(w->ui->butCancel->text(), QStringLiteral("&Close"));
    // The directory way of choosing is not part of this build.
    EXPECT_FALSE(w->ui->labDirectoryMissing->isHidden());
}

// With no Sites file written, the combo holds only the prompt. Switching to CHECK still enables
// the import and manual methods, because CHECK needs no Site.
TEST_F(WizardTest, AMissingSitesFileLeavesOnlyThePrompt) {
    auto w = openWizard();
    EXPECT_EQ(w->ui->comboSites->count(), 1);
    w->optionOperation[1]->setChecked(true);
    EXPECT_TRUE(w->optionMode[1]->isEnabled());
    EXPECT_TRUE(w->optionMode[2]->isEnabled());
}

// A directory created where the Sites file should be makes reading fail. The failure must come out
// as an error box rather than stopping construction.
TEST_F(WizardTest, ASitesFileThatCannotBeReadIsReportedAndTheWizardStillOpens) {
    // A folder in the file's place: no reader can take it.
    ASSERT_TRUE(QDir().mkpath(QDir(AllUsersDataFolder).filePath(QStringLiteral("RunlineSites.ini"))));
    auto w = std::make_unique<frmDeploy>();
    // Two boxes are shown, and the error box is the first of them.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("ERROR: Unexpected error # 75"))
        << boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(boxes.shown()[0].text.endsWith(" in Form_Load"));
    // After the failed read only the prompt remains in the combo. REMOVE (operation 2) still
    // enables the manual method.
    EXPECT_EQ(w->ui->comboSites->count(), 1);
    w->optionOperation[2]->setChecked(true);
    EXPECT_TRUE(w->optionMode[2]->isEnabled());
}

// Lists, for each operation, every text and visibility that switching to it must set, so one table
// drives the checks for all three operations.
TEST_F(WizardTest, ModeTable) {
    struct Mode {
        const char* mode;
        const char* confirmTab;
        const char* total;
        const char* success;
        const char* failed;
        const char* frame;
        const char* top;
        const char* method;
        const char* manual;
        const char* manualPage;
        const char* ping;
        const char* confirmStart;
        const char* siteLine;
        bool siteList;
        bool deployOptions;
    };
    // The rows are in the same order as optionOperation, so row i is checked against radio button
    // i.
    const Mode modes[] = {
        {"DEPLOY", "(3) Confirm && Deploy!", "Total computers to deploy Agent to:", "Successful deployments:",
         "Failed deployments:", " Confirm selection, set options && deploy ",
         "Select the UNC-based Runline Site that the computers you choose will be associated with - please "
         "ensure "
         "that the selected Site details are definately correct before deploying the Agent to the chosen "
         "computers.  "
         "A test deployment to just a few computers initially is recommended to ensure everything is "
         "configured as "
         "intended.",
         "Select the most appropriate method to choose the computers to deploy the Agent software to and "
         "click the "
         "'Next' button",
         "Use this method when there are only a small number of computers the Agent needs deploying to and "
         "you "
         "already have their names or IP addresses to hand.",
         "Please enter the computer names and/or IP addresses you wish to deploy the Runline Agent software "
         "to. When "
         "finished, click the 'Next' button to proceed.",
         "Confirm computer online before install attempt (recommended)",
         "The Runline Agent Maintenance Wizard will attempt to deploy and install",
         "Selected computers will be associated with 'S2'", true, true},
        {"CHECK", "(3) Confirm && Check!", "Total computers to check Agent on:", "Successfully checked:",
         "Failed checks:", " Confirm selection, set options && check ",
         "Choose the computers you wish to check the status of the Agent software on using one of the three "
         "selection methods below. The Agent Maintenance Wizard will check whether the Runline Agent "
         "software "
         "appears to be installed and running on each. Note that NO changes will be made to the computers.",
         "Select the most appropriate method to choose the computers to check the Agent software on and "
         "click the "
         "'Next' button",
         "Use this method when there are only a small number of computers the Agent needs checking on and "
         "you "
         "already have their names or IP addresses to hand.",
         "Please enter the computer names and/or IP addresses you wish to check the Runline Agent software "
         "on. When "
         "finished, click the 'Next' button to proceed.",
         "Confirm computer online before check attempt (recommended)",
         "The Runline Agent Maintenance Wizard will attempt to check the installation status",
         "Agent software will be checked on the selected computers", false, false},
        {"REMOVE", "(3) Confirm && REMOVE!", "Total computers to remove Agent from:", "Successful removals:",
         "Failed removals:", " Confirm selection, set options && REMOVE ",
         "Choose the computers you wish to REMOVE the Agent software from using one of the three selection "
         "methods "
         "below. The Agent Maintenance Wizard will attempt to uninstall the Runline Agent software from the "
         "selected "
         "computers. Note that you'll be given chance to cancel this operation several times prior to it "
         "beginning. ",
         "Select the most appropriate method to choose the computers to REMOVE the Agent software from and "
         "click the "
         "'Next' button",
         "Use this method when there are only a small number of computers the Agent needs removing from and "
         "you "
         "already have their names or IP addresses to hand.",
         "Please enter the computer names and/or IP addresses you wish to REMOVE the Runline Agent software "
         "from. "
         "When finished, click the 'Next' button to proceed.",
         "Confirm computer online before REMOVAL attempt (recommended)",
         "The Runline Agent Maintenance Wizard will attempt to REMOVE the Runline Agent",
         "Agent software will be REMOVED from the selected computers", false, false},
    };
    // S2 is chosen at combo index 1, which is why the DEPLOY row expects the Site line to name
    // 'S2'.
    writeSites(kSites);
    auto w = openWizard();
    w->ui->comboSites->setCurrentIndex(1);
    // Every order of changes gives the same texts.
    for (int pass = 0; pass < 2; ++pass) {
        // Pass 0 walks 0, 1, 2 and pass 1 walks 2, 1, 0. Each operation is therefore entered from
        // both of its neighbours; for example CHECK is entered after DEPLOY and again after
        // REMOVE. This shows the texts do not depend on which operation was set before.
        for (int i = pass == 0 ? 0 : 2; pass == 0 ? i < 3 : i >= 0; i += pass == 0 ? 1 : -1) {
            const Mode& m = modes[i];
            w->optionOperation[i]->setChecked(true);
            SCOPED_TRACE(m.mode);
            EXPECT_EQ(w->OperationMode, QString::fromLatin1(m.mode));
            EXPECT_EQ(w->ui->SSTab1->tabText(4), QString::fromLatin1(m.confirmTab));
            EXPECT_EQ(w->labStatusPane[0]->text(), QString::fromLatin1(m.total));
            EXPECT_EQ(w->labStatusPane[1]->text(), QString::fromLatin1(m.success));
            EXPECT_EQ(w->labStatusPane[2]->text(), QString::fromLatin1(m.failed));
            EXPECT_EQ(w->frameMisc[4]->title(), QString::fromLatin1(m.frame));
            EXPECT_EQ(w->labMode[0]->text(), QString::fromLatin1(m.top));
            EXPECT_EQ(w->labMode[1]->text(), QString::fromLatin1(m.method));
            EXPECT_EQ(w->labMode[4]->text(), QString::fromLatin1(m.manual));
            EXPECT_EQ(w->ui->labManualEntry->text(), QString::fromLatin1(m.manualPage));
            EXPECT_EQ(w->ui->chkPing->text(), QString::fromLatin1(m.ping));
            // Only the start of the confirm label is compared. Its tail is tested separately,
            // through the sentence that appears only when the deploy options are shown.
            EXPECT_TRUE(w->ui->labConfirm->text().startsWith(QString::fromLatin1(m.confirmStart)));
            EXPECT_EQ(w->ui->labConfirm->text().contains(
                          "unless the 'Attempt to start the Agent software once installed'"),
                      m.deployOptions);
            for (const QLabel* line : w->labChosenSite)
                EXPECT_EQ(line->text(), QString::fromLatin1(m.siteLine));
            // The Site combo is visible only in DEPLOY.
            EXPECT_EQ(!w->ui->comboSites->isHidden(), m.siteList);
            // Poll rate, debug and trigger options are deploy-only. Each is shown or hidden
            // together with the deploy options flag of its row.
            for (QWidget* option :
                 {static_cast<QWidget*>(w->ui->chkAlternatePollRate),
                  static_cast<QWidget*>(w->ui->txtPollRate), static_cast<QWidget*>(w->ui->UpDownPoll),
                  static_cast<QWidget*>(w->ui->chkEnableDebug),
                  static_cast<QWidget*>(w->ui->chkTriggerAgent)})
                EXPECT_EQ(!option->isHidden(), m.deployOptions) << option->objectName().toStdString();
            // A box frame highlights only the chosen operation; the other two have none.
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(w->shapeOpHilight[k]->frameShape() == QFrame::Box, k == i);
            // The heading turns red for REMOVE (i == 2). DEPLOY and CHECK use dark blue (0, 0,
            // 0xC0).
            EXPECT_EQ(w->labMode[0]->palette().color(QPalette::WindowText),
                      i == 2 ? QColor(255, 0, 0) : QColor(0, 0, 0xC0));
        }
    }
    // Back in DEPLOY the Site chosen before is still chosen.
    EXPECT_EQ(w->ui->comboSites->currentIndex(), 1);
}

// Follows which pages become visible and which Next, Back and Start buttons become enabled as the
// Site, method and computer list change.
TEST_F(WizardTest, NextAndBackFollowTheChoices) {
    writeSites(kSites);
    auto w = openWizard();
    // DEPLOY: the methods wait for a Site.
    w->ui->comboSites->setCurrentIndex(comboIndexOf(*w, "S3"));
    EXPECT_TRUE(w->optionMode[1]->isEnabled());
    // Index 0 is the directory method, which stays disabled even once a Site is chosen.
    EXPECT_FALSE(w->optionMode[0]->isEnabled()); // no directory in this build
    // Next waits for a method as well as for a Site.
    EXPECT_FALSE(w->butNext[0]->isEnabled());
    // With a Site chosen, the frame around the Site combo is cleared. Choosing the prompt again
    // restores the Box further down.
    EXPECT_EQ(w->shapeHilight[0]->frameShape(), QFrame::NoFrame);
    // Choosing the manual method shows page 3 but leaves it disabled until Next is actually
    // clicked.
    w->optionMode[2]->setChecked(true);
    EXPECT_TRUE(w->butNext[0]->isEnabled());
    EXPECT_TRUE(w->ui->SSTab1->isTabVisible(3));
    EXPECT_FALSE(w->ui->SSTab1->isTabEnabled(3));
    // Only the chosen method's page is visible. Switching to import shows page 2 and hides page 3.
    w->optionMode[1]->setChecked(true);
    EXPECT_TRUE(w->ui->SSTab1->isTabVisible(2));
    EXPECT_FALSE(w->ui->SSTab1->isTabVisible(3));
    w->optionMode[2]->setChecked(true);
    w->butNext[0]->click();
    EXPECT_EQ(w->ui->SSTab1->currentIndex(), 3);
    EXPECT_TRUE(w->ui->SSTab1->isTabEnabled(3));
    EXPECT_TRUE(w->butBack[3]->isEnabled());
    EXPECT_FALSE(w->butNext[3]->isEnabled());
    // Adding one name enables page 3's Next; three names are added so that removals on the confirm
    // page can be checked.
    for (const char* name : {"pc1", "pc2", "pc3"}) {
        w->ui->txtManualHostname->setText(name);
        w->ui->butManualAdd->click();
    }
    EXPECT_TRUE(w->butNext[3]->isEnabled());
    w->butNext[3]->click();
    EXPECT_EQ(w->ui->SSTab1->currentIndex(), 4);
    EXPECT_EQ(w->ui->lstSelected->count(), 3);
    EXPECT_TRUE(w->butNext[4]->isEnabled());

    // Removing entries; removing all of them disables Start.
    w->ui->lstSelected->setRowSelected(1, true);
    w->ui->butConfirmRemove->click();
    ASSERT_EQ(w->ui->lstSelected->count(), 2);
    EXPECT_EQ(w->ui->lstSelected->text(1), QStringLiteral("pc3"));
    // Back and Next again rebuild the list from the method's own list.
    w->butBack[4]->click();
    EXPECT_EQ(w->ui->SSTab1->currentIndex(), 3);
    w->butNext[3]->click();
    EXPECT_EQ(w->ui->lstSelected->count(), 3);
    w->ui->lstSelected->selectAll();
    w->ui->butConfirmRemove->click();
    EXPECT_EQ(w->ui->lstSelected->count(), 0);
    EXPECT_FALSE(w->butNext[4]->isEnabled());
    // With an empty confirm list, clicking Start does not open the run page.
    w->butNext[4]->click();
    EXPECT_FALSE(w->ui->SSTab1->isTabVisible(5));

    // Back to page 0: choosing the prompt again takes the Site away, and Start waits for one.
    w->butBack[4]->click();
    // Next from page 3 refills the confirm list, which enables Start again.
    w->butNext[3]->click();
    EXPECT_TRUE(w->butNext[4]->isEnabled());
    w->butBack[4]->click();
    w->butBack[3]->click();
    EXPECT_EQ(w->ui->SSTab1->currentIndex(), 0);
    // Choosing the prompt again drops the Site. This disables Next on page 0, hides the method
    // page and restores the highlight frame.
    w->ui->comboSites->setCurrentIndex(0);
    EXPECT_FALSE(w->butNext[0]->isEnabled());
    EXPECT_FALSE(w->ui->SSTab1->isTabVisible(3));
    EXPECT_EQ(w->shapeHilight[0]->frameShape(), QFrame::Box);
    // Jumping straight to the confirm page does not get past the Site rule: Start stays disabled
    // while DEPLOY has no Site.
    w->ui->SSTab1->setCurrentIndex(4);
    EXPECT_FALSE(w->butNext[4]->isEnabled());
    // CHECK needs no Site.
    w->optionOperation[1]->setChecked(true);
    EXPECT_TRUE(w->butNext[4]->isEnabled());
}

// In REMOVE, Start first asks for confirmation. Answering No must leave the wizard on the confirm
// page with nothing running.
TEST_F(WizardTest, RemoveAsksWithTheNumberOfComputersAndNoKeepsThePage) {
    auto w = openWizard();
    w->optionOperation[2]->setChecked(true);
    // Three names are confirmed and the first is then removed, so the count in the question is 2,
    // not 3.
    confirmByHand(*w, {"pc1", "pc2", "pc3"});
    w->ui->lstSelected->setRowSelected(0, true);
    w->ui->butConfirmRemove->click();
    boxes.answer(MsgAnswer::No);
    w->butNext[4]->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(
        boxes.shown()[0].text,
        "You are about to start REMOVING the Agent software from 2 computer(s)?\r\n\r\nDo you really wish to "
        "continue?\r\n\r\nClicking 'Yes' here will immediately start the Agent REMOVAL");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.shown()[0].defaultButton, 1);
    EXPECT_EQ(w->ui->SSTab1->currentIndex(), 4);
    EXPECT_FALSE(w->ui->SSTab1->isTabVisible(5));
    // RunInProgress stays false, so the No answer stopped the run before it began.
    EXPECT_FALSE(w->RunInProgress);
}

// The alternate credentials are refused while either field still holds its placeholder text.
TEST_F(WizardTest, PlaceholderCredentialsAreRefused) {
    auto w = openWizard();
    w->optionOperation[1]->setChecked(true);
    confirmByHand(*w, {"pc1"});
    // The user and password boxes are enabled only while the alternate-credentials box is ticked.
    EXPECT_FALSE(w->ui->txtAlternateUser->isEnabled());
    w->ui->chkIntegratedCreds->setChecked(true);
    EXPECT_TRUE(w->ui->txtAlternateUser->isEnabled());
    EXPECT_TRUE(w->ui->txtAlternatePassword->isEnabled());
    // Two cases are tried: the placeholder user with a real password, and a real user with the
    // placeholder password. Each must be refused.
    for (const auto& [user, password] :
         {std::pair{"Domain\\UserID", "secret"}, std::pair{"LAB\\admin", "Enter A Password"}}) {
        // The boxes are cleared before each case so that every case counts exactly its own
        // message.
        boxes.clear();
        w->ui->txtAlternateUser->setText(user);
        w->ui->txtAlternatePassword->setText(password);
        w->butNext[4]->click();
        ASSERT_EQ(boxes.shown().size(), 1) << user;
        EXPECT_TRUE(
            boxes.shown()[0].text.startsWith("The option to use alternate credentials has been checked but "
                                             "an alternate User ID AND Password hasn't "
                                             "been entered\r\n\r\nPlease enter appropriate credentials"));
        EXPECT_EQ(w->ui->SSTab1->currentIndex(), 4);
    }
    w->ui->chkIntegratedCreds->setChecked(false);
    EXPECT_FALSE(w->ui->txtAlternatePassword->isEnabled());
}

// Typed poll rates are cleaned to digits and held between 1 and 60.
TEST_F(WizardTest, PollRateBoxTakesDigitsAndIsHeldToOneToSixty) {
    auto w = openWizard();
    QLineEdit* box = w->ui->txtPollRate;
    // The poll rate box and its spin control are enabled only while the alternate poll rate box is
    // ticked.
    EXPECT_FALSE(box->isEnabled());
    w->ui->chkAlternatePollRate->setChecked(true);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(w->ui->UpDownPoll->isEnabled());
    box->setFocus();
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"0", "1"}, {"75", "60"}, {"a1b2", "12"}, {"", "1"}};
    for (const auto& c : cases) {
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        // Return commits the entry, which is when cleaning and clamping take effect.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown)) << c.typed;
    }
    // The spin control moves the number.
    w->ui->UpDownPoll->setValue(7);
    EXPECT_EQ(box->text(), QStringLiteral("7"));
}

// Closing asks a Yes/No question. No keeps the wizard open and Yes closes it.
TEST_F(WizardTest, CloseAsksAndNoKeepsTheWizard) {
    auto w = openWizard();
    // The window must be shown, otherwise the visibility checks after each answer would say
    // nothing.
    w->show();
    boxes.answer(MsgAnswer::No);
    w->ui->butCancel->click();
    ASSERT_EQ(boxes.texts(),
              QStringList{"Are you sure you wish to close the Runline Agent Maintenance Wizard?"});
    EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Question);
    EXPECT_TRUE(w->isVisible());
    boxes.answer(MsgAnswer::Yes);
    w->ui->butCancel->click();
    EXPECT_FALSE(w->isVisible());
}

// Manual entry drops characters a computer name cannot hold, refuses exact duplicates, and keeps
// Add and Remove in line with the box and the list.
TEST_F(WizardTest, ManualEntryRefusesWhatNoNameHolds) {
    auto w = openWizard();
    w->optionOperation[1]->setChecked(true);
    w->optionMode[2]->setChecked(true);
    w->butNext[0]->click();
    QLineEdit* box = w->ui->txtManualHostname;
    EXPECT_EQ(box->placeholderText(), QStringLiteral("(enter computer name or IP address)"));
    // The placeholder is never added.
    w->ui->butManualAdd->click();
    EXPECT_EQ(w->ui->lstComputers->count(), 0);
    EXPECT_FALSE(w->ui->butManualAdd->isEnabled());
    // Space, backslash, slash, colon, asterisk, question mark, angle brackets, bar and the double
    // quote are all dropped as they are typed, leaving "pc1a".
    QTest::keyClicks(box, QStringLiteral("pc 1\\/:*?<>|\"a"));
    EXPECT_EQ(box->text(), QStringLiteral("pc1a"));
    // Return adds the name, like Add does, and empties the box for the next one.
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(w->ui->lstComputers->count(), 1);
    EXPECT_EQ(box->text(), QString());
    // Pasted text is cleaned as typing would have left it.
    box->setText(QStringLiteral("lab pc\t2"));
    EXPECT_EQ(box->text(), QStringLiteral("labpc2"));
    w->ui->butManualAdd->click();
    // A duplicate is refused and the text kept; one differing in case is another computer.
    box->setText(QStringLiteral("pc1a"));
    w->ui->butManualAdd->click();
    EXPECT_EQ(boxes.texts(),
              QStringList{"Note that 'pc1a' has already been previously entered - only one instance "
                          "of each computer name is allowed."});
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Information);
    EXPECT_EQ(box->text(), QStringLiteral("pc1a"));
    // The duplicate check is case-sensitive: "PC1A" is accepted as a third computer.
    box->setText(QStringLiteral("PC1A"));
    w->ui->butManualAdd->click();
    EXPECT_EQ(w->ui->lstComputers->count(), 3);
    // Remove needs a selected entry; an empty list disables Next.
    w->ui->butManualRemove->click();
    EXPECT_EQ(w->ui->lstComputers->count(), 3);
    // Row 0 is selected and removed three times until the list is empty, after which page 3's Next
    // is disabled.
    for (int i = 0; i < 3; ++i) {
        w->ui->lstComputers->setCurrentRow(0);
        w->ui->butManualRemove->click();
    }
    EXPECT_EQ(w->ui->lstComputers->count(), 0);
    EXPECT_FALSE(w->butNext[3]->isEnabled());
}

// Clicking into a box that already has the focus must not leave prompt text mixed into the typed
// name.
TEST_F(WizardTest, ManualEntryPromptIsNeverPartOfTheName) {
    auto w = openWizard();
    w->show();
    w->optionOperation[1]->setChecked(true);
    w->optionMode[2]->setChecked(true);
    w->butNext[0]->click();
    QLineEdit* box = w->ui->txtManualHostname;
    // Focus checks are only meaningful once the window is active, so the test waits for that
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->text(), QString());
    // A click into the box that already has the focus, then the name typed and Enter.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QTest::keyClicks(box, QStringLiteral("lab-pc1"));
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(w->ui->lstComputers->count(), 1);
    EXPECT_EQ(w->ui->lstComputers->item(0)->text(), QStringLiteral("lab-pc1"));
    EXPECT_EQ(box->text(), QString());
}

// Import tests run in CHECK mode, so no Site is needed, and they reach page 2 through the import
// method.
class ImportTest : public WizardTest {
protected:
    /// Imports a file of these bytes from page 2 (reached in CHECK mode).
    void importBytes(frmDeploy& w, const QByteArray& bytes) {
        // The import file is written to the per-user admin folder, and the refusal messages expect
        // its path in native separators.
        const QString path = QDir(folders.adminPerUser()).filePath(QStringLiteral("computers.txt"));
        ASSERT_TRUE(rltest::putBytes(path, bytes));
        importPath(w, path);
    }
    void importPath(frmDeploy& w, const QString& path) {
        // This replaces the file dialog. It checks the dialog's title and filter, then returns the
        // given path, so clicking Select imports that path without any dialog being shown.
        seams().openFileName = [path](const FileDialogRequest& request) {
            EXPECT_EQ(request.title, QStringLiteral("Please select file to import from"));
            EXPECT_EQ(request.filter, QStringLiteral("Text Files (*.txt, *.csv)|*.txt;*.csv|All Files|*.*"));
            return path;
        };
        w.ui->butSelect->click();
    }
    // The wizard is put into CHECK mode with the import method and moved to page 2, where imports
    // happen.
    std::unique_ptr<frmDeploy> onImportPage() {
        auto w = openWizard();
        w->optionOperation[1]->setChecked(true);
        w->optionMode[1]->setChecked(true);
        w->butNext[0]->click();
        return w;
    }
};

// Returns the names held by a computer list, so two lists can be compared as plain string lists.
QStringList entries(const ComputerList* list) {
    return list->names();
}

// Covers the counters, the sample and confirm lists, and how the header checkbox changes them.
TEST_F(ImportTest, FillsTheListsCountersAndHeaderToggle) {
    auto w = onImportPage();
    EXPECT_TRUE(w->ui->lstSample->isHidden());
    // The file has six lines: a header, pc1, a blank line, a quoted pc2, pc1 again and a name
    // starting with backslashes. Each name is taken up to the first comma, and the quotes around
    // pc2 are stripped.
    importBytes(*w, "Name,OS\r\npc1,Linux\r\n\r\n\"pc2\",Linux\r\npc1,again\r\n\\\\bad,x\r\n");
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(entries(w->ui->lstSample), (QStringList{"Name", "pc1", "pc2"}));
    EXPECT_EQ(entries(w->ui->lstSelected), entries(w->ui->lstSample));
    // 5 lines are counted for this file of six lines, one of which is blank.
    EXPECT_EQ(w->ui->labLinesRead->text(), QStringLiteral("5"));
    // Two lines are ignored: the repeated pc1, which counts as the duplicate, and the line
    // starting with backslashes. That leaves 3 valid names: Name, pc1 and pc2.
    EXPECT_EQ(w->ui->labIgnored->text(), QStringLiteral("2 (1 duplicate)"));
    EXPECT_EQ(w->ui->labValidLines->text(), QStringLiteral("3"));
    EXPECT_FALSE(w->ui->lstSample->isHidden());
    EXPECT_FALSE(w->labImport[1]->isHidden());
    EXPECT_TRUE(w->ui->chkIgnoreHeader->isEnabled());
    EXPECT_TRUE(w->butNext[2]->isEnabled());
    // Ticking the header box drops the first entry, "Name", from the sample. Unticking it puts the
    // entry back in both lists.
    w->ui->chkIgnoreHeader->setChecked(true);
    EXPECT_EQ(entries(w->ui->lstSample), (QStringList{"pc1", "pc2"}));
    w->ui->chkIgnoreHeader->setChecked(false);
    EXPECT_EQ(entries(w->ui->lstSelected), (QStringList{"Name", "pc1", "pc2"}));
    w->ui->chkIgnoreHeader->setChecked(true);
    // Next copies the sample as it stands, without the header, into the confirm list.
    w->butNext[2]->click();
    EXPECT_EQ(entries(w->ui->lstSelected), (QStringList{"pc1", "pc2"}));

    // With the header box ticked, a file of one name leaves both lists empty.
    w->butBack[4]->click();
    // With the header box still ticked, a one-name file is entirely header, so both lists end up
    // empty and the header box is disabled.
    importBytes(*w, "only\r\n");
    EXPECT_TRUE(entries(w->ui->lstSample).isEmpty());
    EXPECT_FALSE(w->ui->chkIgnoreHeader->isEnabled());
}

// A large import must keep the window responsive. Input made during the read must be thrown away,
// and boxes raised meanwhile must wait until the read is over.
TEST_F(ImportTest, ALargeFileIsReadWhileTheWindowAnswersAndTheInputWaits) {
    auto w = onImportPage();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ASSERT_TRUE(w->butBack[frmDeploy::PageImport]->isEnabled());
    const QString statusBefore = w->statusText();
    // Long enough to read that the window's timers come round meanwhile.
    QByteArray bytes;
    // Builds 400,000 lines of the form "pcN,Floor 2", each with a distinct name so that none is a
    // duplicate.
    for (int i = 0; i < 400000; ++i)
        bytes += "pc" + QByteArray::number(i) + ",Floor 2\r\n";
    int ticks = 0;
    int backClicks = 0;
    QStringList statuses;
    // A box some part raises while the file is read is kept, and shown once the hourglass is gone.
    QList<bool> hourglassAtBox;
    // Wraps the scripted box seam to record whether the override cursor was set when each box was
    // actually shown.
    const auto scripted = seams().messageBox;
    seams().messageBox = [&hourglassAtBox, scripted](const MessageBoxRequest& request) {
        hourglassAtBox << (QApplication::overrideCursor() != nullptr);
        return scripted(request);
    };
    // Counts every click that reaches Back on the import page.
    QObject::connect(w->butBack[frmDeploy::PageImport], &QPushButton::clicked, [&] { ++backClicks; });
    QTimer ticker;
    // A 1 ms timer raises a box on its first tick. On every tick it records the status and sends a
    // Back click and an Escape key.
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (++ticks == 1)
            showMessageBox({QStringLiteral("Raised while reading"), AppTitle, MsgIcon::Exclamation, MsgButtons::Ok});
        statuses << w->statusText();
        QTest::mouseClick(w->butBack[frmDeploy::PageImport], Qt::LeftButton);
        QTest::keyClick(w.get(), Qt::Key_Escape);
    });
    ticker.start();
    importBytes(*w, bytes);
    ticker.stop();

    // At least one tick shows that events were handled while the file was being read.
    EXPECT_GT(ticks, 0);
    const QString shown =
        QDir::toNativeSeparators(QDir(folders.adminPerUser()).filePath(QStringLiteral("computers.txt")));
    // During the read, the status bar names the file being read. Afterwards it returns to what it
    // showed before.
    EXPECT_TRUE(!statuses.isEmpty() && statuses.first().startsWith("Reading '" + shown + "'... "))
        << statuses.join("|").left(200).toStdString();
    EXPECT_EQ(w->statusText(), statusBefore);
    // The clicks made while the file was read were never seen.
    EXPECT_EQ(backClicks, 0);
    EXPECT_EQ(w->ui->SSTab1->currentIndex(), frmDeploy::PageImport);
    EXPECT_EQ(w->ui->labValidLines->text(), QStringLiteral("400000"));
    EXPECT_EQ(w->ui->lstSample->count(), 400000);
    // The box raised during the read has not been shown yet. It appears only after pending events
    // are processed, once, and with the hourglass gone.
    EXPECT_TRUE(boxes.shown().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Raised while reading")});
    EXPECT_EQ(hourglassAtBox, QList<bool>{false});
}

// Removing confirmed rows that are both apart and adjacent must drop each selected row once.
TEST_F(ImportTest, RemovingSelectedRowsOfTheConfirmedList) {
    auto w = onImportPage();
    importBytes(*w, "pc0\r\npc1\r\npc2\r\npc3\r\npc4\r\npc5\r\n");
    w->butNext[frmDeploy::PageImport]->click();
    // Rows apart and rows side by side, one selected twice over.
    for (const int row : {0, 2, 3, 3, 5})
        w->ui->lstSelected->setRowSelected(row, true);
    w->ui->butConfirmRemove->click();
    EXPECT_EQ(entries(w->ui->lstSelected), (QStringList{"pc1", "pc4"}));
    // The imported list keeps every name; Next again brings them back.
    EXPECT_EQ(w->ui->lstSample->count(), 6);
    w->butBack[frmDeploy::PageConfirm]->click();
    w->butNext[frmDeploy::PageImport]->click();
    EXPECT_EQ(w->ui->lstSelected->count(), 6);
}

// The import page at the wizard's own size, before and after an import: the Site line is as high
// as its text, and the paragraph about the names "shown below" stands above the list it describes.
TEST_F(ImportTest, SiteLineKeepsItsHeightAndTheParagraphLeadsTheList) {
    // The layout is checked with the window shown, both before and after the list is filled.
    auto w = onImportPage();
    w->show();
    for (const bool imported : {false, true}) {
        SCOPED_TRACE(imported ? "imported" : "empty");
        if (imported)
            importBytes(*w, "pc1\r\npc2\r\npc3\r\n");
        QCoreApplication::processEvents();
        const QLabel* line = w->labChosenSite[2];
        ASSERT_TRUE(line->isVisible());
        // The Site line may be no taller than its text needs at its current width.
        EXPECT_LE(line->height(), line->heightForWidth(line->width()));
    }
    const QWidget* page = w->ui->tabImport;
    // The bottom of the paragraph must lie at or above the top of the sample list.
    EXPECT_LE(w->labImport[1]->mapTo(page, QPoint(0, w->labImport[1]->height())).y(),
              w->ui->lstSample->mapTo(page, QPoint(0, 0)).y());
}

// Each refused file gets its own exclamation box explaining why, and Next stays disabled.
TEST_F(ImportTest, RefusedFilesSayWhy) {
    auto w = onImportPage();
    const QString advice = "\r\n\r\nThe import file should be a text file with, preferably, a single "
                           "computer name per line.\r\n\r\nWhere "
                           "multiple items exist on a single line, the computer name will be assumed to be "
                           "from the start of the line to "
                           "the first non valid filename character.";
    const QString path = QDir(folders.adminPerUser()).filePath(QStringLiteral("computers.txt"));
    const QString shown = QDir::toNativeSeparators(path);
    // The length 9 is given explicitly so the two control bytes are kept, and the file counts as
    // binary.
    importBytes(*w, QByteArray("pc1\r\n\x01\x02\r\n", 9));
    // A name starting with backslashes and a line of spaces give no valid names. This produces the
    // second message, which also carries the advice text.
    importBytes(*w, "\\\\x\r\n   \r\n");
    // A file that does not exist gets the message that it couldn't be opened, without the advice
    // text.
    importPath(*w, QDir(folders.adminPerUser()).filePath(QStringLiteral("gone.txt")));
    EXPECT_EQ(boxes.texts(),
              (QStringList{
                  "The file '" + shown + "' appears to contain binary data." + advice,
                  "The file '" + shown + "' doesn't appear to contain any valid computer names." + advice,
                  "The file '" + QDir::toNativeSeparators(QDir(folders.adminPerUser()).filePath("gone.txt")) +
                      "' couldn't be opened correctly."}));
    for (const MessageBoxRequest& box : boxes.shown())
        EXPECT_EQ(box.icon, MsgIcon::Exclamation);
    EXPECT_FALSE(w->butNext[2]->isEnabled());
    // A cancelled dialog changes nothing and says nothing.
    boxes.clear();
    // An empty path from the dialog is treated as a cancel: no box is shown and nothing changes.
    seams().openFileName = [](const FileDialogRequest&) { return QString(); };
    w->ui->butSelect->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ImportTest, AFileThatCannotBeReadIsReportedOnce) {
    // A file every user, root too, may open but not read: the memory of this process at address 0.
    auto w = onImportPage();
    // The trace log is kept open around the import, so the warning written while importing can be
    // read back from the file.
    OpenLogFile();
    importPath(*w, QStringLiteral("/proc/self/mem"));
    CloseLogFile();
    const QString trace =
        QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    // Both the trace and the single error box name CheckImportFile as the place of the failure.
    EXPECT_TRUE(trace.contains(" in CheckImportFile")) << trace.toStdString();
    EXPECT_TRUE(trace.contains("WARNING: Import from '/proc/self/mem' failed: ")) << trace.toStdString();
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join("|").toStdString();
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("ERROR: Unexpected error # "))
        << boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(boxes.shown()[0].text.endsWith(" in CheckImportFile"));
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    // After the failure the sample list stays empty and Next stays disabled.
    EXPECT_EQ(w->ui->lstSample->count(), 0);
    EXPECT_FALSE(w->butNext[2]->isEnabled());
}

// The console's Tools item opens at most one wizard at a time. Once that wizard is closed and
// deleted, the console no longer returns it.
TEST_F(WizardTest, ToolsMenuOpensOneWizardAndForgetsItWhenClosed) {
    // The form factory must be registered before the console can open a wizard by name.
    registerForm(QStringLiteral("frmDeploy"), [] { return new frmDeploy; });
    {
        frmRunlineAdmin console;
        console.updateMenuAvailability();
        // The second mnuToolsItem entry (index 1) is the one that opens the wizard.
        QAction* item = console.menuItem(QStringLiteral("mnuToolsItem"), 1);
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        QPointer<QWidget> first = console.openForm(QStringLiteral("frmDeploy"));
        ASSERT_TRUE(first);
        // Triggering the item again returns the same open form instead of creating a second one.
        item->trigger();
        EXPECT_EQ(console.openForm(QStringLiteral("frmDeploy")), first.data());
        first->close();
        // Processing deferred deletes destroys the closed form. The QPointer then becomes null and
        // the console's lookup returns nullptr.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(first);
        EXPECT_EQ(console.openForm(QStringLiteral("frmDeploy")), nullptr);
    }
    // The factory is unregistered so that later tests start without it.
    unregisterForm(QStringLiteral("frmDeploy"));
}

} // namespace
