#pragma once

#include "common/agentprofile.h"

#include <QString>

// The console's process-wide state, under the names the rest of the code knows it by.
// resetConsoleGlobals() puts every value back to its start-up state (for tests).

namespace rl {

/// "v" + major + "." + minor + "." + revision, and the product name with it.
extern QString AppVersion;
extern QString AppTitle;

/// The console's two data folders (no trailing separator).
extern QString AllUsersDataFolder;
extern QString PerUserDataFolder;

/// Non-zero while the trace log is open.
extern int TraceLogFileNumber;

/// The display settings of the agent profile loaded last, and that profile's description.
extern AgentSettingsRecord AgentSettings;
extern QString ActiveProfileDescription;

void resetConsoleGlobals();

} // namespace rl

namespace rl {
/// "v" + major + "." + minor + "." + revision of this build, without leading zeros.
QString versionText();
} // namespace rl
