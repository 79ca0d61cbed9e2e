#pragma once

#include <QString>

namespace rl {

/// Opens a document, folder or web address with the desktop's default handler. A local file or
/// folder that does not exist gives false and opens nothing (the desktop would report success).
bool ShellOpen(const QString& target);

/// What the openDocument seam does outside tests: platform::openWithDesktop, its brief wait for
/// the opener's exit status made away from the window's thread while the window goes on.
bool openWithDesktopProgram(const QString& target);

/// Blocks for seconds (rounded to the nearest millisecond, halves to even) without processing
/// events. 0 yields the processor and returns.
void SleepSeconds(float seconds);

} // namespace rl
