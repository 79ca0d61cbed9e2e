// The monitor table. The layout on a monitor is tested in tests/common/bannerplacement_test.cpp.

#include "agent/placement.h"

#include <gtest/gtest.h>

using namespace rl::agent;

namespace {

TEST(Placement, UsableMonitorCountStopsAtEight) {
    EXPECT_EQ(usableMonitorCount(0), 0);
    EXPECT_EQ(usableMonitorCount(3), 3);
    EXPECT_EQ(usableMonitorCount(9), 8);
}

} // namespace
