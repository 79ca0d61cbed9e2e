#pragma once

#include "common/agentpackage.h"

#include <QString>
#include <QStringList>

#include <optional>

// The texts that go to and come from a managed computer: the Site folder as the package takes it,
// and the read-back of the autostart entry in the Run value's form. The shell quoting, the
// package's debconf answers and the desktop-entry rules are common/agentpackage.h.
namespace rl {

/// The Site folder as it goes into the agent's command line: a trailing "\" or "/" dropped.
/// Nothing when it cannot be passed safely: empty, holding a double quote, a line break, or a
/// backslash before an "n" (debconf's own database stores a line break as those two characters
/// and reads them back as a line break, so such a folder would arrive broken), or ending in a blank
/// (the agent trims its argument, so it would poll another folder than the one the entry names).
std::optional<QString> installableSiteFolder(const QString& folder);

/// What installableSiteFolder refuses, in the words the wizard shows.
QString refusedSiteFolderReason();

/// The Run value of an autostart entry: the Exec key of its [Desktop Entry] group, unescaped and
/// split as a desktop launcher splits it, then written back as the agent's command line (the
/// program path, in double quotes when the entry quoted it, then every argument after a blank).
/// Empty when the entry has no Exec key.
QString runValueFromDesktopEntry(const QByteArray& entry);

/// The program path of a Run value: up to and including the closing double quote when the value
/// starts quoted, else up to the first " /" (or the whole value).
QString programPathFromRunValue(const QString& runValue);

/// The Site folder the agent of an autostart entry polls: its "/MESSAGEFILE=" value read from the
/// arguments of its Exec line as the agent reads its own (agentMessageFolder; joined into the Run
/// value, a location holding " /" could not be told from the switches after it); nothing when it
/// has none.
std::optional<QString> messageFileFromDesktopEntry(const QByteArray& entry);

/// Whether an agent that polls the folder polled is at the Site whose download folder is
/// siteFolder: only a folder that Start installs (installableSiteFolder) is any Site's, and a
/// trailing separator on either side names the same folder.
bool pollsSiteFolder(const QString& polled, const QString& siteFolder);

/// A package version as the read-back shows it: every dot-separated number without leading zeros.
QString formatAgentVersion(const QString& version);

/// "Connection failed" with the reason for a network error code; for a shortage of the console's
/// own (platform::remote::kTooManyOpenFiles, kOutOfMemory) "Console error" with it.
QString connectionFailureText(qint32 code);

/// The console's own shortage (platform::remote::kTooManyOpenFiles, kOutOfMemory) in its words;
/// empty for any other code.
QString localFailureText(qint32 code);

/// The tool tip's line for a shortage of the console's own, ending in what it kept from being done
/// (by default: the computer was not tried, as at the connection).
QString localFailureDetail(qint32 code, const QString& notDone = QStringLiteral("the computer was not tried"));

} // namespace rl
