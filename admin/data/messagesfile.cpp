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

// The most of the file that the table's 101 messages can use: six lines each, the text at most
// what a Message Control File carries, and room for comments. A larger file is read that far.
constexpr qint64 kMaxMessagesFileBytes = 256 * 1024;

} // namespace

MessageTypesFound ReadPredefinedMessages() {
    return ReadPredefinedMessages(PredefinedMessages, MessageCount);
}

MessageTypesFound ReadPredefinedMessages(std::span<PredefinedMessage> table, qint16& count) {
    MessageTypesFound found{};
    std::fill(table.begin(), table.end(), PredefinedMessage{});
    count = 0;
    // The reading below is the console's; for another table these two names stand for its count
    // and its size.
    qint16& MessageCount = count;
    const int kMessageTableSlots = static_cast<int>(table.size());

    const QString path = findFileNoCase(AllUsersDataFolder, kMessagesFileName);
    if (!QFileInfo::exists(path)) {
        WriteTrace(QStringLiteral("WARNING: No predefined messages file '") + QDir::toNativeSeparators(path) +
                   QLatin1Char('\''));
        return found;
    }
    const QStringList types = {QStringLiteral("Info"), QStringLiteral("Warning"), QStringLiteral("Critical")};
    int part = 0;
    // Reading stops at the first line past the 101st message, or where the file goes on past what
    // the table's messages can fill; the rest is never read nor traced, and the cut is traced once.
    const TextFileHead head = readTextHead(path, kMaxMessagesFileBytes);
    bool overflow = false;
    for (const QString& line : head.lines) {
        WriteTrace(QStringLiteral(" Read message") + Str(MessageCount + 1) + QStringLiteral(" part '") +
                   line + QLatin1Char('\''));
        if (line.startsWith(QLatin1Char(';')))
            continue;
        if (MessageCount >= kMessageTableSlots) {
            overflow = true;
            break;
        }
        table[MessageCount][part] = line;
        if (++part < static_cast<int>(PredefinedMessage{}.size()))
            continue;
        part = 0;
        const qsizetype type = types.indexOf(PredefinedMessages[MessageCount][MsgPartType]);
        if (type >= 0)
            found[type] = true;
        ++MessageCount;
    }
    if (overflow)
        WriteTrace(QStringLiteral("WARNING: More than") + Str(kMessageTableSlots) +
                   QStringLiteral(" predefined messages, the rest are ignored"));
    else if (head.cut)
        WriteTrace(QStringLiteral("WARNING: The predefined messages file is larger than ") +
                   QString::number(kMaxMessagesFileBytes / 1024) + QStringLiteral(" KB, the rest of it is ignored"));
    return found;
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
