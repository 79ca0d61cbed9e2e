#include "admin/data/messagesfile.h"

#include "common/globals.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace rl {
namespace {

// The start-up traces every line it reads; the configuration dialog's reading traces none (the
// start-up has traced them).
MessageTypesFound readMessages(std::span<PredefinedMessage> table, qint16& count, bool traceLines) {
    MessageTypesFound found{};
    std::fill(table.begin(), table.end(), PredefinedMessage{});
    count = 0;
    const int capacity = static_cast<int>(table.size());

    const QString path = findFileNoCase(AllUsersDataFolder, kMessagesFileName);
    if (!QFileInfo::exists(path)) {
        WriteTrace(QStringLiteral("WARNING: No predefined messages file '") + QDir::toNativeSeparators(path) +
                   QLatin1Char('\''));
        return found;
    }
    const QStringList types = {QStringLiteral("Info"), QStringLiteral("Warning"), QStringLiteral("Critical")};
    int part = 0;
    // Reading stops at the first line past the table's last message, or where the file goes on
    // past what the table's messages can fill; the rest is never read nor traced, and the cut is
    // traced once.
    const TextFileHead head = readTextHead(path, kMaxMessagesFileBytes);
    bool overflow = false;
    for (const QString& line : head.lines) {
        if (traceLines)
            WriteTrace(QStringLiteral(" Read message") + Str(count + 1) + QStringLiteral(" part '") + line +
                       QLatin1Char('\''));
        if (line.startsWith(QLatin1Char(';')))
            continue;
        if (count >= capacity) {
            overflow = true;
            break;
        }
        table[count][part] = line;
        if (++part < static_cast<int>(PredefinedMessage{}.size()))
            continue;
        part = 0;
        const qsizetype type = types.indexOf(table[count][MsgPartType]);
        if (type >= 0)
            found[type] = true;
        ++count;
    }
    if (overflow)
        WriteTrace(QStringLiteral("WARNING: More than") + Str(capacity) +
                   QStringLiteral(" predefined messages, the rest are ignored"));
    else if (head.cut)
        WriteTrace(QStringLiteral("WARNING: The predefined messages file is larger than ") +
                   QString::number(kMaxMessagesFileBytes / 1024) + QStringLiteral(" KB, the rest of it is ignored"));
    return found;
}

} // namespace

MessageTypesFound ReadPredefinedMessages() {
    return readMessages(PredefinedMessages, MessageCount, true);
}

MessageTypesFound ReadPredefinedMessages(std::span<PredefinedMessage> table, qint16& count) {
    return readMessages(table, count, false);
}

QStringList messagesFileLines(std::span<const PredefinedMessage> messages) {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(messages.size()) * static_cast<qsizetype>(PredefinedMessage{}.size()));
    for (const PredefinedMessage& message : messages)
        for (const QString& part : message)
            lines << lineSafe(part);
    return lines;
}

} // namespace rl
