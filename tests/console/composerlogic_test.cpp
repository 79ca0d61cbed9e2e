/*
 * Checks the composer's pure functions without any window, from ComposerState values built by
 * hand. composerControls maps one state to a ComposerControls, deciding which widgets are enabled,
 * how they are coloured, which Site boxes are ticked and whether Send is allowed. The other
 * functions shape the predefined list and the text boxes: they filter rows by type word, turn a
 * stored message into the composer's settings and a summary, wrap that summary, hold the validity
 * in range, filter keys, and clean and cut free text. Each test sets up inputs and compares the
 * result field by field or in a table of cases.
 */
#include "admin/console/composerlogic.h"

#include <gtest/gtest.h>

using namespace rl;

namespace {

// Each pair is (live, ticked) for consecutive slots, from 0. siteCount gets the last index, one
// less than the number of pairs. settingsChanged is set so a missing change never blocks Send, and
// filter 1 is off so that passing the filters through can be seen.
ComposerState stateWithSites(std::initializer_list<std::pair<bool, bool>> liveTicked) {
    ComposerState s;
    int i = 0;
    for (const auto& [live, ticked] : liveTicked) {
        s.siteLive[i] = live;
        s.siteTicked[i] = ticked;
        ++i;
    }
    s.siteCount = i - 1;
    s.settingsChanged = true;
    s.filterEnabled = {true, false, true, true};
    return s;
}

TEST(RefreshControls, EachSourceEnablesItsOwnControls) {
    struct Case {
        int source;
        bool list, text, combo, copy, types, settings;
        quint32 listBack, textBack, comboBack;
        std::array<bool, 4> filters;
    };
    // The source in use gets the highlight colour, and the other two get the plain colour.
    const quint32 Y = kSourceHighlightColour, W = kSourcePlainColour;
    const Case cases[] = {
        {SourcePredefined, true, false, false, true, false, true, Y, W, W, {true, false, true, true}},
        {SourceFreeText, false, true, false, false, true, true, W, Y, W, {false, false, false, false}},
        {SourceCommand, false, false, true, false, false, false, W, W, Y, {false, false, false, false}},
    };
    // Only the predefined source passes the state's filters {on, off, on, on} through; the other
    // sources turn every filter off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ComposerState s = stateWithSites({{true, false}});
        s.source = c.source;
        s.freeText = QStringLiteral("x");
        s.validityTicked = true;
        const ComposerControls r = composerControls(s);
        EXPECT_EQ(r.lstMessageEnabled, c.list);
        EXPECT_EQ(r.txtMessageEnabled, c.text);
        EXPECT_EQ(r.comboSpecialCommandEnabled, c.combo);
        EXPECT_EQ(r.butCopyEnabled, c.copy);
        EXPECT_EQ(r.optionTypeEnabled, c.types);
        EXPECT_EQ(r.messageSettingsEnabled, c.settings);
        EXPECT_EQ(r.lstMessageBackColour, c.listBack);
        EXPECT_EQ(r.txtMessageBackColour, c.textBack);
        EXPECT_EQ(r.comboSpecialCommandBackColour, c.comboBack);
        EXPECT_EQ(r.filterEnabled, c.filters);
        // A command's validity box is off even with "Valid for" ticked.
        EXPECT_EQ(r.validityEnabled, c.settings);
    }
}

TEST(RefreshControls, SendNeedsAChangeASiteAndAMessage) {
    struct Case {
        const char* name;
        int source;
        const char* freeText;
        bool changed;
        bool allSites;
        bool anyLive;
        bool ticked;
        bool expected;
    };
    const Case cases[] = {
        {"predefined, all Sites", SourcePredefined, "", true, true, true, false, true},
        {"nothing changed since the send", SourcePredefined, "", false, true, true, false, false},
        {"all Sites but none live", SourcePredefined, "", true, true, false, false, false},
        {"selected, none ticked", SourcePredefined, "", true, false, true, false, false},
        {"selected, one ticked", SourcePredefined, "", true, false, true, true, true},
        {"free text of blanks only", SourceFreeText, "   ", true, true, true, false, false},
        {"free text of one character", SourceFreeText, "  a ", true, true, true, false, true},
        {"command", SourceCommand, "", true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second slot is ticked but not live, so it never counts: "selected, none ticked"
        // stays false despite it.
        ComposerState s = stateWithSites({{c.anyLive, c.ticked}, {false, true}});
        s.source = c.source;
        s.freeText = QString::fromLatin1(c.freeText);
        s.settingsChanged = c.changed;
        s.allSites = c.allSites;
        EXPECT_EQ(composerControls(s).butOkEnabled, c.expected);
    }
}

TEST(RefreshControls, SiteScopeWithMixedStatuses) {
    // Three live ticked, one live unticked, an INACTIVE ticked, an IGNORED unticked; slot 6 is free.
    ComposerState s = stateWithSites(
        {{true, true}, {true, true}, {true, false}, {false, true}, {true, true}, {false, false}});
    // Slot 6 lies past siteCount, which is 5, so composerControls must not touch it.
    s.siteTicked[6] = true;

    s.allSites = false;
    ComposerControls r = composerControls(s);
    // Ticked live slots are 0, 1 and 4; slot 3's tick is not counted.
    EXPECT_EQ(r.chosenSites, 3);
    ASSERT_TRUE(r.selectedSitesCaption);
    EXPECT_EQ(*r.selectedSitesCaption, QStringLiteral("Selected Sites...  (3)"));
    EXPECT_TRUE(r.selectionButtonsEnabled);
    const std::array<bool, 6> enabledSelected{true, true, true, false, true, false};
    const std::array<bool, 6> tickedSelected{true, true, false, true, true, false};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r.siteBoxEnabled[i], enabledSelected[i]) << i;
        EXPECT_EQ(r.siteBoxTicked[i], tickedSelected[i]) << i; // the INACTIVE box keeps its tick
    }
    EXPECT_TRUE(r.siteBoxTicked[6]) << "a slot past the last Site is left alone";

    s.allSites = true;
    r = composerControls(s);
    // All Sites counts the four live slots 0, 1, 2 and 4 and ticks them all. Slot 3 loses the tick
    // it kept under Selected Sites, and the IGNORED slot 5 stays unticked.
    EXPECT_EQ(r.chosenSites, 4);
    EXPECT_FALSE(r.selectedSitesCaption);
    EXPECT_FALSE(r.selectionButtonsEnabled);
    const std::array<bool, 6> tickedAll{true, true, true, false, true, false};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(r.siteBoxEnabled[i]) << i;
        EXPECT_EQ(r.siteBoxTicked[i], tickedAll[i]) << i;
    }
    EXPECT_TRUE(r.siteBoxTicked[6]);
}

TEST(RefreshControls, CaptionCountHasNoPadding) {
    EXPECT_EQ(selectedSitesCaption(0), QStringLiteral("Selected Sites...  (0)"));
    EXPECT_EQ(selectedSitesCaption(42), QStringLiteral("Selected Sites...  (42)"));
}

TEST(MessageFilter, TypeWordsAreFoundCaseSensitivelyInsideTheType) {
    std::array<PredefinedMessage, 6> messages{};
    const char* types[] = {"Info", "Informational", "INFO", "Warning", "", "Critical"};
    for (int k = 0; k < 6; ++k)
        messages[k][MsgPartType] = QString::fromLatin1(types[k]);
    const QList<int> expected[] = {{0, 1}, {3}, {5}, {0, 1, 2, 3, 5}};
    for (int filter = 0; filter < 4; ++filter)
        EXPECT_EQ(filteredMessageRows(filter, messages.data(), 6), expected[filter]) << filter;
    EXPECT_EQ(filteredMessageRows(3, messages.data(), 2), (QList<int>{0, 1})) << "only the filled rows";
}

TEST(PredefinedChoice, SummaryAndSettings) {
    PredefinedMessage m{QStringLiteral("Outage"), QStringLiteral("warning"),  QStringLiteral("30"),
                        QStringLiteral("yes"),    QStringLiteral("Regional"), QStringLiteral("Mail is down")};
    EXPECT_EQ(messageListEntry(m), QStringLiteral("[Outage] Mail is down"));
    // A lower-case "warning" and "yes" are still taken as type 1 and append on, and the summary
    // spells the type "Warning", unlike the filter, which matches case.
    PredefinedChoice c = predefinedChoice(m);
    EXPECT_EQ(c.typeIndex, 1);
    EXPECT_EQ(c.validityText, QStringLiteral("30"));
    EXPECT_TRUE(c.validityTicked);
    EXPECT_EQ(c.scopeIndex, 1);
    EXPECT_TRUE(c.append);
    EXPECT_EQ(c.summary,
              QStringLiteral("Message Type: Warning\r\nValid for: 30 minute(s)\r\nApplies to: Selected "
                             "Sites\r\nAppend Text: Yes\r\n\r\nMail is down"));

    m = {QStringLiteral("c"),  QStringLiteral("Odd"),        QStringLiteral("0"),
         QStringLiteral("No"), QStringLiteral("Everywhere"), QStringLiteral("t")};
    // An unknown type or scope gives no index. Validity "0" leaves the box unticked with 15, and
    // the summary shows "doesn't expire" and drops the type and scope lines.
    c = predefinedChoice(m);
    EXPECT_FALSE(c.typeIndex);
    EXPECT_FALSE(c.scopeIndex);
    EXPECT_FALSE(c.validityTicked);
    EXPECT_EQ(c.validityText, QStringLiteral("15"));
    EXPECT_FALSE(c.append);
    EXPECT_EQ(c.summary, QStringLiteral("Expires after: (doesn't expire)\r\nAppend Text: No\r\n\r\nt"));
}

TEST(PredefinedChoice, ValidityOutsideTheRangeIsHeldInIt) {
    // An empty validity would otherwise send a message that has already expired.
    const std::pair<const char*, const char*> cases[] = {
        {"", "1"}, {"abc", "1"}, {"9999", "720"}, {"45", "45"}};
    // Empty or non-numeric text becomes 1, values over 720 become 720, and the summary quotes the
    // held value.
    for (const auto& [minutes, expected] : cases) {
        PredefinedMessage m{};
        m[MsgPartValidity] = QString::fromLatin1(minutes);
        const PredefinedChoice c = predefinedChoice(m);
        EXPECT_TRUE(c.validityTicked) << minutes;
        EXPECT_EQ(c.validityText, QString::fromLatin1(expected)) << minutes;
        EXPECT_TRUE(c.summary.contains(QStringLiteral("Valid for: ") + QString::fromLatin1(expected) +
                                       QStringLiteral(" minute(s)")));
    }
}

TEST(PredefinedChoice, SummaryWrapsAtTheNextBlankAfterEvery80thCharacter) {
    // With no blank the text is never broken, however long.
    EXPECT_EQ(wrapSummaryText(QString(200, QLatin1Char('x'))), QString(200, QLatin1Char('x')));
    // A blank at position 80 exactly becomes the first break.
    const QString at80 = QString(79, QLatin1Char('a')) + QStringLiteral(" b");
    EXPECT_EQ(wrapSummaryText(at80), QString(79, QLatin1Char('a')) + QStringLiteral("\r\nb"));
    // Past 80 the next blank breaks; blanks before 80 stay; a second break waits for 160.
    const QString text = QStringLiteral("a ") + QString(80, QLatin1Char('b')) + QStringLiteral(" c d ") +
                         QString(80, QLatin1Char('e')) + QStringLiteral(" f");
    const QString expected = QStringLiteral("a ") + QString(80, QLatin1Char('b')) +
                             QStringLiteral("\r\nc d ") + QString(80, QLatin1Char('e')) +
                             QStringLiteral("\r\nf");
    EXPECT_EQ(wrapSummaryText(text), expected);
}

TEST(ValidityBox, LeavingItKeepsTheMinutesInRange) {
    // Zero becomes 1, and a number too long for any integer becomes 720 just like 999.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "1"},     {"999", "720"}, {"", "1"},    {"99999999999999", "720"},
        {"720", "720"}, {"1", "1"},     {"15", "15"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(validatedTimeText(QString::fromLatin1(text)), QString::fromLatin1(expected)) << text;
}

TEST(KeyFilters, ValidityTakesDigitsAndBackspaceOnly) {
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_TRUE(timeKeyAllowed(QLatin1Char(c)));
    // Character 8 is the backspace.
    EXPECT_TRUE(timeKeyAllowed(QChar(8)));
    for (const char c : {'-', '.', 'a', ' ', '\r'})
        EXPECT_FALSE(timeKeyAllowed(QLatin1Char(c))) << c;
}

TEST(KeyFilters, MessageTextNeverCarriesBreaks) {
    // Each of CR, LF, tab, NUL and the paragraph separator becomes one blank: "\r\n" gives two
    // blanks, and NUL followed by the separator gives two more.
    EXPECT_EQ(messageTextClean(QStringLiteral("a\r\nb\tc") + QChar(0) + QChar::ParagraphSeparator +
                               QStringLiteral("d")),
              QStringLiteral("a  b c  d"));
    // Longer text is cut to kMaxFreeTextLength.
    EXPECT_EQ(messageTextClean(QString(1030, QLatin1Char('x'))).size(), kMaxFreeTextLength);
}

// A text cut to a length keeps whole characters as the reader sees them: a letter with its accent,
// a character of two UTF-16 units; and its length counts characters, not units.
TEST(KeyFilters, ACutKeepsWholeCharacters) {
    // One letter with a combining accent, two UTF-16 units.
    const QString accented = QStringLiteral("e") + QChar(0x0301);
    // One character stored as a surrogate pair, two UTF-16 units.
    const QString face = QString::fromUcs4(U"\U0001F600");
    const QString w1023(1023, QLatin1Char('w'));
    const struct {
        QString text;
        qsizetype count;
        QString kept;
    } cases[] = {
        {w1023 + accented + "x", 1024, w1023},
        {w1023 + face, 1024, w1023},
        {w1023 + "e" + face, 1024, w1023 + "e"},
        {QString(1024, QLatin1Char('w')) + accented, 1024, QString(1024, QLatin1Char('w'))},
        {"short", 1024, "short"},
        {accented + accented, 0, ""},
    };
    // In each case the kept text is the longest start of at most count UTF-16 units that splits no
    // letter from its accent and no surrogate pair. For example, 1023 w's plus the accented letter
    // would need 1025 units, so the letter is dropped whole.
    for (const auto& c : cases) {
        EXPECT_EQ(leftWholeCharacters(c.text, c.count), c.kept) << c.text.size();
        // messageTextClean is expected to make the same cut where the count is the free-text
        // limit.
        if (c.count == kMaxFreeTextLength) {
            EXPECT_EQ(messageTextClean(c.text), c.kept) << c.text.size();
        }
    }
    // Gives 4 because the accent counts apart from its letter while each face counts once; a lone
    // high surrogate counts as one.
    EXPECT_EQ(characterCount(face + accented + face), 4);
    EXPECT_EQ(characterCount(QString(1, QChar(0xD83D))), 1);
}

} // namespace
