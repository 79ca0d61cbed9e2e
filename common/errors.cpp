/*
 * Turns error numbers into descriptions and errno values into those numbers. RunlineError carries
 * a number, a description and a source location, and its what() text is built once in the
 * constructor. The text functions format trace lines from either a RunlineError or a plain number
 * and description.
 */
#include "common/errors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace rl {

QString errorDescription(int number) {
    switch (number) {
    case ErrInvalidCall: return QStringLiteral("Invalid procedure call or argument");
    case ErrOverflow: return QStringLiteral("Overflow");
    case ErrTypeMismatch: return QStringLiteral("Type mismatch");
    case ErrBadFileName: return QStringLiteral("Bad file name or number");
    case ErrFileNotFound: return QStringLiteral("File not found");
    case ErrDeviceIO: return QStringLiteral("Device I/O error");
    case ErrDiskFull: return QStringLiteral("Disk full");
    case ErrInputPastEnd: return QStringLiteral("Input past end of file");
    case ErrPermissionDenied: return QStringLiteral("Permission denied");
    case ErrPathFileAccess: return QStringLiteral("Path/File access error");
    case ErrPathNotFound: return QStringLiteral("Path not found");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

// An empty description is replaced by the standard one for the number. The what() text, such as
// "Error N (Disk full)", is encoded as UTF-8 once so it stays valid for the object's life.
RunlineError::RunlineError(int number, QString description, std::source_location where)
    : number_(number), description_(description.isEmpty() ? errorDescription(number) : std::move(description)),
      where_(where), what_((QStringLiteral("Error ") + QString::number(number_) + QStringLiteral(" (") + description_ +
             QLatin1Char(')')).toUtf8()) {}

int errorNumberFromErrno(int err, const QString& path) {
    switch (err) {
    case ENOENT:
        // ENOENT is split by whether the parent folder exists. For "/no/such/f.txt" with
        // "/no/such" absent it gives ErrPathNotFound. An empty path or an existing parent gives
        // ErrFileNotFound.
        return !path.isEmpty() && !QFileInfo(path).absoluteDir().exists() ? ErrPathNotFound : ErrFileNotFound;
    case ENOTDIR: return ErrPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EBUSY:
    case ETXTBSY:
    case ELOOP:  // a symbolic link where a file should be, not followed
    case ENXIO:  // a named pipe or a device there
    case EWOULDBLOCK: // locked by another program of ours for longer than an append waits
    case EEXIST: return ErrPathFileAccess;
    case ENAMETOOLONG:
    case EINVAL: return ErrBadFileName;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrDiskFull;
    default: return ErrDeviceIO;
    }
}

// Only ELOOP and EWOULDBLOCK get their own wording. Every other errno passes an empty description,
// so the constructor supplies the standard text for the mapped number.
RunlineError errorFromErrno(int err, const QString& path, std::source_location where) {
    return RunlineError(errorNumberFromErrno(err, path),
                        err == ELOOP        ? QStringLiteral("a symbolic link, not followed")
                        : err == EWOULDBLOCK ? QStringLiteral("locked by another program for too long")
                                             : QString(),
                        where);
}

QString unexpectedErrorText(int number, const QString& description, int line, const QString& procedure) {
    // Concatenated, not arg()-formatted: a description from the system may itself hold "%1".
    return QStringLiteral("ERROR: Unexpected error # ") + QString::number(number) + QStringLiteral(" (") +
           description + QStringLiteral(") occurred at line ") + QString::number(line) + QStringLiteral(" in ") +
           procedure;
}

QString unexpectedErrorText(const RunlineError& error, const QString& procedure) {
    return unexpectedErrorText(error.number(), error.description(), error.line(), procedure);
}

// Like unexpectedErrorText but without a line: "Error N (description) occurred in procedure".
QString errorOccurredText(int number, const QString& description, const QString& procedure) {
    return QStringLiteral("Error ") + QString::number(number) + QStringLiteral(" (") + description +
           QStringLiteral(") occurred in ") + procedure;
}

QString errorOccurredText(const RunlineError& error, const QString& procedure) {
    return errorOccurredText(error.number(), error.description(), procedure);
}

} // namespace rl
