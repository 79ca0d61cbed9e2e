#pragma once

#include "common/textfile.h"

#include <QString>
#include <QStringList>

namespace rl {

/// The 26 display settings of an agent profile, under the upper-case names the profile lines, the
/// legacy settings keys and the Message Control File know them by. The console's active record is
/// the global `AgentSettings` (common/globals.h).
struct AgentSettingsRecord {
    qint32 INFORMATIONALBACKGROUND = 0; ///< colour references: red in the low byte
    qint32 INFORMATIONALFOREGROUND = 0;
    qint32 WARNINGBACKGROUND = 0;
    qint32 WARNINGFOREGROUND = 0;
    qint32 CRITICALBACKGROUND = 0;
    qint32 CRITICALFOREGROUND = 0;
    qint32 DEFAULTRUNLINESPEED = 0; ///< milliseconds between two scroll steps
    qint16 MESSAGEWIDTHPERCENT = 0;
    QString MESSAGEFONTFAMILY;
    qint16 MESSAGEFONTSIZE = 0;
    qint16 SUPPRESSAGENTONFULLSCREENAPP = 0;
    QString SUPPRESSAGENTONIPRANGES; ///< ranges joined by "|"
    qint16 ALLOWUSERTOUNLOADAGENT = 0;
    qint16 MESSAGEPIXELSPERTICK = 0;
    qint16 SHOWCUSTOMAGENTMENUCHOICE = 0;
    QString MENUCHOICETEXT;
    QString MENUCHOICEURL;
    bool XAXISPERCENTAGEMODE = false; ///< true: absolute placement by the two values below
    qint32 XAXISABSOLUTEPOSITIONFROMLEFT = 0;
    qint32 XAXISABSOLUTEWIDTH = 0;
    bool YAXISPERCENTAGEMODE = false; ///< true: absolute placement by the value below
    qint32 YAXISABSOLUTEPOSITIONFROMTOP = 0;
    qint16 YAXISOFFSETPERCENT = 0;
    qint16 REMOVESENDTOTRAYFUNCTIONALITYFROMAGENT = 0;
    qint16 INCLUDELOGOONAGENTMESSAGE = 0;
    QString AGENTLOGOPATH;

    bool operator==(const AgentSettingsRecord&) const = default;
};

/// The default profile every console creates and every Site without a profile of its own uses.
inline const QString kDefaultProfileFile = QStringLiteral("AC000000.def");
/// The number of lines of a profile file: the description and the 26 settings.
inline constexpr int kAgentProfileLineCount = 27;
/// The most of a profile file that its 27 short lines can use; a larger file is read that far
/// and no further, as the other data files are.
inline constexpr qint64 kMaxAgentProfileBytes = 64 * 1024;
/// What the editor's logo path shows while no logo file has been chosen.
inline const QString kNoLogoPathText = QStringLiteral("(Use ellipse to choose logo file)");

/// The 27 lines of a profile file: the description, then the settings in file order. Numbers are
/// plain decimal, the two placement flags "1" or "0", texts as they stand except that CR, LF, TAB
/// and NUL become blanks (a line break inside a value would shift every later line).
QStringList agentProfileLines(const QString& description, const AgentSettingsRecord& settings);

/// Reads profile lines in file order into description and settings. Numbers take the leading
/// number of their line, rounded halves to even. Throws RunlineError at the first line that cannot
/// be read (62 when the lines run out, 6 when a number does not fit its field); what was read
/// before it has already been stored, later fields keep their values.
void readAgentProfileLines(const QStringList& lines, QString& description, AgentSettingsRecord& settings);

/// The same, but for a file that cannot be read whole: returns how many lines, from the first, were
/// read and stored (kAgentProfileLineCount when the lines read whole); the fields of later lines
/// keep their values.
int readAgentProfileLinesAsFarAsTheyGo(const QStringList& lines, QString& description,
                                       AgentSettingsRecord& settings);

/// The lines at the head of the profile file at path, read no further than kMaxAgentProfileBytes:
/// every reader of profiles reads them this way. Throws RunlineError as readTextHead does.
TextFileHead readAgentProfileHead(const QString& path);

/// The most characters of a description that the profile lists show; a longer one is shown cut,
/// ending in "...".
inline constexpr int kShownProfileDescriptionChars = 128;
/// The description (line 1) of the profile file at path as the profile lists show it: no more of
/// the file is read than that many characters can take, and a longer description is cut. Throws
/// RunlineError as readFileBytes does.
QString readShownProfileDescription(const QString& path);

/// Loads the profile fileName of the all-users data folder into `AgentSettings` and
/// `ActiveProfileDescription`. When no regular file of that name exists (the name is compared
/// without regard to case), fileName becomes "AC000000.def" and that profile is read instead.
/// Returns false after tracing and showing the error when the file cannot be read whole; the
/// fields read before the failing line keep their new values. Of a file larger than a profile
/// can be only the head is read, and the cut is traced.
bool LoadAgentConfigFile(QString& fileName);
/// The same into the given description and record: the configuration dialog edits a profile
/// without changing the one the running console shows.
bool LoadAgentConfigFile(QString& fileName, QString& description, AgentSettingsRecord& settings);

/// Writes profile lines (agentProfileLines, or an editor's lines that keep some values as typed)
/// as the profile fileName of the all-users data folder, whole or not at all. Throws RunlineError
/// when the file cannot be written (the old file then stays as it was); with IfThere::Keep also
/// when a file stands in that name's place as it is stored, which stays as it is.
void writeAgentProfileFile(const QString& fileName, const QStringList& lines,
                           platform::IfThere ifThere = platform::IfThere::Replace);

/// Writes the profile fileName of the all-users data folder, whole or not at all: the description
/// and the settings of the given record. Returns true; throws RunlineError when the file cannot be
/// written (the old file then stays as it was).
bool SaveAgentConfigFile(const QString& fileName, const QString& description,
                         const AgentSettingsRecord& settings);

} // namespace rl
