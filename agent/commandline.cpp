#include "agent/commandline.h"

#include "common/agentpackage.h"
#include "common/errors.h"
#include "common/numbers.h"

namespace rl::agent {
namespace {

int pollRateFrom(const QString& value) {
    try {
        const qint32 minutes = CLngText(value);
        // Out-of-range minutes fall back to 1, not to the nearest bound, so 0 and 61 both give 1.
        // A value that CLngText cannot convert also gives 1.
        return (minutes < 1 || minutes > 60) ? 1 : minutes;
    } catch (const RunlineError&) {
        return 1;
    }
}

} // namespace

QString joinArguments(const QStringList& arguments) {
    return arguments.join(QLatin1Char(' '));
}

AgentCommandLine parseAgentArguments(const QStringList& arguments) {
    AgentCommandLine parsed;
    parsed.debug = agentSwitchValue(arguments, QStringLiteral("/DEBUG")).has_value();

    if (const auto file = agentMessageFolder(arguments)) {
        parsed.hasMessageFile = true;
        parsed.messageFile = *file;
        parsed.httpMode = parsed.messageFile.left(7).toLower() == QStringLiteral("http://");
    }
    if (const auto rate = agentSwitchValue(arguments, QStringLiteral("/POLLRATE=")))
        parsed.pollRate = pollRateFrom(rate->section(QLatin1Char('/'), 0, 0).toUpper());
    return parsed;
}

AgentCommandLine parseAgentCommandLine(const QString& commandLine) {
    return parseAgentArguments(commandLine.split(QLatin1Char(' ')));
}

QString usageText() {
    return QStringLiteral("Location of Runline Agent controlling Message file must be specified on command "
                          "line using /MESSAGEFILE parameter.  eg. RunlineAgent "
                          "/MESSAGEFILE=/mnt/sites/london");
}

} // namespace rl::agent
