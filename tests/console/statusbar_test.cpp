#include "admin/data/message.h"
#include "common/globals.h"
#include "common/hourglass.h"
#include "common/userinputhold.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace rl;

namespace {

struct LoadedWindow {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    RecordingWindow window;

    LoadedWindow() {
        window.Form_Load();
        window.polls.clear();
        boxes.clear();
    }
};

} // namespace

TEST(RefreshCountdown, CountsDownTenSecondsATickAndPollsWhenItRunsOut) {
    LoadedWindow loaded;
    RecordingWindow& window = loaded.window;
    ASSERT_EQ(window.RefreshCountdown, 30);
    window.tmrUpdate_Timer();
    EXPECT_EQ(window.StatusPanel[3]->text(), QStringLiteral("Site refresh due in 290 seconds"));
    for (int tick = 0; tick < 28; ++tick)
        window.tmrUpdate_Timer();
    EXPECT_EQ(window.StatusPanel[3]->text(), QStringLiteral("Site refresh due in 10 seconds"));
    EXPECT_TRUE(window.polls.isEmpty());
    window.tmrUpdate_Timer();
    EXPECT_EQ(window.polls, (QList<QPair<int, int>>{{0, 41}}));
    EXPECT_EQ(window.RefreshCountdown, 30);
}

TEST(RefreshCountdown, StandsStillWhileAMessageBoxIsOpen) {
    LoadedWindow loaded;
    RecordingWindow& window = loaded.window;
    window.tmrUpdate_Timer();
    ASSERT_EQ(window.RefreshCountdown, 29);

    // Ticks that arrive while the box waits change nothing, even when the count has run out.
    QList<int> countsSeen;
    seams().messageBox = [&](const MessageBoxRequest&) {
        EXPECT_GT(MessageBoxOpen::count(), 0);
        window.tmrUpdate_Timer();
        window.RefreshCountdown = 1;
        window.tmrUpdate_Timer();
        countsSeen << window.RefreshCountdown;
        window.RefreshCountdown = 29;
        return MsgAnswer::Ok;
    };
    Message(QStringLiteral("Something to read"), MsgStyle::Information, false);
    EXPECT_EQ(countsSeen, QList<int>({1}));
    EXPECT_TRUE(window.polls.isEmpty());
    EXPECT_EQ(MessageBoxOpen::count(), 0);
    // Afterwards it resumes at the same value.
    window.tmrUpdate_Timer();
    EXPECT_EQ(window.RefreshCountdown, 28);

    // F5 does not poll either while a box is open.
    const MessageBoxOpen standing;
    window.RefreshSitesNow();
    EXPECT_TRUE(window.polls.isEmpty());
}

TEST(RefreshCountdown, CountsOnWhileWorkHoldsTheConsoleAndWhatFellDueRunsOnceWhenTheHoldEnds) {
    LoadedWindow loaded;
    RecordingWindow& window = loaded.window;
    window.RefreshCountdown = 2;
    {
        UserInputHold hold;
        // Its read-back may ask about an unreachable Site, which nobody could answer now: it waits,
        // and the countdown goes on meanwhile.
        for (int tick = 0; tick < 4; ++tick)
            window.tmrUpdate_Timer();
        EXPECT_TRUE(window.polls.isEmpty());
        EXPECT_EQ(window.StatusPanel[3]->text(), QStringLiteral("Site refresh due in 0 seconds"));
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.polls.isEmpty());
    }
    // Once the work's scope has gone on, from the event loop.
    EXPECT_TRUE(window.polls.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.polls, (QList<QPair<int, int>>{{0, 41}}));
    EXPECT_EQ(window.RefreshCountdown, 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.polls.size(), 1);
}

TEST(RefreshCountdown, ARefreshThatFellDueInAWaitNeverRunsInsideTheBoxShownAfterIt) {
    LoadedWindow loaded;
    RecordingWindow& window = loaded.window;
    window.RefreshCountdown = 1;
    QList<bool> pollsAtBox;
    seams().messageBox = [&window, &pollsAtBox](const MessageBoxRequest&) {
        // The box's own event loop comes round: the refresh (which may ask a question of its
        // own) must not run on top of it.
        QCoreApplication::processEvents();
        pollsAtBox << !window.polls.isEmpty();
        return MsgAnswer::Yes;
    };
    {
        UserInputHold hold; // the bundle's copying
        window.tmrUpdate_Timer();
    }
    // The caller asks at once after its wait ("Is it ok to continue?").
    Message(QStringLiteral("Is it ok to continue?"), MsgStyle::YesNo + MsgStyle::Question, false);
    EXPECT_EQ(pollsAtBox, QList<bool>{false});
    EXPECT_TRUE(window.polls.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.polls, (QList<QPair<int, int>>{{0, 41}}));
}

// The refresh falls due while one of the console's popup menus is open (the free text's variables
// menu here): it does not start over the menu, and runs as soon as the menu has closed, without
// waiting for a later tick.
TEST(RefreshCountdown, ARefreshDueWhileAPopupMenuIsOpenRunsWhenTheMenuCloses) {
    LoadedWindow loaded;
    RecordingWindow& window = loaded.window;
    window.show();
    window.RefreshCountdown = 1;
    qsizetype pollsWhileOpen = -1;
    seams().popupMenu = [&](QMenu& menu, const QPoint& at) -> QAction* {
        QTimer::singleShot(0, &menu, [&] {
            EXPECT_EQ(QApplication::activePopupWidget(), &menu);
            window.tmrUpdate_Timer();
            QCoreApplication::processEvents();
            pollsWhileOpen = window.polls.size();
            menu.close();
        });
        return menu.exec(at);
    };
    window.txtMessage_MouseDown(Qt::RightButton, QPoint(5, 5));
    EXPECT_EQ(pollsWhileOpen, 0) << "the refresh ran over the open menu";
    EXPECT_TRUE(window.polls.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.polls, (QList<QPair<int, int>>{{0, 41}}));
}

TEST(Pointer, OnlyTheHoldSetsAndRestoresTheHourglassAndAMouseMoveLeavesItAlone) {
    LoadedWindow loaded;
    RecordingWindow& window = loaded.window;
    const auto moveOverTheWindow = [&window] {
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(window.findChild<QWidget*>(QStringLiteral("centralwidget")), &move);
    };
    const auto hourglass = [] {
        return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    {
        UserInputHold outer;
        {
            UserInputHold inner;
            moveOverTheWindow();
            EXPECT_TRUE(hourglass());
        }
        // The inner hold's end leaves the outer one's hourglass, and so does a move.
        EXPECT_TRUE(hourglass());
        moveOverTheWindow();
        EXPECT_TRUE(hourglass());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        // Another wait's hourglass is not the window's to clear either: its own end takes it away.
        const Hourglass other;
        moveOverTheWindow();
        EXPECT_TRUE(hourglass());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(RefreshCountdown, F5AndPanelThreeRefreshAtOnce) {
    LoadedWindow loaded;
    RecordingWindow& window = loaded.window;
    makeActive(window);
    window.tmrUpdate_Timer();
    window.tmrUpdate_Timer();
    ASSERT_EQ(window.RefreshCountdown, 28);

    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(window.polls, (QList<QPair<int, int>>{{0, 41}}));
    EXPECT_EQ(window.RefreshCountdown, 30);
    EXPECT_EQ(window.StatusPanel[3]->text(), QStringLiteral("Site refresh due in 300 seconds"));

    window.tmrUpdate_Timer();
    QTest::mouseClick(window.StatusPanel[3], Qt::LeftButton);
    EXPECT_EQ(window.polls.size(), 2);
    EXPECT_EQ(window.RefreshCountdown, 30);
    // Panel 1 does nothing when clicked.
    QTest::mouseClick(window.StatusPanel[1], Qt::LeftButton);
    EXPECT_EQ(window.polls.size(), 2);
}

TEST(RefreshCountdown, APeriodOfZeroOrLessCountsAsOneMinute) {
    LoadedWindow loaded;
    RecordingWindow& window = loaded.window;
    for (const int period : {0, -3}) {
        SITEREFRESHPERIOD = static_cast<qint16>(period);
        window.RefreshSitesNow();
        EXPECT_EQ(window.RefreshCountdown, 6) << period;
        window.tmrUpdate_Timer();
        EXPECT_EQ(window.RefreshCountdown, 5) << period;
    }
}

TEST(StatusBar, HeldTextStaysForItsSecondsOnAClockThatNeverGoesBack) {
    LoadedWindow loaded;
    RecordingWindow& window = loaded.window;
    // Just before midnight: the hold must not depend on the time of day.
    loaded.clock.set(QDateTime(QDate(2026, 5, 1), QTime(23, 59, 58), Qt::UTC));
    window.UpdateStatus(QStringLiteral("Checking for Runline Updates..."), 4);
    EXPECT_EQ(window.StatusPanel[1]->text(), QStringLiteral("Checking for Runline Updates..."));
    loaded.clock.set(QDateTime(QDate(2026, 5, 2), QTime(0, 0, 1), Qt::UTC));
    loaded.clock.advanceMs(3000);
    window.UpdateStatus(QString(), 0);
    EXPECT_EQ(window.StatusPanel[1]->text(), QStringLiteral("Checking for Runline Updates..."));
    loaded.clock.advanceMs(1000);
    window.UpdateStatus(QString(), 0);
    // (the fake clock's UTC time moved with the monotonic one)
    EXPECT_EQ(window.StatusPanel[1]->text(),
              QStringLiteral("Current local time is 02/05/2026 00:00:05;   UTC time is 02/05/2026 00:00:05;"));

    // A text without a hold is replaced by the next refresh.
    window.UpdateStatus(QStringLiteral("Populating Current Message Pane for 'London'"), 0);
    EXPECT_EQ(window.StatusPanel[1]->text(), QStringLiteral("Populating Current Message Pane for 'London'"));
    window.UpdateStatus(QString(), 0);
    EXPECT_TRUE(window.StatusPanel[1]->text().startsWith(QStringLiteral("Current local time is")));
}

TEST(StatusBar, PanelTwoOpensTheSurveyOrTheDownloadPage) {
    LoadedWindow loaded;
    RecordingWindow& window = loaded.window;
    QStringList opened;
    seams().openDocument = [&](const QString& target) {
        opened << target;
        return true;
    };
    QTest::mouseClick(window.StatusPanel[2], Qt::LeftButton);
    window.UpdateIsAvailable = true;
    QTest::mouseClick(window.StatusPanel[2], Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].endsWith(QStringLiteral("/survey/runline")));
    EXPECT_TRUE(opened[1].endsWith(QStringLiteral("/downloads_runline.htm")));
}

TEST(MessageBox, TitledTracedAndStyled) {
    LoadedWindow loaded;
    loaded.boxes.answer(MsgAnswer::No);
    const MsgAnswer answer = Message(QStringLiteral("Delete it?"), MsgStyle::YesNo + MsgStyle::Question + 256, true);
    EXPECT_EQ(answer, MsgAnswer::No);
    ASSERT_EQ(loaded.boxes.shown().size(), 1);
    const MessageBoxRequest& box = loaded.boxes.shown()[0];
    EXPECT_EQ(box.title, AppTitle);
    EXPECT_EQ(box.buttons, MsgButtons::YesNo);
    EXPECT_EQ(box.icon, MsgIcon::Question);
    EXPECT_EQ(box.defaultButton, 1);
    QFile log(loaded.folders.adminAllUsers() + QStringLiteral("/Runline Administrator.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().endsWith("   Delete it?\r\n"));
}
