#include "agent/commandline.h"

#include "common/errors.h"
#include "common/numbers.h"

#include <optional>

namespace rl::agent {
namespace {

// Upper case letter by letter, so that positions in the copy are positions in the original.
QString upperSameLength(const QString& text) {
    QString upper = text;
    for (QChar& c : upper)
        c = c.toUpper();
    return upper;
}

// The switch's value when an argument begins with it (name in any case), else nothing. The value
// takes in the arguments that follow up to the next one that begins with "/".
std::optional<QString> switchValue(const QStringList& arguments, const QString& name) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!upperSameLength(argument.left(name.size())).startsWith(name))
            continue;
        QString value = argument.mid(name.size());
        for (qsizetype next = i + 1; next < arguments.size() && !arguments[next].startsWith(QLatin1Char('/')); ++next)
            value += QLatin1Char(' ') + arguments[next];
        return value;
    }
    return std::nullopt;
}

QString trimRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.left(end);
}

int pollRateFrom(const QString& value) {
    try {
        const qint32 minutes = CLngText(value);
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
    parsed.debug = switchValue(arguments, QStringLiteral("/DEBUG")).has_value();

    if (const auto file = switchValue(arguments, QStringLiteral("/MESSAGEFILE="))) {
        parsed.hasMessageFile = true;
        parsed.messageFile = trimRight(*file);
        parsed.httpMode = parsed.messageFile.left(7).toLower() == QStringLiteral("http://");
    }
    if (const auto rate = switchValue(arguments, QStringLiteral("/POLLRATE=")))
        parsed.pollRate = pollRateFrom(upperSameLength(rate->section(QLatin1Char('/'), 0, 0)));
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
