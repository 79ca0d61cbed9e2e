// The banner's text movement: the scroll step, the wrap at the left edge, the drag and the
// decaying throw it leaves.

#include "agent/scroller.h"

#include <gtest/gtest.h>

using rl::agent::Scroller;

namespace {

constexpr int kTextWidth = 100;
constexpr int kInner = 500;

Scroller at(qint32 x) {
    Scroller s;
    s.textX = x;
    return s;
}

struct StepCase {
    const char* name;
    qint32 startX;
    qint16 pixelsPerTick;
    bool dontAlter;
    qint32 expectedX;
};

TEST(Scroller, StepAndWrapTable) {
    const std::vector<StepCase> cases = {
        {"one pixel a tick", 200, 1, false, 199},
        {"three pixels a tick", 200, 3, false, 197},
        {"redraw in place", 200, 1, true, 200},
        {"right end just inside the left edge", -99, 1, false, -100},
        {"wholly gone: re-enters at the right edge without a step", -100, 1, false, kInner},
        {"wrap happens even for a redraw in place", -150, 1, true, kInner},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scroller s = at(c.startX);
        s.pixelsPerTick = c.pixelsPerTick;
        s.step(c.dontAlter, kTextWidth, kInner);
        EXPECT_EQ(s.textX, c.expectedX);
    }
}

TEST(Scroller, ThrowOfTenDecaysAndEndsBelowATenth) {
    Scroller s = at(400);
    s.throwSpeed = 10;
    s.throwFinished = false;
    s.step(false, kTextWidth, 100000);
    EXPECT_EQ(s.textX, 389); // 1 + 10 before the decay
    EXPECT_NEAR(s.throwSpeed, 9.5238, 1e-3);
    s.step(false, kTextWidth, 100000);
    EXPECT_EQ(s.textX, 378); // 389 - 10.52 rounds to 378
    EXPECT_NEAR(s.throwSpeed, 9.0703, 1e-3);

    // 10 / 1.05^n <= 0.1 first at n = 95.
    int ticks = 2;
    while (!s.throwFinished && ticks < 500) {
        s.step(false, kTextWidth, 100000);
        ++ticks;
    }
    EXPECT_EQ(ticks, 95);
    const qint32 before = s.textX;
    s.step(false, kTextWidth, 100000);
    EXPECT_EQ(s.textX, before - 1); // the scroll step alone
}

TEST(Scroller, NegativeThrows) {
    // -1.3 at one pixel a tick: +0.3 rounds back to the same place, and -1.23 ends the throw.
    Scroller s = at(50);
    s.throwSpeed = -1.3f;
    s.throwFinished = false;
    s.step(false, kTextWidth, kInner);
    EXPECT_EQ(s.textX, 50);
    EXPECT_TRUE(s.throwFinished);
    s.step(false, kTextWidth, kInner);
    EXPECT_EQ(s.textX, 49);

    // -5 drifts right, slowing by 1.06 a tick, until the speed is -1.4 or more (22 ticks).
    Scroller d = at(50);
    d.throwSpeed = -5;
    d.throwFinished = false;
    d.step(false, kTextWidth, kInner);
    EXPECT_EQ(d.textX, 54);
    int ticks = 1;
    while (!d.throwFinished && ticks < 500) {
        d.step(false, kTextWidth, kInner);
        ++ticks;
    }
    EXPECT_EQ(ticks, 22);

    // A hard throw to the right stops at the right edge instead of carrying the text out of
    // sight; the scroll goes on from there.
    Scroller hard = at(kInner - 100);
    hard.throwSpeed = -300;
    hard.throwFinished = false;
    hard.step(false, kTextWidth, kInner);
    EXPECT_EQ(hard.textX, kInner);
    EXPECT_TRUE(hard.throwFinished);
    hard.step(false, kTextWidth, kInner);
    EXPECT_EQ(hard.textX, kInner - 1);

    // Text dragged past the right edge comes back to it at the first step.
    Scroller dragged = at(kInner + 400);
    dragged.step(false, kTextWidth, kInner);
    EXPECT_EQ(dragged.textX, kInner);
}

struct DragCase {
    const char* name;
    bool paused;
    std::vector<double> moves;
    qint32 xAfterDrag;
    float throwSpeed;
    qint32 xAfterFirstTick;
};

TEST(Scroller, DragTable) {
    const std::vector<DragCase> cases = {
        {"quick drag to the left leaves a throw", false, {200, 190, 180}, 280, 10, 269},
        {"drag to the right", false, {200, 204}, 304, -4, 307},
        {"last move did not change X: no throw", false, {200, 180, 180}, 280, 0, 279},
        {"drag while paused moves the text but leaves no throw", true, {200, 190, 180}, 280, 0, 279},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scroller s = at(300);
        s.throwSpeed = 7;
        s.throwFinished = false;
        s.press();
        EXPECT_TRUE(s.throwFinished); // a press stops a running throw
        for (double x : c.moves)
            s.dragTo(x, c.paused);
        EXPECT_EQ(s.textX, c.xAfterDrag);
        EXPECT_FLOAT_EQ(s.throwSpeed, c.throwSpeed);
        s.release();
        EXPECT_FALSE(s.throwFinished);
        s.step(false, kTextWidth, kInner);
        EXPECT_EQ(s.textX, c.xAfterFirstTick);
    }
}

} // namespace
