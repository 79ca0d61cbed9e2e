#pragma once

namespace platform::desktop {

/// True when the window in front is a program's window as high as the screen: the active window
/// of the desktop (not the desktop or the shell's own window) whose height equals the screen's.
/// Width and position are not looked at. False when there is no desktop to ask.
bool isFullScreenWindowInFront();

} // namespace platform::desktop
