#pragma once

#include <QString>

// The suppressed IP ranges of an agent profile as the "Additional Agent Settings" tab edits them:
// a range is a start and an end address joined by "-", the profile holds them joined by "|".
// The addresses are read by the parser the agent reads them with (platform/net.h), so that every
// range the dialog accepts is one the agent applies.

namespace rl {

enum class RangeCheck {
    Valid,     ///< two addresses, the start not above the end
    Malformed, ///< either text is not a dotted IPv4 address
    Reversed,  ///< the start lies above the end
};

/// CheckRange: the start and end texts as the two address boxes hold them (prompt characters
/// already removed). 255.255.255.255 is an address like any other.
RangeCheck checkIPRange(const QString& start, const QString& end);

/// The text of an address box: its text with every "_" (the prompt character) and blank removed.
QString addressBoxText(const QString& boxText);

/// Whether an address box holds nothing but its prompt and dots (its text as QLineEdit::text gives
/// it, or as addressBoxText leaves it).
bool addressBoxEmpty(const QString& boxText);

/// The list item of a range: start + "-" + end, as typed.
QString rangeItem(const QString& start, const QString& end);

/// The refusal shown for a range that cannot be added; empty for a valid one.
QString rangeRefusal(RangeCheck check);

/// Where a "." typed at caret position p of an address box ("___.___.___.___" as displayed) moves
/// the caret: the first digit of the next octet, or -1 when the key goes to the box as it is (p in
/// the last octet). The box moves on by itself once an octet has three digits, so a "." typed
/// right after a full octet has nothing left to do and the caret stays.
int dotCaretTarget(int p, const QString& displayText);

} // namespace rl
