/*
 * Checks the send-confirmation dialog by clicking Send or Cancel with message-box answers queued
 * in advance, then reading the SendConfirmed flag, the questions asked and their order, the detail
 * labels and the trace log. The fixture opens the trace log before each test and closes it after,
 * and sets AppTitle so that every question's title can be checked. summaryFor builds the summary
 * each dialog is given, and questions() reads back what was asked.
 */
#include "admin/console/frmConfirmSend.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/tracelog.h"
#include "tests/support/testsupport.h"

#include "ui_frmConfirmSend.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace rl;

namespace {

// The dialog's questions are compared as whole strings, so any change to their wording must be
// made here too.
const QString kTerminateQuestion =
    "Please note that once the Runline agents are terminated at the Agents, you cannot re-start them again from "
    "this software - is this really what you intend to do?";
const QString kAllSitesQuestion = "You are about to assign a message to ALL Sites ... Is this really what you intended?";
const QString kAlertQuestion =
    "You've chosen to make the message an 'Alert' which causes the message to flash at the Agents.\n\nThis is only "
    "recommended in rare circumstances such as safety or security alerts ... Is this really what you intended?";

// Fills all 42 caption slots, named "Site 1" to "Site 3" and "-" after that, and ticks only the
// listed slots; for example, summaryFor({1}) ticks "Site 2". The preview text comes back in
// labDetail[6].
ConfirmationSummary summaryFor(std::initializer_list<int> ticked) {
    ConfirmationSummary s;
    for (int i = 0; i < 42; ++i)
        s.siteCaptions[i] = i < 3 ? QStringLiteral("Site %1").arg(i + 1) : QStringLiteral("-");
    for (int i : ticked)
        s.ticked[i] = true;
    s.previewText = "Lunch is served";
    return s;
}

class ConfirmSendTest : public testing::Test {
protected:
    void SetUp() override {
        // The trace log is opened after the data folders are set, so its lines go into the file
        // that traceText reads.
        SetDataFolders();
        AppTitle = "Runline v1.0.0";
        OpenLogFile();
    }
    void TearDown() override { CloseLogFile(); }
    QString traceText() const {
        return QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    }
    // Returns the text of each box shown since the last clear, in order, and also checks that each
    // box is a Yes/No exclamation titled with AppTitle.
    QStringList questions() const {
        QStringList texts;
        for (const MessageBoxRequest& r : boxes.shown()) {
            EXPECT_EQ(r.buttons, MsgButtons::YesNo);
            EXPECT_EQ(r.icon, MsgIcon::Exclamation);
            EXPECT_EQ(r.defaultButton, 1);
            EXPECT_EQ(r.title, "Runline v1.0.0");
            texts << r.text;
        }
        return texts;
    }

    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    // The fixed clock lets the validity expiry text be worked out.
    rltest::FakeClock clock{QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)};
};

} // namespace

TEST_F(ConfirmSendTest, TerminateToAllSitesAsksTwiceAndNoKeepsTheDialogOpen) {
    ConfirmationSummary s = summaryFor({0, 1, 2});
    s.isCommand = true;
    s.command = 1;
    s.alert = true; // left over from a message: a command never asks about it
    AllSitesSelected = true;
    SendConfirmed = false;
    frmConfirmSend dialog(s);
    dialog.show();

    // Queued answers are used in the order the questions come: Yes to terminating, then No to all
    // Sites, so the send is dropped.
    boxes.answer(MsgAnswer::Yes);
    boxes.answer(MsgAnswer::No);
    QTest::mouseClick(dialog.ui->butSend, Qt::LeftButton);
    EXPECT_EQ(questions(), QStringList({kTerminateQuestion, kAllSitesQuestion}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(SendConfirmed);

    // Drops the first round's records, so questions() sees only the second click.
    boxes.clear();
    boxes.answer(MsgAnswer::Yes);
    boxes.answer(MsgAnswer::Yes);
    QTest::mouseClick(dialog.ui->butSend, Qt::LeftButton);
    EXPECT_EQ(questions(), QStringList({kTerminateQuestion, kAllSitesQuestion}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(SendConfirmed);

    const QString trace = traceText();
    EXPECT_TRUE(trace.contains("   User is prompted about terminating agents\r\n"));
    EXPECT_TRUE(trace.contains("    and chooses to abandon\r\n"));
    // Three comes from one Yes in the first round plus two in the second.
    EXPECT_EQ(trace.count(" and chooses to proceed anyway\r\n"), 3);
    EXPECT_EQ(dialog.labDetail[3]->text(),
              "TERMINATE; running Agents will be UNLOADED and CANNOT be restarted from here");
    // A command leaves every message-only detail as "n/a".
    for (int i : {1, 2, 4, 5, 6})
        EXPECT_EQ(dialog.labDetail[i]->text(), "n/a") << i;
    // The text-refresh timer runs only for a message; a command has no text to refresh.
    EXPECT_FALSE(dialog.tmrUpdateMessage->isActive());
}

TEST_F(ConfirmSendTest, AlertToAllSitesAsksAboutAllSitesThenTheAlert) {
    ConfirmationSummary s = summaryFor({0, 1, 2});
    s.alert = true;
    AllSitesSelected = true;
    frmConfirmSend dialog(s);
    dialog.show();
    boxes.answer(MsgAnswer::Yes);
    boxes.answer(MsgAnswer::No);
    dialog.ui->butSend->click();
    EXPECT_EQ(questions(), QStringList({kAllSitesQuestion, kAlertQuestion}));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(SendConfirmed);
    EXPECT_EQ(dialog.labDetail[4]->text(),
              "YES; Message will flash at the Agents to draw attention; please use only if really necessary");
}

// A CLEAR to only some Sites asks nothing, and its detail is shown in green.
TEST_F(ConfirmSendTest, ClearToSomeSitesConfirmsAtOnce) {
    ConfirmationSummary s = summaryFor({1});
    s.isCommand = true;
    s.command = 0;
    AllSitesSelected = false;
    frmConfirmSend dialog(s);
    dialog.show();
    dialog.ui->butSend->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(SendConfirmed);
    EXPECT_EQ(dialog.labDetail[3]->text(), "CLEAR; any existing Agent message will be cleared");
    EXPECT_EQ(dialog.labDetail[3]->palette().color(QPalette::WindowText), QColor(0, 128, 0));
}

TEST_F(ConfirmSendTest, CloseBoxAndCancelDoNotConfirm) {
    SendConfirmed = true; // an earlier send was confirmed
    {
        frmConfirmSend dialog(summaryFor({0}));
        // The flag is cleared after construction; the second block relies on the first one leaving
        // it false.
        SendConfirmed = false;
        dialog.show();
        dialog.close();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_FALSE(SendConfirmed);
    }
    {
        frmConfirmSend dialog(summaryFor({0}));
        dialog.show();
        dialog.ui->butCancel->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(SendConfirmed);
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ConfirmSendTest, SummaryOfAMessage) {
    struct Case {
        std::initializer_list<int> ticked;
        QString minutes;
        QString sendTo;
        QString validity;
    };
    // One case per form of the wording: 1 Site and 1 minute, against 3 Sites and 2 minutes.
    const Case cases[] = {
        {{2}, "1", " Message will be sent to the following 1 Site ", "1 minute (until "},
        {{0, 1, 2}, "2", " Message will be sent to the following 3 Sites ", "2 minutes (until "},
    };
    for (const Case& c : cases) {
        ConfirmationSummary s = summaryFor(c.ticked);
        s.type = 1;
        s.timeStamp = true;
        s.hasValidity = true;
        s.validityText = c.minutes;
        frmConfirmSend dialog(s);
        EXPECT_EQ(dialog.ui->labSendTo->text(), c.sendTo);
        // Only the start of the text is compared, because the expiry time that follows depends on
        // the clock.
        EXPECT_TRUE(dialog.labDetail[5]->text().startsWith(c.validity)) << dialog.labDetail[5]->text().toStdString();
        EXPECT_EQ(dialog.labDetail[1]->text(), "Yes; the Agent will prefix the message with the time it was received");
        EXPECT_EQ(dialog.labDetail[2]->text(), "No");
        EXPECT_EQ(dialog.labDetail[3]->text(), "Warning");
        EXPECT_EQ(dialog.labDetail[6]->text(), "Lunch is served");
        EXPECT_TRUE(dialog.tmrUpdateMessage->isActive());
        // Ticked slot 2 is shown in red and unticked slot 3 in black, in both cases.
        EXPECT_EQ(dialog.labRegion[2]->text(), "Site 3");
        EXPECT_EQ(dialog.labRegion[2]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_EQ(dialog.labRegion[3]->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    }
}

TEST_F(ConfirmSendTest, TimerKeepsTheTextAndExpiryCurrent) {
    ConfirmationSummary s = summaryFor({0});
    s.hasValidity = true;
    s.validityText = "30";
    frmConfirmSend dialog(s);
    // The proposed text is changed after construction, so only a timer tick can bring it into the
    // label; an unknown variable is expected to pass through unchanged.
    ProposedMessageText = "Now %%NOSUCHVARIABLE%% and more";
    const QString before = dialog.labDetail[5]->text();
    // An hour later the expiry moves on, but the prefix stays the same; it is 18 characters long,
    // "30 minutes (until ".
    clock.advanceMs(60 * 60 * 1000);
    dialog.tmrUpdateMessage_Timer();
    EXPECT_EQ(dialog.labDetail[6]->text(), "Now %%NOSUCHVARIABLE%% and more");
    EXPECT_NE(dialog.labDetail[5]->text(), before);
    EXPECT_EQ(dialog.labDetail[5]->text().left(18), "30 minutes (until ");
}
