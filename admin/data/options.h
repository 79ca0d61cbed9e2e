#pragma once

#include "common/agentprofile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace rl {

/// The administrator settings file in the all-users data folder.
inline const QString kAdminSettingsFileName = QStringLiteral("RunlineAdmin.ini");
/// The address the custom agent menu item opens until the administrator names one.
inline const QString kMenuChoiceUrlPlaceholder = QStringLiteral("http://intranet.example/runline-status");
/// The smallest scroll interval a settings file may give; 0 would make the scroll timer spin.
inline constexpr int kMinimumRunlineSpeedMs = 10;
/// The slowest scroll interval the configuration dialog's speed slider holds.
inline constexpr int kSlowestRunlineSpeedMs = 200;
/// The folder, among the files the console ships with it, of the settings a new installation
/// starts from ("RunlineAdmin.ini" there).
inline const QString kNewInstallationFolder = QStringLiteral("Default Settings");

/// The most of the file that its settings can use: some forty keys, none with a value longer than
/// what a Message Control File carries. A larger file is read that far and no further.
inline constexpr qint64 kMaxSettingsFileBytes = 64 * 1024;
/// The built-in settings, before the settings file is read: `AgentSettings` and the console's
/// administrator settings (SITEREFRESHPERIOD 5 minutes, UPDATECHECKFREQUENCY 4 weeks, "Use IE",
/// "Direct"; no colours, no speed, no append text).
void SetDefaultOptions();
/// The built-in agent display settings that SetDefaultOptions gives `AgentSettings`.
AgentSettingsRecord builtInAgentSettings();

/// The folder of the files the console ships with it: ProgramFilesFolder, else the program's own.
QString programFilesFolder();
/// The settings file a new installation starts from.
QString newInstallationSettingsFile();

/// The console's start-up, before the settings are read: where the all-users folder holds no
/// settings file, writes there the settings a new installation starts from, as the installation
/// would have, and traces it. A settings file stored there meanwhile is never replaced. Where the
/// shipped settings cannot be read or written, the trace says why and nothing is written.
void InstallNewInstallationSettings();

/// Makes the display settings readable where the built-in ones leave them unset: a message type
/// whose two colours are not among the first linesRead profile lines, or are not two different
/// colour values, takes the pair fallback gives it when those differ, else black on white (Info),
/// black on yellow (Warning) or white on red (Critical); a speed that is not among those lines or
/// not within fastestMs to slowestMs takes fallback's when that is within them, else 20 ms.
void giveReadableStandIns(AgentSettingsRecord& settings, int linesRead, const AgentSettingsRecord& fallback,
                          int fastestMs = kMinimumRunlineSpeedMs, int slowestMs = kSlowestRunlineSpeedMs);

/// The administrator settings of "RunlineAdmin.ini", under the keys' names.
struct AdminOptions {
    QString APPENDMESSAGE;
    qint16 SITEREFRESHPERIOD = 0;
    qint32 UPDATECHECKFREQUENCY = 0;
    QString INTERNETSETTINGSSOURCE;
    QString INTERNETCONNECTIONTYPE;
    QString INTERNETPROXYADDRESS;
    QString INTERNETPROXYPORT;
    QString INTERNETPROXYUSERNAME;
    QString INTERNETPROXYPASSWORD; ///< scrambled with key offset 0, or empty

    bool operator==(const AdminOptions&) const = default;
};

/// The console's administrator settings (its globals), and back.
AdminOptions currentAdminOptions();
void setCurrentAdminOptions(const AdminOptions& options);

/// The console's start-up: reads "RunlineAdmin.ini" into the administrator settings and
/// `AgentSettings` as the reader below reads it, and traces every line read (a password's value
/// masked), a missing file, a cut once, and each value taken otherwise.
bool ReadOptions();
/// The one reader of the file, into the given records: the configuration dialog reads the file
/// afresh each time it opens and leaves the running console's values alone. KEY=VALUE lines, the
/// key matched in any case, the value as it stands after the first "="; lines without "=" are
/// ignored; no more of the file is read than its settings can use. The records' values before the
/// reading are the ones a missing file or key leaves. A file without a Version line holds the
/// scroll speed in the older unit, which is converted to milliseconds. A refresh period below 1
/// counts as 1 minute, and a scroll speed of 0 or below from the file as kMinimumRunlineSpeedMs.
/// Returns false after showing and tracing the error when a value or the file cannot be read;
/// settings read before the failing line keep their new values, the rest keep theirs. Otherwise
/// it only looks: nothing is traced.
bool ReadOptions(AdminOptions& admin, AgentSettingsRecord& agent);

/// The file's ten lines, in the order the console's configuration dialog writes them; version is
/// written with its surrounding blanks trimmed. No value holds a line break.
QStringList adminSettingsLines(const AdminOptions& options, const QString& version);

/// The bytes of a settings file with the value of every key that names a password emptied;
/// every other line stays as it was, byte for byte. Lines are those the reading sees (a lone CR
/// ends one too). For copies that leave this computer.
QByteArray settingsFileWithoutPasswords(const QByteArray& bytes);

/// The bytes of a trace log with every password value that a trace line may hold taken out: the
/// value of a settings line read (" Read 'KEY=value'") whose key names a password, as older
/// releases traced them, and the password of an address. Every other byte stays as it was.
QByteArray traceLogWithoutPasswords(const QByteArray& bytes);

} // namespace rl
