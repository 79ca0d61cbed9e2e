#include "platform/desktop.h"

// Desktops without a window manager protocol to ask: no window is ever seen as full-screen.

namespace platform::desktop {

bool isFullScreenWindowInFront() {
    return false;
}

} // namespace platform::desktop
