// The banner's layout arithmetic (the shared table of cases) and the scaling into a picture.

#include "tests/common/placementcases.h"

#include <gtest/gtest.h>

using namespace rl;
using rltest::LayoutCase;

namespace {

// Each case from the shared table goes through computePlacement. Some fields are checked against
// the case's own figures and the rest against rules every case keeps: a fixed scroll top, a scroll
// box as high as the window, and the tray button in the window's bottom-right corner.
TEST(Placement, LayoutTable) {
    const std::vector<LayoutCase> cases = rltest::placementCases();
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Placement p = computePlacement(c.in);
        EXPECT_EQ(p.windowLeft, c.windowLeft);
        EXPECT_EQ(p.windowTop, c.windowTop);
        EXPECT_EQ(p.windowWidth, c.windowWidth);
        EXPECT_EQ(p.windowHeight, c.windowHeight);
        EXPECT_EQ(p.scrollTop, -15);
        EXPECT_EQ(p.scrollLeft, c.scrollLeft);
        EXPECT_EQ(p.scrollWidth, c.scrollWidth);
        EXPECT_EQ(p.scrollHeight, p.windowHeight);
        // The logo counts as shown exactly when the case gives it a positive width.
        EXPECT_EQ(p.logoShown, c.logoWidth > 0);
        EXPECT_EQ(p.logoWidth, c.logoWidth);
        EXPECT_EQ(p.trayShown, c.trayShown);
        // The button's left edge plus its width equals the window's width, so its right edge meets
        // the window's.
        EXPECT_EQ(p.trayLeft, p.windowWidth - c.in.trayButtonWidth);
        EXPECT_EQ(p.trayTop, p.windowHeight - c.in.trayButtonHeight);
    }
}

TEST(Placement, PixelsAtTheEdge) {
    PlacementInput in = rltest::monitor(1280, 1024);
    // Moving the origin 1280 pixels right moves the window by the same amount, 96 pixels in from
    // that origin.
    in.originLeft = 1280;
    // 15 twips a pixel on both axes is the 96 dpi figure checked below.
    const PixelPlacement px = toPixels(computePlacement(in), 15, 15);
    EXPECT_EQ(px.window, QRect(1280 + 96, 0, 1088, 16)); // one pixel higher than the banner
    EXPECT_EQ(px.scrollBox, QRect(-1, -1, 1088 - 15, 16)); // 220 twips rounds to 15 pixels
    EXPECT_EQ(px.trayButton, QRect(1088 - 13, 3, 13, 13));
    EXPECT_TRUE(px.logo.isEmpty());

    // 120 dpi: 12 twips a pixel.
    EXPECT_DOUBLE_EQ(twipsPerPixel(120), 12.0);
    EXPECT_DOUBLE_EQ(twipsPerPixel(96), 15.0);
    // Halves round to the even neighbour, so 1.5 and 2.5 both give 2.
    EXPECT_EQ(twipsToPixels(18, 12), 2); // 1.5 -> 2
    EXPECT_EQ(twipsToPixels(30, 12), 2); // 2.5 -> 2
}

// The screen rectangle is scaled by the picture-to-screen ratio and moved by the picture's origin.
// At a quarter size, a window at x 96, 1088 wide and 16 high becomes x 10 + 24 = 34, width 272 and
// height 4.
TEST(Placement, TheBannerScaledIntoAPictureOfItsScreen) {
    const struct {
        const char* name;
        QRect onScreen;
        QSize screen;
        QRect picture;
        QRect expected;
    } cases[] = {
        // 85 % of 1280 x 1024 in a quarter-size picture placed at (10, 20).
        {"quarter size", rl::bannerRect(rltest::monitor(1280, 1024)), {1280, 1024}, {10, 20, 320, 256},
         {34, 20, 272, 4}},
        {"a strip thinner than a picture pixel keeps one", {0, 1000, 1280, 2}, {1280, 1024}, {0, 0, 128, 102},
         {0, 100, 128, 1}},
        {"the bottom edge stays inside", {0, 1016, 1280, 16}, {1280, 1024}, {0, 0, 320, 256}, {0, 254, 320, 2}},
        {"no screen", {0, 0, 10, 10}, {0, 0}, {0, 0, 320, 256}, {}},
    };
    // The strip at y 1000 scales by a tenth to y 100, and its 0.2 pixel height is kept at 1. At y
    // 1016 a quarter gives 254, so the height is cut to 2 to stay inside 256. A zero-size screen
    // gives an empty rectangle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scaledToPicture(c.onScreen, c.screen, c.picture), c.expected);
    }
    // bannerRect is the window of the table's layout in pixels.
    for (const LayoutCase& c : rltest::placementCases()) {
        SCOPED_TRACE(c.name);
        // bannerRect must equal the table layout's window in pixels at 15 twips a pixel. Its width
        // must be the table's window width converted the same way.
        EXPECT_EQ(bannerRect(c.in), toPixels(computePlacement(c.in), 15, 15).window);
        EXPECT_EQ(bannerRect(c.in).width(), twipsToPixels(c.windowWidth, 15));
    }
}

} // namespace
