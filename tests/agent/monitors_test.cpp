// The banner on three monitors (the offscreen platform with a screen configuration file): the
// first monitor is neither the leftmost nor at the origin of the virtual screen.

#include "tests/agent/bannertest.h"

using namespace rl::agent;
using rltest::BannerTest;

namespace {

TEST_F(BannerTest, TheMonitorTableAndMovingToAnotherMonitor) {
    start();
    const QList<MonitorRect> expected = {{1280, 0, 2560, 1024}, {0, 0, 1280, 1024}, {2560, 200, 3584, 968}};
    EXPECT_EQ(banner->monitorTable(), expected);
    EXPECT_EQ(MonitorCount, 3);

    // From the start the banner stands on monitor 1, 85 % of its width, centred.
    EXPECT_EQ(banner->geometry().topLeft(), QPoint(1280 + 96, 0));
    EXPECT_EQ(banner->geometry().width(), 1088);

    // Monitor 3: 85 % of 1024 pixels is 870.4, left (15360 - 13056) / 2 twips = 76.8 pixels.
    qint64 slept = clock.sleptMs();
    const rltest::HideCounter counter(banner.get());
    PopupMenuCommand = QStringLiteral("SENDTOMONITOR3");
    banner->actOnPopupCommand();
    EXPECT_EQ(banner->state().currentMonitor, 3);
    EXPECT_EQ(banner->geometry(), QRect(2560 + 77, 200, 870, banner->textHeightPixels() + 1));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(counter.hides, 0); // moved while mapped: the window manager keeps it on top
    EXPECT_EQ(clock.sleptMs() - slept, 2 * 26 * 50); // faded down and up again

    // The same monitor again, or one past the count: nothing, not even a fade.
    slept = clock.sleptMs();
    EXPECT_FALSE(banner->SendToMonitor(3));
    EXPECT_FALSE(banner->SendToMonitor(4));
    EXPECT_EQ(clock.sleptMs(), slept);
    EXPECT_EQ(banner->state().currentMonitor, 3);

    // A new message on monitor 3 stays there, at its new offset.
    writeMcf(rltest::bannerMessage({{25, QStringLiteral("50")}}));
    poll();
    EXPECT_EQ(banner->geometry().topLeft(), QPoint(2560 + 77, 200 + 384));
}

TEST_F(BannerTest, APollEndingDuringTheFadeUpOfAMoveLeavesTheBannerShown) {
    start();
    ASSERT_TRUE(banner->isVisible());
    // The move fades down (26 steps) and up (26 more); a poll tick comes half-way up.
    atFadeStep(26 + 13, [this] { banner->core().refresh(); });
    banner->SendToMonitor(3);
    settle();
    waitForPoll();
    EXPECT_EQ(banner->state().currentMonitor, 3);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_FALSE(banner->state().fadedOut);
    // Later polls of the same message leave it up too.
    poll();
    poll();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_DOUBLE_EQ(banner->windowOpacity(), 1.0);
}

} // namespace
