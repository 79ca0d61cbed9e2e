/*
 * Prepares a Site folder for an agent install and refuses folders it cannot carry. It reads the
 * run value, the program path and the message folder back out of a desktop entry's Exec line,
 * writes agent versions without leading zeros, and builds the texts shown when the console runs
 * out of files or memory or a connection fails. pollsSiteFolder compares folders through
 * installableSiteFolder, so trailing separators do not matter. connectionFailureText tries the
 * local failure texts before its table of numeric codes.
 */
#include "admin/deploy/agenttexts.h"

#include "common/numbers.h"
#include "platform/remote.h"

#include <QByteArray>

#include <sys/resource.h>

namespace rl {

// Every trailing backslash or slash is removed, so "C:\Sites\\" becomes "C:\Sites". A folder made
// only of separators ends up empty and is refused. The two characters "\n" are refused as literal
// text, not only as real line breaks.
std::optional<QString> installableSiteFolder(const QString& folder) {
    QString cleaned = folder;
    while (cleaned.endsWith(QLatin1Char('\\')) || cleaned.endsWith(QLatin1Char('/')))
        cleaned.chop(1);
    // The agent drops the blanks that end its argument: the entry (and so the read-back) would
    // keep them while the agent polled the folder without them.
    if (cleaned.isEmpty() || cleaned.contains(QLatin1Char('"')) || cleaned.contains(QLatin1Char('\n')) ||
        cleaned.contains(QLatin1Char('\r')) || cleaned.contains(QStringLiteral("\\n")) ||
        cleaned.endsWith(QLatin1Char(' ')))
        return std::nullopt;
    return cleaned;
}

QString refusedSiteFolderReason() {
    return QStringLiteral(
        "The Site folder is empty, holds a double quote, a line break or \"\\n\", or ends in a blank");
}

QString runValueFromDesktopEntry(const QByteArray& entry) {
    const std::optional<QString> exec = desktopEntryValue(entry, QStringLiteral("Exec"));
    if (!exec)
        return {};
    const QList<ExecArgument> words = execWords(*exec);
    if (words.isEmpty())
        return {};
    // Only the first word, the program, gets its quotes back. Later words are joined by single
    // blanks without quotes: a quoted "/opt/a b/agent" followed by /s gives "/opt/a b/agent" /s
    // with the program in quotes.
    QString value = words.first().quoted ? QLatin1Char('"') + words.first().text + QLatin1Char('"')
                                         : words.first().text;
    for (qsizetype i = 1; i < words.size(); ++i)
        value += QLatin1Char(' ') + words.at(i).text;
    return value;
}

// A quoted value ends its program at the first quote followed by a blank, and that quote is kept.
// A value that is quoted as a whole is returned unchanged. A quote that is never closed falls
// through to the search for " /".
QString programPathFromRunValue(const QString& runValue) {
    if (runValue.startsWith(QLatin1Char('"'))) {
        const qsizetype quote = runValue.indexOf(QStringLiteral("\" "));
        if (quote > 0)
            return runValue.left(quote + 1);
        if (runValue.size() > 1 && runValue.endsWith(QLatin1Char('"')))
            return runValue;
    }
    // The program ends before the first " /", so "agent /s" gives "agent". With no " /" the whole
    // value is the program path.
    const qsizetype end = runValue.indexOf(QStringLiteral(" /"));
    return end < 0 ? runValue : runValue.left(end);
}

std::optional<QString> messageFileFromDesktopEntry(const QByteArray& entry) {
    const std::optional<QString> exec = desktopEntryValue(entry, QStringLiteral("Exec"));
    if (!exec)
        return std::nullopt;
    // mid(1) drops the first Exec argument, the program, before agentMessageFolder sees the rest.
    return agentMessageFolder(execArguments(*exec).mid(1));
}

bool pollsSiteFolder(const QString& polled, const QString& siteFolder) {
    // The install drops a trailing separator; the agent polls the same folder with or without it.
    const std::optional<QString> installed = installableSiteFolder(siteFolder);
    // A Site folder that installableSiteFolder refuses never matches, even when polled is the same
    // text.
    return installed && installableSiteFolder(polled) == installed;
}

QString formatAgentVersion(const QString& version) {
    QStringList parts = version.split(QLatin1Char('.'));
    for (QString& part : parts) {
        // A part counts as a number only when it is non-empty and all digits, so "1.05.007" gives
        // "1.5.7" while "rc1" and empty parts stay as written.
        bool number = !part.isEmpty();
        for (const QChar c : part)
            number = number && c.isDigit();
        if (number)
            part = QString::number(part.toULongLong());
    }
    return parts.join(QLatin1Char('.'));
}

// Any other code gives an empty text, which is how connectionFailureText tells local failures from
// remote ones.
QString localFailureText(qint32 code) {
    switch (code) {
    case platform::remote::kTooManyOpenFiles:
        return QStringLiteral("Too many open files in the console");
    case platform::remote::kOutOfMemory:
        return QStringLiteral("The console is out of memory");
    default:
        return {};
    }
}

QString localFailureDetail(qint32 code, const QString& notDone) {
    if (code == platform::remote::kTooManyOpenFiles) {
        rlimit limit{};
        // Shows the current soft limit on open files, or "?" when getrlimit fails or the limit is
        // unlimited.
        const QString most = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                 ? QString::number(quint64(limit.rlim_cur))
                                 : QStringLiteral("?");
        return QStringLiteral("The console could not open another file or connection (it may have %1 open at "
                              "once); ")
                   .arg(most) +
               notDone;
    }
    if (code == platform::remote::kOutOfMemory)
        return QStringLiteral("The console could not get the memory it needed; ") + notDone;
    return {};
}

QString connectionFailureText(qint32 code) {
    if (const QString local = localFailureText(code); !local.isEmpty())
        return QStringLiteral("Console error - ") + local;
    QString reason;
    switch (code) {
    case 5:
        reason = QStringLiteral(" - Access denied");
        break;
    case 67:
        reason = QStringLiteral(" - Computer not found");
        break;
    case 1326:
        reason = QStringLiteral(" - Incorrect credentials");
        break;
    case 86:
        reason = QStringLiteral(" - Invalid network password");
        break;
    case 52:
        reason = QStringLiteral(" - Duplicate name on network");
        break;
    case 1225:
        reason = QStringLiteral(" - Connection refused");
        break;
    case 121:
        reason = QStringLiteral(" - SSH server did not answer");
        break;
    default:
        // A code with no listed reason is shown as " - Error" followed by Str of the code.
        reason = QStringLiteral(" - Error") + Str(code);
        break;
    }
    return QStringLiteral("Connection failed") + reason;
}

} // namespace rl
