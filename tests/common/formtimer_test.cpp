#include "common/formtimer.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

using rl::FormTimer;

TEST(FormTimer, FiresOnlyWhenEnabledWithAnIntervalOfOneOrMore) {
    const struct {
        int interval;
        int minimum;
        bool enabled;
        bool active;
        int effective;
    } cases[] = {
        {200, 1, true, true, 200},
        {200, 1, false, false, 200},
        // An old settings file's speed of 0: the timer never fires rather than firing non-stop.
        {0, 10, true, false, 10},
        {-5, 10, true, false, 10},
        // A scroll timer never runs faster than its minimum.
        {1, 10, true, true, 10},
        {10000, 1, true, true, 10000},
    };
    for (const auto& c : cases) {
        FormTimer timer(nullptr, c.minimum);
        timer.setInterval(c.interval);
        timer.setEnabled(c.enabled);
        EXPECT_EQ(timer.isActive(), c.active) << c.interval;
        EXPECT_EQ(timer.effectiveInterval(), c.effective) << c.interval;
        EXPECT_EQ(timer.interval(), c.interval);
    }
}

TEST(FormTimer, ZeroIntervalDoesNotSpinAndANewIntervalStartsIt) {
    FormTimer timer(nullptr, 10);
    int ticks = 0;
    QObject::connect(&timer, &FormTimer::timeout, [&] { ++ticks; });
    timer.setEnabled(true);
    timer.setInterval(0);
    QTest::qWait(60);
    EXPECT_EQ(ticks, 0);
    timer.setInterval(1);
    QTest::qWait(100);
    // At most one tick per 10 ms.
    EXPECT_GE(ticks, 1);
    EXPECT_LE(ticks, 11);
    timer.setEnabled(false);
    const int stopped = ticks;
    QTest::qWait(40);
    EXPECT_EQ(ticks, stopped);
}
