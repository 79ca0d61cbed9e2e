#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The texts that go to and come from a managed computer: shell quoting, the package's debconf
// answers, and the read-back of the autostart entry in the Run value's form.
namespace rl {

/// A value as one word for the POSIX shell, never interpreted by it.
QString shellQuote(const QString& value);

/// The Site folder as it goes into the agent's command line: a trailing "\" or "/" dropped.
/// Nothing when it cannot be passed safely (empty, or holding a double quote or a line break).
std::optional<QString> installableSiteFolder(const QString& folder);

/// The debconf answers of the agent's package (one "package question type value" line each).
QStringList agentSelections(const QString& siteFolder, int pollRate, bool debug, bool launchAgent);

/// The Run value of an autostart entry: the Exec key of its [Desktop Entry] group, unescaped and
/// split as a desktop launcher splits it, then written back as the agent's command line (the
/// program path, in double quotes when the entry quoted it, then every argument after a blank).
/// Empty when the entry has no Exec key.
QString runValueFromDesktopEntry(const QByteArray& entry);

/// The arguments a launcher passes for an Exec value (after the key's own escapes are undone).
QStringList execArguments(const QString& exec);

/// The program path of a Run value: up to and including the closing double quote when the value
/// starts quoted, else up to the first " /" (or the whole value).
QString programPathFromRunValue(const QString& runValue);

/// The message location of a Run value: what follows "/MESSAGEFILE=" up to the next " /" or the
/// end; nothing when the switch is absent.
std::optional<QString> messageFileFromRunValue(const QString& runValue);

/// A package version as the read-back shows it: every dot-separated number without leading zeros.
QString formatAgentVersion(const QString& version);

/// "Connection failed" with the reason for a network error code.
QString connectionFailureText(qint32 code);

} // namespace rl
