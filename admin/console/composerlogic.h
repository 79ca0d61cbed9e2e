#pragma once

#include "common/predefinedmessage.h"

#include <QChar>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// The composer's decisions, apart from any window: which controls the chosen message source
// enables, which Sites count as chosen, when a send is allowed, which predefined messages a type
// filter lists and what choosing one of them sets.

namespace rl {

/// The message source options optionMessage(0..2).
enum MessageSource : int { SourcePredefined = 0, SourceFreeText = 1, SourceCommand = 2 };

/// Light yellow marks the control that holds the message; the others are white (colour references).
inline constexpr quint32 kSourceHighlightColour = 0xC0FFFF;
inline constexpr quint32 kSourcePlainColour = 0xFFFFFF;

inline constexpr int kComposerSiteSlots = 42;

/// What the enable pass reads from the window.
struct ComposerState {
    int source = SourcePredefined;
    QString freeText;
    /// chkTime ticked.
    bool validityTicked = false;
    bool settingsChanged = false;
    /// optionRegions(0), "All Sites", is chosen.
    bool allSites = false;
    std::array<bool, 4> filterEnabled{};
    /// The last Site slot in use (-1 for none); only slots 0 to siteCount are looked at.
    int siteCount = -1;
    std::array<bool, kComposerSiteSlots> siteLive{};
    std::array<bool, kComposerSiteSlots> siteTicked{};
};

/// What the enable pass sets. Site boxes above siteCount are left as they are.
struct ComposerControls {
    /// chkTime, chkTimeStamp, chkAlert, chkAppend and txtAppendMessage.
    bool messageSettingsEnabled = false;
    bool lstMessageEnabled = false;
    bool txtMessageEnabled = false;
    bool comboSpecialCommandEnabled = false;
    bool butCopyEnabled = false;
    bool optionTypeEnabled = false;
    quint32 lstMessageBackColour = kSourcePlainColour;
    quint32 txtMessageBackColour = kSourcePlainColour;
    quint32 comboSpecialCommandBackColour = kSourcePlainColour;
    std::array<bool, 4> filterEnabled{};
    bool messagePresent = false;

    std::array<bool, kComposerSiteSlots> siteBoxEnabled{};
    std::array<bool, kComposerSiteSlots> siteBoxTicked{};
    /// Ticked live Sites (with "Selected Sites..."), or live Sites (with "All Sites").
    int chosenSites = 0;
    /// The caption of optionRegions(1); nothing when it stays as it is.
    std::optional<QString> selectedSitesCaption;
    /// The five selection buttons butOffices(0..4).
    bool selectionButtonsEnabled = false;
    /// txtTime, UpDown1 and labExpiryTime.
    bool validityEnabled = false;
    bool butOkEnabled = false;
};

/// The form-wide enable pass over one reading of the window.
ComposerControls composerControls(const ComposerState& state);

/// "Selected Sites..  (n)" as the scope option shows it while chosen.
QString selectedSitesCaption(int count);

/// The word a type filter looks for in a message's type: "Info", "Warning", "Critical", or the
/// empty word of the filter that lists every message.
QString messageFilterWord(int filterIndex);
/// The rows (in table order) of the first `count` predefined messages that a filter lists: those
/// whose type holds the filter word, case-sensitively. The empty word lists every message that has
/// a type.
QList<int> filteredMessageRows(int filterIndex, const PredefinedMessage* messages, int count);
/// "[" + caption + "] " + text: a predefined message as the list shows it.
QString messageListEntry(const PredefinedMessage& message);

/// What choosing a predefined message sets in the composer.
struct PredefinedChoice {
    /// optionType to choose; nothing for a type that is none of the three.
    std::optional<int> typeIndex;
    /// txtTime's text and chkTime.
    QString validityText;
    bool validityTicked = false;
    /// optionRegions to choose; nothing for a scope that is neither GLOBAL nor REGIONAL.
    std::optional<int> scopeIndex;
    bool append = false;
    /// The message's summary: its settings, then its text broken into lines of about 80.
    QString summary;
};
PredefinedChoice predefinedChoice(const PredefinedMessage& message);

/// Breaks a text for the summary tip: after every 80th character the next blank becomes CR LF.
QString wrapSummaryText(const QString& text);

/// The validity minutes as they stay when txtTime is left: a value below 1 becomes "1", above 720
/// (or past a 32-bit number) "720"; a value in range keeps its text.
QString validatedTimeText(const QString& text);

/// Keys the validity box takes: the digits and Backspace.
bool timeKeyAllowed(QChar key);

/// The free text holds at most this many characters.
inline constexpr int kMaxFreeTextLength = 1024;

/// The free text as one line of the message file: CR, LF, TAB and NUL become blanks, and the text
/// is cut to kMaxFreeTextLength characters.
QString messageTextClean(const QString& text);

/// The start of text that fits in count UTF-16 units, cut where a character as the reader sees it
/// ends: never between a letter and its accents, nor inside a character of two units.
QString leftWholeCharacters(const QString& text, qsizetype count);

/// How many Unicode characters text holds (a character of two UTF-16 units is one).
qsizetype characterCount(QStringView text);

/// The message type words that a free-text message's type option gives ("INFO", "WARNING",
/// "CRITICAL"), by optionType index.
QString messageTypeWord(int typeIndex);

} // namespace rl
