// The banner's layout arithmetic at 15 twips per pixel (96 dpi), and the monitor table.

#include "agent/placement.h"

#include <gtest/gtest.h>

using namespace rl::agent;

namespace {

struct LayoutCase {
    const char* name;
    PlacementInput in;
    double windowLeft, windowTop;
    int windowWidth;
    double windowHeight;
    int scrollLeft, scrollWidth;
    int logoWidth; // 0: no logo
    bool trayShown;
};

PlacementInput monitor(int w, int h) {
    PlacementInput in;
    in.monitorWidth = w;
    in.monitorHeight = h;
    in.bannerHeight = 225; // 15 pixels
    in.textHeight = 225;
    return in;
}

TEST(Placement, LayoutTable) {
    std::vector<LayoutCase> cases;
    {
        PlacementInput in = monitor(1280, 1024);
        cases.push_back({"85 percent of 1280", in, 1440, 0, 16320, 240, -15, 16100, 0, true});
    }
    {
        PlacementInput in = monitor(1280, 1024);
        in.widthPercent = 100;
        cases.push_back({"100 percent", in, 0, 0, 19200, 240, -15, 18980, 0, true});
    }
    {
        // W = 15015, width = 7507.5 -> 7508 (even), (15015 - 7508) / 2 = 3753.5 -> 3753.
        PlacementInput in = monitor(1001, 768);
        in.widthPercent = 50;
        cases.push_back({"odd remainder drops the half twip", in, 3753, 0, 7508, 240, -15, 7288, 0, true});
    }
    {
        PlacementInput in = monitor(1280, 1024);
        in.yOffsetPercent = 10; // of 15360 twips
        in.originLeft = 1280;
        in.originTop = 100;
        cases.push_back({"offset percent on a second monitor", in, 19200 + 1440, 1500 + 1536, 16320, 240, -15,
                         16100, 0, true});
    }
    {
        PlacementInput in = monitor(1280, 1024);
        in.xAbsolute = true;
        in.absoluteLeft = 100;
        in.absoluteWidth = 500;
        in.yAbsolute = true;
        in.absoluteTop = 40;
        in.yOffsetPercent = 50; // ignored while Y is absolute
        in.widthPercent = 20;   // ignored while X is absolute
        cases.push_back({"absolute X and Y", in, 1500, 600, 7500, 240, -15, 7280, 0, true});
    }
    {
        // Line height 225 + one pixel = 240 twips; a 64 x 32 picture scales to 480 x 240.
        PlacementInput in = monitor(1280, 1024);
        in.logo = true;
        in.logoPixelWidth = 64;
        in.logoPixelHeight = 32;
        cases.push_back({"logo scaled to the line", in, 1440, 0, 16320, 240, 465, 16320 - 220 - 480, 480, true});
    }
    {
        PlacementInput in = monitor(1280, 1024);
        in.logo = true; // flag set, but the picture has no height
        in.logoPixelWidth = 64;
        in.logoPixelHeight = 0;
        cases.push_back({"logo of no height", in, 1440, 0, 16320, 240, -15, 16100, 0, true});
    }
    {
        PlacementInput in = monitor(1280, 1024);
        in.removeTray = true;
        cases.push_back({"tray button removed", in, 1440, 0, 16320, 240, -15, 16320, 0, false});
    }

    // Whatever the message asks, the strip stays whole on its monitor (1280 x 1024: 19200 x 15360
    // twips; the window is 240 twips high).
    {
        PlacementInput in = monitor(1280, 1024);
        in.xAbsolute = true;
        in.absoluteLeft = 5000;
        in.absoluteWidth = 500;
        in.yAbsolute = true;
        in.absoluteTop = 5000;
        cases.push_back({"absolute place beyond the monitor", in, 19200 - 7500, 15360 - 240, 7500, 240, -15, 7280,
                         0, true});
    }
    {
        PlacementInput in = monitor(1280, 1024);
        in.originLeft = 1280;
        in.xAbsolute = true;
        in.absoluteLeft = -3000;
        in.absoluteWidth = 100000;
        in.yAbsolute = true;
        in.absoluteTop = -50;
        cases.push_back({"absolute place before the monitor, wider than it", in, 19200, 0, 19200, 240, -15, 18980, 0,
                         true});
    }
    {
        PlacementInput in = monitor(1280, 1024);
        in.xAbsolute = true;
        in.absoluteLeft = 100;
        in.absoluteWidth = -300;
        cases.push_back({"absolute width of no pixels", in, 1440, 0, 16320, 240, -15, 16100, 0, true});
    }
    {
        PlacementInput in = monitor(1280, 1024);
        in.yOffsetPercent = 100;
        cases.push_back({"offset of the whole height", in, 1440, 15360 - 240, 16320, 240, -15, 16100, 0, true});
    }
    {
        PlacementInput in = monitor(1280, 200);
        in.bannerHeight = 5000;
        cases.push_back({"banner higher than the monitor", in, 1440, 0, 16320, 3000, -15, 16100, 0, true});
    }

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
        EXPECT_EQ(p.logoShown, c.logoWidth > 0);
        EXPECT_EQ(p.logoWidth, c.logoWidth);
        EXPECT_EQ(p.trayShown, c.trayShown);
        EXPECT_EQ(p.trayLeft, p.windowWidth - c.in.trayButtonWidth);
        EXPECT_EQ(p.trayTop, p.windowHeight - c.in.trayButtonHeight);
    }
}

TEST(Placement, PixelsAtTheEdge) {
    PlacementInput in = monitor(1280, 1024);
    in.originLeft = 1280;
    const PixelPlacement px = toPixels(computePlacement(in), 15, 15);
    EXPECT_EQ(px.window, QRect(1280 + 96, 0, 1088, 16)); // one pixel higher than the banner
    EXPECT_EQ(px.scrollBox, QRect(-1, -1, 1088 - 15, 16)); // 220 twips rounds to 15 pixels
    EXPECT_EQ(px.trayButton, QRect(1088 - 13, 3, 13, 13));
    EXPECT_TRUE(px.logo.isEmpty());

    // 120 dpi: 12 twips a pixel.
    EXPECT_DOUBLE_EQ(twipsPerPixel(120), 12.0);
    EXPECT_DOUBLE_EQ(twipsPerPixel(96), 15.0);
    EXPECT_EQ(twipsToPixels(18, 12), 2); // 1.5 -> 2
    EXPECT_EQ(twipsToPixels(30, 12), 2); // 2.5 -> 2
}

TEST(Placement, UsableMonitorCountStopsAtEight) {
    EXPECT_EQ(usableMonitorCount(0), 0);
    EXPECT_EQ(usableMonitorCount(3), 3);
    EXPECT_EQ(usableMonitorCount(9), 8);
}

} // namespace
