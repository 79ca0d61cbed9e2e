#include "admin/data/messagelog.h"

#include "admin/data/message.h"
#include "common/mcfwriter.h"
#include "common/environment.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/mcf.h"
#include "common/textfile.h"
#include "common/timeutil.h"

#include <QFileInfo>

namespace rl {
namespace {

const QChar kTab = QLatin1Char('\t');

QString known(const QString& value) {
    return value.isEmpty() ? QStringLiteral("(unknown)") : value;
}

QString joinSafe(const QStringList& fields) {
    QStringList safe;
    safe.reserve(fields.size());
    for (const QString& field : fields)
        safe << lineSafe(field);
    return safe.join(kTab);
}

} // namespace

QString messageLogHeader(const QStringList& siteNames) {
    return joinSafe(QStringList{QStringLiteral("Date"), QStringLiteral("User"), QStringLiteral("Computer"),
                                QStringLiteral("Type"), QStringLiteral("Alert?"), QStringLiteral("Validity"),
                                QStringLiteral("Message")} +
                    siteNames);
}

QString messageLogRow(const QString& dateText, const QString& user, const QString& computer,
                      const MessageComposition& composition, const SendOutcome& outcome) {
    // The fields come from the file the send built; a send that wrote no Site has none.
    const QStringList lines = mcf::toCurrentLayout(outcome.lines);
    const QString validity = lines[mcf::LegacyExpiry - 1] == QLatin1String("TIMEOUT NEVER")
                                 ? QStringLiteral("0")
                                 : QString::number(composition.validityMinutes);
    return joinSafe(QStringList{dateText, known(user), known(computer), lines[mcf::Kind - 1],
                                lines[mcf::Alert - 1] == QLatin1String("1") ? QStringLiteral("Yes")
                                                                            : QStringLiteral("No"),
                                validity, lines[mcf::Text - 1]} +
                    outcome.cells);
}

QString messageLogPath() {
    return AllUsersDataFolder + QLatin1Char('/') + kMessageLogFileName;
}

QStringList ReadMessageLog(const QString& path) {
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return {};
    // Read a piece at a time: a large log is held once, as its rows, and never as a whole besides.
    TextLinePieces log(path);
    QStringList rows;
    QStringList lines;
    bool header = true;
    while (log.next(lines)) {
        if (header && !lines.isEmpty()) {
            lines.removeFirst();
            header = false;
        }
        rows += lines;
    }
    return rows;
}

QStringList messageLogFields(const QString& row) {
    return row.split(kTab);
}

void AppendMessageLogRow(const QStringList& siteNames, const MessageComposition& composition,
                         const SendOutcome& outcome,
                         const std::function<MsgAnswer(const QString&, int, bool)>& message) {
    const QString path = messageLogPath();
    try {
        QStringList rows;
        const QFileInfo info(path);
        if (!info.exists() || info.size() == 0)
            rows << messageLogHeader(siteNames);
        rows << messageLogRow(defaultDateTimeText(localNow()), Environ(QStringLiteral("USERNAME")),
                              Environ(QStringLiteral("COMPUTERNAME")), composition, outcome);
        appendTextLines(path, rows);
    } catch (const RunlineError& e) {
        if (!message)
            return;
        if (e.number() == ErrPathFileAccess || e.number() == ErrPathNotFound || e.number() == ErrDeviceIO ||
            e.number() == ErrDiskFull)
            message(QStringLiteral("Warning, unable to update the Runline message log file with the detail of this "
                                   "message\r\n\r\nPlease ensure you have the appropriate permissions within the "
                                   "Runline Administrator directory to Modify the message file."),
                    MsgStyle::Exclamation, false);
        else
            message(unexpectedErrorText(e, QStringLiteral("butOk")), MsgStyle::Exclamation, true);
    }
}

} // namespace rl
