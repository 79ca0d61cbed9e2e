#include "agent/commandline.h"

#include "common/errors.h"
#include "common/numbers.h"

namespace rl::agent {
namespace {

// Upper case letter by letter, so that positions in the copy are positions in the original.
QString upperSameLength(const QString& text) {
    QString upper = text;
    for (QChar& c : upper)
        c = c.toUpper();
    return upper;
}

// Where a switch starts: at the beginning or after a blank; -1 when absent.
qsizetype findSwitch(const QString& upper, const QString& name) {
    qsizetype from = 0;
    while ((from = upper.indexOf(name, from)) >= 0) {
        if (from == 0 || upper[from - 1] == QLatin1Char(' '))
            return from;
        ++from;
    }
    return -1;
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

AgentCommandLine parseAgentCommandLine(const QString& commandLine) {
    static const QString kMessageFile = QStringLiteral("/MESSAGEFILE=");
    static const QString kPollRate = QStringLiteral("/POLLRATE=");
    static const QString kDebug = QStringLiteral("/DEBUG");

    AgentCommandLine parsed;
    const QString upper = upperSameLength(commandLine);
    parsed.debug = findSwitch(upper, kDebug) >= 0;

    const qsizetype file = findSwitch(upper, kMessageFile);
    if (file >= 0) {
        parsed.hasMessageFile = true;
        const qsizetype start = file + kMessageFile.size();
        qsizetype end = upper.indexOf(QStringLiteral(" /"), start);
        if (end < 0)
            end = upper.size();
        parsed.messageFile = trimRight(commandLine.mid(start, end - start));
        parsed.httpMode = parsed.messageFile.left(7).toLower() == QStringLiteral("http://");
    }

    const qsizetype rate = findSwitch(upper, kPollRate);
    if (rate >= 0) {
        const qsizetype start = rate + kPollRate.size();
        qsizetype end = upper.indexOf(QLatin1Char('/'), start);
        if (end < 0)
            end = upper.size();
        parsed.pollRate = pollRateFrom(upper.mid(start, end - start));
    }
    return parsed;
}

QString usageText() {
    return QStringLiteral("Location of Runline Agent controlling Message file must be specified on command "
                          "line using /MESSAGEFILE parameter.  eg. RunlineAgent "
                          "/MESSAGEFILE=/mnt/sites/london");
}

} // namespace rl::agent
