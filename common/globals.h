#pragma once

#include "common/agentprofile.h"
#include "common/predefinedmessage.h"
#include "common/site.h"

#include <QString>

#include <array>

// The console's process-wide state, under the names the rest of the code knows it by.
// resetConsoleGlobals() puts every value back to its start-up state (for tests).

namespace rl {

/// "v" + major + "." + minor + "." + revision, and the product name with it.
extern QString AppVersion;
extern QString AppTitle;

/// The console's two data folders (no trailing separator).
extern QString AllUsersDataFolder;
extern QString PerUserDataFolder;
/// The folder of the files the console ships with it (its help page, the settings a new
/// installation starts from): empty for the program's own folder, where the build and the
/// package put them. Tests point it elsewhere.
extern QString ProgramFilesFolder;

/// Non-zero while the trace log is open.
extern int TraceLogFileNumber;

/// The display settings of the agent profile loaded last, and that profile's description.
extern AgentSettingsRecord AgentSettings;
extern QString ActiveProfileDescription;
/// The Site table: slots 0 to 41 hold Sites (shown as 1 to 42), slot 42 always stays vacant.
/// SiteCount is the index of the last stored Site, -1 for none.
inline constexpr int kSiteTableSlots = 43;
inline constexpr int kMaxSites = 42;
extern std::array<Site, kSiteTableSlots> Sites;
extern qint16 SiteCount;

/// The predefined messages read at start-up; MessageCount counts the complete ones.
inline constexpr int kMessageTableSlots = 101;
extern std::array<PredefinedMessage, kMessageTableSlots> PredefinedMessages;
extern qint16 MessageCount;

/// Administrator settings of "RunlineAdmin.ini" (under their keys).
extern QString APPENDMESSAGE;
/// Minutes between two read-backs of every Site.
extern qint16 SITEREFRESHPERIOD;
/// Weeks between two update checks, 0 for never.
extern qint32 UPDATECHECKFREQUENCY;

/// Internet settings of "RunlineAdmin.ini": "Use IE" takes the system's proxy settings, otherwise
/// a connection type of "Proxy" goes through INTERNETPROXYADDRESS, anything else connects
/// directly. The proxy's port, user name and password are kept but not applied to sessions.
extern QString INTERNETSETTINGSSOURCE;
extern QString INTERNETCONNECTIONTYPE;
extern QString INTERNETPROXYADDRESS;
extern QString INTERNETPROXYPORT;
extern QString INTERNETPROXYUSERNAME;
extern QString INTERNETPROXYPASSWORD;

// Flags and command words by which the console's windows hand results to one another.

/// True while a console message box (or the confirmation dialog) waits: the Site refresh
/// countdown stands still meanwhile.
/// The composition changed since the last send.
extern bool SettingsChanged;
/// The preview of the proposed message is paused.
extern bool PreviewPaused;
/// True while the configuration window is open.
extern bool ConfigDialogOpen;
/// Set by the confirmation dialog; whether the send goes ahead, and whether it goes to all Sites.
extern bool SendConfirmed;
extern bool AllSitesSelected;
/// The word chosen in the preview's sample popup menu (PAUSETOGGLE, VIEWINDIALOG, CUSTOMLINK, ...).
extern QString PopupMenuCommand;
/// The word chosen in the current-output pane's popup menu (SENDTOFREETEXT).
extern QString OutputMenuCommand;
/// The word chosen in the free-text box's variables menu (CANCEL or a variable name).
extern QString VariableMenuCommand;
/// The document the Info window shows, relative to the program folder.
extern QString InfoFileName;
/// The previewed message text (time-stamp prefix, message, append text; variables not replaced).
extern QString ProposedMessageText;

void resetConsoleGlobals();

} // namespace rl

namespace rl {
/// "v" + major + "." + minor + "." + revision of this build, without leading zeros.
QString versionText();
} // namespace rl
