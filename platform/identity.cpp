/*
 * Names the current user and the machine. loginName goes from the effective user's account entry
 * to USER, LOGNAME, then the user id's digits; invokingUserName takes SUDO_USER only when running
 * as root.
 */
#include "platform/identity.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace platform {

QString loginName() {
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    // Containers may run under a user id without an account entry.
    for (const char* variable : {"USER", "LOGNAME"})
        if (const QString name = qEnvironmentVariable(variable); !name.isEmpty())
            return name;
    // Last resort, never empty: user id 1001 gives "1001".
    return QString::number(geteuid());
}

QString invokingUserName() {
    if (geteuid() == 0)
        if (const QString name = qEnvironmentVariable("SUDO_USER"); !name.isEmpty())
            return name;
    return loginName();
}

QString hostName() {
    return QSysInfo::machineHostName();
}

} // namespace platform
