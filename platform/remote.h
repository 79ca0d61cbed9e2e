#pragma once

#include "platform/markedoutput.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The remote management of a managed computer: one SSH session (libssh) that authenticates with a
// password or the administrator's own keys and runs commands whose input is written and whose
// output is read as fast as they go; of that output only the lines a command marks count as its
// results.
// Failures come back as the network error numbers the console's texts are keyed on.
namespace platform::remote {

/// Network error codes of a session.
enum SessionError : int {
    kSessionOk = 0,
    kAccessDenied = 5,
    kComputerNotFound = 67,
    kIncorrectCredentials = 1326,
    /// The computer presented a host key other than the one recorded for it.
    kHostKeyMismatch = 1397,
    kConnectionFailed = 1231,
    /// The computer answered but nothing took the connection on its SSH port.
    kConnectionRefused = 1225,
    /// The computer took the connection on its SSH port, but no SSH server answered there.
    kServerSilent = 121,
    /// This program could not open another descriptor (its open-file limit, or the system's):
    /// the computer was not tried.
    kTooManyOpenFiles = 4,
    /// This program ran out of memory (or threads) before it could try the computer.
    kOutOfMemory = 8,
};

/// The local SessionError for a shortage errno (platform::net::isLocalShortage); kSessionOk for
/// any other.
int localSessionError(int error);

struct Credentials {
    /// Empty: the administrator's own login name.
    QString user;
    /// Used when usePassword; otherwise the keys in ~/.ssh and ssh-agent.
    QString password;
    bool usePassword = false;
};

class Command;

/// While on, every session is ended where it stands: a call waiting on a computer (a name lookup,
/// an echo, a connect, a logon, a command's output) returns at once as failed, and no session
/// connects or starts a command. For the program's way out, so that no wait on a computer outlives
/// the window; calling it again ends what began connecting since. (platform::net::abandonWaits.)
void abandonSessions(bool on);

/// What a command keeps of each stream by default: the steps read a line or two, and a computer
/// must not be able to fill the console's memory.
inline constexpr qsizetype kKeptOutputBytes = 4096;

/// The mark of one command's own lines. Whatever the account's shell prints around a command (a
/// login banner, the message of the day, a start-up file's noise) is no result: a command run
/// through script() marks the lines it means to be read, and everything else is read and dropped.
/// Each mark is random, so nothing printed before the command can pass for it.
class Mark {
public:
    Mark();
    const QByteArray& text() const { return text_; }
    /// A POSIX sh script that runs body in a subshell with its standard input closed, or, when
    /// readsInput, with the input the command was started with. The body
    /// marks a line with the function rl_mark ("rl_mark version 1.0" prints the line
    /// "<mark> version 1.0"); its standard error is its own from a marked line that the script
    /// prints there first; the last marked line is "status" with the body's exit status. The
    /// script never holds the mark in one piece, so a shell that traces its commands cannot print
    /// it.
    QString script(const QString& body, bool readsInput = false) const;

private:
    QByteArray text_;
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Connects and authenticates; kSessionOk or a SessionError. A host seen for the first time
    /// has its key recorded in the known-hosts file; a changed key refuses the connection.
    int connect(const QString& host, int port, const Credentials& credentials, const QString& knownHostsFile,
                int timeoutSeconds);
    bool isConnected() const;
    void disconnect();
    /// The user the session logged on as, and the computer it is connected to.
    QString user() const;
    QString host() const;
    /// The last failure in the library's words, for the trace.
    QString lastError() const;

    /// Starts a command in the account's shell with input for its standard input (followed by its
    /// end), written as the computer takes it while waitForEnd reads. Of standard output it keeps the lines
    /// marked with mark (the command runs a script made by mark.script(), directly or through sudo), of
    /// standard error what follows the script's marked line there; at most keptOutput bytes of each. The rest
    /// is read and dropped. Nothing when the command could not be started (lastError tells).
    std::unique_ptr<Command> start(const QString& command, const Mark& mark, const QByteArray& input = {},
                                   qsizetype keptOutput = kKeptOutputBytes);

private:
    friend class Command;
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// A command running on the computer. Must not outlive its session; used by one thread at a time.
class Command {
public:
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    /// Reads the output as fast as it comes and writes the input as fast as the computer takes
    /// it, for at most maxWaitMs (0: only what can be done at once), so that the command never
    /// waits on a full channel. True once the command has ended. Blocks: call it off the window's
    /// thread.
    bool waitForEnd(int maxWaitMs);

    /// What the command brought back so far.
    const Output& output() const { return reader_.output(); }

private:
    friend class Session;
    Command(Session& session, void* channel, const Mark& mark, const QByteArray& input, qsizetype keptOutput);
    /// Reads both streams until the channel has nothing more.
    void readAvailable();
    /// Writes what the channel's window takes of the input, and its end after the last byte.
    void writeInput();
    bool hasEnded();

    Session& session_;
    void* channel_;
    bool finished_ = false;
    MarkedOutput reader_;
    QByteArray input_;
    qsizetype written_ = 0;
    bool inputEnded_ = false;
    QElapsedTimer statusSeen_; ///< since the exit status came
};

} // namespace platform::remote
