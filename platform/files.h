#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <sys/types.h>

namespace platform {

// Files in a folder that other people can write (the all-users data folder, a Site's share) are
// never reached through a symbolic link in their own place: someone could otherwise point the
// name at a file of theirs or of the system's, and the programs would write into it or copy it
// out. A link, a folder, a named pipe or a device where a file should be is refused.

/// What stands at path when it is no regular file, as an errno value: ELOOP for a symbolic link
/// (not followed), EISDIR for a folder, ENXIO for anything else. Nothing for a regular file or
/// when there is nothing at all.
std::optional<int> refusedPlace(const QString& path);

/// A file just made on fd at path, in a folder with the set-group-id bit (the way administrators
/// share a folder through their group): made readable and writable by that group too, whatever
/// the umask, so that the others can append to it as well as replace it, and giving accounts
/// outside the group no permission that the folder does not give them. Elsewhere nothing
/// changes. Every file this layer makes goes through here.
void shareWithFolderGroup(int fd, const QString& path);

/// Makes the folder path (its parent must exist), shared as a file is: in a set-group-id folder
/// the new folder is the group's to write and enter too, whatever the umask, so that the others
/// can make files in it, and no more open to other accounts than its parent. True when it was made.
bool makeSharedFolder(const QString& path);

/// Opens path with the open(2) flags given (O_CREAT creates a new file with mode, less the
/// umask, shared as shareWithFolderGroup says), never through a symbolic link in its own place
/// and only as a regular file: what refusedPlace refuses fails the open, without blocking on a
/// named pipe. Returns a blocking, close-on-exec descriptor, or -1 with errno set.
int openRegularFile(const QString& path, int flags, mode_t mode = 0666);

/// The same, as a QFile in the given mode (WriteOnly with Append appends, with Truncate
/// empties; ReadOnly reads). False with errno set when refused or failed.
bool openRegularFile(QFile& file, QIODevice::OpenMode mode);

/// How long an append waits for the lock another program of ours holds on the file.
inline constexpr int kAppendLockWaitMs = 2000;

/// Appends bytes to the file open on fd (opened with O_APPEND) whole or not at all: under an
/// exclusive lock that every append of ours takes, so that no other append of ours comes between,
/// and when the write fails part-way (a full disk) the file is cut back to its size before the
/// append, so that earlier lines stay as they were and the next append starts a line of its own.
/// The lock is waited for lockWaitMs at most, in steps that sleepMs blocks for (nanosleep when none
/// is given): another console stopped while it holds it must not stop this one, and a lock not got
/// by then is a write that failed, EWOULDBLOCK. Once an append to a file has given up so, the later
/// ones to that file (through any descriptor) try the lock once without waiting until one gets it:
/// a console that stays stopped costs one wait, not one at every trace line. Returns 0, or the
/// errno value of the failure; *partLeft tells that the write failed part-way and the file could
/// not be cut back, so that a part of the bytes stays in it.
int appendWhole(int fd, const QByteArray& bytes, bool* partLeft = nullptr, int lockWaitMs = kAppendLockWaitMs,
                const std::function<void(int ms)>& sleepMs = {});

/// A file written whole or not at all, as QSaveFile writes one, except that nothing in the
/// file's place is followed: QSaveFile writes through a symbolic link into the file it points
/// at, while this refuses whatever refusedPlace refuses. The bytes go to a new temporary file
/// beside the name, and commit() renames it into the name's place; an existing file keeps its
/// permissions, in a set-group-id folder shared as shareWithFolderGroup shares a new one (an older
/// file's permission for others that the folder does not give goes). Not committed, nothing changes.
/// What a commit does with a file that stands in the name's place when it stores the new one.
enum class IfThere {
    Replace,
    /// Leaves it there and fails with EEXIST: for a folder others write, where a file may come
    /// between a look and the store.
    Keep,
};

class SaveFile {
public:
    explicit SaveFile(QString path) : path_(std::move(path)) {}
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    bool open();
    bool write(const QByteArray& bytes);
    bool commit(IfThere ifThere = IfThere::Replace);
    /// The errno value of the last failure.
    int error() const { return error_; }

private:
    bool fail(int error);
    QString path_;
    QByteArray tempName_;
    int fd_ = -1;
    int error_ = 0;
};

/// A log file that one process alone writes. Opening does not follow a symbolic link (the
/// folder may be shared by every user of the machine), takes an exclusive lock that every other
/// writer respects, and only then empties the file: a file that another process holds open is
/// left as it is and the open fails.
class ExclusiveLogFile {
public:
    ExclusiveLogFile() = default;
    ~ExclusiveLogFile();
    ExclusiveLogFile(const ExclusiveLogFile&) = delete;
    ExclusiveLogFile& operator=(const ExclusiveLogFile&) = delete;

    /// False with errno set: EWOULDBLOCK when another process holds the file.
    bool open(const QString& path);
    bool isOpen() const { return fd_ >= 0; }
    /// Writes all the bytes and flushes them to the disk; false when that fails, the file then
    /// cut back to its size before the write.
    bool write(const QByteArray& bytes);
    void close();

private:
    int fd_ = -1;
};

/// What tells one version of a file from the next: its modification time to the nanosecond, its
/// size and its file number (a file replaced within the same second still differs).
struct FileStamp {
    qint64 modifiedNs = 0;
    qint64 size = 0;
    quint64 fileNumber = 0;
    bool operator==(const FileStamp&) const = default;
};

/// The stamp of a file; nothing when it cannot be read.
std::optional<FileStamp> fileStamp(const QString& path);

} // namespace platform
