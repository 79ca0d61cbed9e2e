#pragma once

#include <QString>

namespace platform {

/// Hands a document, folder or address to the desktop's default handler.
/// Returns true when the desktop accepted the request.
bool openWithDesktop(const QString& target);

} // namespace platform
