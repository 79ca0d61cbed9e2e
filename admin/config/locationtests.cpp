/*
 * Tests the locations where a site's message file is uploaded and downloaded, and turns each
 * result into a success flag and the text of a message box. Share folders are tested by opening a
 * test file there with POSIX calls and reducing any failure to an error number; shareUploadOutcome
 * and shareDownloadOutcome then choose the text. Web tests are judged from a result string, "OK",
 * an exact "ERROR|..." code, or anything else, in webUploadOutcome and downloadOutcome. A download
 * test passes when the fetched answer begins with the line that locationTestLine writes.
 */
#include "admin/config/locationtests.h"

#include "admin/config/configrecords.h"
#include "common/errors.h"
#include "common/textfile.h"

#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rl {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kLfLf = QStringLiteral("\n\n");
// Both the FTP and HTTP test lines begin with this, so isLocationTestFile accepts either.
const QString kTestLineStart = QStringLiteral("Runline Administrator");

LocationTestOutcome failure(const QString& first, const QString& second) {
    // Failures separate their two parts with two CRLFs; successes separate their paragraphs with
    // kLfLf.
    return {false, first + kCrLf + kCrLf + second};
}

// The test file in a share folder, found as the send finds the message file there (a name that
// differs only in case is the same file); empty for a location that names no folder.
QString shareTestFile(const QString& folder) {
    const QString local = localPath(folder.trimmed());
    // An empty result makes openAndClose report ErrPathNotFound.
    return local.isEmpty() ? QString() : findFileNoCase(local, kLocationTestFileName);
}

// Anything but a regular file in the test file's place (a folder, a pipe, a device) is in the way:
// it is neither truncated nor waited on. For a write a link is in the way too: a share that
// others can write to may hold one, and the file it points at is not the test's to empty.
bool somethingInTheWay(const QByteArray& path, bool followLink) {
    struct stat info {};
    const int found = followLink ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info);
    // A path that cannot be stat'ed is not in the way; the open then reports why it is missing.
    return found == 0 && !S_ISREG(info.st_mode);
}

int openAndClose(const QString& file, int flags) {
    // An empty location is no folder: it never means the root of the file system.
    if (file.isEmpty())
        return ErrPathNotFound;
    const QByteArray path = QFile::encodeName(file);
    // Reads follow a link with stat. Writes carry O_NOFOLLOW, so lstat sees the link itself and
    // counts it as in the way.
    if (somethingInTheWay(path, (flags & O_NOFOLLOW) == 0))
        return ErrPathFileAccess;
    // With O_NONBLOCK, a pipe swapped in between the check and the open does not block the open.
    // O_CLOEXEC keeps the descriptor out of child processes, and 0666 applies only when O_CREAT
    // creates the file.
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A missing folder is "path not found", a missing file in a folder "file not found".
        const int err = errno;
        // errno is copied at once, before any other call can change it.
        return errorNumberFromErrno(err, file);
    }
    ::close(fd);
    return 0;
}

// The two texts of a share test's failure box by error class: 75, 76, anything else.
LocationTestOutcome shareFailure(int errorNumber, bool upload) {
    // The upload and download texts differ only in their first sentence; the second sentence is
    // per error class.
    if (errorNumber == ErrPathFileAccess)
        return {false,
                (upload ? QStringLiteral(
                              "Runline has found the entered Site MCF Upload Path, but may not have the "
                              "appropriate permissions to create/write files in the directory.")
                        : QStringLiteral(
                              "Runline has found the entered Site MCF download location, but may not have "
                              "the appropriate permissions to create/write files in the directory.")) +
                    kLfLf +
                    QStringLiteral(
                        "Please ensure that the Runline Administrator user has at least permissions to "
                        "create and modify files in the directory.")};
    if (errorNumber == ErrPathNotFound)
        return {false,
                (upload ? QStringLiteral(
                              "Runline doesn't appear to be able to find the entered Site MCF Upload Path.")
                        : QStringLiteral(
                              "Runline doesn't appear to be able to find the entered Site MCF download "
                              "location.")) +
                    kLfLf +
                    QStringLiteral(
                        "Please ensure that it has been entered correctly and that the permissions are "
                        "appropriately set on the directory")};
    // Any other error number gets the generic text for its direction.
    if (upload)
        return {
            false,
            QStringLiteral("Runline encountered an error accessing the entered Site MCF Upload Path or "
                           "creating/modifying files in it.") +
                kLfLf +
                QStringLiteral("Please ensure the entered path is valid and that the Runline Administrator "
                               "user has at least permissions to create and modify files in the "
                               "directory.")};
    return {false,
            QStringLiteral("Runline encountered an error accessing the entered Site MCF download location or "
                           "reading files in it.") +
                kLfLf +
                QStringLiteral("Please ensure the entered path is valid and that the Runline Administrator "
                               "user (and the Agents) have at least permission to read files in the "
                               "directory.")};
}

LocationTestOutcome shareOutcome(int errorNumber, const QString& siteName, bool upload) {
    if (errorNumber != 0)
        return shareFailure(errorNumber, upload);
    // The site name is inserted into the success text, and the upload and download wording differ.
    return {
        true,
        QStringLiteral("Success!") + kCrLf + kCrLf +
            (upload ? QStringLiteral("The UNC Path appears to be valid and has the correct permissions (with "
                                     "the current logged on user at least) for the Runline Administrator to "
                                     "update '")
                    : QStringLiteral("The Site MCF Path appears to be valid and has the correct permissions "
                                     "(with the current logged on user at least) for the Runline "
                                     "Administrator to read '")) +
            siteName + QStringLiteral("'s Message Control File.") + kLfLf +
            QStringLiteral("Please also remember to ensure that the Runline Agents have permission to Read "
                           "from this location.")};
}

// "ERROR|a|b" split into exactly three parts, or nothing.
std::optional<QStringList> threeParts(const QString& result) {
    const QStringList parts = result.split(QLatin1Char('|'));
    // Any text with exactly two '|' qualifies, not only one beginning "ERROR".
    if (parts.size() != 3)
        return std::nullopt;
    return parts;
}

} // namespace

QString locationTestLine(int type) {
    return kTestLineStart + (type == SiteTypeFtp ? QStringLiteral(" FTP") : QStringLiteral(" HTTP")) +
           QStringLiteral(" access test file - can be safely deleted");
}

bool isLocationTestFile(const QString& answer) {
    return answer.startsWith(kTestLineStart);
}

int shareUploadAccess(const QString& folder) {
    // O_CREAT and O_TRUNC leave an empty test file in the folder, whether it was there before or
    // not.
    return openAndClose(shareTestFile(folder), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
}

int shareDownloadAccess(const QString& folder) {
    // A read-only open needs the test file to exist already; a missing one gives the errno-mapped
    // error.
    return openAndClose(shareTestFile(folder), O_RDONLY);
}

LocationTestOutcome shareUploadOutcome(int errorNumber, const QString& siteName) {
    return shareOutcome(errorNumber, siteName, true);
}

LocationTestOutcome shareDownloadOutcome(int errorNumber, const QString& siteName) {
    return shareOutcome(errorNumber, siteName, false);
}

LocationTestOutcome webUploadOutcome(int type, const QString& result, const QString& host, const QString& dir,
                                     const QString& siteName) {
    const bool ftp = type == SiteTypeFtp;
    const QString kind = ftp ? QStringLiteral("FTP") : QStringLiteral("HTTP");
    // Every code is compared as the whole string; a variation in case or spacing falls through to
    // the generic texts.
    if (result == QLatin1String("OK")) {
        const QString details =
            ftp ? QStringLiteral("The FTP Site and Directory details appear to be valid and have the correct "
                                 "permissions for the Runline Administrator to update '")
                : QStringLiteral(
                      "The HTTP Site and Directory details appear to be valid and have the correct "
                      "permissions (with the current logged on user at least) for the Runline "
                      "Administrator to update '");
        return {true, QStringLiteral("Success!") + kCrLf + kCrLf + details + siteName +
                          QStringLiteral("'s Message Control File.") + kLfLf +
                          QStringLiteral(
                              "Please also remember to ensure that the Runline Agents have permission to "
                              "download from this location.")};
    }
    if (result == QLatin1String("ERROR|SERVER NOT FOUND"))
        return failure(
            QStringLiteral("The specified ") + kind + QStringLiteral(" server '") + host +
                QStringLiteral("' couldn't be found."),
            ftp ? QStringLiteral("Please ensure you have specified the name correctly")
                : QStringLiteral("Please ensure you have specified the name correctly and that your proxy "
                                 "configuration settings are correct"));
    if (result == QLatin1String("ERROR|REQUEST TIMED OUT"))
        return ftp ? failure(QStringLiteral("The request to connect to the FTP server timed out."),
                             QStringLiteral("This may be due to a firewall blocking the FTP traffic"))
                   : failure(QStringLiteral("The specified HTTP server '") + host +
                                 QStringLiteral(
                                     "' was found, but it didn't appear to respond in a timely fashion."),
                             QStringLiteral(
                                 "Please check that there are no firewalls blocking the traffic or try "
                                 "again shortly when the server may be less busy"));
    if (result == QLatin1String("ERROR|INVALID CREDENTIALS"))
        return failure(
            QStringLiteral("The ") + kind +
                QStringLiteral(" server didn't accepted your authentication details."),
            QStringLiteral("Please ensure you have specified the correct User ID and Password details"));
    if (result == QLatin1String("ERROR|CONNECT FAILED"))
        return failure(QStringLiteral("The ") + kind +
                           QStringLiteral(" server was found, but the attempt to connect to it failed."),
                       QStringLiteral("Please check that the ") + kind +
                           QStringLiteral(" server is functioning correctly"));
    // These two codes are recognised only for FTP; for HTTP, "ERROR|DIR NOT FOUND" has two parts
    // and ends as "Result: ERROR|DIR NOT FOUND".
    if (ftp && result == QLatin1String("ERROR|DIR NOT FOUND"))
        return failure(
            QStringLiteral("The FTP server was found and connected to successfully, but the specified "
                           "remote directory, '") +
                dir + QStringLiteral("' couldn't be found."),
            QStringLiteral("Please ensure the remote directory name has been specified correctly"));
    if (ftp && result == QLatin1String("ERROR|PUT FILE FAILED"))
        return failure(
            QStringLiteral("The FTP server was found and connected to successfully, and the remote "
                           "directory was found, however a test file couldn't be uploaded."),
            QStringLiteral("Please ensure the specified user has appropriate permissions to Create and "
                           "Write files in the remote '") +
                dir + QStringLiteral("' directory"));
    // Recognised only for HTTP.
    if (!ftp && result == QLatin1String("ERROR|FAILED TO STORE FILE"))
        return failure(
            QStringLiteral("A test message was posted to the MCF Upload Location, but the handling PHP "
                           "script didn't appear to be able to store the message in the location "
                           "configured in the script"),
            QStringLiteral("Please ensure the PHP script is syntactically correct and it has appropriate "
                           "permissions to store the uploaded message file"));
    // For example, "ERROR|X|Y" shows "Error: X", a blank line, then "Y".
    if (const auto parts = threeParts(result))
        return failure(QStringLiteral("An unexpected error occurred while testing the ") + kind +
                           QStringLiteral(" connection. The details are:"),
                       QStringLiteral("Error: ") + parts->at(1) + kCrLf + kCrLf + parts->at(2));
    // Any answer left, such as a bare "ERROR", is shown raw after "Result: ".
    return failure(QStringLiteral("An unexpected error occurred while testing the ") + kind +
                       QStringLiteral(" connection."),
                   QStringLiteral("Result: ") + result);
}

LocationTestOutcome downloadOutcome(const QString& answer, const QString& siteName) {
    // Only the prefix is checked, so either kind of test line counts as a success.
    if (isLocationTestFile(answer))
        return {true, QStringLiteral("Success!") + kCrLf + kCrLf +
                          QStringLiteral("The Agent MCF download location details appear to be valid for '") +
                          siteName + QStringLiteral("'s Message Control File.") + kLfLf +
                          QStringLiteral(
                              "Please also remember to ensure that the Runline Agents have permission to "
                              "access and download from this location.")};
    if (answer == QLatin1String("ERROR|PAGE NOT FOUND"))
        return failure(
            QStringLiteral("The specified HTTP server was connected to but the location couldn't be found."),
            QStringLiteral("Please ensure the path to the download location is correct"));
    if (answer == QLatin1String("ERROR|SERVER NOT FOUND"))
        return failure(
            QStringLiteral("The specified HTTP server couldn't be found."),
            QStringLiteral("Please ensure you have specified the download URL correctly and that your "
                           "proxy configuration settings are correct"));
    if (answer == QLatin1String("ERROR|REQUEST TIMED OUT"))
        return failure(
            QStringLiteral("The specified HTTP server was found, but it didn't appear to respond in a "
                           "timely fashion."),
            QStringLiteral("Please try again shortly when the server may be less busy"));
    if (answer == QLatin1String("ERROR|INVALID CREDENTIALS"))
        return failure(
            QStringLiteral("The HTTP server didn't accepted your authentication details."),
            QStringLiteral("Please ensure you have specified the correct User ID and Password details"));
    if (answer == QLatin1String("ERROR|CONNECT FAILED"))
        return failure(QStringLiteral("The HTTP server was found, but the attempt to connect to it failed."),
                       QStringLiteral("Please check that the HTTP server is functioning correctly"));
    // Unlike the upload texts, only the middle part is shown here, in single quotes; for
    // "ERROR|X|Y" that is 'X'.
    if (const auto parts = threeParts(answer))
        return failure(
            QStringLiteral("An unexpected error occurred while testing the HTTP connection. The details "
                           "are:"),
            QLatin1Char('\'') + parts->at(1) + QLatin1Char('\''));
    // An answer with neither the test line nor a known code, such as a web page, is shown in full.
    return failure(QStringLiteral("An unexpected error occurred while testing the HTTP connection."),
                   QStringLiteral("Result: ") + answer);
}

} // namespace rl
