#pragma once

#include <QString>

namespace platform {

/// Hands a document, folder or address to the desktop's default handler. With the desktop's
/// opener program (xdg-open) installed, it is run and its exit status waited for briefly: an
/// opener that ends with a failure (no program for the document: "no method available") gives
/// false; one that ends well, or is still running after openerWaitMs (it waits for the program
/// it started), counts as opened. Without the opener, Qt's own desktop services are asked.
/// The opener inherits no descriptor but 0-2. Blocks for up to openerWaitMs: run it away from a
/// window's thread.
bool openWithDesktop(const QString& target);

/// Whether the desktop's opener program is installed (openWithDesktop then blocks while it waits).
bool hasDesktopOpener();

/// How long openWithDesktop waits for the opener's exit status: 2000 ms.
inline constexpr int kOpenerWaitMs = 2000;

} // namespace platform
