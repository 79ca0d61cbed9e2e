#include "admin/deploy/remotesteps.h"

#include "admin/deploy/agenttexts.h"
#include "admin/deploy/deploymodules.h"
#include "admin/deploy/remoteoutcome.h"
#include "admin/deploy/statusgrid.h"
#include "common/blockingjobs.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/tracelog.h"
#include "platform/net.h"
#include "platform/remote.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <memory>

namespace rl {

namespace {

using platform::remote::Command;
using platform::remote::Mark;
using platform::remote::Output;
using platform::remote::Session;

const QString kTargetPackage = QStringLiteral("/RunlineAgent.deb");
const QString kAutostartEntry = QStringLiteral("/etc/xdg/autostart/runline-agent.desktop");
const QString kSuppressionMarker = QStringLiteral("/SuppressRunline.dat");
const QString kProgramName = QStringLiteral("RunlineAgent");
const QString kNotVisible = QStringLiteral("Computer not visible on network, may be off or firewalled...");

constexpr int kConnectTimeoutSeconds = 10;
constexpr int kQuickCommandMs = 30000;
// How long the package may take to travel.
constexpr int kCopyLimitMs = 300000;
// The largest package the copy sends.
constexpr qint64 kMaxPackageBytes = 256 * 1024 * 1024;
// The autostart entry as the read-back takes it at most.
constexpr int kMaxAutostartEntryBytes = 64 * 1024;
constexpr int kRemovalLimitSeconds = 60;
constexpr int kInstallLimitSeconds = 120;
constexpr qint32 kNotConnected = 2250;

// The open sessions of ConnectToMachine, one per computer, until UnMapDrive: the counterpart of
// the share connections the system keeps. Filled on a worker thread, emptied on the window's.
QMutex connectionsLock;
QHash<QString, std::shared_ptr<Session>>& connections() {
    static QHash<QString, std::shared_ptr<Session>> table;
    return table;
}

QString connectionKey(const QString& computer) {
    return computer.trimmed().toLower();
}

// What a step's commands printed beyond their own results (a login banner, a package script's
// chatter) is read and dropped; the trace says how much, once the step is back on the window's
// thread.
void traceDroppedOutput(const QString& name, qint64 dropped) {
    if (dropped > 0)
        WriteTrace(QStringLiteral("Output from '") + name +
                   QStringLiteral("' that was no result of the step's commands was read and dropped (") +
                   QString::number(dropped) + QStringLiteral(" bytes)"));
}

// A step whose wait the console cut short (the wizard's close, the program's end) failed for that
// alone: how the cut wait looked (a refusal, a lost connection, a time-out) says nothing about the
// computer. The trace then says only that the console stopped the step; true then.
bool stoppedByConsole(const QString& name) {
    if (!platform::net::waitsAbandoned())
        return false;
    WriteTrace(QStringLiteral(" The console stopped the step on '") + name + QLatin1Char('\''));
    return true;
}

platform::remote::Credentials credentialsOf(const RunOptions& options) {
    platform::remote::Credentials credentials;
    if (options.useAlternateCredentials) {
        credentials.user = options.alternateUser;
        credentials.password = options.alternatePassword;
        credentials.usePassword = true;
    }
    return credentials;
}

// Called on the window's thread before a step waits on a computer (a name lookup, an echo, a
// session): the program's way out ends those waits, so that none outlives the window.
void endSessionsOnExit() {
    BlockingJobs::endOnFinish(&platform::remote::abandonSessions);
}

// Read on the window's thread and handed to the work: a worker takes no console globals.
QString knownHostsFile() {
    const QString folder = PerUserDataFolder.isEmpty() ? QDir::homePath() : PerUserDataFolder;
    return QDir(folder).filePath(QStringLiteral("known_hosts"));
}

QString packagePath(const RunOptions& options) {
    const QString folder =
        options.agentInstallFolder.isEmpty()
            ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Agent Install"))
            : options.agentInstallFolder;
    return QDir(folder).filePath(kAgentPackageFile);
}

// How a script runs: as the account, or as root (directly for root, else through sudo with the
// password on its standard input, or without a password for keys, where sudo must not ask). Either
// way it runs under its mark, so that what the account's shell prints is never taken for a result.
enum class RunAs { Account, Root };

std::unique_ptr<Command> startScript(Session& session, const RunOptions& options, RunAs as,
                                     const QString& body, const Mark& mark,
                                     qsizetype keptOutput = platform::remote::kKeptOutputBytes) {
    const QString script = QStringLiteral("sh -c ") + shellQuote(mark.script(body));
    if (as == RunAs::Account || session.user() == QStringLiteral("root"))
        return session.start(script, mark, {}, keptOutput);
    if (options.useAlternateCredentials)
        return session.start(QStringLiteral("sudo -S -p '' ") + script, mark,
                             options.alternatePassword.toUtf8() + '\n', keptOutput);
    return session.start(QStringLiteral("sudo -n ") + script, mark, {}, keptOutput);
}

struct CommandResult {
    bool started = false;
    /// Ended within its limit.
    bool finished = false;
    Output output;
    QString error;
};

// Runs a script to its end on the calling (worker) thread; with input, as the account, the script
// reads it on its standard input.
CommandResult runToEnd(Session& session, const RunOptions& options, RunAs as, const QString& body,
                       int limitMs, qsizetype keptOutput = platform::remote::kKeptOutputBytes,
                       const QByteArray& input = {}) {
    CommandResult result;
    const Mark mark;
    std::unique_ptr<Command> running =
        input.isEmpty() ? startScript(session, options, as, body, mark, keptOutput)
                        : session.start(QStringLiteral("sh -c ") + shellQuote(mark.script(body, true)), mark,
                                        input, keptOutput);
    if (!running) {
        result.error = session.lastError();
        return result;
    }
    result.started = true;
    result.finished = running->waitForEnd(limitMs);
    result.output = running->output();
    return result;
}

// Puts a local file at a path on the computer; 0 or the error number (53 no such local file, 70
// refused, 57 anything else, 1460 timed out, a local SessionError when the console could not open
// the file for its own shortage). The file travels on a command's standard input, not
// over SFTP: a server that runs its sftp-server through the account's shell (OpenSSH's default)
// has SFTP broken by whatever the shell's start-up prints. The size that arrived is checked.
qint32 sendFile(Session& session, const RunOptions& options, const QString& localPath,
                const QString& remotePath, bool exclusive, qint64& dropped) {
    QFile source(localPath);
    if (!source.open(QIODevice::ReadOnly)) {
        // A console that can open no more files has not even looked at the computer.
        if (const int local = platform::remote::localSessionError(errno))
            return local;
        return source.exists() ? qint32(ErrPermissionDenied) : qint32(ErrFileNotFound);
    }
    if (source.size() > kMaxPackageBytes)
        return ErrDeviceIO;
    // A file that grows after its size was looked at is still read no further than a package may go.
    const QByteArray bytes = source.read(kMaxPackageBytes + 1);
    if (source.error() != QFileDevice::NoError || bytes.size() > kMaxPackageBytes || bytes.size() != source.size())
        return ErrDeviceIO;
    const QString body = QStringLiteral("umask %1\n%2: > %3 || exit %4\nset +C\ncat >> %3 || exit %5\n"
                                        "rl_mark size \"$(wc -c < %3)\"")
                             .arg(exclusive ? QStringLiteral("077") : QStringLiteral("022"),
                                  exclusive ? QStringLiteral("set -C\n") : QString(), shellQuote(remotePath))
                             .arg(int(ErrPermissionDenied))
                             .arg(int(ErrDeviceIO));
    const CommandResult sent = runToEnd(session, options, RunAs::Account, body, kCopyLimitMs,
                                        platform::remote::kKeptOutputBytes, bytes);
    dropped += sent.output.dropped;
    if (!sent.started)
        return ErrDeviceIO;
    if (!sent.finished)
        return kTimedOut;
    const std::optional<int> status = sent.output.status();
    if (status == int(ErrPermissionDenied))
        return ErrPermissionDenied;
    if (status != 0 ||
        sent.output.value("size").value_or(QByteArray()).trimmed() != QByteArray::number(bytes.size()))
        return ErrDeviceIO;
    return 0;
}

// Whether the account may act as root on the computer, as the probe found it.
enum class Privilege { Granted, Refused, TimedOut, Lost };

struct PrivilegeCheck {
    Privilege privilege = Privilege::Lost;
    qint64 dropped = 0;
};

PrivilegeCheck checkPrivilege(Session& session, const RunOptions& options) {
    const CommandResult probe =
        runToEnd(session, options, RunAs::Root, QStringLiteral("rl_mark uid \"$(id -u)\""), kQuickCommandMs);
    PrivilegeCheck check;
    check.dropped = probe.output.dropped;
    if (!probe.started)
        check.privilege = Privilege::Lost;
    else if (!probe.finished)
        check.privilege = Privilege::TimedOut;
    else
        check.privilege =
            probe.output.value("uid") == QByteArray("0") ? Privilege::Granted : Privilege::Refused;
    return check;
}

QString sessionErrorText(int code, const Session& session) {
    switch (code) {
    case platform::remote::kIncorrectCredentials:
        return QStringLiteral("The user name or password is incorrect.");
    case platform::remote::kComputerNotFound:
        return QStringLiteral("The RPC server is unavailable.");
    case platform::remote::kAccessDenied:
        return QStringLiteral("Access is denied.");
    case platform::remote::kTooManyOpenFiles:
    case platform::remote::kOutOfMemory:
        return localFailureText(code);
    default:
        return session.lastError().isEmpty() ? QStringLiteral("Error %1").arg(code) : session.lastError();
    }
}

// The operation's own session (the management connection), opened off the window's thread.
struct OpenedSession {
    std::unique_ptr<Session> session;
    int code = 0;
    QString error;
};

OpenedSession openSession(const QString& computer, const RunOptions& options, const QString& knownHosts) {
    OpenedSession opened;
    opened.session = std::make_unique<Session>();
    opened.code = opened.session->connect(computer, options.sshPort, credentialsOf(options), knownHosts,
                                          kConnectTimeoutSeconds);
    if (opened.code != 0)
        opened.error = sessionErrorText(opened.code, *opened.session);
    return opened;
}

// The operation's session opened off the window's thread, with the first work over it done there
// too; the caller ends the session with endOffThread.
template <typename Work>
auto openSessionAnd(const QString& computer, const RunOptions& options, Work work) {
    struct Opened {
        OpenedSession opened;
        std::invoke_result_t<Work&, Session&> result{};
    };
    return waitOffThreadToTheEnd([&, knownHosts = knownHostsFile()] {
        Opened o;
        o.opened = openSession(computer, options, knownHosts);
        if (o.opened.code == 0)
            o.result = work(*o.opened.session);
        return o;
    });
}

// Closing a channel or a session may wait for the network: it is done off the window's thread,
// and the object goes there too.
template <typename Owner>
void endOffThread(Owner& owner) {
    waitOffThreadToTheEnd([&owner] { owner.reset(); });
}

// Waits for a remote process while the window answers: its output is read off the window's thread
// as fast as it comes, and the row shows the seconds once a second. False when the limit passed
// first.
bool waitForRemoteProcess(StatusGrid& grid, int row, Command& command, const QString& text,
                          int limitSeconds) {
    const qint64 startMs = seams().monotonicMs();
    const auto elapsed = [startMs] { return seams().monotonicMs() - startMs; };
    for (;;) {
        const qint64 sinceStart = elapsed();
        const int untilNextSecond = int((sinceStart / 1000 + 1) * 1000 - sinceStart);
        if (waitOffThreadToTheEnd(
                [&command, untilNextSecond] { return command.waitForEnd(untilNextSecond); }))
            return true;
        // The wait was ended (the program's end, the wizard's close): it is not taken up again.
        if (platform::net::waitsAbandoned())
            return false;
        grid.setStatus(row, text + QString::number(elapsed() / 1000) + QStringLiteral(" second(s)"), kGridGreen);
        grid.repaintNow();
        if (elapsed() > qint64(limitSeconds) * 1000)
            return false;
    }
}

// Step 10's look for a failure of the management work itself.
qint32 operationFailed(StatusGrid& grid, int row, const QString& name, qint32 number,
                       const QString& description) {
    grid.setFailure(row, QStringLiteral("Agent operation failed with '") + description.trimmed() +
                             QLatin1Char('\''));
    grid.setRetry(row, GridPicture::Retry);
    grid.repaintNow();
    if (!stoppedByConsole(name))
        WriteTrace(QStringLiteral("Agent operation on '") + name + QStringLiteral("' failed with error") +
                   Str(number));
    return number;
}

struct ReadBack {
    bool found = false;
    /// An autostart entry is there (whether or not it starts the agent).
    bool hasEntry = false;
    /// The agent package's dpkg state ("ii ", "iU ", ...), empty when dpkg knows none.
    QByteArray packageState;
    /// What the package depends on that is not installed, as its Depends field names it.
    QList<QByteArray> missingDependencies;
    QString version = QStringLiteral("?.?.?");
    bool running = false;
    QString messageFile;
    bool hasMessageFile = false;
    bool suppressed = false;
    int error = 0;
    QString errorText;
    qint64 dropped = 0;
};

// The autostart entry (as hexadecimal digits, so that any byte of it travels), whether the agent
// runs, and the suppression marker: every value on a line of its own, marked.
QString readBackScript() {
    return QStringLiteral(
               "e=%1\n"
               "if [ -e \"$e\" ]; then\n"
               "  if [ -r \"$e\" ]; then\n"
               "    rl_mark entry \"$(head -c %2 \"$e\" | od -An -v -tx1 | tr -d ' \\n')\"\n"
               "  else\n"
               "    rl_mark entry-unreadable\n"
               "  fi\n"
               "fi\n"
               "running=no\n"
               "for f in /proc/[0-9]*/comm; do\n"
               "  [ \"$(cat \"$f\" 2>/dev/null)\" = %3 ] && { running=yes; break; }\n"
               "done\n"
               "rl_mark running $running\n"
               "if [ -e %4 ]; then rl_mark suppressed yes; else rl_mark suppressed no; fi\n"
               "rl_mark package \"$(dpkg-query -W -f='${db:Status-Abbrev}' %5 2>/dev/null)\"\n"
               // Each dependency (alternatives joined by "|") none of whose packages is installed.
               "{ dpkg-query -W -f='${Depends}' %5 2>/dev/null; echo; } | tr ',' '\\n' | while read -r d; "
               "do\n"
               "  [ -n \"$d\" ] || continue\n"
               "  ok=no\n"
               "  for a in $(printf '%s' \"$d\" | tr '|' '\\n' | sed 's/^ *//; s/[ (].*//; s/:.*//'); do\n"
               "    [ \"$(dpkg-query -W -f='${db:Status-Status}' \"$a\" 2>/dev/null)\" = installed ] && "
               "ok=yes\n"
               "  done\n"
               "  [ $ok = yes ] || rl_mark missing \"$d\"\n"
               "done")
        .arg(shellQuote(kAutostartEntry))
        .arg(kMaxAutostartEntryBytes)
        .arg(kProgramName, shellQuote(kSuppressionMarker), kAgentPackageName);
}

// The failure of a read-back command that did not bring its results.
bool readBackFailed(const CommandResult& result, const Session& session, ReadBack& back) {
    back.dropped += result.output.dropped;
    if (!result.started) {
        back.error = platform::remote::kConnectionFailed;
        back.errorText = result.error.isEmpty() ? session.lastError() : result.error;
    } else if (!result.finished) {
        back.error = kTimedOut;
        back.errorText = QStringLiteral("The read-back timed out");
    } else if (!result.output.status()) {
        back.error = platform::remote::kConnectionFailed;
        back.errorText = QStringLiteral("The read-back ended without its results");
    } else {
        return false;
    }
    return true;
}

ReadBack readBackAgent(Session& session, const RunOptions& options) {
    ReadBack back;
    const CommandResult state = runToEnd(session, options, RunAs::Account, readBackScript(), kQuickCommandMs,
                                         2 * kMaxAutostartEntryBytes + 1024);
    if (readBackFailed(state, session, back))
        return back;
    back.packageState = state.output.value("package").value_or(QByteArray());
    for (const QByteArray& line : state.output.marked)
        if (line.startsWith("missing "))
            back.missingDependencies << line.mid(8);
    back.hasEntry = state.output.value("entry-unreadable") || state.output.value("entry");
    if (state.output.value("entry-unreadable")) {
        back.error = ErrPermissionDenied;
        back.errorText = errorDescription(ErrPermissionDenied);
        return back;
    }
    const std::optional<QByteArray> hex = state.output.value("entry");
    if (!hex)
        return back;
    const QByteArray entry = QByteArray::fromHex(*hex);
    const QString runValue = runValueFromDesktopEntry(entry);
    if (!runValue.contains(kProgramName))
        return back;
    back.found = true;
    back.running = state.output.value("running") == QByteArray("yes");
    back.suppressed = state.output.value("suppressed") == QByteArray("yes");

    QString path = programPathFromRunValue(runValue);
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    if (const std::optional<QString> location = messageFileFromDesktopEntry(entry)) {
        back.hasMessageFile = true;
        back.messageFile = *location;
    }

    // The version of the package that holds the program; never asked for an empty name.
    if (!path.trimmed().isEmpty()) {
        const CommandResult version = runToEnd(
            session, options, RunAs::Account,
            QStringLiteral("p=$(dpkg-query -S %1 2>/dev/null | head -n 1 | cut -d: -f1) && [ -n \"$p\" ] && "
                           "v=$(dpkg-query -W -f='${Version}' \"$p\") && rl_mark version \"$v\"")
                .arg(shellQuote(path)),
            kQuickCommandMs);
        if (readBackFailed(version, session, back))
            return back;
        const QString text =
            QString::fromUtf8(version.output.value("version").value_or(QByteArray())).trimmed();
        if (!text.isEmpty())
            back.version = formatAgentVersion(text);
    }
    return back;
}

QString siteNameFor(const RunOptions& options, const ReadBack& back) {
    if (!back.hasMessageFile)
        return QStringLiteral("Unknown");
    for (const DeploySite& site : options.sites)
        if (pollsSiteFolder(back.messageFile, site.downloadFolder))
            return site.name;
    return QStringLiteral("Unknown");
}

qint32 performCheck(StatusGrid& grid, int row, const QString& name, const RunOptions& options) {
    auto outcome =
        openSessionAnd(name, options, [&](Session& session) { return readBackAgent(session, options); });
    endOffThread(outcome.opened.session);
    if (outcome.opened.code != 0)
        return operationFailed(grid, row, name, outcome.opened.code, outcome.opened.error);
    const ReadBack& back = outcome.result;
    traceDroppedOutput(name, back.dropped);
    if (back.error != 0)
        return operationFailed(grid, row, name, back.error, back.errorText);
    // The package's state tells first: an autostart entry that a removed package or a failed
    // install left behind is no agent.
    if (!back.found || !packageInstalled(back.packageState)) {
        const RowOutcome missing = missingAgentOutcome(back.packageState, back.missingDependencies);
        WriteTrace(QStringLiteral("Agent check on '") + name + QStringLiteral("': ") + missing.text +
                   QStringLiteral(" (autostart entry: ") +
                   (back.found      ? QStringLiteral("the agent's")
                    : back.hasEntry ? QStringLiteral("not the agent's")
                                    : QStringLiteral("none")) +
                   QStringLiteral(", package state: ") +
                   (back.packageState.trimmed().isEmpty()
                        ? QStringLiteral("none")
                        : QString::fromLatin1(back.packageState.trimmed())) +
                   QStringLiteral(")"));
        grid.setFailure(row, missing.text);
        if (!missing.detail.isEmpty()) {
            grid.setStatusDetail(row, missing.detail);
            WriteTrace(QStringLiteral("... ") + missing.detail);
        }
        if (missing.retry)
            grid.setRetry(row, GridPicture::Retry);
        grid.repaintNow();
        return missing.result;
    }
    const QString state = back.running ? QStringLiteral("Running") : QStringLiteral("NOT running");
    const QString site = siteNameFor(options, back);
    const QString suppressed = back.suppressed ? QStringLiteral("YES") : QStringLiteral("No");
    const QString text = QStringLiteral("Ver: ") + back.version + QStringLiteral(", State: ") + state +
                         QStringLiteral(", Site: ") + site + QStringLiteral(", Suppressed?: ") + suppressed;
    WriteTrace(text);
    const bool warning = !back.running || site == QStringLiteral("Unknown") || back.suppressed;
    grid.setBall(row, warning ? GridPicture::YellowBall : GridPicture::GreenBall);
    grid.setStatus(row, text, warning ? kGridYellow : kGridGreen);
    grid.repaintNow();
    return 0;
}

// Starts a root script off the window's thread, then waits for it on the window's thread.
struct RemoteRun {
    bool started = false;
    bool finished = false;
    Output output;
    QString error;
};

RemoteRun runRemote(StatusGrid& grid, int row, Session& session, const RunOptions& options,
                    const QString& script, const QString& waitText, int limitSeconds) {
    RemoteRun run;
    const Mark mark;
    std::unique_ptr<Command> running =
        waitOffThreadToTheEnd([&] { return startScript(session, options, RunAs::Root, script, mark); });
    if (!running) {
        run.error = session.lastError();
        return run;
    }
    run.started = true;
    run.finished = waitForRemoteProcess(grid, row, *running, waitText, limitSeconds);
    run.output = running->output();
    // Closing the channel of a process that goes on may wait for the network.
    endOffThread(running);
    return run;
}

// The outcome of an install (deploy) or a removal in the row, in the outcome table's words.
qint32 writeOutcome(StatusGrid& grid, int row, const QString& name, const OperationEnd& end) {
    const RowOutcome outcome = operationOutcome(end);
    const bool stopped = outcome.look != RowLook::Success && stoppedByConsole(name);
    switch (outcome.look) {
    case RowLook::Success:
        grid.setBall(row, GridPicture::GreenBall);
        grid.setStatus(row, outcome.text, kGridGreen);
        WriteTrace(end.deploy ? QStringLiteral("Agent installation on '") + name +
                                    QStringLiteral("' appeared to be successful")
                              : QStringLiteral("Agent removal from '") + name +
                                    QStringLiteral(" appeared to be successful"));
        break;
    case RowLook::Failure:
        grid.setFailure(row, outcome.text);
        break;
    case RowLook::Unknown:
        grid.setBall(row, GridPicture::YellowBall);
        grid.setStatus(row, outcome.text, kGridYellow);
        break;
    }
    if (!outcome.detail.isEmpty())
        grid.setStatusDetail(row, outcome.detail);
    if (outcome.retry)
        grid.setRetry(row, GridPicture::Retry);
    if (!stopped) {
        if (outcome.look == RowLook::Unknown)
            WriteTrace((end.deploy ? QStringLiteral("Agent install on '") : QStringLiteral("Agent removal from '")) +
                       name + QStringLiteral("' was still running when the wait ended: its result is unknown"));
        else if (end.deploy && outcome.look == RowLook::Failure)
            WriteTrace(QStringLiteral("Agent install to '") + name + QStringLiteral(" failed with '") + outcome.text +
                       QLatin1Char('\''));
        if (!outcome.detail.isEmpty())
            WriteTrace(QStringLiteral("... ") + outcome.detail);
    }
    grid.repaintNow();
    return outcome.result;
}

// How a remote run of an install or a removal ended.
OperationEnd operationEnd(const RemoteRun& run, bool deploy, int limitSeconds) {
    OperationEnd end;
    end.deploy = deploy;
    end.limitSeconds = limitSeconds;
    end.kind = run.finished ? OperationEnd::Kind::Ran : OperationEnd::Kind::StillRunning;
    end.status = run.output.status();
    end.errors = run.output.errors;
    return end;
}

// The removal, and for a deployment the install, over the operation's open session.
qint32 deployOrRemoveOver(StatusGrid& grid, int row, const QString& name, const RunOptions& options,
                          const std::optional<QString>& siteFolder, Session& session,
                          const PrivilegeCheck& privilege) {
    const bool deploy = siteFolder.has_value();
    qint64 dropped = privilege.dropped;

    switch (privilege.privilege) {
    case Privilege::Granted:
        break;
    case Privilege::Refused:
        return writeOutcome(grid, row, name, {OperationEnd::Kind::Refused, deploy, 0, {}, {}});
    case Privilege::TimedOut:
        traceDroppedOutput(name, dropped);
        return writeOutcome(grid, row, name,
                            {OperationEnd::Kind::PrivilegeUnanswered, deploy, kQuickCommandMs / 1000, {}, {}});
    case Privilege::Lost:
        return operationFailed(grid, row, name, platform::remote::kConnectionFailed, session.lastError());
    }

    // The removal: purged by the package's name, so no copied package is needed.
    WriteTrace(QStringLiteral("Spawning Agent removal from '") + name + QStringLiteral("'..."));
    const QString removal =
        QStringLiteral("s=$(dpkg-query -W -f='${db:Status-Status}' %1 2>/dev/null || true); "
                       "if [ -z \"$s\" ] || [ \"$s\" = not-installed ]; then echo '%1 is not installed' >&2; "
                       "exit %2; fi; "
                       "DEBIAN_FRONTEND=noninteractive dpkg --purge %1")
            .arg(kAgentPackageName)
            .arg(kNotInstalledStatus);
    const RemoteRun removed =
        runRemote(grid, row, session, options, removal, QStringLiteral("Removing existing Agent, if any... "),
                  kRemovalLimitSeconds);
    dropped += removed.output.dropped;
    if (!removed.started)
        return operationFailed(grid, row, name, platform::remote::kConnectionFailed, removed.error);
    if (!removed.finished && !platform::net::waitsAbandoned())
        WriteTrace(QStringLiteral("...Removal of existing Agent timed out"));

    if (!deploy) {
        traceDroppedOutput(name, dropped);
        // A computer without the agent is as the administrator wants it: the removal succeeded.
        if (removed.finished && removed.output.status() == kNotInstalledStatus)
            WriteTrace(QStringLiteral("...the Agent was not installed on '") + name + QStringLiteral("'"));
        return writeOutcome(grid, row, name, operationEnd(removed, false, kRemovalLimitSeconds));
    }

    WriteTrace(QStringLiteral("Spawning Agent installation on '") + name + QStringLiteral("'..."));
    const QString log = QStringLiteral("/RunlineAgent-InstallLog-") +
                        seams().localNow().toString(QStringLiteral("yyMMdd_HHmm")) + QStringLiteral(".txt");
    // The install's output goes to its log; on a failure the lines of it that may name the cause
    // (dpkg's own, a dependency's, each with the line after it) go to the script's own standard
    // error, for the row's tool tip.
    const QString install = printLinesCommand(agentSelections(*siteFolder, options.pollRate,
                                                              options.enableDebug, options.launchAgent)) +
                            QStringLiteral(" | debconf-set-selections || exit $?\n"
                                           "DEBIAN_FRONTEND=noninteractive dpkg -i %1 > %2 2>&1\n"
                                           "r=$?\n"
                                           "[ $r -eq 0 ] || { grep -m 20 -A 1 --no-group-separator -e '^dpkg: ' -e ' depends on ' %2 || "
                                           "grep -m 1 . %2; } >&2\n"
                                           "exit $r")
                                .arg(shellQuote(kTargetPackage), shellQuote(log));
    const RemoteRun installed = runRemote(grid, row, session, options, install,
                                          QStringLiteral("Installing Agent.. "), kInstallLimitSeconds);
    dropped += installed.output.dropped;
    traceDroppedOutput(name, dropped);
    if (!installed.started)
        return operationFailed(grid, row, name, platform::remote::kConnectionFailed, installed.error);
    if (!installed.finished && !platform::net::waitsAbandoned())
        WriteTrace(QStringLiteral("...Installation of Agent timed out"));

    return writeOutcome(grid, row, name, operationEnd(installed, true, kInstallLimitSeconds));
}

qint32 performDeployOrRemove(StatusGrid& grid, int row, const QString& name, const RunOptions& options) {
    std::optional<QString> siteFolder;
    if (options.operationMode == QStringLiteral("DEPLOY")) {
        siteFolder = installableSiteFolder(options.siteFolder);
        if (!siteFolder)
            return operationFailed(grid, row, name, ErrInvalidCall, refusedSiteFolderReason());
    }

    auto opened =
        openSessionAnd(name, options, [&](Session& session) { return checkPrivilege(session, options); });
    if (opened.opened.code != 0)
        return operationFailed(grid, row, name, opened.opened.code, opened.opened.error);
    const qint32 result =
        deployOrRemoveOver(grid, row, name, options, siteFolder, *opened.opened.session, opened.result);
    endOffThread(opened.opened.session);
    return result;
}

// The open session of MapDrive, with the output its commands dropped.
struct Connected {
    qint32 code = 0;
    qint64 dropped = 0;
    /// Why the session could not be opened, in the library's words.
    QString error;
};

Connected mapDrive(const QString& computer, const RunOptions& options, const QString& knownHosts) {
    auto session = std::make_shared<Session>();
    Connected connected;
    connected.code = session->connect(computer, options.sshPort, credentialsOf(options), knownHosts,
                                      kConnectTimeoutSeconds);
    if (connected.code != 0) {
        connected.error = session->lastError();
        return connected;
    }
    // The administrative share admits administrators only; here that is root or a sudo account.
    const PrivilegeCheck check = checkPrivilege(*session, options);
    connected.dropped = check.dropped;
    switch (check.privilege) {
    case Privilege::Granted:
        break;
    case Privilege::Refused:
        connected.code = platform::remote::kAccessDenied;
        return connected;
    case Privilege::TimedOut:
        connected.code = kTimedOut;
        return connected;
    case Privilege::Lost:
        connected.code = platform::remote::kConnectionFailed;
        return connected;
    }
    QMutexLocker lock(&connectionsLock);
    connections().insert(connectionKey(computer), session);
    return connected;
}

} // namespace

void StopRemoteSteps(bool on) {
    platform::remote::abandonSessions(on);
}

bool CheckAvailability(StatusGrid& grid, int row, const RunOptions& /*options*/,
                       const CancelFlag& /*cancel*/) {
    endSessionsOnExit();
    const QString name = grid.computerName(row);
    grid.bringIntoView(row);
    grid.selectRow(row);
    grid.setBall(row, GridPicture::YellowBall);
    grid.setStatus(row, QStringLiteral("Checking availability..."), kGridBlack);
    grid.repaintNow();
    WriteTrace(QStringLiteral("Checking if '") + name + QStringLiteral("' is pingable.."));

    struct Echo {
        qint32 result = -1;
        int shortage = 0;
    };
    const Echo echo = waitOffThreadToTheEnd([name] {
        Echo e;
        const QString address = ResolveHostToIP(name);
        e.result = address.isEmpty() ? qint32(-1) : Ping(address);
        e.shortage = e.result < 0 ? platform::net::lastLocalShortage() : 0;
        return e;
    });
    // An echo this console could not send tells nothing about the computer: the connection
    // that follows tries it, and says what the console lacks if it lacks it still.
    if (echo.shortage != 0) {
        WriteTrace(QStringLiteral("... the echo could not be sent: ") +
                   localFailureText(platform::remote::localSessionError(echo.shortage)));
        return true;
    }
    const qint32 result = echo.result;
    if (result < 0) {
        if (!stoppedByConsole(name))
            WriteTrace(QStringLiteral("... it doesn't appear to be"));
        grid.setStatus(row, kNotVisible, kGridRed);
        grid.setRetry(row, GridPicture::Retry);
        grid.repaintNow();
        return false;
    }
    WriteTrace(QStringLiteral("... it appears to be"));
    return true;
}

qint32 ConnectToMachine(StatusGrid& grid, int row, const RunOptions& options, const CancelFlag& /*cancel*/) {
    endSessionsOnExit();
    const QString name = grid.computerName(row);
    WriteTrace(QStringLiteral("Attempting connection to '") + name + QStringLiteral("'..."));
    grid.setStatus(row, QStringLiteral("Attempting Connection..."), grid.statusColour(row));
    grid.repaintNow();
    grid.selectRow(row);

    const Connected connected =
        waitOffThreadToTheEnd([&, knownHosts = knownHostsFile()] { return mapDrive(name, options, knownHosts); });
    const qint32 code = connected.code;
    traceDroppedOutput(name, connected.dropped);
    if (code != 0) {
        const bool stopped = stoppedByConsole(name);
        if (code == kTimedOut && !stopped)
            WriteTrace(QStringLiteral(" The check of the account's privilege timed out"));
        // The logon worked when the computer then left the privilege check unanswered.
        const QString text = code == kTimedOut
                                 ? QStringLiteral("Connected, but the computer did not answer in time")
                                 : connectionFailureText(code);
        const QString detail =
            code == kTimedOut
                ? QStringLiteral("The computer took the logon but did not answer the check of the account's "
                                 "privilege within %1 seconds (a slow shell start-up?)")
                      .arg(kQuickCommandMs / 1000)
            : !localFailureText(code).isEmpty() ? localFailureDetail(code)
                                                : connected.error;
        if (!stopped)
            WriteTrace(QLatin1Char(' ') + text + QStringLiteral("..."));
        grid.setFailure(row, text);
        if (!detail.isEmpty()) {
            if (!stopped)
                WriteTrace(QStringLiteral(" ... ") + detail);
            grid.setStatusDetail(row, detail);
        }
        grid.setRetry(row, GridPicture::Retry);
        grid.repaintNow();
        return code;
    }
    WriteTrace(QStringLiteral(" Connection successful"));
    return 0;
}

qint32 MapDrive(const QString& computer, const RunOptions& options) {
    return mapDrive(computer, options, knownHostsFile()).code;
}

qint32 UnMapDrive(StatusGrid& grid, int row) {
    std::shared_ptr<Session> session;
    {
        QMutexLocker lock(&connectionsLock);
        session = connections().take(connectionKey(grid.computerName(row)));
    }
    if (!session)
        return kNotConnected;
    endOffThread(session);
    return 0;
}

qint32 CopyAgent(StatusGrid& grid, int row, const RunOptions& options, const CancelFlag& /*cancel*/) {
    const QString name = grid.computerName(row);
    grid.setStatus(row, QStringLiteral("Copying Agent..."), kGridGreen);
    grid.repaintNow();
    WriteTrace(QStringLiteral("Copying Agent MSI to ") + name + QStringLiteral("..."));

    std::shared_ptr<Session> session;
    {
        QMutexLocker lock(&connectionsLock);
        session = connections().value(connectionKey(name));
    }
    const QString source = packagePath(options);
    qint64 dropped = 0;
    const qint32 code = waitOffThreadToTheEnd([&]() -> qint32 {
        if (!session)
            return ErrDeviceIO;
        if (session->user() == QStringLiteral("root"))
            return sendFile(*session, options, source, kTargetPackage, false, dropped);
        // An ordinary account cannot write into "/": the package goes to a file of its own first
        // and is moved into place as root.
        const QString staging = QStringLiteral("/tmp/RunlineAgent-%1.deb")
                                    .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const qint32 sent = sendFile(*session, options, source, staging, true, dropped);
        if (sent != 0)
            return sent;
        const CommandResult moved =
            runToEnd(*session, options, RunAs::Root,
                     QStringLiteral("install -m 0644 -o root -g root %1 %2; r=$?; rm -f %1; exit $r")
                         .arg(shellQuote(staging), shellQuote(kTargetPackage)),
                     kQuickCommandMs);
        dropped += moved.output.dropped;
        if (!moved.started || (moved.finished && !moved.output.status()))
            return ErrDeviceIO;
        if (!moved.finished)
            return kTimedOut;
        return *moved.output.status() == 0 ? 0 : qint32(ErrPermissionDenied);
    });
    traceDroppedOutput(name, dropped);
    if (code != 0) {
        const bool local = !localFailureText(code).isEmpty();
        const QString text = local ? connectionFailureText(code)
                                   : QStringLiteral("Agent copy failed") +
                                         (code == ErrPermissionDenied ? QStringLiteral(" - Permission Denied")
                                                                      : QStringLiteral(" - Error ") + Str(code));
        grid.setFailure(row, text);
        if (local)
            grid.setStatusDetail(row, localFailureDetail(code, QStringLiteral("the package was not copied to the computer")));
        grid.repaintNow();
        if (!stoppedByConsole(name))
            WriteTrace(QStringLiteral(" Copy to ") + name + QStringLiteral(" failed, result: ") + text);
        return code;
    }
    WriteTrace(QStringLiteral(" ... Copy successful"));
    return 0;
}

qint32 PerformAgentOperation(StatusGrid& grid, int row, const RunOptions& options,
                             const CancelFlag& /*cancel*/) {
    endSessionsOnExit();
    const QString name = grid.computerName(row);
    const QString& mode = options.operationMode;
    const QString preparing =
        mode == QStringLiteral("DEPLOY")   ? QStringLiteral("Preparing to install Agent...")
        : mode == QStringLiteral("REMOVE") ? QStringLiteral("Preparing to remove Agent...")
                                           : QStringLiteral("Preparing to check Agent...");
    grid.setStatus(row, preparing, kGridGreen);
    grid.repaintNow();
    if (mode == QStringLiteral("CHECK"))
        return performCheck(grid, row, name, options);
    if (mode == QStringLiteral("DEPLOY") || mode == QStringLiteral("REMOVE"))
        return performDeployOrRemove(grid, row, name, options);
    return operationFailed(grid, row, name, ErrInvalidCall, QStringLiteral("Unknown operation ") + mode);
}

} // namespace rl
