/*
 * Tests the shared tooltip. toolTipAutoPopMs and toolTipHtml are checked as pure functions, then
 * ShowToolTip is driven on a real, shown window. ShowToolTip keeps one CTooltip in SharedToolTip,
 * along with LastToolTipControl and LastToolTipText, and reuses it while the control and text stay
 * the same. Qt shows the tip only when a ToolTip help event reaches that control, which
 * restPointerOn sends by hand.
 */
#include "common/tooltip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace rl;

namespace {

// A window with two controls, shown and made the active window.
struct Form {
    Form() {
        auto* layout = new QVBoxLayout(&window);
        first = new QPushButton("First", &window);
        second = new QLabel("Second", &window);
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        activate();
    }
    // Waits until the window is really active, since ShowToolTip builds no tip for a control of an
    // inactive window.
    void activate() {
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    QPushButton* first;
    QLabel* second;
};

// What Qt does when the pointer has rested on a control: ask it for its tip.
void restPointerOn(QWidget* control) {
    // The centre is taken in the control's own coordinates and mapped to the screen for the
    // event's global position.
    const QPoint at = control->rect().center();
    QHelpEvent event(QEvent::ToolTip, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &event);
}

} // namespace

// Display time is 50 ms per character of title and text together, clamped to 4000 to 12000. For
// example, 20+219 is 239 characters and 11950 ms, 241 characters would be 12050 and is cut to
// 12000, and 81 gives 4050.
TEST(ToolTip, StaysUpFiftyMillisecondsACharacterWithinFourToTwelveSeconds) {
    const struct {
        int titleLength, textLength, ms;
    } cases[] = {{0, 100, 5000}, {0, 10, 4000},    {0, 400, 12000}, {0, 0, 4000},
                 {10, 90, 5000}, {20, 219, 11950}, {0, 241, 12000}, {0, 81, 4050}};
    for (const auto& c : cases)
        EXPECT_EQ(toolTipAutoPopMs(QString(c.titleLength, 'T'), QString(c.textLength, 'x')), c.ms)
            << c.titleLength << "+" << c.textLength;
}

TEST(ToolTip, BoldTitleAndTheTextsOwnLineBreaksAsPlainText) {
    // The title is bold, both parts are HTML-escaped, and with multi-line on a CRLF becomes <br>.
    // The last case shows that a title with empty text adds no break.
    EXPECT_EQ(toolTipHtml("Exit <now>", "Close Runline\r\ndown & out", true),
              "<qt><p style=\"white-space:pre\"><b>Exit &lt;now&gt;</b><br>Close Runline<br>down &amp; "
              "out</p></qt>");
    // With multi-line off, the line break becomes a space.
    EXPECT_EQ(toolTipHtml("", "one\ntwo", false), "<qt><p style=\"white-space:pre\">one two</p></qt>");
    EXPECT_EQ(toolTipHtml("Title", "", true), "<qt><p style=\"white-space:pre\"><b>Title</b></p></qt>");
}

TEST(ToolTip, BuiltOncePerControlAndText) {
    Form form;
    ShowToolTip(&form.window, form.first, "Exit Runline", "Close Runline Administrator down");
    const CTooltip* tip = SharedToolTip.get();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->HwndParentControl(), form.first);
    EXPECT_EQ(tip->Title(), "Exit Runline");
    EXPECT_EQ(tip->Style(), 1);

    // Only the title changes here, and the same object must stay, so a changed title alone does
    // not rebuild the tip.
    for (int move = 0; move < 5; ++move)
        ShowToolTip(&form.window, form.first, "Another title", "Close Runline Administrator down");
    EXPECT_EQ(SharedToolTip.get(), tip); // moving within one control keeps the tip

    ShowToolTip(&form.window, form.second, "Exit Runline", "Close Runline Administrator down");
    const CTooltip* onSecond = SharedToolTip.get();
    EXPECT_EQ(onSecond->HwndParentControl(), form.second); // same text, other control: a new tip

    ShowToolTip(&form.window, form.second, "Exit Runline", "Changed text");
    EXPECT_EQ(SharedToolTip->Text(), "Changed text");
    EXPECT_EQ(LastToolTipControl.data(), form.second);
    EXPECT_EQ(LastToolTipText, "Changed text");
}

TEST(ToolTip, ShowsWhenThePointerRestsOnTheControlOnly) {
    Form form;
    ShowToolTip(&form.window, form.first, "Send", "Send the message\nto every ticked Site");
    restPointerOn(form.first);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), toolTipHtml("Send", "Send the message\nto every ticked Site", true));

    // Moving to another control replaces the tip: the first control's is gone.
    ShowToolTip(&form.window, form.second, "", "Status");
    // Switching controls hides the visible tip after a fade, so the test polls for up to five
    // seconds rather than checking at once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000)); // Qt hides after a short fade
    restPointerOn(form.first);
    EXPECT_FALSE(QToolTip::isVisible());
    restPointerOn(form.second);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), toolTipHtml("", "Status", true));
    QToolTip::hideText();
}

// dialog's constructor activates its window last, so background is inactive when its control asks
// for a tip.
TEST(ToolTip, NoTipForAControlOfAnInactiveWindow) {
    Form background;
    Form dialog; // now the active window
    ShowToolTip(&background.window, background.first, "Title", "Text");
    EXPECT_EQ(SharedToolTip, nullptr);
    ShowToolTip(&dialog.window, dialog.first, "Title", "Text");
    EXPECT_NE(SharedToolTip, nullptr);
}

// With no parent control, Create still returns true, and the defaults are the system tooltip
// colours and multi-line mode.
TEST(ToolTip, CreateWithoutAControlShowsNothing) {
    CTooltip tip;
    EXPECT_EQ(tip.ForeColor(), CTooltip::SystemToolTipForeColor);
    EXPECT_EQ(tip.BackColor(), CTooltip::SystemToolTipBackColor);
    EXPECT_TRUE(tip.MultiLine());
    tip.setText("Nothing to attach to");
    EXPECT_TRUE(tip.Create());
}
