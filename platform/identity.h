#pragma once

#include <QString>

namespace platform {

/// The name the current user logged in with (the effective user's account name).
QString loginName();

/// The user who started the program: when it runs as root under sudo, the user who ran sudo
/// (SUDO_USER); else loginName().
QString invokingUserName();

/// This computer's host name.
QString hostName();

} // namespace platform
