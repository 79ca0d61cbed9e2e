#pragma once

#include <QString>

namespace platform {

/// The name the current user logged in with (the effective user's account name).
QString loginName();

/// This computer's host name.
QString hostName();

} // namespace platform
