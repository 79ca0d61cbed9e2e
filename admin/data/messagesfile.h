#pragma once

#include <array>

namespace rl {

/// Which of the three message types ("Info", "Warning", "Critical", exact case) the complete
/// predefined messages use; the start-up enables the matching filter options.
using MessageTypesFound = std::array<bool, 3>;

/// Fills `PredefinedMessages` and `MessageCount` from "RunlineMessages.ini" of the all-users data
/// folder: six lines a message, lines beginning with ";" skipped, an incomplete last message
/// stored but not counted. A missing file holds no message. Reading stops at the first message
/// past the table's 101 slots, and no more of the file is read than those can fill; either cut is
/// traced once. Throws RunlineError when the file exists but cannot be read.
MessageTypesFound ReadPredefinedMessages();

} // namespace rl
