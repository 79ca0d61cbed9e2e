/*
 * Drives the admin main window's message composer, its Site panel and the Site choice dialogs
 * through their widgets, checking what each widget shows after a click or a keystroke. Every test
 * builds a Composer, which points AllUsersDataFolder at a temporary folder, fills the global Sites
 * and PredefinedMessages arrays and only then builds a RecordingWindow and calls RefreshControls.
 * Message boxes go through ScriptedMessageBoxes, which records their texts and can be given an
 * answer. whenShown queues a zero-delay timer before the click that opens a modal dialog, so its
 * lambda runs inside that dialog's own event loop.
 */
#include "admin/console/frmSiteLoad.h"
#include "admin/console/frmSiteSave.h"
#include "admin/data/siteselection.h"
#include "common/colour.h"
#include "common/globals.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/testsupport.h"

#include "ui_frmRunlineAdmin.h"
#include "ui_frmSiteLoad.h"
#include "ui_frmSiteSave.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using namespace rl;

namespace {

// Starts from Site::vacant so that every field other than Name and Status keeps its vacant value.
Site siteWithStatus(const char* name, const char* status) {
    Site site = Site::vacant();
    site.Name = QString::fromLatin1(name);
    site.Status = QString::fromLatin1(status);
    return site;
}

// The brace list relies on the PredefinedMessage field order: caption, type, minutes, append,
// scope, text.
PredefinedMessage message(const char* caption, const char* type, const char* minutes, const char* append,
                          const char* scope, const char* text) {
    return {QString::fromLatin1(caption), QString::fromLatin1(type),  QString::fromLatin1(minutes),
            QString::fromLatin1(append),  QString::fromLatin1(scope), QString::fromLatin1(text)};
}

// Only a full tick counts; a PartiallyChecked box reads as not ticked.
bool isTicked(const QCheckBox* box) {
    return box->checkState() == Qt::Checked;
}

/// A main window with five Sites (slot 3 INACTIVE, slot 4 IGNORED) and three predefined messages,
/// the composer set up as the start-up leaves it.
struct Composer {
    // Members are destroyed in reverse order, so the window in owner goes first and the temporary
    // folders are removed last.
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    std::unique_ptr<RecordingWindow> owner;
    RecordingWindow* window = nullptr;

    // The data folder must exist and the globals must be filled before the window is built,
    // because RefreshControls reads them straight away.
    Composer() {
        AllUsersDataFolder = folders.adminAllUsers();
        QDir().mkpath(AllUsersDataFolder);
        const char* statuses[] = {"ACTIVE", "ACTIVE", "ACTIVE", "INACTIVE", "IGNORED"};
        for (int i = 0; i < 5; ++i)
            Sites[i] = siteWithStatus(QStringLiteral("Site %1").arg(i).toLatin1().constData(), statuses[i]);
        // Holds 4, the index of the last filled slot, for five Sites; stateWithSites in the logic
        // tests likewise sets siteCount to one less than its number of entries.
        SiteCount = 4;
        PredefinedMessages[0] = message("Mail", "Warning", "30", "Yes", "Regional", "Mail is down");
        PredefinedMessages[1] = message("Fire", "Critical", "0", "No", "Global", "Leave the building");
        PredefinedMessages[2] = message("Tea", "Info", "", "No", "Odd", "Tea\tis served");
        MessageCount = 3;
        // Added after one blank to the proposed text, as in "Mail is down Call 555".
        APPENDMESSAGE = QStringLiteral("Call 555");
        owner = std::make_unique<RecordingWindow>();
        window = owner.get();
        window->FilterEnabled = {true, true, true, true};
        window->RefreshControls();
        // Filter 3 is the one that lists every row with a non-empty type, so all three messages
        // appear in the list.
        window->optionMessageFilter[3]->setChecked(true);
    }
};

TEST(Composer, ChoosingAPredefinedMessageFillsTheComposer) {
    Composer c;
    RecordingWindow& w = *c.window;
    ASSERT_EQ(w.ui->lstMessage->count(), 3);
    EXPECT_EQ(w.ui->lstMessage->item(0)->text(), QStringLiteral("[Mail] Mail is down"));
    // The start-up leaves row 0 current, and its settings fill the composer: type index 1, 30
    // minutes with the box ticked, the Regional scope as Selected Sites, and the append box
    // ticked.
    EXPECT_EQ(w.ui->lstMessage->currentRow(), 0);
    EXPECT_TRUE(w.optionType[1]->isChecked());
    EXPECT_EQ(w.ui->txtTime->text(), QStringLiteral("30"));
    EXPECT_TRUE(isTicked(w.ui->chkTime));
    EXPECT_TRUE(w.optionRegions[1]->isChecked());
    EXPECT_TRUE(isTicked(w.ui->chkAppend));
    EXPECT_EQ(
        w.ui->lstMessage->property("Tag").toString(),
        QStringLiteral("Message Type: Warning\r\nValid for: 30 minute(s)\r\nApplies to: Selected Sites\r\n"
                       "Append Text: Yes\r\n\r\nMail is down"));
    EXPECT_EQ(ProposedMessageText, QStringLiteral("Mail is down Call 555"));
    EXPECT_FALSE(w.ui->butOk->isEnabled()) << "no Site is ticked yet";

    // A GLOBAL message chooses All Sites: the live Sites are ticked, the others are not.
    w.ui->lstMessage->setCurrentRow(1);
    EXPECT_TRUE(w.optionRegions[0]->isChecked());
    EXPECT_FALSE(isTicked(w.ui->chkTime));
    EXPECT_EQ(w.ui->txtTime->text(), QStringLiteral("15"));
    // Slots 0 to 2 are ACTIVE and get ticked; the INACTIVE and IGNORED slots do not, and under All
    // Sites no box can be changed by hand.
    const bool tickedAll[] = {true, true, true, false, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(isTicked(w.chkRegions[i]), tickedAll[i]) << i;
        EXPECT_FALSE(w.chkRegions[i]->isEnabled()) << i;
    }
    EXPECT_TRUE(w.chkRegions[0]->font().bold());
    EXPECT_TRUE(w.ui->butOk->isEnabled());

    // An empty validity is held at one minute, never an already expired message.
    w.ui->lstMessage->setCurrentRow(2);
    EXPECT_EQ(w.ui->txtTime->text(), QStringLiteral("1"));
    EXPECT_TRUE(isTicked(w.ui->chkTime));
    EXPECT_TRUE(w.optionRegions[0]->isChecked()) << "an unknown scope leaves the Sites as they are";
}

// The composer's handlers call one another; counting signals shows that the chain ends and that
// each box changes exactly once.
TEST(Composer, EveryChainEnds) {
    Composer c;
    RecordingWindow& w = *c.window;
    int boxChanges = 0;
    for (QCheckBox* box : w.chkRegions)
        QObject::connect(box, &QCheckBox::stateChanged, [&] { ++boxChanges; });
    int typeChanges = 0;
    // Only toggles that turn an option on are counted, so moving from one type to another counts
    // as one change.
    for (QRadioButton* option : w.optionType)
        QObject::connect(option, &QRadioButton::toggled, [&](bool on) { typeChanges += on; });

    // lstMessage_Click -> optionType_Click -> RefreshControls -> chkRegions_Click -> RefreshControls ...
    w.ui->lstMessage->setCurrentRow(1);
    EXPECT_EQ(typeChanges, 1);
    EXPECT_EQ(boxChanges, 3) << "each live Site's box changes once";
    boxChanges = typeChanges = 0;
    w.RefreshControls();
    w.ui->lstMessage->setCurrentRow(1);
    EXPECT_EQ(boxChanges, 0) << "a pass over boxes already set changes nothing";
    // Moving to Selected Sites keeps the three ticks left by All Sites, so the caption counts 3
    // and no box changes.
    w.optionRegions[1]->setChecked(true);
    EXPECT_EQ(boxChanges, 0);
    EXPECT_EQ(w.optionRegions[1]->text(), QStringLiteral("Selected Sites...  (3)"));
}

TEST(Composer, SourcesSwitchTheirControls) {
    Composer c;
    RecordingWindow& w = *c.window;
    w.optionMessage[1]->setChecked(true);
    EXPECT_TRUE(w.ui->txtMessage->isEnabled());
    EXPECT_FALSE(w.ui->lstMessage->isEnabled());
    EXPECT_TRUE(w.optionType[0]->isEnabled());
    // The source in use gets the highlight background, 255, 255, 192, as kSourceHighlightColour in
    // the logic tests.
    EXPECT_EQ(w.ui->txtMessage->palette().color(QPalette::Base), QColor(255, 255, 192));
    w.optionRegions[0]->setChecked(true);
    // Send also needs a change since the last send, so the flag is set by hand before the text
    // decides.
    SettingsChanged = true;
    w.ui->txtMessage->setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(w.ui->butOk->isEnabled()) << "blanks only";
    w.ui->txtMessage->setPlainText(QStringLiteral(" x "));
    EXPECT_TRUE(w.ui->butOk->isEnabled());
    // The free text keeps its own blanks, and the append text follows after one more blank, giving
    // two blanks before "Call".
    EXPECT_EQ(ProposedMessageText, QStringLiteral(" x  Call 555"));

    // Choosing the command source turns off the validity controls and the message filter.
    w.optionMessage[2]->setChecked(true);
    EXPECT_TRUE(w.ui->comboSpecialCommand->isEnabled());
    EXPECT_FALSE(w.ui->chkTime->isEnabled());
    EXPECT_FALSE(w.ui->txtTime->isEnabled());
    EXPECT_FALSE(w.optionMessageFilter[0]->isEnabled());
}

TEST(Composer, FreeTextStaysOneLine) {
    Composer c;
    RecordingWindow& w = *c.window;
    w.optionMessage[1]->setChecked(true);
    w.ui->txtMessage->setPlainText(QStringLiteral("ab"));
    w.ui->txtMessage->setFocus();
    QTextCursor end = w.ui->txtMessage->textCursor();
    end.movePosition(QTextCursor::End);
    w.ui->txtMessage->setTextCursor(end);
    // Return and Enter typed at the end add nothing, so the "c" typed next lands straight after
    // "ab".
    QTest::keyClick(w.ui->txtMessage, Qt::Key_Return);
    QTest::keyClick(w.ui->txtMessage, Qt::Key_Enter);
    QTest::keyClicks(w.ui->txtMessage, QStringLiteral("c"));
    EXPECT_EQ(w.ui->txtMessage->toPlainText(), QStringLiteral("abc"));
    // Pasted breaks and tabs become blanks.
    w.ui->txtMessage->insertPlainText(QStringLiteral("\nd\te"));
    EXPECT_EQ(w.ui->txtMessage->toPlainText(), QStringLiteral("abc d e"));
    EXPECT_EQ(ProposedMessageText, QStringLiteral("abc d e Call 555"));
}

TEST(Composer, CopyToFreeTextAndTheAppendCaption) {
    Composer c;
    RecordingWindow& w = *c.window;
    // Row 0 is already current at start, and setting the same row again changes nothing; moving to
    // row 1 first makes the return to row 0 a real change that applies its settings again.
    w.ui->lstMessage->setCurrentRow(1);
    w.ui->lstMessage->setCurrentRow(0); // chooses Warning
    // Copy switches to free text, carries over the list's message text and keeps the Warning type.
    w.ui->butCopy->click();
    EXPECT_TRUE(w.optionMessage[1]->isChecked());
    EXPECT_EQ(w.ui->txtMessage->toPlainText(), QStringLiteral("Mail is down"));
    EXPECT_TRUE(w.optionType[1]->isChecked());

    // Nothing chosen in the list: Informational, free text unchanged.
    w.optionMessage[0]->setChecked(true);
    w.ui->lstMessage->setCurrentRow(-1);
    w.butCopy_Click();
    EXPECT_TRUE(w.optionType[0]->isChecked());
    EXPECT_EQ(w.ui->txtMessage->toPlainText(), QStringLiteral("Mail is down"));

    // Each click on the append caption turns the box to the "after" state; a partial state becomes
    // a full tick.
    const struct {
        Qt::CheckState before;
        Qt::CheckState after;
    } toggles[] = {
        {Qt::Unchecked, Qt::Checked}, {Qt::Checked, Qt::Unchecked}, {Qt::PartiallyChecked, Qt::Checked}};
    // Tristate is needed before PartiallyChecked can be set.
    w.ui->chkAppend->setTristate(true);
    for (const auto& t : toggles) {
        w.ui->chkAppend->setCheckState(t.before);
        QTest::mouseClick(w.ui->txtAppendMessage, Qt::LeftButton);
        EXPECT_EQ(w.ui->chkAppend->checkState(), t.after);
    }
}

TEST(Composer, ValidityBoxTakesDigitsAndIsKeptInRange) {
    Composer c;
    RecordingWindow& w = *c.window;
    w.ui->txtTime->setText(QString());
    w.ui->txtTime->setFocus();
    // The key filter lets digits through and drops the letter, the minus and the point, so
    // "9a-9.9" leaves "999".
    QTest::keyClicks(w.ui->txtTime, QStringLiteral("9a-9.9"));
    EXPECT_EQ(w.ui->txtTime->text(), QStringLiteral("999"));
    // Leaving the box holds the minutes between 1 and 720: 999 becomes 720 and an empty box
    // becomes 1.
    w.txtTime_Validate();
    EXPECT_EQ(w.ui->txtTime->text(), QStringLiteral("720"));
    w.ui->txtTime->setText(QString());
    w.txtTime_Validate();
    EXPECT_EQ(w.ui->txtTime->text(), QStringLiteral("1"));
    // The spin box writes into txtTime: four steps up from 1 give 5.
    w.ui->UpDown1->stepBy(4);
    EXPECT_EQ(w.ui->txtTime->text(), QStringLiteral("5"));
}

TEST(SitePanel, SelectionButtonsLeaveSitesThatAreNotLiveAlone) {
    Composer c;
    RecordingWindow& w = *c.window;
    w.optionRegions[1]->setChecked(true);
    w.chkRegions[3]->setCheckState(Qt::Checked); // INACTIVE, ticked by an earlier load
    // Only live Sites count in the caption: slots 0 to 2, while slot 3 keeps its tick without
    // being counted.
    w.butOffices[1]->click();
    EXPECT_EQ(w.optionRegions[1]->text(), QStringLiteral("Selected Sites...  (3)"));
    w.chkRegions[1]->setCheckState(Qt::Unchecked);
    // Inverting only touches live slots. Before: 0 and 2 ticked, 1 unticked, INACTIVE 3 ticked,
    // IGNORED 4 unticked. After: 1 ticked, 0 and 2 unticked, 3 still ticked, 4 unchanged.
    w.butOffices[2]->click();
    const bool inverted[] = {false, true, false, true, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(isTicked(w.chkRegions[i]), inverted[i]) << i;
    EXPECT_FALSE(w.chkRegions[3]->isEnabled());
    EXPECT_FALSE(w.chkRegions[7]->isEnabled()) << "a slot without a Site";
    // Clearing unticks only the live Sites, so slot 3 keeps its tick and the caption counts 0.
    w.butOffices[0]->click();
    EXPECT_FALSE(isTicked(w.chkRegions[1]));
    EXPECT_TRUE(isTicked(w.chkRegions[3]));
    EXPECT_EQ(w.optionRegions[1]->text(), QStringLiteral("Selected Sites...  (0)"));
}

TEST(SitePanel, PanesSwitchWithTheirRememberedIndicators) {
    Composer c;
    RecordingWindow& w = *c.window;
    // Remembered flags for slot 22's shape and slot 0's letter decide which indicators appear when
    // each pane is shown.
    w.SiteStatusShapeShown[22] = true;
    w.SiteStatusLetterShown[0] = true;
    // Pane 1 shows slot 21 onwards and hides slot 0; the button of the pane on show is the
    // disabled one.
    w.butSitePane_Click(1);
    EXPECT_TRUE(w.butSitePane[0]->isEnabled());
    EXPECT_FALSE(w.butSitePane[1]->isEnabled());
    EXPECT_TRUE(w.chkRegions[0]->isHidden());
    EXPECT_FALSE(w.chkRegions[21]->isHidden());
    EXPECT_FALSE(w.shapeStatus[22]->isHidden());
    EXPECT_TRUE(w.shapeStatus[23]->isHidden());
    w.butSitePane_Click(0);
    EXPECT_FALSE(w.labStatus[0]->isHidden());
    EXPECT_TRUE(w.chkRegions[21]->isHidden());
}

/// Runs `act` on the modal dialog of type T as soon as it is shown.
template <typename T> void whenShown(std::function<void(T&)> act) {
    // The timer fires only once a modal event loop runs, so the dialog is the active modal widget
    // by then. The lambda holds its own copy of act, and a failed ASSERT returns from the lambda
    // alone; the reject then closes the dialog if act left it open, so the click that opened it
    // returns.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

TEST(SiteSelections, SaveThenLoadTicksOnlyLiveSites) {
    Composer c;
    RecordingWindow& w = *c.window;
    w.optionRegions[1]->setChecked(true);
    w.chkRegions[0]->setCheckState(Qt::Checked);
    w.chkRegions[2]->setCheckState(Qt::Checked);
    w.chkRegions[3]->setCheckState(Qt::Checked); // INACTIVE

    whenShown<frmSiteSave>([](frmSiteSave& d) {
        // OK starts disabled while the box holds only its prompt.
        EXPECT_FALSE(d.ui->butOk->isEnabled()) << "the prompt is no description";
        d.ui->txtSiteDescription->clear();
        d.ui->txtSiteDescription->setFocus();
        // The typed apostrophe is dropped, while the quotes and the pound sign are kept.
        QTest::keyClicks(d.ui->txtSiteDescription, QStringLiteral("Asia's \"core\" £1"));
        EXPECT_EQ(d.ui->txtSiteDescription->text(), QStringLiteral("Asias \"core\" £1"));
        d.ui->butOk->click();
    });
    // The click opens the save dialog, and whenShown, queued just before, fills it in.
    w.butOffices[4]->click();
    ASSERT_EQ(c.boxes.texts(),
              QStringList{QStringLiteral(
                  "New Site choices definition, 'Asias \"core\" £1' has been successfully saved")});
    const QList<SavedSelectionEntry> saved = listSavedSelections(AllUsersDataFolder);
    ASSERT_EQ(saved.size(), 1);
    // The saved file still holds slot 3's tick, although slot 3 is INACTIVE.
    EXPECT_TRUE(loadSiteSelection(QDir(AllUsersDataFolder).filePath(saved[0].fileName)).ticked[3]);

    w.butOffices[0]->click();
    w.optionRegions[0]->setChecked(true); // the load chooses Selected Sites itself
    w.optionRegions[1]->setChecked(true);
    // Slot 3 is unticked so that the load alone decides whether it gets ticked.
    w.chkRegions[3]->setCheckState(Qt::Unchecked);
    c.boxes.clear();
    whenShown<frmSiteLoad>([](frmSiteLoad& d) {
        // With one saved file the list has seven rows; the saved one is row 6, and the Delete
        // label is enabled for it.
        ASSERT_EQ(d.ui->lstSiteDefinitions->count(), 7);
        EXPECT_FALSE(d.ui->butOk->isEnabled());
        d.ui->lstSiteDefinitions->setCurrentRow(6);
        EXPECT_TRUE(d.ui->labDelete->isEnabled());
        d.ui->butOk->click();
    });
    w.butOffices[3]->click();
    EXPECT_EQ(c.boxes.texts(),
              QStringList{QStringLiteral("Site choices definition 'Asias \"core\" £1' successfully loaded")});
    // The load ticks slots 0 and 2 but not slot 3, although the file holds its tick, because only
    // live Sites are ticked.
    const bool loaded[] = {true, false, true, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(isTicked(w.chkRegions[i]), loaded[i]) << i;
}

TEST(SiteSelections, FailuresAreReportedAndKeepTheDialogOpen) {
    Composer c;
    RecordingWindow& w = *c.window;
    w.optionRegions[1]->setChecked(true);
    // A saved selection that vanishes between listing and loading.
    ASSERT_TRUE(rltest::putBytes(AllUsersDataFolder + "/SS123456.def",
                                 siteSelectionBytes(QStringLiteral("Gone"), {})));
    bool stayedOpen = false;
    whenShown<frmSiteLoad>([&](frmSiteLoad& d) {
        // The file goes after the dialog has already listed it, so the load fails on a row that is
        // still shown.
        QFile::remove(AllUsersDataFolder + "/SS123456.def");
        d.ui->lstSiteDefinitions->setCurrentRow(6);
        d.ui->butOk->click();
        // Read before whenShown's reject, so it records whether the failed load itself kept the
        // dialog open.
        stayedOpen = d.isVisible();
    });
    w.butOffices[3]->click();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(c.boxes.shown().size(), 1);
    // Only the frame of the message is checked: the error number, and the handler named at the
    // end.
    EXPECT_TRUE(c.boxes.texts()[0].startsWith(QStringLiteral("ERROR: Unexpected error # 53 (")));
    EXPECT_TRUE(c.boxes.texts()[0].endsWith(QStringLiteral(" in butOk_Click")));

    // The data folder is gone: nothing can be saved.
    c.boxes.clear();
    // Without the data folder the save cannot write its file.
    QDir(AllUsersDataFolder).removeRecursively();
    whenShown<frmSiteSave>([&](frmSiteSave& d) {
        d.ui->txtSiteDescription->setText(QStringLiteral("Nowhere"));
        d.ui->butOk->click();
        stayedOpen = d.isVisible();
    });
    w.butOffices[4]->click();
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(c.boxes.shown().size(), 1);
    // Only the prefix is checked here, since no error number is fixed for this failure.
    EXPECT_TRUE(c.boxes.texts()[0].startsWith(QStringLiteral("ERROR: Unexpected error #")));
}

TEST(SiteSelections, TheListTakingTheFocusChoosesNothing) {
    Composer c;
    RecordingWindow& w = *c.window;
    w.optionRegions[1]->setChecked(true);
    w.chkRegions[0]->setCheckState(Qt::Checked);
    whenShown<frmSiteLoad>([](frmSiteLoad& d) {
        QListWidget& list = *d.ui->lstSiteDefinitions;
        list.setFocus();
        // Lets the focus change take effect before the selection is read.
        QApplication::processEvents();
        // The list makes its first row current for the keyboard, but the administrator chose none.
        EXPECT_TRUE(list.selectedItems().isEmpty());
        EXPECT_FALSE(d.ui->butOk->isEnabled());
        // Called directly with no row chosen, both handlers leave the dialog open and show no box.
        d.butOk_Click();
        d.lstSiteDefinitions_DblClick();
        EXPECT_TRUE(d.isVisible());
        // OK follows the selection: on when a row is chosen, off again when the selection is
        // cleared.
        list.setCurrentRow(1);
        EXPECT_TRUE(d.ui->butOk->isEnabled());
        list.clearSelection();
        EXPECT_FALSE(d.ui->butOk->isEnabled());
    });
    w.butOffices[3]->click();
    EXPECT_TRUE(c.boxes.shown().isEmpty());
    EXPECT_TRUE(isTicked(w.chkRegions[0])) << "the selection is as it was";
}

TEST(SiteSelections, DynamicSelectionAndDelete) {
    Composer c;
    RecordingWindow& w = *c.window;
    // The Warning background is given the same colour as the status shapes of slots 1 and 3.
    AgentSettings.WARNINGBACKGROUND = static_cast<qint32>(RGB(255, 200, 0));
    w.optionRegions[1]->setChecked(true);
    w.shapeStatus[1]->setFillColor(QColor(255, 200, 0));
    w.shapeStatus[3]->setFillColor(QColor(255, 200, 0)); // INACTIVE: never ticked by a load
    ASSERT_TRUE(rltest::putBytes(AllUsersDataFolder + "/SS000001.def",
                                 siteSelectionBytes(QStringLiteral("Old"), {})));

    whenShown<frmSiteLoad>([](frmSiteLoad& d) {
        // Row 4 is a generated entry and cannot be deleted; choosing it ticks the live Sites whose
        // status shape has the Warning colour.
        d.ui->lstSiteDefinitions->setCurrentRow(4);
        EXPECT_FALSE(d.ui->labDelete->isEnabled());
        d.ui->butOk->click();
    });
    w.butOffices[3]->click();
    EXPECT_EQ(c.boxes.texts(),
              QStringList{QStringLiteral(
                  "Site choices '[Dynamic generated] All Sites with active 'Warning' messages' "
                  "successfully set")});
    // Only slot 1 is ticked: slot 3 has the same colour but is INACTIVE.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(isTicked(w.chkRegions[i]), i == 1) << i;

    c.boxes.clear();
    // The delete asks first, and the scripted answer is Yes.
    c.boxes.answer(MsgAnswer::Yes);
    whenShown<frmSiteLoad>([](frmSiteLoad& d) {
        d.ui->lstSiteDefinitions->setCurrentRow(6);
        d.labDelete_Click();
        // Deleting row 6 takes the list from seven rows to six and leaves nothing chosen, so OK
        // goes off.
        EXPECT_EQ(d.ui->lstSiteDefinitions->count(), 6);
        EXPECT_FALSE(d.ui->butOk->isEnabled());
    });
    w.butOffices[3]->click();
    ASSERT_EQ(c.boxes.shown().size(), 1);
    EXPECT_EQ(c.boxes.shown()[0].text,
              QStringLiteral("Are you sure you wish to delete the Site choices definition 'Old' ?"));
    EXPECT_EQ(c.boxes.shown()[0].defaultButton, 1);
    // The delete also removes the file from the data folder.
    EXPECT_FALSE(QFile::exists(AllUsersDataFolder + "/SS000001.def"));
}

} // namespace
