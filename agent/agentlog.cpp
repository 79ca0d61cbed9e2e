/*
 * Keeps one process-wide exclusive log file behind one mutex. Opening, writing, closing and the
 * on-test each take the lock, so calls from the fetch thread and the user-interface thread run one
 * at a time.
 */
#include "agent/agentlog.h"

#include "common/timeutil.h"
#include "platform/files.h"

#include <QMutex>
#include <QMutexLocker>

#include <cerrno>

namespace rl::agent {
namespace {

// Function-local statics are built on first use, so the mutex and the file exist before any caller
// needs them.
QMutex& logMutex() {
    static QMutex mutex;
    return mutex;
}

platform::ExclusiveLogFile& logFile() {
    static platform::ExclusiveLogFile file;
    return file;
}

} // namespace

AgentLogOpen OpenAgentLog(const QString& path) {
    QMutexLocker lock(&logMutex());
    if (logFile().open(path))
        return AgentLogOpen::Opened;
    // After a failed open, the errno EWOULDBLOCK is taken to mean that another agent holds the
    // file's lock; any other failure gives Refused.
    return errno == EWOULDBLOCK ? AgentLogOpen::HeldByAnotherAgent : AgentLogOpen::Refused;
}

QString agentLogLine(const QString& text) {
    return formatDateTime(localNow()) + QStringLiteral(" - ") + text;
}

void WriteAgentLog(const QString& text) {
    QMutexLocker lock(&logMutex());
    if (!logFile().isOpen())
        return;
    logFile().write((agentLogLine(text) + QStringLiteral("\r\n")).toUtf8());
}

void CloseAgentLog() {
    QMutexLocker lock(&logMutex());
    logFile().close();
}

bool AgentLogOn() {
    QMutexLocker lock(&logMutex());
    return logFile().isOpen();
}

} // namespace rl::agent
