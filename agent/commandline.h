#pragma once

#include <QString>
#include <QStringList>

namespace rl::agent {

/// What the agent's command line asks for.
struct AgentCommandLine {
    bool hasMessageFile = false;
    /// The /MESSAGEFILE= value as written (case kept, trailing blanks removed).
    QString messageFile;
    /// Fetched over HTTP: the value begins with "http://" in any case.
    bool httpMode = false;
    /// Minutes between polls, 1 to 60.
    int pollRate = 1;
    bool debug = false;
};

/// The one command-line text the agent reads: the arguments joined with blanks.
QString joinArguments(const QStringList& arguments);

/// Reads "/MESSAGEFILE=" (required; its value runs to the next " /" or the end), "/POLLRATE="
/// (minutes; its value runs to the next "/"; a value that is not a whole number 1 to 60 once
/// rounded gives 1) and "/DEBUG". Switch names match in any case, and only at the start of the
/// line or after a blank, so a path holding "/debug" is not a switch.
AgentCommandLine parseAgentCommandLine(const QString& commandLine);

/// The text of the box shown when /MESSAGEFILE= is missing.
QString usageText();

} // namespace rl::agent
