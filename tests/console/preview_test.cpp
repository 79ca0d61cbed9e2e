/*
 * Tests the main window's preview of the message being composed: the banner box's colours and
 * scrolling, the standing notice shown for commands, alert flashes and the paused blink, holding,
 * dragging and throwing the text with the mouse, the status panes' alert blinks, and the preview's
 * right-button menu. Each test builds a Previewing fixture, which sets the Informational colours
 * and the step size in AgentSettings and opens a RecordingWindow previewing "Hello". A fake clock
 * stands in for time, so each tmrTick_Timer or UpdateLabel call gives a fixed result. Tests set
 * shared globals such as PreviewPaused and PopupMenuCommand, and seams() hooks, directly.
 */
#include "admin/console/frmMenu.h"
#include "admin/console/frmMessage.h"
#include "common/bannerpicture.h"
#include "common/colour.h"
#include "common/formtimer.h"
#include "common/globals.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/pictures.h"
#include "tests/support/testsupport.h"

#include "ui_frmMessage.h"
#include "ui_frmRunlineAdmin.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace rl;

namespace {

// Informational colours in the RGB form the settings store; an alert flash swaps them for their
// InverseColor values.
constexpr quint32 kInfoBack = RGB(0, 0, 128);
constexpr quint32 kInfoFore = RGB(255, 255, 255);

/// A main window previewing the free text "Hello" as an Informational message.
struct Previewing {
    // Starting at 10:20:30 UTC gives fixed strings: the stamp reads 10:20:30, and one minute of
    // validity reads "until 10:21".
    rltest::FakeClock clock{QDateTime(QDate(2026, 5, 6), QTime(10, 20, 30), Qt::UTC)};
    rltest::ScriptedMessageBoxes boxes;
    std::unique_ptr<RecordingWindow> owner;
    RecordingWindow* window = nullptr;

    Previewing() {
        AgentSettings.INFORMATIONALBACKGROUND = static_cast<qint32>(kInfoBack);
        AgentSettings.INFORMATIONALFOREGROUND = static_cast<qint32>(kInfoFore);
        // Three pixels per tick: each UpdateLabel(false) moves textX left by 3, so ten steps from
        // 100 end at 70.
        AgentSettings.MESSAGEPIXELSPERTICK = 3;
        // owner keeps the window alive as long as the fixture; window is the plain pointer the
        // tests use.
        owner = std::make_unique<RecordingWindow>();
        window = owner.get();
        // A fixed width gives a known innerWidth, the x where the text starts before its first
        // step.
        window->ui->pbscrollbox->setFixedWidth(400);
        window->optionMessage[1]->setChecked(true);
        window->ui->txtMessage->setPlainText(QStringLiteral("Hello"));
    }
    BannerArea* box() const { return window->ui->pbscrollbox; }
};

TEST(Preview, ScrollsTheComposedTextInTheTypesColours) {
    Previewing p;
    RecordingWindow& w = *p.window;
    EXPECT_EQ(p.box()->backColor(), colorFromColorRef(kInfoBack));
    // Before any step the text stands at the inner right edge; one step moves it by
    // MESSAGEPIXELSPERTICK.
    EXPECT_EQ(w.Preview.textX, p.box()->innerWidth());
    w.UpdateLabel(false);
    EXPECT_EQ(w.Preview.textX, p.box()->innerWidth() - 3);
    ASSERT_FALSE(p.box()->textHidden());
    EXPECT_EQ(p.box()->text(), QStringLiteral("Hello"));
    // Markup in a message is text like any other.
    EXPECT_EQ(w.ui->lblText->textFormat(), Qt::PlainText);

    // The time stamp is the time of the rebuild and does not move on.
    w.ui->chkTimeStamp->setChecked(true);
    p.clock.advanceMs(5000);
    w.UpdateLabel(false);
    EXPECT_EQ(ProposedMessageText, QStringLiteral("[Message received at 10:20:30]>> Hello"));
    // The sample message window holds the bare text, without the stamp that ProposedMessageText
    // carries.
    EXPECT_EQ(w.sampleMessageWindow()->ui->txtMessage->toPlainText(), QStringLiteral("Hello"));
}

TEST(Preview, ACommandShowsAStandingNotice) {
    Previewing p;
    RecordingWindow& w = *p.window;
    const QString before = ProposedMessageText;
    w.optionMessage[2]->setChecked(true);
    ASSERT_FALSE(p.box()->textHidden());
    EXPECT_EQ(p.box()->text(), QStringLiteral("[Special command to be sent to Agents]"));
    const int width = p.box()->fontMetrics().horizontalAdvance(p.box()->text());
    // The notice is centred, within one pixel to allow for integer division.
    EXPECT_NEAR(p.box()->textX(), (p.box()->innerWidth() - width) / 2, 1);
    EXPECT_EQ(p.box()->foreColor(), QColor(128, 0, 0));
    // Choosing a command leaves the proposed message text as it was.
    EXPECT_EQ(ProposedMessageText, before);
    w.ui->labExpiryTime->setText(QStringLiteral("kept"));
    p.clock.advanceMs(5000);
    // Neither a tick nor a left press moves, hides or holds the notice, and the tick rewrites no
    // expiry label.
    w.tmrTick_Timer();
    w.tmrTick->setEnabled(true);
    w.pbscrollbox_MouseDown(Qt::LeftButton, QPoint(10, 2));
    EXPECT_TRUE(w.tmrTick->isEnabled()) << "the notice cannot be held";
    ASSERT_FALSE(p.box()->textHidden());
    EXPECT_EQ(p.box()->text(), QStringLiteral("[Special command to be sent to Agents]"));
    EXPECT_EQ(w.ui->labExpiryTime->text(), QStringLiteral("kept"));
}

TEST(Preview, AlertFlashesOncePerSecondAndNotWhilePaused) {
    Previewing p;
    RecordingWindow& w = *p.window;
    w.ui->chkAlert->setChecked(true);
    const QColor back = p.box()->backColor();
    // With the last flash set to now, the first tick does not flash; 1000 ms later both colours
    // invert, and 500 ms after that they stay inverted.
    w.PreviewClock.LastFlashTime = seams().monotonicMs();
    w.tmrTick_Timer();
    EXPECT_EQ(p.box()->backColor(), back);
    p.clock.advanceMs(1000);
    w.tmrTick_Timer();
    EXPECT_EQ(p.box()->backColor(), colorFromColorRef(InverseColor(kInfoBack)));
    EXPECT_EQ(p.box()->foreColor(), colorFromColorRef(InverseColor(kInfoFore)));
    p.clock.advanceMs(500);
    w.tmrTick_Timer();
    EXPECT_EQ(p.box()->backColor(), colorFromColorRef(InverseColor(kInfoBack)));

    // Paused: no flash, no step; every 2.5 s the text blinks off for 0.6 s and comes back in place.
    PreviewPaused = true;
    const qint32 x = w.Preview.textX;
    const qint64 slept = p.clock.sleptMs();
    p.clock.advanceMs(1000); // 1.5 s since the last flash
    w.tmrTick_Timer();
    EXPECT_EQ(p.box()->backColor(), colorFromColorRef(InverseColor(kInfoBack)));
    // No time has been slept, so no blink has happened yet.
    EXPECT_EQ(p.clock.sleptMs(), slept);
    EXPECT_EQ(w.Preview.textX, x);
    p.clock.advanceMs(1000);
    w.tmrTick_Timer();
    // At 2.5 s the blink shows as a 600 ms sleep on the fake clock; textX does not move.
    EXPECT_EQ(p.clock.sleptMs(), slept + 600);
    EXPECT_EQ(w.Preview.textX, x);
    ASSERT_FALSE(p.box()->textHidden());
    EXPECT_EQ(p.box()->textX(), x);
}

TEST(Preview, TheScreenShowsTheTextWhereItMoves) {
    Previewing p;
    RecordingWindow& w = *p.window;
    w.SizePreview();
    w.resize(1000, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    BannerArea* box = p.box();
    ASSERT_GT(box->height(), 0);
    const QColor fore = colorFromColorRef(kInfoFore);
    const auto shown = [&] {
        QCoreApplication::processEvents();
        return rltest::onScreen(&w).copy(QRect(box->mapTo(&w, QPoint(0, 0)), box->size()));
    };
    const auto fresh = [&] { return box->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // Steps, a drag to the left and a throw to the right: the picture follows each of them.
    w.Preview.textX = 100;
    w.UpdateLabel(true);
    // glyph is the gap between textX and the first column of foreground ink, used to turn textX
    // into a screen column.
    const int glyph = rltest::firstColumn(shown(), fore) - 100; // where the first glyph's ink begins
    ASSERT_GE(glyph, 0);
    for (int i = 0; i < 10; ++i)
        w.UpdateLabel(false);
    // Ten steps of 3 pixels from 100 leave textX at 70.
    EXPECT_EQ(rltest::firstColumn(shown(), fore), 70 + glyph);
    // A press at 200, then moves to 200 and 150, drag the text by -50, from 70 to 20.
    w.pbscrollbox_MouseDown(Qt::LeftButton, QPoint(200, 2));
    w.pbscrollbox_MouseMove(Qt::LeftButton, QPoint(200, 2));
    w.pbscrollbox_MouseMove(Qt::LeftButton, QPoint(150, 2));
    EXPECT_EQ(rltest::firstColumn(shown(), fore), 20 + glyph);
    // The last move is +20, so on release the text is thrown right, and the next five steps move
    // it at the throw's speed.
    w.pbscrollbox_MouseMove(Qt::LeftButton, QPoint(170, 2));
    w.pbscrollbox_MouseUp(Qt::LeftButton, QPoint(170, 2));
    for (int i = 0; i < 5; ++i)
        w.UpdateLabel(false);
    const QImage now = shown();
    // The frame around the preview may cover the box's right end: what shows of it is compared.
    const QRect visible = box->visibleRegion().boundingRect();
    ASSERT_GT(visible.width(), 200);
    // The screen matches a fresh grab of the box wherever the box shows, so nothing drawn earlier
    // is left on screen.
    EXPECT_EQ(now.copy(visible), fresh().copy(visible));
    EXPECT_EQ(rltest::firstColumn(now, fore), w.Preview.textX + glyph);
    // Background colour covers more than half the box, so the grab holds the preview and not
    // something else.
    EXPECT_GT(rltest::countColour(now, colorFromColorRef(kInfoBack)), now.width() * now.height() / 2);
}

TEST(Preview, ValidityLabelAndAlertSitesBlinkOnTheShownPane) {
    Previewing p;
    RecordingWindow& w = *p.window;
    w.ui->chkTime->setChecked(true);
    w.ui->txtTime->setText(QStringLiteral("1"));
    w.tmrTick_Timer();
    // A validity of 1 minute, counted from 10:20:30, is labelled with the minute it ends.
    EXPECT_EQ(w.ui->labExpiryTime->text(), QStringLiteral("minute after delivery (until 10:21)"));

    // Both site 2 and site 23 are alerting, but only site 2 is expected to blink while the first
    // pane is shown.
    w.SiteAlert[2] = w.SiteAlert[23] = true;
    w.shapeStatus[2]->setFillColor(QColor(0, 0, 255));
    w.shapeStatus[23]->setFillColor(QColor(0, 0, 255));
    w.shapeStatus[2]->show();
    w.shapeStatus[23]->show();
    w.butSitePane[0]->setEnabled(false); // the first pane is shown
    p.clock.advanceMs(1000);
    w.tmrTick_Timer();
    EXPECT_EQ(w.shapeStatus[2]->fillColor(), QColor(255, 255, 0));
    EXPECT_EQ(w.shapeStatus[23]->fillColor(), QColor(0, 0, 255));
    p.clock.advanceMs(400);
    w.tmrTick_Timer();
    // 400 ms later the colour has not turned back: a blink toggles at most once per second.
    EXPECT_EQ(w.shapeStatus[2]->fillColor(), QColor(255, 255, 0)) << "once a second only";
}

TEST(Preview, DragMovesTheTextAndThrowsItOnRelease) {
    Previewing p;
    RecordingWindow& w = *p.window;
    w.tmrTick->setEnabled(true);
    w.Preview.textX = 100;
    QTest::mousePress(p.box(), Qt::LeftButton, {}, QPoint(50, 2));
    // A left press holds the text, which stops the tick timer.
    EXPECT_FALSE(w.tmrTick->isEnabled());
    w.pbscrollbox_MouseMove(Qt::LeftButton, QPoint(50, 2));
    w.pbscrollbox_MouseMove(Qt::LeftButton, QPoint(70, 2));
    // A move of +20 from a text at 100 puts it at 120.
    EXPECT_EQ(w.Preview.textX, 120);
    QTest::mouseRelease(p.box(), Qt::LeftButton, {}, QPoint(70, 2));
    EXPECT_TRUE(w.tmrTick->isEnabled());
    w.UpdateLabel(false);
    // The throw's speed is the last move less the step: 120 - (3 - 20) = 137.
    EXPECT_EQ(w.Preview.textX, 120 - (3 - 20)) << "thrown to the right";
}

TEST(Preview, ACommandChosenWhileTheTextIsHeldStillLetsTheTickRunOnRelease) {
    Previewing p;
    RecordingWindow& w = *p.window;
    w.tmrTick->setEnabled(true);
    QTest::mousePress(p.box(), Qt::LeftButton, {}, QPoint(50, 2));
    ASSERT_FALSE(w.tmrTick->isEnabled());
    // Choosing a command while the text is held still leaves the hold, so the release restarts the
    // timer.
    w.optionMessage[2]->setChecked(true);
    QTest::mouseRelease(p.box(), Qt::LeftButton, {}, QPoint(70, 2));
    EXPECT_TRUE(w.tmrTick->isEnabled()) << "the status bar's clocks and the alert blinks go on";
    // A release without a hold before it changes nothing.
    w.tmrTick->setEnabled(false);
    QTest::mouseRelease(p.box(), Qt::LeftButton, {}, QPoint(70, 2));
    EXPECT_FALSE(w.tmrTick->isEnabled());
}

TEST(Preview, AWindowThatOpensWhileTheTextIsHeldEndsTheHold) {
    Previewing p;
    RecordingWindow& w = *p.window;
    w.show();
    makeActive(w);
    ASSERT_TRUE(w.isActiveWindow());
    w.tmrTick->setEnabled(true);
    QTest::mousePress(p.box(), Qt::LeftButton, {}, QPoint(50, 2));
    ASSERT_FALSE(w.tmrTick->isEnabled());
    // The release then goes to the box in front, never to the preview.
    QWidget box;
    box.show();
    makeActive(box);
    // Activating another window ends the hold and restarts the timer, since the release will never
    // reach the preview.
    EXPECT_TRUE(w.tmrTick->isEnabled());
    EXPECT_FALSE(w.PreviewHeld);
}

TEST(PreviewMenu, ItemsFollowTheSettingsAndLeaveTheirWords) {
    // Even-numbered items are separators and carry no word; the loop checks the odd-numbered
    // items' words.
    const char* words[] = {"", "PAUSETOGGLE", "", "SENDTOTRAY", "", "VIEWINDIALOG",
                           "", "REFRESH",     "", "CUSTOMLINK", "", "EXIT"};
    for (int i = 1; i <= 11; ++i)
        EXPECT_EQ(previewMenuWord(i), QString::fromLatin1(words[i])) << i;

    AgentSettings.SHOWCUSTOMAGENTMENUCHOICE = 1;
    AgentSettings.MENUCHOICETEXT = QStringLiteral("Service desk");
    AgentSettings.ALLOWUSERTOUNLOADAGENT = 0;
    PreviewPaused = true;
    frmMenu menu;
    // While paused, item 1 offers to resume.
    EXPECT_EQ(menu.mnuShowRunlineItem(1)->text(), QStringLiteral("&Resume"));
    EXPECT_TRUE(menu.mnuShowRunlineItem(9)->isVisible());
    EXPECT_EQ(menu.mnuShowRunlineItem(9)->text(), QStringLiteral("Service desk"));
    // Item 11 is hidden when ALLOWUSERTOUNLOADAGENT is 0.
    EXPECT_FALSE(menu.mnuShowRunlineItem(11)->isVisible());
    EXPECT_FALSE(menu.mnuShowRunlineItem(3)->isEnabled());
    PopupMenuCommand = QStringLiteral("before");
    // Clicking a separator leaves the stored command as it was.
    menu.mnuShowRunlineItem_Click(2);
    EXPECT_EQ(PopupMenuCommand, QStringLiteral("before")) << "a separator stores nothing";
    menu.mnuShowRunlineItem(9)->trigger();
    EXPECT_EQ(PopupMenuCommand, QStringLiteral("CUSTOMLINK"));
}

TEST(PreviewMenu, TheRightButtonActsOnTheChosenWord) {
    Previewing p;
    RecordingWindow& w = *p.window;
    AgentSettings.SHOWCUSTOMAGENTMENUCHOICE = 1;
    AgentSettings.MENUCHOICEURL = QStringLiteral("http://127.0.0.1/help");
    QString choose;
    // The popup hook triggers the action whose object name is in choose; an empty choose stands
    // for a menu dismissed without a choice.
    seams().popupMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
        QAction* action = choose.isEmpty() ? nullptr : menu.findChild<QAction*>(choose);
        if (action)
            action->trigger();
        return action;
    };
    QStringList opened;
    // The hook records each target instead of opening it.
    seams().openDocument = [&](const QString& target) {
        opened << target;
        return true;
    };

    choose = QStringLiteral("mnuShowRunlineItem(1)");
    // Choosing item 1 twice pauses the preview and then resumes it.
    w.pbscrollbox_MouseDown(Qt::RightButton, QPoint(5, 5));
    EXPECT_TRUE(PreviewPaused);
    w.pbscrollbox_MouseDown(Qt::RightButton, QPoint(5, 5));
    EXPECT_FALSE(PreviewPaused);
    choose = QStringLiteral("mnuShowRunlineItem(9)");
    w.pbscrollbox_MouseDown(Qt::RightButton, QPoint(5, 5));
    // The custom item opens MENUCHOICEURL.
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://127.0.0.1/help")});
    choose.clear();
    w.pbscrollbox_MouseDown(Qt::RightButton, QPoint(5, 5));
    // A dismissed menu leaves no command stored.
    EXPECT_TRUE(PopupMenuCommand.isEmpty());

    // View in Dialog opens the sample window with the delivery time; closing it only hides it.
    choose = QStringLiteral("mnuShowRunlineItem(5)");
    QString delivered;
    // A zero-delay timer only fires when events are processed, so this check runs while the View
    // in Dialog action below shows the sample window, and then closes it.
    QTimer::singleShot(0, [&] {
        frmMessage* sample = w.sampleMessageWindow();
        delivered = sample->ui->labDeliveredAt->text();
        EXPECT_EQ(sample->ui->txtMessage->toPlainText(), QStringLiteral("Hello"));
        sample->close();
    });
    w.pbscrollbox_MouseDown(Qt::RightButton, QPoint(5, 5));
    // The delivery time comes from the fake clock, shown to the minute.
    EXPECT_EQ(delivered, QStringLiteral("Message delivered at 10:20"));
    EXPECT_FALSE(w.sampleMessageWindow()->isVisible());
    EXPECT_EQ(w.sampleMessageWindow()->ui->txtMessage->toPlainText(), QStringLiteral("Hello"));
}

} // namespace
