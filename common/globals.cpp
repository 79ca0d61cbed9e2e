/*
 * Defines the console's process-wide state with its start-up values, and resetConsoleGlobals,
 * which puts each value back to that state. The Site table starts with all 43 slots vacant and
 * SiteCount at -1, so no Site is stored. The message table starts default-filled with a count of
 * 0. versionText formats this build's version numbers.
 */
#include "common/globals.h"

#include "common/tracelog.h"

namespace rl {

QString AppVersion;
QString AppTitle;
QString AllUsersDataFolder;
QString PerUserDataFolder;
QString ProgramFilesFolder;
int TraceLogFileNumber = 0;
AgentSettingsRecord AgentSettings;
QString ActiveProfileDescription;

namespace {
// Builds a Site table with every slot holding Site::vacant(). Both the start-up value and the
// reset use it, so the two tables cannot differ.
std::array<Site, kSiteTableSlots> vacantSites() {
    std::array<Site, kSiteTableSlots> table;
    table.fill(Site::vacant());
    return table;
}
} // namespace

std::array<Site, kSiteTableSlots> Sites = vacantSites();
qint16 SiteCount = -1;
std::array<PredefinedMessage, kMessageTableSlots> PredefinedMessages;
qint16 MessageCount = 0;
QString APPENDMESSAGE;
qint16 SITEREFRESHPERIOD = 0;
qint32 UPDATECHECKFREQUENCY = 0;
QString INTERNETSETTINGSSOURCE;
QString INTERNETCONNECTIONTYPE;
QString INTERNETPROXYADDRESS;
QString INTERNETPROXYPORT;
QString INTERNETPROXYUSERNAME;
QString INTERNETPROXYPASSWORD;
bool SettingsChanged = false;
bool PreviewPaused = false;
bool ConfigDialogOpen = false;
bool SendConfirmed = false;
bool AllSitesSelected = false;
QString PopupMenuCommand;
QString OutputMenuCommand;
QString VariableMenuCommand;
QString InfoFileName;
QString ProposedMessageText;

void resetConsoleGlobals() {
    // The trace log is closed first, before TraceLogFileNumber is reset below.
    CloseLogFile();
    AppVersion.clear();
    AppTitle.clear();
    AllUsersDataFolder.clear();
    PerUserDataFolder.clear();
    ProgramFilesFolder.clear();
    TraceLogFileNumber = 0;
    AgentSettings = {};
    ActiveProfileDescription.clear();
    Sites = vacantSites();
    SiteCount = -1;
    PredefinedMessages.fill(PredefinedMessage{});
    MessageCount = 0;
    APPENDMESSAGE.clear();
    SITEREFRESHPERIOD = 0;
    UPDATECHECKFREQUENCY = 0;
    INTERNETSETTINGSSOURCE.clear();
    INTERNETCONNECTIONTYPE.clear();
    INTERNETPROXYADDRESS.clear();
    INTERNETPROXYPORT.clear();
    INTERNETPROXYUSERNAME.clear();
    INTERNETPROXYPASSWORD.clear();
    SettingsChanged = false;
    PreviewPaused = false;
    ConfigDialogOpen = false;
    SendConfirmed = false;
    AllSitesSelected = false;
    PopupMenuCommand.clear();
    OutputMenuCommand.clear();
    VariableMenuCommand.clear();
    InfoFileName.clear();
    ProposedMessageText.clear();
}

} // namespace rl

#include "common/version.h"

namespace rl {
// QString::arg prints the integers without leading zeros, so major 1, minor 5 and revision 1 give
// "v1.5.1".
QString versionText() {
    return QStringLiteral("v%1.%2.%3").arg(RUNLINE_VERSION_MAJOR).arg(RUNLINE_VERSION_MINOR).arg(RUNLINE_VERSION_REVISION);
}
} // namespace rl
