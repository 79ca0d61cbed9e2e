#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the console hands to the agent's Debian package and reads back from it: the package's names,
// the shell quoting of the commands that carry its debconf answers, the answers themselves, and the
// desktop-entry rules of the autostart entry that the package writes. The entry is written on the
// managed computer by the package's own script (agent/package/autostart-entry) by the same rules
// that are undone here; the tests run the script and read its entries back with this code.
namespace rl {

inline const QString kAgentPackageName = QStringLiteral("runline-agent");
inline const QString kAgentPackageFile = QStringLiteral("RunlineAgent.deb");

/// A value as one word for the POSIX shell, never interpreted by it.
QString shellQuote(const QString& value);

/// A shell command that writes each line as it is, followed by a line break ("printf '%s\n' ..."):
/// echo would read backslashes in them under dash.
QString printLinesCommand(const QStringList& lines);

/// One debconf answer of the package: "runline-agent runline-agent/QUESTION type value".
QString agentSelection(const QString& question, const QString& type, const QString& value);

/// The debconf answers of a deployment (MESSAGEFILE, POLLRATE, DEBUG, LAUNCHAGENT).
QStringList agentSelections(const QString& siteFolder, int pollRate, bool debug, bool launchAgent);

/// The value of a key of an entry's [Desktop Entry] group with the string escapes undone (\s \n \t
/// \r \\); nothing when the group has no such key.
std::optional<QString> desktopEntryValue(const QByteArray& entry, const QString& key);

/// One argument of an Exec value, and whether it was written in double quotes.
struct ExecArgument {
    QString text;
    bool quoted = false;
};

/// The arguments a launcher passes for an Exec value (its string escapes already undone): split at
/// blanks outside double quotes, the quotes removed, \" \` \$ \\ inside them read as the character,
/// and %% read as %.
QList<ExecArgument> execWords(const QString& exec);
QStringList execArguments(const QString& exec);

/// The value of an agent switch ("/POLLRATE=", "/DEBUG") in the agent's arguments, as the agent
/// reads it: the first argument that begins with the switch, its name in any case, gives the rest
/// of it, and the value runs on through the arguments after it up to one that begins with "/" (a
/// folder typed unquoted with a blank in it). Nothing when no argument begins with the switch.
std::optional<QString> agentSwitchValue(const QStringList& arguments, const QString& name);

/// The Site folder an agent started with these arguments polls: its "/MESSAGEFILE=" value without
/// the blanks that end it. The agent reads its own arguments with this, and the console's read-back
/// the arguments of the agent's autostart entry, so both name the same folder.
std::optional<QString> agentMessageFolder(const QStringList& arguments);

} // namespace rl
