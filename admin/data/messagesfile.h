#pragma once

#include "common/predefinedmessage.h"

#include <QStringList>

#include <array>
#include <span>

namespace rl {

/// The most of the file that the table's 101 messages can use: six lines each, the text at most
/// what a Message Control File carries, and room for comments. A larger file is read that far.
inline constexpr qint64 kMaxMessagesFileBytes = 256 * 1024;
/// Which of the three message types ("Info", "Warning", "Critical", exact case) the complete
/// predefined messages use; the start-up enables the matching filter options.
using MessageTypesFound = std::array<bool, 3>;

/// Fills `PredefinedMessages` and `MessageCount` from "RunlineMessages.ini" of the all-users data
/// folder: six lines a message, lines beginning with ";" skipped, an incomplete last message
/// stored but not counted. A missing file holds no message. Reading stops at the first message
/// past the table's 101 slots, and no more of the file is read than those can fill; either cut is
/// traced once, as is every line read. Throws RunlineError when the file exists but cannot be read.
MessageTypesFound ReadPredefinedMessages();
/// The same reading into another table, which alone it fills and looks at: the configuration
/// dialog keeps at most 100 messages where the start-up keeps 101. The table's size is the cap;
/// count receives the complete messages. The lines are not traced (the start-up has traced them).
MessageTypesFound ReadPredefinedMessages(std::span<PredefinedMessage> table, qint16& count);

/// The file's lines for these messages: six lines a message in part order, each value made
/// line-safe (a line break inside a value would shift every later message).
QStringList messagesFileLines(std::span<const PredefinedMessage> messages);

} // namespace rl
