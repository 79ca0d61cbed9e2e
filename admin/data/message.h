#pragma once

#include "common/seams.h"

#include <QString>

namespace rl {

/// The console's one message box: titled AppTitle, the text traced first when traceIt is set, the
/// refresh countdown held off (a MessageBoxOpen stands) while it waits. style is the original's combined
/// number (buttons + icon + default button, e.g. 48 for an exclamation with Ok, 36 for a Yes/No
/// question). Returns the button chosen.
MsgAnswer Message(const QString& text, int style, bool traceIt);

/// The classic style numbers the console uses.
namespace MsgStyle {
inline constexpr int OkOnly = 0;
inline constexpr int YesNo = 4;
inline constexpr int YesNoCancel = 3;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int DefaultButton2 = 256;
} // namespace MsgStyle

} // namespace rl
