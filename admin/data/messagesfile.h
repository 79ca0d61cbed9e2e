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

/// The console's start-up: fills `PredefinedMessages` and `MessageCount` from "RunlineMessages.ini"
/// of the all-users data folder, as the reader below reads it, and traces every line read, a
/// missing file, and either cut once. Throws RunlineError when the file exists but cannot be read.
MessageTypesFound ReadPredefinedMessages();
/// The one reader of the file, into a table that alone it fills and looks at (the configuration
/// dialog keeps at most 100 messages where the start-up keeps 101): six lines a message, lines
/// beginning with ";" skipped, an incomplete last message stored but not counted. A missing file
/// holds no message. The table's size is the cap: reading stops at the first message past it,
/// and no more of the file is read than the table can fill. count receives the complete
/// messages. It only looks: nothing is traced. Throws RunlineError as above.
MessageTypesFound ReadPredefinedMessages(std::span<PredefinedMessage> table, qint16& count);

/// The file's lines for these messages: six lines a message in part order, each value made
/// line-safe (a line break inside a value would shift every later message).
QStringList messagesFileLines(std::span<const PredefinedMessage> messages);

} // namespace rl
