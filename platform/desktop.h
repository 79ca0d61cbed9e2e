#pragma once

namespace platform::desktop {

/// True when the window in front is a program's window as high as its monitor: the active window
/// of the desktop (not the desktop or the shell's own window) whose height equals the height of
/// the monitor it is on (the one holding its centre; the whole screen without monitors). Its
/// width is not looked at. False when there is no desktop to ask.
bool isFullScreenWindowInFront();

} // namespace platform::desktop
