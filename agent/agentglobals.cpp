/*
 * Defines the agent's process-wide values at their start-up state, and puts them all back to that
 * state on demand.
 */
#include "agent/agentglobals.h"

#include "agent/agentlog.h"

namespace rl::agent {

QString AppVersion;
QString AppTitle;
QString AgentDataFolder;
QString LocalIPList;
int MonitorCount = 0;
bool Suppressed = false;
// FullScreenRule starts true, so a full-screen program suppresses the banner until a file that is
// read says otherwise.
bool FullScreenRule = true;
bool AlertOn = false;
bool Paused = false;
bool AllowUnload = false;
bool ShowCustomMenu = false;
QString CustomMenuText;
QString CustomMenuURL;
bool RemoveTray = false;
QString PopupMenuCommand;
bool SendToTrayRequested = false;

void resetAgentGlobals() {
    // The log is closed first, so a reset also turns debug logging off.
    CloseAgentLog();
    AppVersion.clear();
    AppTitle.clear();
    AgentDataFolder.clear();
    LocalIPList.clear();
    MonitorCount = 0;
    Suppressed = false;
    FullScreenRule = true;
    AlertOn = false;
    Paused = false;
    AllowUnload = false;
    ShowCustomMenu = false;
    CustomMenuText.clear();
    CustomMenuURL.clear();
    RemoveTray = false;
    PopupMenuCommand.clear();
    SendToTrayRequested = false;
}

} // namespace rl::agent
