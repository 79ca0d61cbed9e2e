#include "common/globals.h"

#include "common/tracelog.h"

namespace rl {

QString AppVersion;
QString AppTitle;
QString AllUsersDataFolder;
QString PerUserDataFolder;
int TraceLogFileNumber = 0;
AgentSettingsRecord AgentSettings;
QString ActiveProfileDescription;

void resetConsoleGlobals() {
    CloseLogFile();
    AppVersion.clear();
    AppTitle.clear();
    AllUsersDataFolder.clear();
    PerUserDataFolder.clear();
    TraceLogFileNumber = 0;
    AgentSettings = {};
    ActiveProfileDescription.clear();
}

} // namespace rl

#include "common/version.h"

namespace rl {
QString versionText() {
    return QStringLiteral("v%1.%2.%3").arg(RUNLINE_VERSION_MAJOR).arg(RUNLINE_VERSION_MINOR).arg(RUNLINE_VERSION_REVISION);
}
} // namespace rl
