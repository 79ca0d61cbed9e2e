#include "admin/deploy/remotesteps.h"

#include "admin/deploy/agenttexts.h"
#include "admin/deploy/deploymodules.h"
#include "admin/deploy/statusgrid.h"
#include "common/blockingjobs.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/seams.h"
#include "common/tracelog.h"
#include "platform/remote.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <memory>

namespace rl {

namespace {

using platform::remote::Command;
using platform::remote::Session;

const QString kTargetPackage = QStringLiteral("/RunlineAgent.deb");
const QString kAutostartEntry = QStringLiteral("/etc/xdg/autostart/runline-agent.desktop");
const QString kSuppressionMarker = QStringLiteral("/SuppressRunline.dat");
const QString kProgramName = QStringLiteral("RunlineAgent");
const QString kNotVisible = QStringLiteral("Computer not visible on network, may be off or firewalled...");

constexpr int kConnectTimeoutSeconds = 10;
constexpr int kQuickCommandMs = 30000;
constexpr int kRemovalLimitSeconds = 60;
constexpr int kInstallLimitSeconds = 120;
// The remote removal reports "not installed" with this status.
constexpr int kNotInstalledStatus = 100;
// A remote process that did not end within its limit.
constexpr qint32 kTimedOut = 1460;
constexpr qint32 kAccessDeniedStatus = 2;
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

// Output of remote commands beyond what they keep: noted by whichever thread ran the command,
// traced by the window's thread when the step that ran it is back.
QMutex droppedOutputLock;
QStringList& droppedOutputNotes() {
    static QStringList notes;
    return notes;
}

void noteDroppedOutput(const Session& session, const Command& command) {
    if (command.droppedBytes() == 0)
        return;
    QMutexLocker lock(&droppedOutputLock);
    droppedOutputNotes() << QStringLiteral("Output of a command on '") + session.host() +
                                QStringLiteral("' beyond its first ") + QString::number(platform::remote::kKeptOutputBytes) +
                                QStringLiteral(" bytes was dropped (") + QString::number(command.droppedBytes()) +
                                QStringLiteral(" bytes)");
}

// Traces the notes when a step ends; on the window's thread.
class TraceDroppedOutput {
public:
    TraceDroppedOutput() = default;
    ~TraceDroppedOutput() {
        QStringList notes;
        {
            QMutexLocker lock(&droppedOutputLock);
            notes.swap(droppedOutputNotes());
        }
        for (const QString& note : notes)
            WriteTrace(note);
    }
    TraceDroppedOutput(const TraceDroppedOutput&) = delete;
    TraceDroppedOutput& operator=(const TraceDroppedOutput&) = delete;
};

platform::remote::Credentials credentialsOf(const RunOptions& options) {
    platform::remote::Credentials credentials;
    if (options.useAlternateCredentials) {
        credentials.user = options.alternateUser;
        credentials.password = options.alternatePassword;
        credentials.usePassword = true;
    }
    return credentials;
}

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

// A script run as root: directly for root, else through sudo with the password on its standard
// input (or without a password for keys, where sudo must not ask).
struct Privileged {
    QString command;
    QByteArray input;
};

Privileged privileged(const Session& session, const RunOptions& options, const QString& script) {
    const QString body = QStringLiteral("exec </dev/null; ") + script;
    if (session.user() == QStringLiteral("root"))
        return {QStringLiteral("sh -c ") + shellQuote(body), {}};
    if (options.useAlternateCredentials)
        return {QStringLiteral("sudo -S -p '' sh -c ") + shellQuote(body),
                options.alternatePassword.toUtf8() + '\n'};
    return {QStringLiteral("sudo -n sh -c ") + shellQuote(body), {}};
}

struct CommandResult {
    bool started = false;
    bool finished = false;
    int status = -1;
    QByteArray output;
    QString error;
};

// Runs a command to its end on the calling (worker) thread.
CommandResult runToEnd(Session& session, const QString& command, const QByteArray& input, int limitMs) {
    CommandResult result;
    std::unique_ptr<Command> running = session.start(command, input);
    if (!running) {
        result.error = session.lastError();
        return result;
    }
    result.started = true;
    QElapsedTimer clock;
    clock.start();
    while (!running->poll()) {
        if (clock.elapsed() > limitMs)
            return result;
        QThread::msleep(20);
    }
    result.finished = true;
    result.status = running->exitStatus();
    result.output = running->output();
    noteDroppedOutput(session, *running);
    return result;
}

bool hasPrivilege(Session& session, const RunOptions& options) {
    const Privileged probe = privileged(session, options, QStringLiteral("true"));
    const CommandResult result = runToEnd(session, probe.command, probe.input, kQuickCommandMs);
    return result.finished && result.status == 0;
}

QString sessionErrorText(int code, const Session& session) {
    switch (code) {
    case platform::remote::kIncorrectCredentials:
        return QStringLiteral("The user name or password is incorrect.");
    case platform::remote::kComputerNotFound:
        return QStringLiteral("The RPC server is unavailable.");
    case platform::remote::kAccessDenied:
        return QStringLiteral("Access is denied.");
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

OpenedSession openSession(const QString& computer, const RunOptions& options) {
    OpenedSession opened;
    opened.session = std::make_unique<Session>();
    opened.code = opened.session->connect(computer, options.sshPort, credentialsOf(options), knownHostsFile(),
                                          kConnectTimeoutSeconds);
    if (opened.code != 0)
        opened.error = sessionErrorText(opened.code, *opened.session);
    return opened;
}

// Waits for a remote process while the window answers: the row shows the seconds once a second,
// the exit status is looked at in between without blocking. False when the limit passed first.
bool waitForRemoteProcess(StatusGrid& grid, int row, Command& command, const QString& text,
                          int limitSeconds) {
    QElapsedTimer clock;
    clock.start();
    qint64 shownSecond = 0;
    bool finished = false;
    bool timedOut = false;
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (command.poll()) {
            finished = true;
            loop.quit();
            return;
        }
        const qint64 seconds = clock.elapsed() / 1000;
        if (seconds != shownSecond) {
            shownSecond = seconds;
            grid.setStatus(row, text + QString::number(seconds) + QStringLiteral(" second(s)"), kGridGreen);
            grid.repaintNow();
        }
        if (clock.elapsed() > qint64(limitSeconds) * 1000) {
            timedOut = true;
            loop.quit();
        }
    });
    ticker.start();
    if (!command.poll())
        loop.exec();
    else
        finished = true;
    return finished && !timedOut;
}

// Step 10's look for a failure of the management work itself.
qint32 operationFailed(StatusGrid& grid, int row, const QString& name, qint32 number,
                       const QString& description) {
    grid.setFailure(row, QStringLiteral("Agent operation failed with '") + description.trimmed() +
                             QLatin1Char('\''));
    grid.setRetry(row, GridPicture::Retry);
    grid.repaintNow();
    WriteTrace(QStringLiteral("Agent operation on '") + name + QStringLiteral("' failed with error") +
               Str(number));
    return number;
}

struct ReadBack {
    bool found = false;
    QString version = QStringLiteral("?.?.?");
    bool running = false;
    QString messageFile;
    bool hasMessageFile = false;
    bool suppressed = false;
    int error = 0;
    QString errorText;
};

ReadBack readBackAgent(Session& session) {
    ReadBack back;
    int readError = 0;
    const std::optional<QByteArray> entry = session.readFile(kAutostartEntry, 64 * 1024, &readError);
    if (!entry) {
        if (readError != platform::remote::kPathNotFound && readError != platform::remote::kFileNotFound) {
            back.error = readError;
            back.errorText =
                session.lastError().isEmpty() ? errorDescription(readError) : session.lastError();
        }
        return back;
    }
    const QString runValue = runValueFromDesktopEntry(*entry);
    if (!runValue.contains(kProgramName))
        return back;
    back.found = true;

    QString path = programPathFromRunValue(runValue);
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    if (const std::optional<QString> location = messageFileFromDesktopEntry(*entry)) {
        back.hasMessageFile = true;
        back.messageFile = *location;
    }

    const CommandResult state = runToEnd(
        session,
        QStringLiteral(
            "for f in /proc/[0-9]*/comm; do [ \"$(cat \"$f\" 2>/dev/null)\" = %1 ] && exit 0; done; exit 1")
            .arg(kProgramName),
        {}, kQuickCommandMs);
    back.running = state.finished && state.status == 0;

    // The version of the package that holds the program; never asked for an empty name.
    if (!path.trimmed().isEmpty()) {
        const CommandResult version = runToEnd(
            session,
            QStringLiteral("p=$(dpkg-query -S %1 2>/dev/null | head -n 1 | cut -d: -f1) && [ -n \"$p\" ] && "
                           "dpkg-query -W -f='${Version}' \"$p\"")
                .arg(shellQuote(path)),
            {}, kQuickCommandMs);
        const QString text = QString::fromUtf8(version.output).trimmed();
        if (version.finished && version.status == 0 && !text.isEmpty())
            back.version = formatAgentVersion(text);
    }

    const std::optional<bool> marker = session.exists(kSuppressionMarker);
    back.suppressed = marker.value_or(false);
    return back;
}

QString siteNameFor(const RunOptions& options, const ReadBack& back) {
    if (!back.hasMessageFile)
        return QStringLiteral("Unknown");
    // The install drops a trailing separator, so the read-back compares the folders without it.
    const std::optional<QString> installed = installableSiteFolder(back.messageFile);
    for (const DeploySite& site : options.sites) {
        if (site.downloadFolder == back.messageFile)
            return site.name;
        if (installed && installableSiteFolder(site.downloadFolder) == installed)
            return site.name;
    }
    return QStringLiteral("Unknown");
}

qint32 performCheck(StatusGrid& grid, int row, const QString& name, const RunOptions& options) {
    struct Outcome {
        OpenedSession opened;
        ReadBack back;
    };
    Outcome outcome = waitOffThreadToTheEnd([&] {
        Outcome o;
        o.opened = openSession(name, options);
        if (o.opened.code == 0)
            o.back = readBackAgent(*o.opened.session);
        return o;
    });
    if (outcome.opened.code != 0)
        return operationFailed(grid, row, name, outcome.opened.code, outcome.opened.error);
    const ReadBack& back = outcome.back;
    if (back.error != 0)
        return operationFailed(grid, row, name, back.error, back.errorText);
    if (!back.found) {
        grid.setFailure(row, QStringLiteral("Agent not found"));
        grid.repaintNow();
        return 1;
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
    int status = -1;
    QString error;
};

RemoteRun runRemote(StatusGrid& grid, int row, Session& session, const RunOptions& options,
                    const QString& script, const QString& waitText, int limitSeconds) {
    RemoteRun run;
    const Privileged command = privileged(session, options, script);
    std::unique_ptr<Command> running =
        waitOffThreadToTheEnd([&] { return session.start(command.command, command.input); });
    if (!running) {
        run.error = session.lastError();
        return run;
    }
    run.started = true;
    run.finished = waitForRemoteProcess(grid, row, *running, waitText, limitSeconds);
    run.status = running->exitStatus();
    noteDroppedOutput(session, *running);
    return run;
}

// What a remote process's end means: 0, its exit status, or why there is none.
qint32 remoteResult(const RemoteRun& run) {
    if (!run.finished)
        return kTimedOut;
    if (run.status < 0)
        return platform::remote::kConnectionFailed;
    return run.status;
}

// The outcome of an install (deploy) or a removal in the row, in the outcome table's words.
qint32 writeOutcome(StatusGrid& grid, int row, const QString& name, bool deploy, qint32 result) {
    if (result == 0) {
        grid.setBall(row, GridPicture::GreenBall);
        grid.setStatus(row,
                       deploy ? QStringLiteral("Success - Agent installed!")
                              : QStringLiteral("Success - Agent removed!"),
                       kGridGreen);
        WriteTrace(deploy ? QStringLiteral("Agent installation on '") + name +
                                QStringLiteral("' appeared to be successful")
                          : QStringLiteral("Agent removal from '") + name +
                                QStringLiteral(" appeared to be successful"));
    } else if (deploy) {
        const QString reason = result == kAccessDeniedStatus ? QStringLiteral("Access Denied")
                               : result == 3                 ? QStringLiteral("Insufficient Privilege")
                                                             : QStringLiteral("Error") + Str(result);
        const QString text = QStringLiteral("Install Failed - ") + reason;
        grid.setFailure(row, text);
        WriteTrace(QStringLiteral("Agent install to '") + name + QStringLiteral(" failed with '") + text +
                   QLatin1Char('\''));
    } else {
        grid.setFailure(row, QStringLiteral("Removal Failed - Error") + Str(result));
    }
    grid.repaintNow();
    return result;
}

qint32 performDeployOrRemove(StatusGrid& grid, int row, const QString& name, const RunOptions& options) {
    const bool deploy = options.operationMode == QStringLiteral("DEPLOY");
    std::optional<QString> siteFolder;
    if (deploy) {
        siteFolder = installableSiteFolder(options.siteFolder);
        if (!siteFolder)
            return operationFailed(grid, row, name, ErrInvalidCall, refusedSiteFolderReason());
    }

    struct Opened {
        OpenedSession opened;
        bool privileged = false;
    };
    Opened opened = waitOffThreadToTheEnd([&] {
        Opened o;
        o.opened = openSession(name, options);
        if (o.opened.code == 0)
            o.privileged = hasPrivilege(*o.opened.session, options);
        return o;
    });
    if (opened.opened.code != 0)
        return operationFailed(grid, row, name, opened.opened.code, opened.opened.error);
    Session& session = *opened.opened.session;

    if (!opened.privileged)
        return writeOutcome(grid, row, name, deploy, kAccessDeniedStatus);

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
    if (!removed.started)
        return operationFailed(grid, row, name, platform::remote::kConnectionFailed, removed.error);
    if (!removed.finished)
        WriteTrace(QStringLiteral("...Removal of existing Agent timed out"));

    if (!deploy) {
        // A computer without the agent is as the administrator wants it: the removal succeeded.
        const bool absent = removed.finished && removed.status == kNotInstalledStatus;
        if (absent)
            WriteTrace(QStringLiteral("...the Agent was not installed on '") + name + QStringLiteral("'"));
        return writeOutcome(grid, row, name, false, absent ? 0 : remoteResult(removed));
    }

    WriteTrace(QStringLiteral("Spawning Agent installation on '") + name + QStringLiteral("'..."));
    const QString log = QStringLiteral("/RunlineAgent-InstallLog-") +
                        seams().localNow().toString(QStringLiteral("yyMMdd_HHmm")) + QStringLiteral(".txt");
    const QString install =
        printLinesCommand(agentSelections(*siteFolder, options.pollRate, options.enableDebug, options.launchAgent)) +
        QStringLiteral(" | debconf-set-selections && DEBIAN_FRONTEND=noninteractive dpkg -i %1 > %2 2>&1")
            .arg(shellQuote(kTargetPackage), shellQuote(log));
    const RemoteRun installed = runRemote(grid, row, session, options, install,
                                          QStringLiteral("Installing Agent.. "), kInstallLimitSeconds);
    if (!installed.started)
        return operationFailed(grid, row, name, platform::remote::kConnectionFailed, installed.error);
    if (!installed.finished)
        WriteTrace(QStringLiteral("...Installation of Agent timed out"));

    return writeOutcome(grid, row, name, true, remoteResult(installed));
}

} // namespace

bool CheckAvailability(StatusGrid& grid, int row, const RunOptions& /*options*/,
                       const CancelFlag& /*cancel*/) {
    const QString name = grid.computerName(row);
    grid.bringIntoView(row);
    grid.selectRow(row);
    grid.setBall(row, GridPicture::YellowBall);
    grid.setStatus(row, QStringLiteral("Checking availability..."), kGridBlack);
    grid.repaintNow();
    WriteTrace(QStringLiteral("Checking if '") + name + QStringLiteral("' is pingable.."));

    const qint32 result = waitOffThreadToTheEnd([name] {
        const QString address = ResolveHostToIP(name);
        return address.isEmpty() ? qint32(-1) : Ping(address);
    });
    if (result < 0) {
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
    const TraceDroppedOutput traceDropped;
    const QString name = grid.computerName(row);
    WriteTrace(QStringLiteral("Attempting connection to '") + name + QStringLiteral("'..."));
    grid.setStatus(row, QStringLiteral("Attempting Connection..."), grid.statusColour(row));
    grid.repaintNow();
    grid.selectRow(row);

    const qint32 code = waitOffThreadToTheEnd([&] { return MapDrive(name, options); });
    if (code != 0) {
        const QString text = connectionFailureText(code);
        WriteTrace(QLatin1Char(' ') + text + QStringLiteral("..."));
        grid.setFailure(row, text);
        grid.setRetry(row, GridPicture::Retry);
        grid.repaintNow();
        return code;
    }
    WriteTrace(QStringLiteral(" Connection successful"));
    return 0;
}

qint32 MapDrive(const QString& computer, const RunOptions& options) {
    auto session = std::make_shared<Session>();
    const int code = session->connect(computer, options.sshPort, credentialsOf(options), knownHostsFile(),
                                      kConnectTimeoutSeconds);
    if (code != 0)
        return code;
    // The administrative share admits administrators only; here that is root or a sudo account.
    if (!hasPrivilege(*session, options))
        return platform::remote::kAccessDenied;
    QMutexLocker lock(&connectionsLock);
    connections().insert(connectionKey(computer), session);
    return 0;
}

qint32 UnMapDrive(StatusGrid& grid, int row) {
    std::shared_ptr<Session> session;
    {
        QMutexLocker lock(&connectionsLock);
        session = connections().take(connectionKey(grid.computerName(row)));
    }
    if (!session)
        return kNotConnected;
    waitOffThreadToTheEnd([&] {
        session->disconnect();
        return 0;
    });
    return 0;
}

qint32 CopyAgent(StatusGrid& grid, int row, const RunOptions& options, const CancelFlag& /*cancel*/) {
    const TraceDroppedOutput traceDropped;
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
    const qint32 code = waitOffThreadToTheEnd([&]() -> qint32 {
        if (!session)
            return ErrDeviceIO;
        if (session->user() == QStringLiteral("root"))
            return session->upload(source, kTargetPackage, 0644, false);
        // An ordinary account cannot write into "/": the package goes to a file of its own first
        // and is moved into place as root.
        const QString staging = QStringLiteral("/tmp/RunlineAgent-%1.deb")
                                    .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const int uploaded = session->upload(source, staging, 0600, true);
        if (uploaded != 0)
            return uploaded;
        const Privileged move =
            privileged(*session, options,
                       QStringLiteral("install -m 0644 -o root -g root %1 %2; r=$?; rm -f %1; exit $r")
                           .arg(shellQuote(staging), shellQuote(kTargetPackage)));
        const CommandResult moved = runToEnd(*session, move.command, move.input, kQuickCommandMs);
        return moved.finished && moved.status == 0 ? 0 : qint32(ErrPermissionDenied);
    });
    if (code != 0) {
        const QString text = QStringLiteral("Agent copy failed") +
                             (code == ErrPermissionDenied ? QStringLiteral(" - Permission Denied")
                                                          : QStringLiteral(" - Error ") + Str(code));
        grid.setFailure(row, text);
        grid.repaintNow();
        WriteTrace(QStringLiteral(" Copy to ") + name + QStringLiteral(" failed, result: ") + text);
        return code;
    }
    WriteTrace(QStringLiteral(" ... Copy successful"));
    return 0;
}

qint32 PerformAgentOperation(StatusGrid& grid, int row, const RunOptions& options,
                             const CancelFlag& /*cancel*/) {
    const TraceDroppedOutput traceDropped;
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
