#include "common/tracelog.h"

#include "common/blockingjobs.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/timeutil.h"
#include "platform/files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

namespace rl {
namespace {

std::unique_ptr<QFile>& traceFile() {
    static std::unique_ptr<QFile> file;
    return file;
}

// A line traced while the log is closed for its copy, kept with the time it was traced.
struct KeptLine {
    QString timeStamp;
    QString message;
};

// While the log is copied: the lines traced meanwhile, written after it when the log is open again.
std::optional<QList<KeptLine>>& linesKeptDuringCopy() {
    static std::optional<QList<KeptLine>> kept;
    return kept;
}

// Copies in progress: one may begin while another waits for its worker (the window's events run).
int& copiesRunning() {
    static int running = 0;
    return running;
}

// Whether the box about a failed write has been shown since the last write that succeeded: a full
// disk fails every line of a send, and one box says all there is to say until a write succeeds.
bool& writeFailureTold() {
    static bool told = false;
    return told;
}

void writeTraceAt(const QString& timeStamp, const QString& message);

} // namespace

QString traceLine(const QString& timeStamp, const QString& message) {
    const bool unindented = message.left(7).toUpper() == QLatin1String("WARNING") ||
                            message.left(5).toUpper() == QLatin1String("ERROR");
    return timeStamp + QLatin1Char(' ') + (unindented ? QString() : QStringLiteral("   ")) + message;
}

void OpenLogFile() {
    if (TraceLogFileNumber != 0 && traceFile())
        return;
    auto file = std::make_unique<QFile>(QDir(AllUsersDataFolder).filePath(kTraceLogName));
    // Anything but a regular file in the log's place is refused: a named pipe would hold the open,
    // and a symbolic link (the folder is every user's) would have the trace appended to whatever
    // file it points at.
    if (!platform::openRegularFile(*file, QIODevice::WriteOnly | QIODevice::Append)) {
        TraceLogFileNumber = 0;
        traceFile().reset();
        showMessageBox({QStringLiteral("Warning, the Runline Log file could not be written to - Please ensure "
                                       "that you have appropriate 'Modify' permissions within the directory "
                                       "that the log file is stored ('") +
                            AllUsersDataFolder + QStringLiteral("')\r\n\r\nLogging will be disabled for this Runline session"),
                        AppTitle, MsgIcon::Exclamation, MsgButtons::Ok});
        return;
    }
    traceFile() = std::move(file);
    TraceLogFileNumber = 1;
    writeFailureTold() = false;
}

void CloseLogFile() {
    traceFile().reset();
    TraceLogFileNumber = 0;
}

qint64 CopyTraceLog(const QString& destination, qint64 newestBytes) {
    CloseLogFile();
    if (copiesRunning()++ == 0)
        linesKeptDuringCopy().emplace();
    // The lines traced during the copy follow it in the log, whatever happened to the copy. A copy
    // made while another runs leaves the log closed and what was kept to the outer one's end.
    const auto reopen = [] {
        if (--copiesRunning() > 0)
            return;
        OpenLogFile();
        const QList<KeptLine> kept = linesKeptDuringCopy().value_or(QList<KeptLine>());
        linesKeptDuringCopy().reset();
        for (const KeptLine& line : kept)
            writeTraceAt(line.timeStamp, line.message);
    };
    qint64 start = 0;
    try {
        const QFileInfo old(destination);
        if (old.isDir() || ((old.exists() || old.isSymLink()) && !QFile::remove(destination)))
            throw RunlineError(ErrPathFileAccess);
        // A large log takes a while to copy and store: the window goes on meanwhile.
        start = waitOffThread([log = QDir(AllUsersDataFolder).filePath(kTraceLogName), destination,
                               newestBytes] { return copyFileWhole(log, destination, newestBytes); });
    } catch (...) {
        // Tracing goes on whatever the copy met.
        reopen();
        throw;
    }
    reopen();
    return start;
}

void WriteTrace(const QString& message) {
    writeTraceAt(formatDateTime(localNow()), message);
}

namespace {

void writeTraceAt(const QString& timeStamp, const QString& message) {
    if (linesKeptDuringCopy()) {
        linesKeptDuringCopy()->append({timeStamp, message});
        return;
    }
    if (TraceLogFileNumber <= 0 || !traceFile())
        return;
    const QByteArray bytes = (traceLine(timeStamp, message) + QStringLiteral("\r\n")).toUtf8();
    // Whole or not at all: a line cut by a full disk would have the next one glued onto it.
    bool partLeft = false;
    const int err = platform::appendWhole(traceFile()->handle(), bytes, &partLeft, platform::kAppendLockWaitMs,
                                          seams().sleepMs);
    if (err == 0) {
        writeFailureTold() = false;
        return;
    }
    if (std::exchange(writeFailureTold(), true))
        return;
    const int number = errorNumberFromErrno(err);
    // Straight to the message-box seam: a wrapper that traces would call us again.
    showMessageBox({QStringLiteral("An unexpected error '") + QString::number(number) + QStringLiteral("' (") +
                        errorDescription(number) +
                        QStringLiteral(") occurred in WriteTrace while attemping to update the log file.\r\n\r\n"
                                       "The error occurred while attempting to write the message '") +
                        message + QLatin1Char('\'') +
                        (partLeft ? QStringLiteral("\r\n\r\nThe log could not be cut back to where it ended: a part of "
                                                   "that message stays at its end")
                                  : QString()),
                    AppTitle, MsgIcon::Exclamation, MsgButtons::Ok});
}

} // namespace

void UnloadOtherForms(const QString& formName) {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // Only the program's own forms; Qt's own top-level helpers (menus, tips) are not ours to close.
        const QString name = window->objectName();
        if (!window->isWindow() || !name.startsWith(QLatin1String("frm")) || name == formName)
            continue;
        window->close();
    }
}

} // namespace rl
