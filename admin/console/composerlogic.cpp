/*
 * Works out the composer's control states from one reading of the window, and prepares the text of
 * predefined and free-text messages. composerControls takes a ComposerState and returns a
 * ComposerControls. The message source decides which message control is enabled and highlighted,
 * and the Site loop counts the chosen Sites. That count, whether a message is present and whether
 * settings changed together decide whether OK is enabled. predefinedChoice turns a table row into
 * type, validity, scope and append settings plus a summary, using validatedTimeText and
 * wrapSummaryText. messageTextClean flattens free text to one line and cuts it with
 * leftWholeCharacters so no character is split.
 */
#include "admin/console/composerlogic.h"

#include "common/numbers.h"
#include "common/textfile.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rl {

namespace {
// The line break used inside the summary, and the one wrapSummaryText puts in place of a blank.
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

ComposerControls composerControls(const ComposerState& state) {
    ComposerControls c;

    const bool predefined = state.source == SourcePredefined;
    const bool freeText = state.source == SourceFreeText;
    const bool command = state.source == SourceCommand;
    c.messageSettingsEnabled = !command;
    c.lstMessageEnabled = predefined;
    c.txtMessageEnabled = freeText;
    c.comboSpecialCommandEnabled = command;
    c.butCopyEnabled = predefined;
    c.optionTypeEnabled = freeText;
    c.lstMessageBackColour = predefined ? kSourceHighlightColour : kSourcePlainColour;
    c.txtMessageBackColour = freeText ? kSourceHighlightColour : kSourcePlainColour;
    c.comboSpecialCommandBackColour = command ? kSourceHighlightColour : kSourcePlainColour;
    for (int i = 0; i < 4; ++i)
        c.filterEnabled[i] = predefined && state.filterEnabled[i];
    // Only the free-text source can lack a message, and text of blanks alone counts as none; the
    // predefined and command sources always count as present.
    c.messagePresent = !freeText || !state.freeText.trimmed().isEmpty();

    // Every box starts disabled, while the ticks are copied from the window so that slots above
    // the last one keep theirs.
    c.siteBoxEnabled = {};
    c.siteBoxTicked = state.siteTicked;
    // Clamped so a siteCount past the last slot cannot index beyond the arrays; a siteCount of -1
    // runs the loop zero times.
    const int last = std::min(state.siteCount, kComposerSiteSlots - 1);
    int count = 0;
    for (int i = 0; i <= last; ++i) {
        const bool live = state.siteLive[i];
        // With All Sites the boxes are locked and ticked exactly where a Site is live, and every
        // live Site counts. Otherwise only ticked live Sites count, so live {0,1,2} with ticks
        // {1,3} gives 1.
        if (state.allSites) {
            c.siteBoxEnabled[i] = false;
            c.siteBoxTicked[i] = live;
            if (live)
                ++count;
        } else {
            c.siteBoxEnabled[i] = live;
            if (live && state.siteTicked[i])
                ++count;
        }
    }
    c.chosenSites = count;
    // Left unset under All Sites, so that option's caption keeps whatever it shows.
    if (!state.allSites)
        c.selectedSitesCaption = selectedSitesCaption(count);
    c.selectionButtonsEnabled = !state.allSites;

    c.validityEnabled = c.messageSettingsEnabled && state.validityTicked;
    // OK needs a change, at least one chosen Site and a message.
    c.butOkEnabled = state.settingsChanged && count > 0 && c.messagePresent;
    return c;
}

QString selectedSitesCaption(int count) {
    return QStringLiteral("Selected Sites...") + QStringLiteral("  (") + QString::number(count) +
           QStringLiteral(")");
}

QString messageFilterWord(int filterIndex) {
    switch (filterIndex) {
    case 0:
        return QStringLiteral("Info");
    case 1:
        return QStringLiteral("Warning");
    case 2:
        return QStringLiteral("Critical");
    default:
        // Any other index gives the empty word, which filteredMessageRows treats as listing every
        // message that has a type.
        return {};
    }
}

QList<int> filteredMessageRows(int filterIndex, const PredefinedMessage* messages, int count) {
    const QString word = messageFilterWord(filterIndex);
    QList<int> rows;
    for (int k = 0; k < count; ++k) {
        const QString& type = messages[k][MsgPartType];
        // An empty word is found in any type that has a character, and in no empty one.
        const bool listed = word.isEmpty() ? !type.isEmpty() : type.contains(word, Qt::CaseSensitive);
        if (listed)
            rows.append(k);
    }
    return rows;
}

QString messageListEntry(const PredefinedMessage& message) {
    return QStringLiteral("[") + message[MsgPartCaption] + QStringLiteral("] ") + message[MsgPartText];
}

PredefinedChoice predefinedChoice(const PredefinedMessage& message) {
    PredefinedChoice choice;
    const QString type = message[MsgPartType].toUpper();
    const QString minutes = message[MsgPartValidity].toUpper();
    const QString scope = message[MsgPartScope].toUpper();
    const QString append = message[MsgPartAppend].toUpper();

    QString summary;
    if (type == QLatin1String("INFO")) {
        choice.typeIndex = 0;
        summary += QStringLiteral("Message Type: Informational") + kCrLf;
    } else if (type == QLatin1String("WARNING")) {
        choice.typeIndex = 1;
        summary += QStringLiteral("Message Type: Warning") + kCrLf;
    } else if (type == QLatin1String("CRITICAL")) {
        choice.typeIndex = 2;
        summary += QStringLiteral("Message Type: Critical") + kCrLf;
    }

    // "0" means the message never expires; any other text, including empty, goes through the range
    // check.
    if (minutes != QLatin1String("0")) {
        // A validity that is empty or out of range would send a message that has already expired
        // (or never does): it is held to the 1..720 minutes the box itself allows.
        choice.validityText = validatedTimeText(minutes);
        choice.validityTicked = true;
        summary += QStringLiteral("Valid for: ") + choice.validityText + QStringLiteral(" minute(s)") + kCrLf;
    } else {
        // The box is reset to 15 minutes with its tick cleared, so the predefined message keeps no
        // expiry.
        choice.validityText = QStringLiteral("15");
        choice.validityTicked = false;
        summary += QStringLiteral("Expires after: (doesn't expire)") + kCrLf;
    }

    if (scope == QLatin1String("GLOBAL")) {
        choice.scopeIndex = 0;
        summary += QStringLiteral("Applies to: All Sites") + kCrLf;
    } else if (scope == QLatin1String("REGIONAL")) {
        choice.scopeIndex = 1;
        summary += QStringLiteral("Applies to: Selected Sites") + kCrLf;
    }

    // Only "YES", in any letter case since the text was upper-cased, sets append; anything else
    // means no.
    choice.append = append == QLatin1String("YES");
    summary += (choice.append ? QStringLiteral("Append Text: Yes") : QStringLiteral("Append Text: No")) +
               kCrLf + kCrLf;

    summary += wrapSummaryText(message[MsgPartText]);
    choice.summary = summary;
    return choice;
}

QString wrapSummaryText(const QString& text) {
    QString out;
    // Reserves room for the wrapped text, allowing about one extra unit per 40 characters for the
    // CR LF pairs.
    out.reserve(text.size() + text.size() / 40);
    bool pending = false;
    for (int i = 0; i < text.size(); ++i) {
        // Positions count from 1, so index 79 is the 80th character; from there the next blank,
        // that one included, is replaced by CR LF. With a blank at index 85 in 100 characters, out
        // is 85 characters, CR LF, then the last 14.
        const int position = i + 1;
        if (position % 80 == 0)
            pending = true;
        if (pending && text[i] == QLatin1Char(' ')) {
            out += kCrLf;
            pending = false;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString validatedTimeText(const QString& text) {
    // Text that is not finite or does not fit a 32-bit integer gives "720". "0.4" rounds to 0 and
    // gives "1". An in-range value returns the text unchanged, so "3.4" stays "3.4".
    const double value = RoundHalfEven(Val(text));
    if (!std::isfinite(value) || value > std::numeric_limits<qint32>::max() ||
        value < std::numeric_limits<qint32>::min())
        return QStringLiteral("720");
    if (value < 1)
        return QStringLiteral("1");
    if (value > 720)
        return QStringLiteral("720");
    return text;
}

bool timeKeyAllowed(QChar key) {
    // Unicode 8 is Backspace.
    return (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key.unicode() == 8;
}

QString messageTextClean(const QString& text) {
    // QTextEdit reports its own paragraph and line separators for pasted breaks.
    QString one = text;
    one.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    one.replace(QChar::LineSeparator, QLatin1Char(' '));
    // The cut comes after the cleaning, so the limit counts the text as it will be stored.
    return leftWholeCharacters(lineSafe(one), kMaxFreeTextLength);
}

QString leftWholeCharacters(const QString& text, qsizetype count) {
    // count is in UTF-16 units, not characters.
    if (text.size() <= count)
        return text;
    if (count <= 0)
        return {};
    // Whether a place is a boundary depends on what comes before it and the character at it, so
    // the finder reads no further than that: a megabyte of text costs no more than its start.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData(),
                                  std::min(text.size(), count + 2));
    graphemes.setPosition(count);
    // When count falls inside a character, the cut backs off to its start. A count of 1024 between
    // the two units of a pair gives 1023.
    const qsizetype cut = graphemes.isAtBoundary() ? count : graphemes.toPreviousBoundary();
    // toPreviousBoundary returns -1 when there is no earlier boundary; max turns that into an
    // empty result.
    return text.left(std::max<qsizetype>(cut, 0));
}

qsizetype characterCount(QStringView text) {
    qsizetype pairs = 0;
    // Each high unit followed by a low one is counted once and subtracted; a lone surrogate still
    // counts as one character.
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate())
            ++pairs;
    return text.size() - pairs;
}

QString messageTypeWord(int typeIndex) {
    switch (typeIndex) {
    case 1:
        return QStringLiteral("WARNING");
    case 2:
        return QStringLiteral("CRITICAL");
    // Every index other than 1 and 2, 0 included, gives INFO.
    default:
        return QStringLiteral("INFO");
    }
}

} // namespace rl
