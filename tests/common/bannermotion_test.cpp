// The banner text's movement, in every program that shows a banner: the scroll step, the wrap at
// the left edge, the drag and the decaying throw it leaves.

#include "common/bannerpicture.h"

#include <gtest/gtest.h>

using rl::BannerMotion;

namespace {

constexpr int kTextWidth = 100;
constexpr int kInner = 500;

BannerMotion at(qint32 x) {
    BannerMotion s;
    s.textX = x;
    return s;
}

struct StepCase {
    const char* name;
    qint32 startX;
    int pixelsPerTick;
    bool dontAlter;
    qint32 expectedX;
};

TEST(BannerMotion, StepAndWrapTable) {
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
        BannerMotion s = at(c.startX);
        s.pixelsPerTick = c.pixelsPerTick;
        s.step(c.dontAlter, kTextWidth, kInner);
        EXPECT_EQ(s.textX, c.expectedX);
    }
}

TEST(BannerMotion, ThrowOfTenDecaysAndEndsBelowATenth) {
    BannerMotion s = at(400);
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

TEST(BannerMotion, NegativeThrows) {
    // -1.3 at one pixel a tick: +0.3 rounds back to the same place, and -1.23 ends the throw.
    BannerMotion s = at(50);
    s.throwSpeed = -1.3f;
    s.throwFinished = false;
    s.step(false, kTextWidth, kInner);
    EXPECT_EQ(s.textX, 50);
    EXPECT_TRUE(s.throwFinished);
    s.step(false, kTextWidth, kInner);
    EXPECT_EQ(s.textX, 49);

    // -5 drifts right, slowing by 1.06 a tick, until the speed is -1.4 or more (22 ticks).
    BannerMotion d = at(50);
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
    BannerMotion hard = at(kInner - 100);
    hard.throwSpeed = -300;
    hard.throwFinished = false;
    hard.step(false, kTextWidth, kInner);
    EXPECT_EQ(hard.textX, kInner);
    EXPECT_TRUE(hard.throwFinished);
    hard.step(false, kTextWidth, kInner);
    EXPECT_EQ(hard.textX, kInner - 1);

    // Text dragged past the right edge comes back to it at the first step.
    BannerMotion dragged = at(kInner + 400);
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

TEST(BannerMotion, DragTable) {
    const std::vector<DragCase> cases = {
        {"quick drag to the left leaves a throw", false, {200, 190, 180}, 280, 10, 269},
        {"drag to the right", false, {200, 204}, 304, -4, 307},
        {"last move did not change X: no throw", false, {200, 180, 180}, 280, 0, 279},
        {"drag while paused moves the text but leaves no throw", true, {200, 190, 180}, 280, 0, 279},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        BannerMotion s = at(300);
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

// The console's preview moves its text by the same rules.


TEST(BannerMotion, StepsLeftAndWrapsToTheRightEdge) {
    BannerMotion m;
    m.throwFinished = true;
    m.pixelsPerTick = 2;
    m.restart(400);
    m.step(false, 100, 400);
    EXPECT_EQ(m.textX, 398);
    m.step(true, 100, 400);
    EXPECT_EQ(m.textX, 398) << "a redraw does not step";
    m.textX = -99;
    m.step(false, 100, 400);
    EXPECT_EQ(m.textX, -101);
    m.step(true, 100, 400);
    EXPECT_EQ(m.textX, 400) << "a text wholly gone on the left comes back even on a redraw";
}

// Throws the text with a drag and counts the ticks until the throw is finished.
int throwTicks(int dragFrom, int dragTo, std::vector<qint32>* positions = nullptr) {
    BannerMotion m;
    m.textX = 0;
    m.press();
    m.pixelsPerTick = 0;
    m.dragTo(dragFrom, false);
    m.step(true, 10, 100000);
    m.dragTo(dragTo, false);
    m.step(true, 10, 100000);
    m.release();
    int ticks = 0;
    while (!m.throwFinished && ticks < 1000) {
        m.step(false, 10, 100000);
        if (positions)
            positions->push_back(m.textX);
        ++ticks;
    }
    return ticks;
}

TEST(BannerMotion, ThrowsDecayBothWays) {
    // Thrown left at 10 a tick: divided by 1.05 until 0.1 or less. 10 / 1.05^n <= 0.1 at n = 95.
    EXPECT_EQ(throwTicks(100, 90), 95);
    // Thrown right at 10 a tick: divided by 1.06 until -1.4 or more. 10 / 1.06^n <= 1.4 at n = 34.
    std::vector<qint32> right;
    EXPECT_EQ(throwTicks(90, 100, &right), 34);
    ASSERT_GE(right.size(), 2u);
    EXPECT_EQ(right[0], 10 + 10) << "the first tick moves by the full drag speed";
    EXPECT_GT(right[1], right[0]);
}

TEST(BannerMotion, DragFollowsThePointerAndLeavesNoThrowWhenPaused) {
    BannerMotion m;
    m.textX = 50;
    m.press();
    m.dragTo(200, true);
    m.step(true, 100, 400);
    EXPECT_EQ(m.textX, 50) << "the first move only takes the start";
    m.dragTo(230, true);
    m.step(true, 100, 400);
    EXPECT_EQ(m.textX, 80);
    EXPECT_EQ(m.throwSpeed, 0.0f);
    m.release();
    m.step(true, 100, 400);
    EXPECT_TRUE(m.throwFinished);
    EXPECT_EQ(m.textX, 80);
}

} // namespace
