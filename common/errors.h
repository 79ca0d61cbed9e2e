#pragma once

#include <QString>

#include <exception>
#include <source_location>

namespace rl {

/// The classic run-time error numbers the system's messages quote.
enum ErrorNumber : int {
    ErrInvalidCall = 5,
    ErrOverflow = 6,
    ErrTypeMismatch = 13,
    ErrBadFileName = 52,
    ErrFileNotFound = 53,
    ErrDeviceIO = 57,
    ErrDiskFull = 61,
    ErrInputPastEnd = 62,
    ErrPermissionDenied = 70,
    ErrPathFileAccess = 75,
    ErrPathNotFound = 76,
};

/// The standard description of a classic error number ("Overflow", "Path not found", ...).
QString errorDescription(int number);

/// One small error type for the whole system: a classic number, its description and the source
/// line where it was raised (quoted as "occurred at line N").
class RunlineError : public std::exception {
public:
    explicit RunlineError(int number, QString description = {},
                          std::source_location where = std::source_location::current());

    int number() const { return number_; }
    const QString& description() const { return description_; }
    int line() const { return static_cast<int>(where_.line()); }
    const std::source_location& where() const { return where_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    int number_;
    QString description_;
    std::source_location where_;
    QByteArray what_;
};

/// Maps an errno value to the classic error number (the one place that does so). For a file that
/// is not there (ENOENT), path tells "file not found" (53) from "path not found" (76, its folder
/// is missing too); without a path it is 53.
int errorNumberFromErrno(int err, const QString& path = {});

/// A RunlineError for the given errno, raised at the caller's line: the classic number and its
/// description, except that a symbolic link refused in a file's place (ELOOP, from O_NOFOLLOW or a
/// look at the place) says so, on reading and on writing alike. Take errno right after the call
/// that failed: any later call may change it.
RunlineError errorFromErrno(int err, const QString& path = {},
                            std::source_location where = std::source_location::current());

/// "ERROR: Unexpected error # n (desc) occurred at line N in <procedure>"
QString unexpectedErrorText(int number, const QString& description, int line, const QString& procedure);
QString unexpectedErrorText(const RunlineError& error, const QString& procedure);

/// "Error n (desc) occurred in <procedure>"
QString errorOccurredText(int number, const QString& description, const QString& procedure);
QString errorOccurredText(const RunlineError& error, const QString& procedure);

} // namespace rl
