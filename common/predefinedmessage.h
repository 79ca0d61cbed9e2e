#pragma once

#include <QString>

#include <array>

namespace rl {

/// The predefined-message file in the all-users data folder: six lines per message, lines that
/// begin with ";" are comments.
inline const QString kMessagesFileName = QStringLiteral("RunlineMessages.ini");

/// One predefined message: its six parts in file order.
using PredefinedMessage = std::array<QString, 6>;

/// The parts of a predefined message by index.
enum PredefinedMessagePart : int {
    MsgPartCaption = 0,  ///< the list caption (category)
    MsgPartType = 1,     ///< "Info", "Warning" or "Critical"
    MsgPartValidity = 2, ///< minutes, "0" for none
    MsgPartAppend = 3,   ///< "Yes" or "No"
    MsgPartScope = 4,    ///< "Global" or "Regional"
    MsgPartText = 5,     ///< the message text
};

} // namespace rl
