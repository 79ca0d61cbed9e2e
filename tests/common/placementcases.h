#pragma once

// The banner's placement at 15 twips per pixel (96 dpi): one table of cases for every program
// that places a banner through common/bannerplacement.h (the agent, the configuration dialog's
// position picture and live preview), so that all of them are held to the same figures.

#include "common/bannerplacement.h"

#include <vector>

namespace rltest {

using rl::PlacementInput;

/// One placement and the layout it must give, in twips.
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

inline PlacementInput monitor(int w, int h) {
    PlacementInput in;
    in.monitorWidth = w;
    in.monitorHeight = h;
    in.bannerHeight = 225; // 15 pixels
    in.textHeight = 225;
    return in;
}

/// The cases: percentage and absolute placement, a second monitor, the logo, the removed tray
/// button, and settings that would put the strip off its monitor.
inline std::vector<LayoutCase> placementCases() {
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
    return cases;
}

} // namespace rltest
