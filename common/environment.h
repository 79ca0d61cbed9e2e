#pragma once

#include <QString>

namespace rl {

/// The value of an environment variable of this process, with the name compared as the Windows
/// environment compares it: the exact name first, then any name that differs only in case.
/// USERNAME and COMPUTERNAME, when unset or empty, give the login name and the host name.
/// An unset variable gives the empty text.
QString Environ(const QString& name);

} // namespace rl
