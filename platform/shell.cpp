#include "platform/shell.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <chrono>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform {
namespace {

QString opener() {
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}

// Runs the opener on argument and waits up to kOpenerWaitMs for it to end.
bool runOpener(const QString& program, const QString& argument) {
    const QByteArray path = QFile::encodeName(program);
    const QByteArray arg = argument.toLocal8Bit();
    char* argv[] = {const_cast<char*>(path.constData()), const_cast<char*>(arg.constData()), nullptr};
    // The program inherits only the standard streams: a browser or mail program that outlives a
    // deployment run must not hold its SSH connections (or any other descriptor of the console's,
    // a library's included) open.
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return false;
    pid_t pid = 0;
    const bool spawned = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                         ::posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    if (!spawned)
        return false;
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(kOpenerWaitMs);
    while (steady_clock::now() < deadline) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR)
            return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
    // Still running: it waits for the program it started, which has the document. Its end is
    // collected whenever it comes, so it leaves nothing behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

} // namespace

bool hasDesktopOpener() {
    return !opener().isEmpty();
}

bool openWithDesktop(const QString& target) {
    QUrl url(target, QUrl::TolerantMode);
    const bool looksLikePath = url.scheme().isEmpty() || url.scheme().size() == 1 || QFileInfo(target).isAbsolute();
    if (looksLikePath)
        url = QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
    if (const QString program = opener(); !program.isEmpty())
        return runOpener(program, looksLikePath ? url.toLocalFile() : target);
    return QDesktopServices::openUrl(url);
}

} // namespace platform
