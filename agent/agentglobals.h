#pragma once

#include <QString>

// The agent's process-wide values, under the names the rest of the agent knows them by. Start-up
// and the poll set them; the banner, its tray icon and its menus read them.
// resetAgentGlobals() puts every value back to its start-up state (for tests).

namespace rl::agent {

/// "v" + major + "." + minor + "." + revision, and "Runline Agent" + " " + that version.
extern QString AppVersion;
extern QString AppTitle;

/// The agent's all-users data folder (its debug log lives there).
extern QString AgentDataFolder;

/// The machine's adapter addresses joined by "+", as logged at start-up.
extern QString LocalIPList;

/// Monitors found at start-up, at most 8.
extern int MonitorCount;

/// Set by the suppression rules at every counted poll: while set, the banner does not fade up.
extern bool Suppressed;
/// A full-screen program in front suppresses the banner (line 11 of the last file read).
extern bool FullScreenRule;
/// The banner flashes (line 13).
extern bool AlertOn;
/// The text stands still and blinks (popup menu's Pause).
extern bool Paused;
/// The popup menu offers Exit (line 14).
extern bool AllowUnload;
/// The popup menu's custom item, its caption and address (lines 17 to 19).
extern bool ShowCustomMenu;
extern QString CustomMenuText;
extern QString CustomMenuURL;
/// No Send to Tray button or menu item (line 26).
extern bool RemoveTray;
/// The word the popup menu leaves for the banner to act on.
extern QString PopupMenuCommand;
/// Set by the message window's Send to Tray button.
extern bool SendToTrayRequested;

void resetAgentGlobals();

} // namespace rl::agent
