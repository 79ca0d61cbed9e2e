#include "admin/data/messagesfile.h"

#include "common/globals.h"
#include "common/numbers.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QDir>
#include <QFileInfo>

namespace rl {

MessageTypesFound ReadPredefinedMessages() {
    MessageTypesFound found{};
    PredefinedMessages.fill(PredefinedMessage{});
    MessageCount = 0;

    const QString path = findFileNoCase(AllUsersDataFolder, kMessagesFileName);
    if (!QFileInfo::exists(path)) {
        WriteTrace(QStringLiteral("WARNING: No predefined messages file '") + QDir::toNativeSeparators(path) +
                   QLatin1Char('\''));
        return found;
    }
    const QStringList types = {QStringLiteral("Info"), QStringLiteral("Warning"), QStringLiteral("Critical")};
    int part = 0;
    for (const QString& line : readTextLines(path)) {
        WriteTrace(QStringLiteral(" Read message") + Str(MessageCount + 1) + QStringLiteral(" part '") +
                   line + QLatin1Char('\''));
        if (line.startsWith(QLatin1Char(';')))
            continue;
        if (MessageCount >= kMessageTableSlots) {
            WriteTrace(QStringLiteral("WARNING: More than") + Str(kMessageTableSlots) +
                       QStringLiteral(" predefined messages, the rest are ignored"));
            break;
        }
        PredefinedMessages[MessageCount][part] = line;
        if (++part < static_cast<int>(PredefinedMessage{}.size()))
            continue;
        part = 0;
        const qsizetype type = types.indexOf(PredefinedMessages[MessageCount][MsgPartType]);
        if (type >= 0)
            found[type] = true;
        ++MessageCount;
    }
    return found;
}

} // namespace rl
