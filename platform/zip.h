#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// ZIP archives: writing one from files on disk and reading one back, in the standard format any
// ZIP tool reads. Failures come back as the system's error number or the library's error text,
// never as an exception.

namespace platform::zip {

/// One member of a new archive: the name it is stored under and the file that holds its bytes,
/// or the bytes themselves (a copy made for the archive only).
struct NewMember {
    QString name;
    QString sourcePath;
    std::optional<QByteArray> bytes = std::nullopt;
};

/// Why an archive was not written.
struct WriteFailure {
    /// The errno value, taken right after the call that failed, when a file was refused or could
    /// not be opened or made (the archive's place, a member's file, the archive's temporary
    /// file); 0 when the library failed for a reason of its own.
    int systemError = 0;
    /// The file that systemError is about.
    QString path;
    /// The library's own words when systemError is 0.
    QString text;
};

/// Writes an archive at path with the members in the given order, replacing a file of that name.
/// The archive is written whole or not at all. Neither the archive's place nor a member's file is
/// taken through a symbolic link: a link (or a folder, a pipe) there fails the archive with
/// ELOOP (EISDIR, ENXIO). Returns nothing on success, else why it failed.
std::optional<WriteFailure> writeArchive(const QString& path, const QList<NewMember>& members);

/// An archive opened for reading.
class Archive {
public:
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    /// Opens an existing archive; nullptr when it is missing or not a readable ZIP archive, with
    /// the reason in *error.
    static std::unique_ptr<Archive> open(const QString& path, QString* error);

    /// Number of members (entries of folders included).
    int count() const;
    /// The stored name of member index (0 to count() - 1), as written in the archive.
    QString name(int index) const;
    /// The size of member index's data as the archive's directory gives it; -1 when it gives
    /// none. A damaged or forged archive may hold more than it says: data's limit is the check
    /// that holds.
    qint64 size(int index) const;
    /// Whether member index is an ordinary file: false when the archive marks it as a symbolic
    /// link (whose data is the link's target), a folder or another special file.
    bool isRegularFile(int index) const;
    /// The bytes of member index; nothing when they cannot be read (damaged data), with the
    /// reason in *error. With maxBytes 0 or more, no more than maxBytes + 1 bytes are ever read,
    /// and data that goes on past maxBytes gives nothing.
    std::optional<QByteArray> data(int index, QString* error, qint64 maxBytes = -1) const;

private:
    explicit Archive(void* handle) : handle_(handle) {}
    void* handle_;
};

} // namespace platform::zip
