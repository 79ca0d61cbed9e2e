// The banner window on the offscreen platform (one 800 x 600 screen at 96 dpi): layout, drawing,
// fades, the tick's pause blink and alert flash, the drag, the popup menu and the message window.

#include "tests/agent/bannertest.h"

#include "agent/agentlog.h"
#include "agent/frmMessage.h"
#include "tests/common/placementcases.h"
#include "tests/support/pictures.h"
#include "tests/support/servers.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace rl::agent;
using rltest::bannerMessage;
using rltest::BannerTest;
using rltest::countColour;
using rltest::onScreen;

namespace {

// Tests of the scrolling banner window, driven through the BannerTest fixture. The fixture starts
// the agent on a message and re-polls a rewritten message file. A test clock and a sleep seam
// record each fade step and pause without waiting. Screen grabs of what is shown are compared with
// fresh grabs of the scroll box. Tests that call tmrTick_Timer, the mouse handlers, showPopupMenu
// or actOnPopupCommand directly usually turn the real tick timer off first, so only the test moves
// the text. Later tests reach the popup menu, the message window, the tray icon, the poll lamp and
// the shared placement table.
const QColor kNavy(0, 0, 128);
const QColor kYellow(255, 255, 0);

// With no message given, the default message shows a navy strip with yellow text. The strip is 85
// % of the 800-pixel screen, so 680 pixels wide, and centred, which puts it at x = (800 - 680) / 2
// = 60.
TEST_F(BannerTest, AMessageIsLaidOutInItsColoursAndScrollsFromTheRight) {
    start();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_DOUBLE_EQ(banner->windowOpacity(), 1.0);
    // 85 % of 800 pixels, centred, at the top; one pixel higher than a line of text.
    const QRect g = banner->geometry();
    EXPECT_EQ(g.x(), 60);
    EXPECT_EQ(g.y(), 0);
    EXPECT_EQ(g.width(), 680);
    EXPECT_EQ(g.height(), banner->textHeightPixels() + 1);
    EXPECT_EQ(banner->currentBackColour(), kNavy);
    EXPECT_EQ(banner->foreColour(), kYellow);
    // The text enters at the right edge and steps one pixel a tick.
    const int start = banner->state().textX;
    // The text starts at the inner width of the scroll area, just past the right edge. Two ticks
    // then move it left by two pixels, so one tick moves one pixel every 20 ms.
    EXPECT_EQ(start, banner->scrollAreaInnerWidth());
    banner->tmrTick_Timer();
    banner->tmrTick_Timer();
    EXPECT_EQ(banner->state().textX, start - 2);
    EXPECT_EQ(banner->core().tmrTick.interval(), 20);
    EXPECT_TRUE(banner->core().tmrTick.isEnabled());
}

TEST_F(BannerTest, ScrollingRedrawsOnlyWhatMovedAndMatchesAFullPaint) {
    start(bannerMessage({{2, QStringLiteral("WWWW scrolling text MMMM")}}));
    QWidget* box = banner->pbscrollbox();
    // The test sets textX to 300 and calls UpdateLabel(false) 40 times. Each call moves the text
    // by one pixel, so it ends at 260.
    banner->core().tmrTick.setEnabled(false); // the test steps the text itself
    banner->state().textX = 300;
    // UpdateLabel(true) asks for a full redraw at the new position. The later false calls only
    // step the text, which is the partial-redraw path under test.
    banner->UpdateLabel(true);
    QCoreApplication::processEvents();
    for (int i = 0; i < 40; ++i) {
        banner->UpdateLabel(false);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(banner->state().textX, 260);
    // This is what the window really shows after the partial redraws. It is compared below with a
    // fresh grab of the scroll box, cropped by the box's offset in the window, so that both images
    // cover the same visible pixels.
    const QImage shown = onScreen(banner.get()).copy(box->geometry().intersected(banner->rect()).translated(0, 0));
    const QImage fresh = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage freshVisible = fresh.copy(QRect(-box->x(), -box->y(), shown.width(), shown.height()));
    ASSERT_EQ(shown.size(), freshVisible.size());
    EXPECT_GT(countColour(shown, kYellow), 20);
    EXPECT_EQ(shown, freshVisible);
}

TEST_F(BannerTest, TheTextIsDrawnInTheMessagesFontSize) {
    // The rows the glyphs reach, as a share of the line: large type must fill its strip, not sit
    // in it at the default size.
    for (const char* size : {"10", "36"}) {
        SCOPED_TRACE(size);
        if (banner->core().state().messageLive) {
            writeMcf(bannerMessage({{2, QStringLiteral("Hello banner")}, {10, QString::fromLatin1(size)}}));
            poll();
        } else {
            start(bannerMessage({{10, QString::fromLatin1(size)}}));
        }
        banner->core().tmrTick.setEnabled(false);
        // With the text at x = 5, the yellow rows are measured. The span between the top and
        // bottom glyph rows must be more than half the line height, which a size 36 run drawn at
        // the default size would not reach.
        banner->state().textX = 5;
        banner->UpdateLabel(true);
        const QImage drawn = banner->pbscrollbox()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int top = drawn.height(), bottom = -1;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                if (drawn.pixelColor(x, y) == kYellow) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(bottom, top);
        EXPECT_GT(bottom - top + 1, banner->textHeightPixels() / 2);
    }
}

TEST_F(BannerTest, ATextTooLongForOnePictureIsStillDrawn) {
    // 3000 copies of a wide letter. The assertion makes sure the text really is wider than 16384
    // pixels, so the case in the test name is reached.
    start(bannerMessage({{2, QString(3000, QLatin1Char('W'))}}));
    ASSERT_GT(banner->textWidth(), 16384);
    banner->core().tmrTick.setEnabled(false);
    banner->state().textX = 100;
    banner->UpdateLabel(true);
    const QImage drawn = banner->pbscrollbox()->grab().toImage();
    // More than 50 yellow pixels shows that something was drawn even though the text exceeds that
    // width.
    EXPECT_GT(countColour(drawn.convertToFormat(QImage::Format_RGB32), kYellow), 50);
}

TEST_F(BannerTest, ALongTextIsDrawnAPieceAtATimeNotAtEveryStep) {
    QString text;
    // The loop appends numbered words until the text holds at least 20000 characters. This gives a
    // text far wider than one picture, without repeats that could hide a misplaced piece.
    for (int i = 0; text.size() < 20000; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    start(bannerMessage({{2, text}}));
    ASSERT_GT(banner->textWidth(), 16384);
    QWidget* box = banner->pbscrollbox();
    banner->core().tmrTick.setEnabled(false);
    banner->state().textX = 100;
    banner->UpdateLabel(true);
    QCoreApplication::processEvents();
    // textRenders counts how often the glyphs are drawn into a piece. Only the difference over the
    // stepping loop matters, not the renders made at start.
    const int renders = banner->textRenders();
    // 3000 steps: a piece is a few areas wide, so the glyphs are drawn again once or twice.
    for (int i = 0; i < 3000; ++i) {
        banner->UpdateLabel(false);
        QCoreApplication::processEvents();
    }
    EXPECT_GE(banner->textRenders() - renders, 1);
    EXPECT_LE(banner->textRenders() - renders, 2);

    // What shows, across the pieces and far into the text, is what a full paint draws.
    for (const int x : {0, -50000}) {
        if (x != 0) {
            // Jumping to -50000 and repainting places the view deep in the text, in a later piece.
            // The 20 steps that follow go through the partial path before the comparison.
            banner->state().textX = x;
            box->repaint();
        }
        for (int i = 0; i < 20; ++i) {
            banner->UpdateLabel(false);
            QCoreApplication::processEvents();
        }
        const QImage shown = onScreen(banner.get()).copy(box->geometry().intersected(banner->rect()));
        const QImage fresh = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage freshVisible = fresh.copy(QRect(-box->x(), -box->y(), shown.width(), shown.height()));
        EXPECT_GT(countColour(shown, kYellow), 50);
        EXPECT_EQ(shown, freshVisible);
    }
}

TEST_F(BannerTest, TheTextWrapsBackToTheRightEdge) {
    start();
    // When the text is exactly its own width to the left, its last pixel has left the area. The
    // next step puts it back at the right edge rather than one pixel further left.
    banner->state().textX = -banner->textWidth();
    banner->UpdateLabel(false);
    EXPECT_EQ(banner->state().textX, banner->scrollAreaInnerWidth());
}

TEST_F(BannerTest, FadesStepTheOpacityAndABannerLeftFadedDownLeavesTheScreen) {
    start();
    std::vector<int> alphas;
    // The sleep seam records the opacity, scaled to 0-255, at each pause of a fade. The vector
    // therefore holds one entry per fade step.
    rl::seams().sleepMs = [&](int) { alphas.push_back(qRound(banner->windowOpacity() * 255)); };
    std::vector<int> down(26), up(26);
    // There are 26 steps of 10. Down runs 255, 245, …, 5 (255 - 250), and up runs 5, 15, …, 255 (5
    // + 250).
    for (int i = 0; i < 26; ++i) {
        down[i] = 255 - 10 * i;
        up[i] = 5 + 10 * i;
    }

    banner->core().FadeRunline(QStringLiteral("down"));
    EXPECT_EQ(alphas, down);
    EXPECT_TRUE(banner->state().fadedOut);
    // Still on the screen for a fade up that may follow at once; left faded, it goes.
    EXPECT_TRUE(banner->isVisible());
    banner->core().hideWhenLeftFaded();
    EXPECT_FALSE(banner->isVisible());

    alphas.clear();
    // The direction word matches in any case ("down", "Down", "DOWN"). A fade down on a banner
    // already faded out makes no steps, and so does any other word such as "sideways".
    banner->core().FadeRunline(QStringLiteral("Down"));
    EXPECT_TRUE(alphas.empty());

    banner->core().FadeRunline(QStringLiteral("Up"));
    EXPECT_EQ(alphas, up);
    EXPECT_TRUE(banner->isVisible());

    alphas.clear();
    // "UP" right after the fade up above records nothing, so a fade up on a banner already up is
    // skipped as well.
    banner->core().FadeRunline(QStringLiteral("UP"));
    banner->core().FadeRunline(QStringLiteral("sideways"));
    EXPECT_TRUE(alphas.empty());

    // Suppressed: the fade up is refused, and the faded banner stays off the screen.
    banner->core().FadeRunline(QStringLiteral("DOWN"));
    // Suppressed is set only after the fade down, so the banner is faded out when the fade up is
    // refused.
    Suppressed = true;
    alphas.clear();
    banner->core().FadeRunline(QStringLiteral("UP"));
    EXPECT_TRUE(alphas.empty());
    banner->core().hideWhenLeftFaded();
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(BannerTest, ANewMessageMovesTheBannerWithoutTakingItOffTheScreen) {
    // A window manager handles a hide after the new place and state asked for right behind it:
    // the banner would lose its place on top. It stays mapped, faded down, moved and faded up.
    start();
    ASSERT_TRUE(banner->isVisible());
    const rltest::HideCounter counter(banner.get());
    writeMcf(bannerMessage({{2, QStringLiteral("Lower down")}, {25, QStringLiteral("50")}}));
    poll();
    EXPECT_EQ(banner->geometry().y(), banner->screen()->geometry().height() / 2);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_DOUBLE_EQ(banner->windowOpacity(), 1.0);
    // HideCounter counts hide events on the banner. Zero hides, with the banner visible at full
    // opacity, shows that it was moved while still mapped.
    EXPECT_EQ(counter.hides, 0);
}

TEST_F(BannerTest, ASuppressedNewMessageLeavesNoStripOnScreen) {
    start();
    ASSERT_TRUE(banner->isVisible());
    // An empty marker file in the system drive folder is enough to suppress the banner here. The
    // message is still taken as live, but the banner is taken off the screen.
    QFile marker(systemDrive_.filePath(QStringLiteral("SuppressRunline.dat")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    writeMcf(bannerMessage({{2, QStringLiteral("Held back")}}));
    poll();
    EXPECT_TRUE(banner->state().messageLive);
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(BannerTest, AFileWhoseFontSizeIsNoNumberLeavesTheShownBannerUp) {
    start();
    ASSERT_TRUE(banner->isVisible());
    const rltest::HideCounter counter(banner.get());
    const qint64 slept = clock.sleptMs();
    // "large" is not a number. The file is rejected before any fade, as the unchanged slept time
    // and the zero hide count show.
    writeMcf(bannerMessage({{10, QStringLiteral("large")}}));
    poll();
    EXPECT_FALSE(banner->state().fadedOut);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_DOUBLE_EQ(banner->windowOpacity(), 1.0);
    EXPECT_EQ(counter.hides, 0);
    EXPECT_EQ(clock.sleptMs(), slept); // not even faded
}

TEST_F(BannerTest, SendToTrayPressedDuringAFadeUpPutsTheBannerInTheTray) {
    start();
    // The test waits for the first paint, so that the later press acts on a banner already shown.
    ASSERT_TRUE(banner->painted() || QTest::qWaitFor([this] { return banner->painted(); }, 2000));
    // A new message: the banner fades down (26 steps) and up (26 more); the press comes half-way up.
    writeMcf(bannerMessage({{2, QStringLiteral("Second")}}));
    // atFadeStep runs the click at fade step 39. That is all 26 steps down, then 13 of the 26
    // steps up.
    atFadeStep(26 + 13, [this] { banner->picToTray_Click(); });
    poll();
    settle();
    EXPECT_TRUE(banner->state().inTray);
    EXPECT_TRUE(banner->trayIcon()->isVisible());
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(banner->state().messageLive);
    // And it comes back from there.
    banner->trayActivated(QSystemTrayIcon::DoubleClick);
    settle();
    EXPECT_FALSE(banner->state().inTray);
    EXPECT_FALSE(banner->trayIcon()->isVisible());
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->state().caption, QStringLiteral("Second"));
}

TEST_F(BannerTest, AlertSwapsTheBackgroundOnceASecond) {
    start(bannerMessage({{13, QStringLiteral("1")}}));
    ASSERT_TRUE(AlertOn);
    // (255, 255, 127) is navy with each channel taken from 255. This is the alert background that
    // alternates with navy, while the text colour stays yellow.
    const QColor inverse(255, 255, 127);
    std::vector<QColor> seen;
    // These are the test clock advances in ms before each tick. Tracing swaps by time since the
    // last swap: 0 → swap; 400 → no; +600 = 1000 → swap; 999 → no; +1 = 1000 → swap; 1000 → swap;
    // 500 → no; +500 = 1000 → swap. That gives the expected list.
    const int steps[] = {0, 400, 600, 999, 1, 1000, 500, 500};
    for (int ms : steps) {
        clock.advanceMs(ms);
        banner->tmrTick_Timer();
        seen.push_back(banner->currentBackColour());
    }
    // The first tick swaps, then a swap whenever a whole second has passed since the last one.
    const std::vector<QColor> expected = {inverse, inverse, kNavy, kNavy, inverse, kNavy, kNavy, inverse};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(banner->foreColour(), kYellow);
}

TEST_F(BannerTest, PauseBlinksTheTextWithoutHoldingTheProgram) {
    // The alert is on here as well, so the test can also check that pause keeps the background
    // from flashing.
    start(bannerMessage({{13, QStringLiteral("1")}}));
    Paused = true;
    banner->core().tmrTick.setEnabled(false); // the test ticks itself
    const int x = banner->state().textX;
    const qint64 slept = clock.sleptMs();
    clock.advanceMs(3000);
    // After 3 s on the test clock the tick hides the text at once. The slept time stays the same,
    // so the blink does not hold the program in a sleep.
    banner->tmrTick_Timer();
    EXPECT_TRUE(banner->textHidden());
    EXPECT_EQ(clock.sleptMs(), slept);
    // A second tick at the same clock time leaves the text hidden. The blink ends only through the
    // event loop that qWaitFor keeps serving.
    banner->tmrTick_Timer();
    EXPECT_TRUE(banner->textHidden());
    // The text comes back in place after 0.6 s, while events go on being served.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !banner->textHidden(); }, 2000));
    EXPECT_EQ(banner->state().textX, x);
    // Pause wins over the alert: the background does not flash.
    EXPECT_EQ(banner->currentBackColour(), kNavy);
    // 2 s after the last blink a tick does not blink again. 500 ms more, so 2.5 s in all, does.
    clock.advanceMs(2000);
    banner->tmrTick_Timer();
    EXPECT_FALSE(banner->textHidden());
    clock.advanceMs(500);
    banner->tmrTick_Timer();
    EXPECT_TRUE(banner->textHidden());
}

TEST_F(BannerTest, DragMovesTheTextAndTheReleaseRestartsTheTickOnlyForALiveMessage) {
    start();
    const int x = banner->state().textX;
    // Pressing the button stops the tick. The first move at 200 only sets the reference point, and
    // the move to 190 drags the text 10 pixels left.
    banner->pbscrollbox_MouseDown(Qt::LeftButton, 200);
    EXPECT_FALSE(banner->core().tmrTick.isEnabled());
    banner->pbscrollbox_MouseMove(Qt::LeftButton, 200);
    banner->pbscrollbox_MouseMove(Qt::LeftButton, 190);
    EXPECT_EQ(banner->state().textX, x - 10);
    banner->pbscrollbox_MouseUp();
    EXPECT_TRUE(banner->core().tmrTick.isEnabled());
    banner->tmrTick_Timer();
    // On release the last move of -10 is kept as a throw. The next tick moves the text 10 pixels
    // plus its usual 1 pixel step, so 11.
    EXPECT_EQ(banner->state().textX, x - 10 - 11); // the throw of 10 on top of the step

    // After CLEAR nothing scrolls, and a drag must not start the tick again.
    writeMcf(bannerMessage({{1, QStringLiteral("CLEAR")}}));
    poll();
    ASSERT_FALSE(banner->core().tmrTick.isEnabled());
    banner->pbscrollbox_MouseDown(Qt::LeftButton, 100);
    banner->pbscrollbox_MouseMove(Qt::LeftButton, 90);
    banner->pbscrollbox_MouseUp();
    EXPECT_FALSE(banner->core().tmrTick.isEnabled());
}

TEST_F(BannerTest, ASecondButtonDuringADragLeavesNoGrabbingHandBehind) {
    start();
    banner->pbscrollbox_MouseDown(Qt::LeftButton, 200);
    // A middle press arrives while the left drag is still held, then two releases follow. No
    // override cursor may be left on the application stack, and the tick must run again.
    banner->pbscrollbox_MouseDown(Qt::MiddleButton, 200);
    banner->pbscrollbox_MouseUp();
    banner->pbscrollbox_MouseUp();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(banner->core().tmrTick.isEnabled());
}

TEST_F(BannerTest, OutlandishSettingsLeaveAUsableStripOnTheScreen) {
    // One 800 x 600 screen. Each message asks for something no screen can show; the strip must
    // stay whole on the screen and no higher than a line of large type.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* name;
        std::map<int, QString> lines;
    };
    const std::vector<Case> cases = {
        {"huge font", {{10, QStringLiteral("2000")}}},
        {"font size past a float", {{10, QStringLiteral("1e60")}}},
        {"absolute place off the screen",
         {{20, QStringLiteral("-1")}, {21, QStringLiteral("5000")}, {22, QStringLiteral("300")},
          {23, QStringLiteral("-1")}, {24, QStringLiteral("5000")}}},
        {"negative absolute width",
         {{20, QStringLiteral("-1")}, {21, QStringLiteral("10")}, {22, QStringLiteral("-300")}}},
        {"absolute place before the screen, wider than it",
         {{20, QStringLiteral("-1")}, {21, QStringLiteral("-900")}, {22, QStringLiteral("100000")},
          {23, QStringLiteral("-1")}, {24, QStringLiteral("-40")}}},
        {"offset of the whole height", {{25, QStringLiteral("100")}}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<int, QString> lines = c.lines;
        lines[2] = QString::fromLatin1(c.name);
        writeMcf(bannerMessage(lines));
        poll();
        ASSERT_TRUE(banner->isVisible());
        const QRect g = banner->geometry();
        // Containment is checked against the primary screen. The printed geometry shows which case
        // put the strip out of bounds.
        EXPECT_TRUE(screen.contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
        EXPECT_GE(g.width(), 20);
        EXPECT_LE(g.height(), 150);
        EXPECT_GT(banner->scrollAreaInnerWidth(), 0);
    }
}

TEST_F(BannerTest, LogoIsScaledToTheLineAndHiddenWhenTheFlagClears) {
    QImage logo(64, 32, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const QString path = site_.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(logo.save(path));
    start(bannerMessage({{27, QStringLiteral("1")}, {28, path}}));
    ASSERT_TRUE(banner->imgLogo()->isVisible());
    const int lineHeight = banner->textHeightPixels() + 1;
    EXPECT_EQ(banner->imgLogo()->height(), lineHeight);
    // The logo is scaled to the line height and keeps its 2:1 aspect, so it is about twice the
    // line height wide. One pixel of rounding is allowed.
    EXPECT_NEAR(banner->imgLogo()->width(), 2 * lineHeight, 1);
    // The scroll box starts one pixel inside the logo's right edge. Without the logo it sits at
    // -1, one pixel left of the window.
    EXPECT_EQ(banner->pbscrollbox()->x(), banner->imgLogo()->width() - 1);

    writeMcf(bannerMessage({{27, QStringLiteral("0")}}));
    poll();
    EXPECT_FALSE(banner->imgLogo()->isVisible());
    EXPECT_EQ(banner->pbscrollbox()->x(), -1);
}

// ---------------------------------------------------------------------------------------------
// Popup menu

TEST_F(BannerTest, MenuItemsFollowTheMessageAndTheMonitors) {
    // showPopupMenu records each menu's item texts in shownMenus, with "-" for separators. Each
    // case sets the globals the menu reads and checks the one menu shown.
    start();
    struct Case {
        const char* name;
        int monitors;
        bool allowUnload, custom, trayRemoved, tray, paused;
        QStringList items;
    };
    // Every variant builds on this list. Extra sections (monitors, exit, custom item) are appended
    // after a separator, and the tray item is dropped when the message removes the tray or the
    // desktop has none.
    const QStringList base = {"&Pause", "-", "Send to &Tray", "-", "&View in dialog", "-", "&Refresh"};
    const std::vector<Case> cases = {
        {"one monitor, nothing extra", 1, false, false, false, true, false, base},
        {"three monitors", 3, false, false, false, true, false,
         base + QStringList {"-", "Display on", "  Monitor 1", "  Monitor 2", "  Monitor 3"}},
        {"exit allowed", 1, true, false, false, true, false, base + QStringList {"-", "E&xit"}},
        {"custom item", 1, false, true, false, true, false, base + QStringList {"-", "Intranet"}},
        {"tray removed by the message", 1, false, false, true, true, false,
         {"&Pause", "-", "&View in dialog", "-", "&Refresh"}},
        {"no tray on this desktop", 1, false, false, false, false, false,
         {"&Pause", "-", "&View in dialog", "-", "&Refresh"}},
        {"paused", 1, false, false, false, true, true,
         {"Re&sume", "-", "Send to &Tray", "-", "&View in dialog", "-", "&Refresh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorCount = c.monitors;
        AllowUnload = c.allowUnload;
        ShowCustomMenu = c.custom;
        CustomMenuText = QStringLiteral("Intranet");
        RemoveTray = c.trayRemoved;
        trayAvailable = c.tray;
        Paused = c.paused;
        shownMenus.clear();
        banner->showPopupMenu(QPoint(10, 10));
        ASSERT_EQ(shownMenus.size(), 1u);
        EXPECT_EQ(shownMenus[0], c.items);
    }
}

TEST_F(BannerTest, MenuCommandsAreActedOnAfterTheMenuCloses) {
    start();
    // Pause and resume.
    choose = [](frmMenu& menu) { menu.mnuShowRunlineItem[1]->trigger(); };
    banner->showPopupMenu(QPoint());
    EXPECT_TRUE(Paused);
    EXPECT_EQ(PopupMenuCommand, QStringLiteral("PAUSETOGGLE"));
    // The same choice a second time toggles the pause back off.
    banner->showPopupMenu(QPoint());
    EXPECT_FALSE(Paused);

    // Dismissed: nothing.
    choose = nullptr;
    banner->showPopupMenu(QPoint());
    EXPECT_TRUE(PopupMenuCommand.isEmpty());

    // A monitor past the count, or the current one, changes nothing (not even a fade).
    const qint64 slept = clock.sleptMs();
    const QRect where = banner->geometry();
    // SENDTOMONITOR1 is the monitor the banner is already on, while 2 and 9 lie past the monitor
    // count. None of them moves the banner or sleeps through a fade, and SendToMonitor(2) itself
    // reports failure.
    for (const char* word : {"SENDTOMONITOR1", "SENDTOMONITOR2", "SENDTOMONITOR9"}) {
        PopupMenuCommand = QString::fromLatin1(word);
        banner->actOnPopupCommand();
    }
    EXPECT_EQ(clock.sleptMs(), slept);
    EXPECT_EQ(banner->geometry(), where);
    EXPECT_FALSE(banner->SendToMonitor(2));
}

TEST_F(BannerTest, CustomLinkOpensOnlyWebAndMailAddresses) {
    start();
    QStringList opened;
    // The open seam records each target instead of handing it to the desktop. It answers true, so
    // only the agent's own check decides whether a target is opened.
    rl::seams().openDocument = [&](const QString& target) {
        opened << target;
        return true;
    };
    const struct {
        const char* url;
        bool opens;
    } cases[] = {
        {"https://intranet.example/news", true},
        {"http://127.0.0.1:8080/help", true},
        {"mailto:helpdesk@example.org", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"", false},
    };
    // Only the http, https and mailto entries may reach the open seam. The file scheme, a bare
    // path, script and share schemes and an empty address are each refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        CustomMenuURL = QString::fromLatin1(c.url);
        PopupMenuCommand = QStringLiteral("CUSTOMLINK");
        banner->actOnPopupCommand();
        EXPECT_EQ(opened.size(), c.opens ? 1 : 0);
    }
}

TEST_F(BannerTest, ExitAsksFirstAndEndsOnlyOnYes) {
    start();
    rltest::ScriptedMessageBoxes boxes;
    // The scripted boxes answer in order: No to the first exit question, Yes to the second.
    boxes.answer(rl::MsgAnswer::No);
    boxes.answer(rl::MsgAnswer::Yes);
    PopupMenuCommand = QStringLiteral("EXIT");
    banner->actOnPopupCommand();
    // After the No answer the exit code stays at -1 and the banner stays up. The check on shown()
    // confirms exactly one question was asked.
    EXPECT_EQ(exitCode, -1);
    EXPECT_TRUE(banner->isVisible());
    ASSERT_EQ(boxes.shown().size(), 1);
    const rl::MessageBoxRequest& box = boxes.shown()[0];
    EXPECT_EQ(box.text, QStringLiteral("Are you sure you wish to exit Runline?\n\nOnce the Runline Agent is unloaded, "
                                       "you won't be able to receive any messages from the Runline Administrator"));
    EXPECT_EQ(box.title, AppTitle);
    EXPECT_EQ(box.icon, rl::MsgIcon::Question);
    EXPECT_EQ(box.buttons, rl::MsgButtons::YesNo);
    // The default button index 1 is taken as the second button of the Yes/No pair.
    EXPECT_EQ(box.defaultButton, 1);

    // The second EXIT gets the Yes answer. It sets exit code 0, hides the banner and turns the
    // agent log off.
    banner->actOnPopupCommand();
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(AgentLogOn());
}

// ---------------------------------------------------------------------------------------------
// Message window and the tray function

TEST_F(BannerTest, MessageWindowShowsThePlainTextAndCanSendToTheTray) {
    // The text holds markup and an unknown %% variable. The window must show it as plain
    // characters, with no markup applied and no variable replaced.
    start(bannerMessage({{2, QStringLiteral("<b>Not bold</b> & %%NO_SUCH_VARIABLE_HERE%%")}}));
    QString text, delivered;
    bool toTrayShown = false;
    // singleShot(0) fires inside the modal window's own event loop. This is how the test reads the
    // window and presses its tray button while actOnPopupCommand is still blocked in the dialog.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<frmMessage*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        text = window->txtMessage->toPlainText();
        delivered = window->labDeliveredAt->text();
        toTrayShown = !window->butToTray->isHidden();
        // The status timer is off while the window is open and back on once it closes.
        EXPECT_FALSE(banner->core().tmrStatus.isEnabled());
        window->butToTray->click();
    });
    PopupMenuCommand = QStringLiteral("VIEWINDIALOG");
    banner->actOnPopupCommand();
    EXPECT_EQ(text, QStringLiteral("<b>Not bold</b> & %%NO_SUCH_VARIABLE_HERE%%"));
    // The delivered label shows the first five characters of the stored receipt time.
    EXPECT_EQ(delivered, QStringLiteral("Message delivered at ") + banner->state().receiptTime.left(5));
    EXPECT_TRUE(toTrayShown);
    EXPECT_TRUE(banner->core().tmrStatus.isEnabled());
    // The window closed first, then the banner went to the tray.
    EXPECT_FALSE(SendToTrayRequested);
    EXPECT_TRUE(banner->state().inTray);
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(BannerTest, WithoutATrayNothingOffersItButThePollIndicatorStays) {
    trayAvailable = false;
    start();
    // The button stays where the layout puts it, as the poll's lamp; only the message removes it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return banner->picToTray()->isVisible(); }, 2000));
    // Without a tray the button still sits as the poll lamp, 13 x 13 in the bottom-right corner.
    // The scroll box stops 15 pixels short of the right edge to make room for it.
    EXPECT_EQ(banner->picToTray()->geometry(), QRect(banner->width() - 13, banner->height() - 13, 13, 13));
    EXPECT_EQ(banner->pbscrollbox()->width(), banner->width() - 15);
    banner->showPoll(true);
    EXPECT_TRUE(banner->picToTrayHi()->isVisible());
    banner->showPoll(false);
    EXPECT_TRUE(QTest::qWaitFor([this] { return banner->picToTray()->isVisible(); }, 2000));
    // With no tray the click does nothing: the banner stays visible and out of the tray.
    banner->picToTray_Click();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_FALSE(banner->state().inTray);
    bool toTrayShown = true;
    int closeX = 0;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<frmMessage*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        toTrayShown = !window->butToTray->isHidden();
        closeX = window->butClose->x();
        window->butClose->click();
    });
    // A double-click on the text opens the message window. Without a tray its tray button is
    // hidden, and the close button is placed at x = 5055 / 15, which is 337.
    banner->pbscrollbox_DblClick();
    EXPECT_FALSE(toTrayShown);
    EXPECT_EQ(closeX, 5055 / 15);
    EXPECT_TRUE(banner->isVisible());
}

TEST_F(BannerTest, PollIndicatorLightsWithoutHoldingTheProgram) {
    start();
    // The start-up poll's light goes out a tenth of a second after the poll.
    EXPECT_TRUE(QTest::qWaitFor([this] { return banner->picToTray()->isVisible(); }, 2000));
    EXPECT_FALSE(banner->picToTrayHi()->isVisible());
    const qint64 slept = clock.sleptMs();
    // Lighting the poll swaps the normal picture for the bright one.
    banner->showPoll(true);
    EXPECT_TRUE(banner->picToTrayHi()->isVisible());
    EXPECT_FALSE(banner->picToTray()->isVisible());
    banner->showPoll(false);
    // Turning the poll off does not sleep. The normal picture returns later through the event
    // loop, as the following qWaitFor shows.
    EXPECT_EQ(clock.sleptMs(), slept);
    EXPECT_TRUE(QTest::qWaitFor([this] { return banner->picToTray()->isVisible(); }, 2000));
    EXPECT_FALSE(banner->picToTrayHi()->isVisible());
}

TEST_F(BannerTest, TrayTipIsCutAt64Characters) {
    // A short title gets the restore hint on a new line. Here 20 + 24 = 44 characters, within 64.
    EXPECT_EQ(frmRunlineAgent::trayTip(QStringLiteral("Runline Agent v1.0.0")),
              QStringLiteral("Runline Agent v1.0.0\nDouble-click to restore"));
    // A 70-character title is cut to its first 64 characters, and the hint is not added.
    EXPECT_EQ(frmRunlineAgent::trayTip(QString(70, QLatin1Char('T'))), QString(64, QLatin1Char('T')));
}

} // namespace

namespace {

TEST_F(BannerTest, RefreshFetchesTheWebSitesFileOnceMore) {
    rltest::HttpServer web;
    const QString file = QStringLiteral("/site/RunlineMessage.rnl");
    web.putFile(file, rl::joinLinesCrlf(bannerMessage()));
    // The agent is started against a test HTTP server with a /MESSAGEFILE= argument that names the
    // folder. The message file is served with CRLF line ends.
    ASSERT_TRUE(banner->core().start(QStringLiteral("/MESSAGEFILE=") + web.url(QStringLiteral("/site"))));
    waitForPoll();
    ASSERT_EQ(web.requestCount(file), 1);
    ASSERT_TRUE(banner->isVisible());

    PopupMenuCommand = QStringLiteral("REFRESH");
    banner->actOnPopupCommand();
    // REFRESH must fetch the file a second time within 15 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return web.requestCount(file) == 2; }, 15000));
    waitForPoll();
    // After the next poll and a short wait the count is still 2. Refresh asks once and does not
    // start repeated fetches.
    QTest::qWait(200);
    EXPECT_EQ(web.requestCount(file), 2);
}

} // namespace

namespace {

TEST_F(BannerTest, OnlyADoubleClickOnTheIconRestoresAndNotWhileSuppressed) {
    start();
    ASSERT_TRUE(banner->painted() || QTest::qWaitFor([this] { return banner->painted(); }, 2000));
    banner->picToTray_Click();
    ASSERT_TRUE(banner->state().inTray);
    ASSERT_FALSE(banner->isVisible());
    EXPECT_EQ(banner->trayIcon()->toolTip(), frmRunlineAgent::trayTip(AppTitle));

    // Click, context and middle activations each leave the banner in the tray. Only a double-click
    // restores it.
    for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}) {
        banner->trayActivated(reason);
        EXPECT_TRUE(banner->state().inTray);
        EXPECT_FALSE(banner->isVisible());
    }
    // Suppressed, the banner could not fade up: the icon stays so that it can still come back.
    Suppressed = true;
    // While suppressed, a double-click keeps the icon and the tray state, so a later double-click
    // can still bring the banner back.
    banner->trayActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(banner->state().inTray);
    EXPECT_FALSE(banner->isVisible());

    Suppressed = false;
    banner->trayActivated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(banner->state().inTray);
    EXPECT_TRUE(banner->isVisible());
}

TEST_F(BannerTest, TheMessageAloneRemovesThePollIndicator) {
    start(bannerMessage({{26, QStringLiteral("1")}}));
    EXPECT_FALSE(banner->picToTray()->isVisible());
    EXPECT_EQ(banner->pbscrollbox()->width(), banner->width()); // the text runs to the edge
    banner->showPoll(true);
    EXPECT_FALSE(banner->picToTrayHi()->isVisible());
}

TEST_F(BannerTest, ATrayThatComesAfterTheStartLeavesNoBlockOverTheText) {
    // At log-on the panel, and with it the tray, often starts after the agent.
    trayAvailable = false;
    // The tick is off, so textX stays where the test puts it for the pixel check below.
    banner->core().tmrTick.setEnabled(false);
    start();
    const QRect corner(banner->width() - 13, banner->height() - 13, 13, 13);
    EXPECT_TRUE(QTest::qWaitFor([this] { return banner->picToTray()->isVisible(); }, 2000));
    EXPECT_EQ(banner->picToTray()->geometry(), corner);
    // The tray now appears and a poll follows. Both button pictures must end up at the same corner
    // as the lamp did.
    trayAvailable = true;
    poll();
    EXPECT_TRUE(QTest::qWaitFor([this] { return banner->picToTray()->isVisible(); }, 2000));
    for (QWidget* button : {banner->picToTray(), banner->picToTrayHi()}) {
        EXPECT_EQ(button->geometry(), corner);
    }
    // Nothing but the text's colours at the start of the strip.
    banner->state().textX = 0;
    banner->UpdateLabel(true);
    QCoreApplication::processEvents();
    const QImage start = onScreen(banner.get()).copy(0, 0, 100, banner->height());
    // The first 100 pixels may hold none of these two colours. Either of them there would mean a
    // button left over the start of the text.
    EXPECT_EQ(countColour(start, QColor(212, 208, 200)) + countColour(start, QColor(255, 200, 0)), 0);
    // The tray is there now: the button sends the banner to it.
    banner->picToTray_Click();
    EXPECT_TRUE(banner->state().inTray);
}

TEST_F(BannerTest, DraggingMovesThePictureWithTheMouse) {
    start(bannerMessage({{2, QStringLiteral("WWWW dragged text MMMM")}}));
    banner->core().tmrTick.setEnabled(false);
    QWidget* box = banner->pbscrollbox();
    const auto shown = [&] {
        QCoreApplication::processEvents();
        return onScreen(banner.get()).copy(box->geometry().intersected(banner->rect()));
    };
    const auto firstYellow = [](const QImage& image) { return rltest::firstColumn(image, kYellow); };
    // The text half entered at the right.
    const int inner = banner->scrollAreaInnerWidth();
    // textX puts half of the text's width inside the area, so it enters from the right with its
    // first glyph visible.
    banner->state().textX = inner - banner->textWidth() / 2;
    banner->UpdateLabel(true);
    const int before = firstYellow(shown());
    ASSERT_GT(before, 0);

    banner->pbscrollbox_MouseDown(Qt::LeftButton, 500);
    // The first move at 500 sets the reference point. Each later move of -10 must shift the first
    // yellow column by the same amount, within one pixel.
    banner->pbscrollbox_MouseMove(Qt::LeftButton, 500);
    for (int x = 490; x >= 300; x -= 10) {
        banner->pbscrollbox_MouseMove(Qt::LeftButton, x);
        EXPECT_NEAR(firstYellow(shown()), before + (x - 500), 1) << "the picture follows the mouse to " << x;
    }
    banner->pbscrollbox_MouseUp();
    // Releasing restarts the tick, so it is turned off again to keep the picture still for the
    // comparison.
    banner->core().tmrTick.setEnabled(false);
    // The whole text shows now, as a full paint draws it.
    const QImage after = shown();
    const QImage fresh = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(after, fresh.copy(QRect(-box->x(), -box->y(), after.width(), after.height())));
    // The crop at textX + 1, one text width wide, counts all the text's yellow. Equal counts mean
    // that after the drag to the left the whole text shows uncut.
    const QImage whole = fresh.copy(QRect(banner->state().textX + 1, 0, banner->textWidth(), fresh.height()));
    EXPECT_GT(countColour(after, kYellow), 0);
    EXPECT_EQ(countColour(after, kYellow), countColour(whole, kYellow)) << "the text is no longer cut";

    // Dragged back to the right and thrown: it shows where the throw leaves it.
    banner->pbscrollbox_MouseDown(Qt::LeftButton, 100);
    banner->pbscrollbox_MouseMove(Qt::LeftButton, 100);
    // A drag of +30 from 100 to 130 is thrown to the right on release. Five ticks then carry it,
    // and the shown picture must still match a fresh paint.
    banner->pbscrollbox_MouseMove(Qt::LeftButton, 130);
    banner->pbscrollbox_MouseUp();
    for (int i = 0; i < 5; ++i)
        banner->tmrTick_Timer();
    const QImage thrown = shown();
    const QImage repainted = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(thrown, repainted.copy(QRect(-box->x(), -box->y(), thrown.width(), thrown.height())));
}

TEST_F(BannerTest, ThePlacementTableHoldsForTheAgentsWindow) {
    // The shared table's settings, on this screen: the banner stands where the one computation
    // of both programs puts it.
    bool started = false;
    for (const rltest::LayoutCase& c : rltest::placementCases()) {
        if (c.in.logo || c.in.originLeft != 0 || c.in.originTop != 0 || c.in.widthPercent < 5)
            continue;
        SCOPED_TRACE(c.name);
        const auto flag = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral("0"); };
        const QStringList lines = bannerMessage({{8, QString::number(c.in.widthPercent)},
                                                 {20, flag(c.in.xAbsolute)},
                                                 {21, QString::number(c.in.absoluteLeft)},
                                                 {22, QString::number(c.in.absoluteWidth)},
                                                 {23, flag(c.in.yAbsolute)},
                                                 {24, QString::number(c.in.absoluteTop)},
                                                 {25, QString::number(c.in.yOffsetPercent)},
                                                 {26, c.in.removeTray ? QStringLiteral("1") : QStringLiteral("0")}});
        if (started) {
            writeMcf(lines);
            poll();
        } else {
            start(lines);
            started = true;
        }
        // The expected placement uses the real screen size and the banner height the agent
        // computed. toPixels converts it with 15 units per pixel on each axis.
        rl::PlacementInput in = c.in;
        in.monitorWidth = QGuiApplication::primaryScreen()->geometry().width();
        in.monitorHeight = QGuiApplication::primaryScreen()->geometry().height();
        in.bannerHeight = banner->state().bannerHeight;
        const rl::PixelPlacement expected = rl::toPixels(rl::computePlacement(in), 15, 15);
        EXPECT_EQ(banner->geometry(), rl::bannerRect(in));
        EXPECT_EQ(banner->pbscrollbox()->geometry(), expected.scrollBox);
        // When the case removes the tray, the button's geometry is compared with itself, so only
        // kept-tray cases check its place.
        EXPECT_EQ(banner->picToTray()->geometry(), c.in.removeTray ? banner->picToTray()->geometry() : expected.trayButton);
    }
    // At least one table case must pass the filter, or the loop would test nothing.
    EXPECT_TRUE(started);
}

} // namespace
