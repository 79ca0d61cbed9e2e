#include "admin/console/previewlogic.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

using namespace rl;

namespace {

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
