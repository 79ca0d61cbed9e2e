#include "admin/console/previewlogic.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace rl;

namespace {

const PreviewGeometry kGeometry{400, 100, 2};

TEST(PreviewMotion, StepsLeftAndWrapsToTheRightEdge) {
    PreviewMotion m;
    m.ThrowFinished = true;
    m.restart(400);
    m.UpdateLabel(false, kGeometry);
    EXPECT_EQ(m.TextX, 398);
    m.UpdateLabel(true, kGeometry);
    EXPECT_EQ(m.TextX, 398) << "a redraw does not step";
    m.TextX = -99;
    m.UpdateLabel(false, kGeometry);
    EXPECT_EQ(m.TextX, -101);
    m.UpdateLabel(true, kGeometry);
    EXPECT_EQ(m.TextX, 400) << "a text wholly gone on the left comes back even on a redraw";
}

// Throws the text with a drag and counts the ticks until the throw is finished.
int throwTicks(int dragFrom, int dragTo, std::vector<qint32>* positions = nullptr) {
    PreviewMotion m;
    m.TextX = 0;
    m.mouseDown();
    m.dragTo(dragFrom, false, {100000, 10, 0});
    m.dragTo(dragTo, false, {100000, 10, 0});
    m.mouseUp();
    int ticks = 0;
    while (!m.ThrowFinished && ticks < 1000) {
        m.UpdateLabel(false, {100000, 10, 0});
        if (positions)
            positions->push_back(m.TextX);
        ++ticks;
    }
    return ticks;
}

TEST(PreviewMotion, ThrowsDecayBothWays) {
    // Thrown left at 10 a tick: divided by 1.05 until 0.1 or less. 10 / 1.05^n <= 0.1 at n = 95.
    EXPECT_EQ(throwTicks(100, 90), 95);
    // Thrown right at 10 a tick: divided by 1.06 until -1.4 or more. 10 / 1.06^n <= 1.4 at n = 34.
    std::vector<qint32> right;
    EXPECT_EQ(throwTicks(90, 100, &right), 34);
    ASSERT_GE(right.size(), 2u);
    EXPECT_EQ(right[0], 10 + 10) << "the first tick moves by the full drag speed";
    EXPECT_GT(right[1], right[0]);
}

TEST(PreviewMotion, DragFollowsThePointerAndLeavesNoThrowWhenPaused) {
    PreviewMotion m;
    m.TextX = 50;
    m.mouseDown();
    m.dragTo(200, true, kGeometry);
    EXPECT_EQ(m.TextX, 50) << "the first move only takes the start";
    m.dragTo(230, true, kGeometry);
    EXPECT_EQ(m.TextX, 80);
    EXPECT_EQ(m.ThrowSpeed, 0.0f);
    m.mouseUp();
    m.UpdateLabel(true, kGeometry);
    EXPECT_TRUE(m.ThrowFinished);
    EXPECT_EQ(m.TextX, 80);
}

TEST(PreviewTimes, FlashAndPauseBlinkFollowTheMonotonicClock) {
    rltest::FakeClock clock;
    PreviewTimes t;
    t.LastFlashTime = t.LastBlinkTime = seams().monotonicMs();
    clock.advanceMs(999);
    EXPECT_FALSE(t.flashDue(seams().monotonicMs()));
    EXPECT_FALSE(t.blinkDue(seams().monotonicMs()));
    clock.advanceMs(1);
    EXPECT_TRUE(t.flashDue(seams().monotonicMs()));
    EXPECT_TRUE(t.blinkDue(seams().monotonicMs()));
    EXPECT_FALSE(t.pauseBlinkDue(seams().monotonicMs()));
    clock.advanceMs(1500);
    EXPECT_TRUE(t.pauseBlinkDue(seams().monotonicMs()));
}

TEST(PreviewText, PrefixMessageAndAppendText) {
    EXPECT_EQ(previewText(true, QTime(9, 5, 7), QStringLiteral("Hello"), true, QStringLiteral("Call 123")),
              QStringLiteral("[Message received at 09:05:07]>> Hello Call 123"));
    EXPECT_EQ(previewText(false, QTime(21, 0), QStringLiteral("Hello"), false, QStringLiteral("x")),
              QStringLiteral("Hello"));
    EXPECT_EQ(previewText(false, QTime(), QString(), true, QString()), QStringLiteral(" "));
}

TEST(PreviewText, ColoursFollowTheType) {
    AgentSettingsRecord s;
    s.INFORMATIONALBACKGROUND = 1;
    s.INFORMATIONALFOREGROUND = 2;
    s.WARNINGBACKGROUND = 3;
    s.WARNINGFOREGROUND = 4;
    s.CRITICALBACKGROUND = 5;
    s.CRITICALFOREGROUND = 6;
    EXPECT_EQ(previewColours(QStringLiteral("INFO"), s)->back, 1u);
    EXPECT_EQ(previewColours(QStringLiteral("WARNING"), s)->fore, 4u);
    EXPECT_EQ(previewColours(QStringLiteral("CRITICAL"), s)->back, 5u);
    EXPECT_FALSE(previewColours(QStringLiteral("INFORMATIONAL"), s));
}

TEST(ExpiryLabel, WordsAndUntilTime) {
    const QDateTime now(QDate(2026, 3, 4), QTime(23, 50));
    struct Case {
        const char* minutes;
        bool ticked;
        const char* expected;
    };
    const Case cases[] = {
        {"1", true, "minute after delivery (until 23:51)"},
        {"2", true, "minutes after delivery (until 23:52)"},
        {"15", true, "minutes after delivery (until 00:05)"},
        {"15", false, "minutes after delivery"},
        {"0", true, "minute after delivery"},
        {"", true, "minute after delivery"},
        {"721", true, "minutes after delivery"},
        {"99999999999999999999", true, "minutes after delivery"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expiryLabelText(QString::fromLatin1(c.minutes), c.ticked, now),
                  QString::fromLatin1(c.expected))
            << c.minutes;
}

} // namespace
