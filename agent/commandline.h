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

/// The one command-line text the agent logs: the arguments joined with blanks.
QString joinArguments(const QStringList& arguments);

/// Reads "/MESSAGEFILE=" (required), "/POLLRATE=" (minutes; its value runs to the next "/"; a
/// value that is not a whole number 1 to 60 once rounded gives 1) and "/DEBUG". A switch is an
/// argument that begins with it, its name in any case, so a path holding "/debug" is not a
/// switch. A value runs to the end of its argument and on through the arguments that follow
/// until one begins with "/" (a folder typed unquoted with a blank in it); a quoted folder that
/// holds " /" therefore comes whole.
AgentCommandLine parseAgentArguments(const QStringList& arguments);

/// The same for a command line typed as one text: every blank separates arguments, so a value
/// runs to the next " /" or the end.
AgentCommandLine parseAgentCommandLine(const QString& commandLine);

/// The text of the box shown when /MESSAGEFILE= is missing.
QString usageText();

} // namespace rl::agent
