#include "platform/zip.h"

#include "platform/files.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include <zip.h>

namespace platform::zip {
namespace {

QString errorText(zip_error_t* error) {
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

QString archiveError(zip_t* archive) {
    return errorText(zip_get_error(archive));
}

// A failure of the library: the system's error when the library met one on a file of its own
// (opening or making the archive), else its own words.
WriteFailure libraryFailure(zip_error_t* error, const QString& path) {
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        return {zip_error_code_system(error), path, {}};
    return {0, {}, errorText(error)};
}

// A member's file, opened as a regular file reached without a link in its own place.
zip_source_t* fileSource(zip_t* archive, const QString& path, std::optional<WriteFailure>& failure) {
    const int fd = openRegularFile(path, O_RDONLY);
    if (fd < 0) {
        const int err = errno;
        failure = WriteFailure{err, path, {}};
        return nullptr;
    }
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        const int err = errno;
        ::close(fd);
        failure = WriteFailure{err, path, {}};
        return nullptr;
    }
    // The source owns the file from here and closes it when it is freed.
    zip_source_t* source = zip_source_filep(archive, file, 0, -1);
    if (!source) {
        std::fclose(file);
        failure = libraryFailure(zip_get_error(archive), path);
    }
    return source;
}

// A regular file, read and write for its owner alone (rw-------), in the high half where unpackers
// look for the Unix mode.
constexpr zip_uint32_t kPrivateFileAttributes = (S_IFREG | S_IRUSR | S_IWUSR) << 16;

zip_t* handle(void* p) {
    return static_cast<zip_t*>(p);
}

} // namespace

std::optional<WriteFailure> writeArchive(const QString& path, const QList<NewMember>& members) {
    // libzip would replace a link in the archive's place rather than write through it, but what
    // stands where the archive goes is refused all the same, as every file written in a folder
    // others can write is.
    if (const auto refused = refusedPlace(path))
        return WriteFailure{*refused, path, {}};
    int code = 0;
    // libzip writes into a temporary file beside path and renames it at zip_close.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const WriteFailure failure = libraryFailure(&error, path);
        zip_error_fini(&error);
        return failure;
    }
    for (const NewMember& member : members) {
        // The bytes stay in the caller's list until zip_close has written them.
        std::optional<WriteFailure> failure;
        zip_source_t* source = member.bytes
                                   ? zip_source_buffer(archive, member.bytes->constData(),
                                                       static_cast<zip_uint64_t>(member.bytes->size()), 0)
                                   : fileSource(archive, member.sourcePath, failure);
        const zip_int64_t index =
            source ? zip_file_add(archive, member.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) : -1;
        // The members hold settings, Sites and logs: they unpack as files only their owner may read.
        if (index < 0 || zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                                          ZIP_OPSYS_UNIX, kPrivateFileAttributes) < 0) {
            if (!failure)
                failure = libraryFailure(zip_get_error(archive), path);
            if (source && index < 0)
                zip_source_free(source);
            zip_discard(archive);
            return failure;
        }
    }
    if (zip_close(archive) < 0) {
        const WriteFailure failure = libraryFailure(zip_get_error(archive), path);
        zip_discard(archive);
        return failure;
    }
    return std::nullopt;
}

Archive::~Archive() {
    zip_discard(handle(handle_));
}

std::unique_ptr<Archive> Archive::open(const QString& path, QString* error) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        if (error)
            *error = errorText(&zipError);
        zip_error_fini(&zipError);
        return nullptr;
    }
    return std::unique_ptr<Archive>(new Archive(archive));
}

int Archive::count() const {
    return static_cast<int>(zip_get_num_entries(handle(handle_), 0));
}

QString Archive::name(int index) const {
    const char* name = zip_get_name(handle(handle_), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
    return name ? QString::fromUtf8(name) : QString();
}

qint64 Archive::size(int index) const {
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat_index(handle(handle_), static_cast<zip_uint64_t>(index), 0, &info) != 0 ||
        !(info.valid & ZIP_STAT_SIZE) || info.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max()))
        return -1;
    return static_cast<qint64>(info.size);
}

bool Archive::isRegularFile(int index) const {
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(handle(handle_), static_cast<zip_uint64_t>(index), 0, nullptr,
                                         &attributes) != 0)
        return false;
    // The high half of the attributes holds a Unix file mode for archives made on Unix, and also for
    // many made elsewhere (Amiga, Atari, VFAT, OS X, BeOS...): unzip believes a mode whatever system
    // the archive names, so any mode that says link, folder or special file is refused. The low
    // half holds MS-DOS attributes: a folder, or a Windows reparse point (a link).
    constexpr zip_uint32_t kDosFolder = 0x10;
    constexpr zip_uint32_t kWindowsReparsePoint = 0x400;
    if (attributes & (kDosFolder | kWindowsReparsePoint))
        return false;
    const mode_t kind = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    return kind == 0 || kind == S_IFREG;
}

std::optional<QByteArray> Archive::data(int index, QString* error, qint64 maxBytes) const {
    zip_t* archive = handle(handle_);
    zip_stat_t info;
    zip_stat_init(&info);
    zip_file_t* file = nullptr;
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &info) == 0)
        file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        if (error)
            *error = archiveError(archive);
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[8192];
    zip_int64_t n = 0;
    const auto wanted = [&]() -> zip_uint64_t {
        if (maxBytes < 0)
            return sizeof buffer;
        return static_cast<zip_uint64_t>(std::min<qint64>(sizeof buffer, maxBytes + 1 - bytes.size()));
    };
    while ((n = zip_fread(file, buffer, wanted())) > 0) {
        bytes.append(buffer, static_cast<qsizetype>(n));
        // The data is not taken on trust: it stops here whatever the directory said of its size.
        if (maxBytes >= 0 && bytes.size() > maxBytes) {
            if (error)
                *error = QStringLiteral("the member is larger than %1 bytes").arg(maxBytes);
            zip_fclose(file);
            return std::nullopt;
        }
    }
    if (n < 0) {
        if (error)
            *error = errorText(zip_file_get_error(file));
        zip_fclose(file);
        return std::nullopt;
    }
    // The checksum is verified when the data has been read to its end.
    if (zip_fclose(file) != 0) {
        if (error)
            *error = QStringLiteral("damaged member");
        return std::nullopt;
    }
    return bytes;
}

} // namespace platform::zip
