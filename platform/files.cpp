#include "platform/files.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Writes every byte to fd; 0, or the errno value of the failure.
int writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        left -= n;
    }
    return 0;
}

// Writes every byte at the file's end, or, when that fails part-way, cuts the file back to the size
// it had before (the bytes written so far removed); 0, or the errno value of the failure.
// *partLeft tells that the cut back failed too.
int writeAllOrCutBack(int fd, const QByteArray& bytes, bool* partLeft) {
    struct stat before {};
    if (::fstat(fd, &before) != 0)
        return errno;
    const int error = writeAll(fd, bytes);
    if (error == 0)
        return 0;
    int cut = 0;
    while ((cut = ::ftruncate(fd, before.st_size)) != 0 && errno == EINTR) {
    }
    // A descriptor without O_APPEND writes at its offset: put it back where the cut leaves the end.
    if (cut == 0)
        ::lseek(fd, before.st_size, SEEK_SET);
    else if (partLeft)
        *partLeft = true;
    return error;
}

// Takes the exclusive lock, waiting lockWaitMs at most in steps of sleepMs; 0, or the errno value
// of the failure.
int lockWithin(int fd, int lockWaitMs, const std::function<void(int ms)>& sleepMs) {
    constexpr int kStepMs = 10;
    for (int waited = 0;; waited += kStepMs) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK || waited >= lockWaitMs)
            return errno;
        if (sleepMs) {
            sleepMs(kStepMs);
        } else {
            const struct timespec step {0, kStepMs * 1000000L};
            ::nanosleep(&step, nullptr);
        }
    }
}

// The files whose last append gave up waiting for the lock, by device and inode: the message log
// is opened anew for each row, so its descriptor does not tell it.
struct LockGivenUp {
    std::mutex mutex;
    std::set<std::pair<dev_t, ino_t>> files;
};

LockGivenUp& lockGivenUp() {
    static LockGivenUp given;
    return given;
}

} // namespace

int appendWhole(int fd, const QByteArray& bytes, bool* partLeft, int lockWaitMs,
                const std::function<void(int ms)>& sleepMs) {
    if (partLeft)
        *partLeft = false;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    const std::pair<dev_t, ino_t> file(info.st_dev, info.st_ino);
    LockGivenUp& given = lockGivenUp();
    {
        const std::lock_guard<std::mutex> guard(given.mutex);
        if (given.files.count(file) != 0)
            lockWaitMs = 0;
    }
    const int locked = lockWithin(fd, lockWaitMs, sleepMs);
    {
        const std::lock_guard<std::mutex> guard(given.mutex);
        if (locked == EWOULDBLOCK)
            given.files.insert(file);
        else if (locked == 0)
            given.files.erase(file);
    }
    if (locked != 0)
        return locked;
    const int error = writeAllOrCutBack(fd, bytes, partLeft);
    ::flock(fd, LOCK_UN);
    return error;
}

std::optional<int> refusedPlace(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return std::nullopt;
    return S_ISLNK(info.st_mode) ? ELOOP : S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
}

void shareWithFolderGroup(int fd, const QString& path) {
    struct stat folder {};
    struct stat file {};
    const QByteArray folderName = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::stat(folderName.constData(), &folder) != 0 || !(folder.st_mode & S_ISGID) || ::fstat(fd, &file) != 0)
        return;
    // Only for the folder's own group: what a set-group-id folder gives every file made in it. A
    // folder made there needs the group's search permission as well.
    mode_t mode = file.st_mode & 07777;
    if (file.st_gid == folder.st_gid)
        mode |= S_IRGRP | S_IWGRP | (S_ISDIR(file.st_mode) ? S_IXGRP : 0);
    // Every other account gets no more than the folder gives it, whatever the umask: in a folder
    // kept for its group (2770) the Sites' and the proxy's passwords, whose scrambling any copy of
    // the program reverses, stay the group's, while a share that others read keeps its files readable.
    mode &= ~(S_IRWXO & ~folder.st_mode);
    if (mode != (file.st_mode & 07777))
        ::fchmod(fd, mode);
}

bool makeSharedFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0777) != 0)
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        shareWithFolderGroup(fd, path);
        ::close(fd);
    }
    return true;
}

namespace {

int openOnce(const QByteArray& name, int flags, mode_t mode) {
    // Without O_NONBLOCK a named pipe put in the file's place would hold the open until someone
    // opens its other end; with it the open fails or returns at once, and fstat refuses the pipe.
    return ::open(name.constData(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
}

// Opens name, telling a file made by this open from one that was there: a made one is shared
// with the folder's group where the folder asks for it.
int openOrCreate(const QString& path, int flags, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    if (!(flags & O_CREAT) || (flags & O_EXCL)) {
        const int fd = openOnce(name, flags, mode);
        if (fd >= 0 && (flags & O_CREAT))
            shareWithFolderGroup(fd, path);
        return fd;
    }
    // A file removed between the two opens is made by the next round.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = openOnce(name, flags | O_EXCL, mode);
        if (fd >= 0) {
            shareWithFolderGroup(fd, path);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        fd = openOnce(name, flags & ~O_CREAT, mode);
        if (fd >= 0 || errno != ENOENT)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

int openRegularFile(const QString& path, int flags, mode_t mode) {
    const int fd = openOrCreate(path, flags, mode);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : info.st_mode != 0 && !S_ISREG(info.st_mode) ? ENXIO : errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool openRegularFile(QFile& file, QIODevice::OpenMode mode) {
    int flags = O_RDONLY;
    if (mode & QIODevice::WriteOnly) {
        flags = ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | O_CREAT;
        if (mode & QIODevice::Append)
            flags |= O_APPEND;
        else if ((mode & QIODevice::Truncate) || !(mode & QIODevice::ReadOnly))
            flags |= O_TRUNC;
    }
    const int fd = openRegularFile(file.fileName(), flags);
    if (fd < 0)
        return false;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        errno = EIO;
        return false;
    }
    return true;
}

SaveFile::~SaveFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!tempName_.isEmpty())
        ::unlink(tempName_.constData());
}

bool SaveFile::fail(int error) {
    error_ = error;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!tempName_.isEmpty())
        ::unlink(tempName_.constData());
    tempName_.clear();
    return false;
}

bool SaveFile::open() {
    const QByteArray name = QFile::encodeName(path_);
    struct stat existing {};
    const bool replacing = ::lstat(name.constData(), &existing) == 0;
    if (const auto refused = refusedPlace(path_))
        return fail(*refused);
    // A new name of our own: O_EXCL refuses anything already there, a planted link included.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%06x", QRandomGenerator::global()->bounded(0x1000000));
        const QByteArray temp = name + suffix;
        fd_ = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            tempName_ = temp;
        else if (errno != EEXIST)
            return fail(errno);
    }
    if (fd_ < 0)
        return fail(EEXIST);
    if (replacing)
        ::fchmod(fd_, existing.st_mode & 07777);
    shareWithFolderGroup(fd_, path_);
    return true;
}

bool SaveFile::write(const QByteArray& bytes) {
    if (fd_ < 0)
        return fail(EBADF);
    if (const int error = writeAll(fd_, bytes))
        return fail(error);
    return true;
}

bool SaveFile::commit(IfThere ifThere) {
    if (fd_ < 0)
        return fail(EBADF);
    if (::fsync(fd_) != 0)
        return fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        return fail(errno);
    const QByteArray name = QFile::encodeName(path_);
    if (ifThere == IfThere::Keep) {
        // In one step, so that nothing can come between a look and the store. A file system
        // without that rename still makes a hard link only where the name is free.
        if (::renameat2(AT_FDCWD, tempName_.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS)
                return fail(errno);
            if (::link(tempName_.constData(), name.constData()) != 0)
                return fail(errno);
            ::unlink(tempName_.constData());
        }
    } else if (::rename(tempName_.constData(), name.constData()) != 0) {
        // rename replaces whatever is in the name's place now, a link planted meanwhile included,
        // and never writes into what a link points at.
        return fail(errno);
    }
    tempName_.clear();
    return true;
}

ExclusiveLogFile::~ExclusiveLogFile() {
    close();
}

bool ExclusiveLogFile::open(const QString& path) {
    close();
    const int fd = openRegularFile(path, O_WRONLY | O_CREAT, 0644);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    fd_ = fd;
    return true;
}

bool ExclusiveLogFile::write(const QByteArray& bytes) {
    if (fd_ < 0)
        return false;
    return writeAllOrCutBack(fd_, bytes, nullptr) == 0 && ::fdatasync(fd_) == 0;
}

void ExclusiveLogFile::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::optional<FileStamp> fileStamp(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    FileStamp stamp;
    stamp.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.fileNumber = static_cast<quint64>(info.st_ino);
    return stamp;
}

} // namespace platform
