#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <optional>

// The remote management of a managed computer: one SSH session (libssh) that authenticates with a
// password or the administrator's own keys, copies files over SFTP, reads them back and runs
// commands whose exit status is polled without blocking. Failures come back as the network error
// numbers the console's texts are keyed on.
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
};

/// Copy and file errors, as classic run-time error numbers.
enum FileError : int {
    kFileOk = 0,
    kFileNotFound = 53,
    kDeviceIO = 57,
    kPermissionDenied = 70,
    kPathNotFound = 76,
};

struct Credentials {
    /// Empty: the administrator's own login name.
    QString user;
    /// Used when usePassword; otherwise the keys in ~/.ssh and ssh-agent.
    QString password;
    bool usePassword = false;
};

class Command;

/// What a command keeps of its output (standard output and standard error together): the steps
/// read a line or two of it, and a computer must not be able to fill the console's memory.
inline constexpr qsizetype kKeptOutputBytes = 4096;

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

    /// Copies a local file to a path on the computer (created exclusively when exclusive, with the
    /// given permissions); kFileOk or a FileError.
    int upload(const QString& localPath, const QString& remotePath, int mode, bool exclusive);
    /// A remote file's content (at most maxBytes); nothing with the error set on failure.
    std::optional<QByteArray> readFile(const QString& remotePath, qint64 maxBytes, int* error = nullptr);
    /// Whether a remote file exists; nothing when the question cannot be answered.
    std::optional<bool> exists(const QString& remotePath);

    /// Starts a command in the account's shell with input for its standard input (followed by its
    /// end). It keeps the first keptOutput bytes of its output; the rest is read and dropped.
    /// Nothing when the command could not be started (lastError tells).
    std::unique_ptr<Command> start(const QString& command, const QByteArray& input = {},
                                   qsizetype keptOutput = kKeptOutputBytes);

private:
    friend class Command;
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// A command running on the computer. Must not outlive its session; not shared between threads.
class Command {
public:
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    /// Looks, without waiting, whether the command has ended, collecting its output meanwhile. True
    /// once it has: exitStatus() then holds its status (-1 when it ended without one).
    bool poll();
    int exitStatus() const { return exitStatus_; }
    /// Standard output and standard error gathered so far, at most the bytes the command keeps.
    const QByteArray& output() const { return output_; }
    /// How many bytes of output came beyond those kept.
    qint64 droppedBytes() const { return dropped_; }

private:
    friend class Session;
    Command(Session& session, void* channel, qsizetype keptOutput);
    Session& session_;
    void* channel_;
    bool finished_ = false;
    int exitStatus_ = -1;
    qsizetype kept_;
    QByteArray output_;
    qint64 dropped_ = 0;
    QElapsedTimer statusSeen_; ///< since the exit status came
};

} // namespace platform::remote
