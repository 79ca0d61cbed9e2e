#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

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

    bool open(const QString& path);
    bool isOpen() const { return fd_ >= 0; }
    /// Writes all the bytes and flushes them to the disk; false when that fails.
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
