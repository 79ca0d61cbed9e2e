#pragma once

#include <QString>

// What the Sites tab's location tests decide without a window: where the test file goes, what
// each result means and the box that reports it. The tests themselves run the share's file access
// and the transfers of common/transfers.h on a worker thread (configlocationtests.cpp).

namespace rl {

/// The test file that the upload test puts into a Site's upload location and the download test
/// reads back from its download location.
inline const QString kLocationTestFileName = QStringLiteral("$runline$.rnl");

/// The one line of the local test file that FTP (type 1) and HTTP (type 2) uploads send. Its first
/// words are what the download test recognises.
QString locationTestLine(int type);
/// Whether a download answer is the test file.
bool isLocationTestFile(const QString& answer);

/// The outcome of one test: success or failure, and the text of its box (information icon for a
/// success, exclamation for a failure).
struct LocationTestOutcome {
    bool success = false;
    QString text;
};

/// Share tests: the classic error number of the file access (0 for none) made into the box.
LocationTestOutcome shareUploadOutcome(int errorNumber, const QString& siteName);
LocationTestOutcome shareDownloadOutcome(int errorNumber, const QString& siteName);

/// The share's file access itself, off the window's thread: the test file created empty (or
/// truncated) in the upload folder, or opened for reading in the download folder. 0, or the
/// classic error number: 75 when the folder is there but the file cannot be written or read
/// (anything in the way included), 76 when the folder is missing, another number otherwise.
int shareUploadAccess(const QString& folder);
int shareDownloadAccess(const QString& folder);

/// An FTP or HTTP upload test's result text ("OK" or what UpdateFTPSite / UpdateHTTPSite
/// returned) made into the box; host and dir as the failure texts quote them.
LocationTestOutcome webUploadOutcome(int type, const QString& result, const QString& host, const QString& dir,
                                     const QString& siteName);

/// The download test's answer (what GetHTTPFile returned) made into the box.
LocationTestOutcome downloadOutcome(const QString& answer, const QString& siteName);

} // namespace rl
