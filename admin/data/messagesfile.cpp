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

// What one reading of the predefined messages file found, for the start-up to trace.
struct MessagesReading {
    QString path;
    bool missing = false;
    MessageTypesFound found{};
    // Every line read, with the number of the message it falls in (from 1).
    QList<std::pair<int, QString>> lines;
    bool overflow = false; // a message past the table's last slot ended the reading
    bool cut = false;      // the file goes on past what the table's messages can fill; the rest is unread
};

// The one record reader of the file: fills table alone (its size is the cap) and count with the
// complete messages. It only looks: nothing is written, nothing traced.
MessagesReading readMessages(std::span<PredefinedMessage> table, qint16& count) {
    MessagesReading read;
    std::fill(table.begin(), table.end(), PredefinedMessage{});
    count = 0;
    const int capacity = static_cast<int>(table.size());

    read.path = findFileNoCase(AllUsersDataFolder, kMessagesFileName);
    if (!QFileInfo::exists(read.path)) {
        read.missing = true;
        return read;
    }
    const QStringList types = {QStringLiteral("Info"), QStringLiteral("Warning"), QStringLiteral("Critical")};
    int part = 0;
    // Reading stops at the first line past the table's last message, or where the file goes on
    // past what the table's messages can fill; the rest is never read.
    const TextFileHead head = readTextHead(read.path, kMaxMessagesFileBytes);
    read.cut = head.cut;
    for (const QString& line : head.lines) {
        read.lines.append({count + 1, line});
        if (line.startsWith(QLatin1Char(';')))
            continue;
        if (count >= capacity) {
            read.overflow = true;
            break;
        }
        table[count][part] = line;
        if (++part < static_cast<int>(PredefinedMessage{}.size()))
            continue;
        part = 0;
        const qsizetype type = types.indexOf(table[count][MsgPartType]);
        if (type >= 0)
            read.found[type] = true;
        ++count;
    }
    return read;
}

} // namespace

MessageTypesFound ReadPredefinedMessages() {
    const MessagesReading read = readMessages(PredefinedMessages, MessageCount);
    if (read.missing) {
        WriteTrace(QStringLiteral("WARNING: No predefined messages file '") +
                   QDir::toNativeSeparators(read.path) + QLatin1Char('\''));
        return read.found;
    }
    for (const auto& [message, line] : read.lines)
        WriteTrace(QStringLiteral(" Read message") + Str(message) + QStringLiteral(" part '") + line +
                   QLatin1Char('\''));
    if (read.overflow)
        WriteTrace(QStringLiteral("WARNING: More than") + Str(static_cast<int>(PredefinedMessages.size())) +
                   QStringLiteral(" predefined messages, the rest are ignored"));
    else if (read.cut)
        WriteTrace(QStringLiteral("WARNING: The predefined messages file is larger than ") +
                   QString::number(kMaxMessagesFileBytes / 1024) +
                   QStringLiteral(" KB, the rest of it is ignored"));
    return read.found;
}

MessageTypesFound ReadPredefinedMessages(std::span<PredefinedMessage> table, qint16& count) {
    return readMessages(table, count).found;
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
