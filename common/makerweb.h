#pragma once

#include <QString>
#include <QUrl>

namespace rl {

/// The maker's web site: its name as the console's Help menu shows it, and its address. Every page
/// the console opens (home, downloads, knowledge base, survey) and the version file of the update
/// check lie under it.
inline const QString kMakerWebSiteName = QStringLiteral("Quillmere");
inline const QString kMakerWebSiteAddress = QStringLiteral("http://www.quillmere.com");

/// A page of the maker's site ("/survey/runline" gives the survey page).
inline QString makerPage(const QString& path) {
    return kMakerWebSiteAddress + path;
}

inline const QString kSurveyPagePath = QStringLiteral("/survey/runline");

/// The maker's support: the mail address the welcome dialog shows and diagnostics bundles are
/// mailed to, and the FTP server ("name" or "name:port", on the maker's web host) with the account
/// that takes uploaded bundles. Settings rather than constants, so that tests send to a local server.
inline const QString kDefaultMakerSupportAddress = QStringLiteral("support@quillmere.com");
inline const QString kDefaultMakerUploadServer = QUrl(kMakerWebSiteAddress).host();
inline const QString kDefaultMakerUploadUser = QStringLiteral("uploads");
inline const QString kDefaultMakerUploadPassword = QStringLiteral("qmupload");
inline QString MakerSupportAddress = kDefaultMakerSupportAddress;
inline QString MakerUploadServer = kDefaultMakerUploadServer;
inline QString MakerUploadUser = kDefaultMakerUploadUser;
inline QString MakerUploadPassword = kDefaultMakerUploadPassword;

/// Puts the support settings back to their defaults.
inline void resetMakerSupportSettings() {
    MakerSupportAddress = kDefaultMakerSupportAddress;
    MakerUploadServer = kDefaultMakerUploadServer;
    MakerUploadUser = kDefaultMakerUploadUser;
    MakerUploadPassword = kDefaultMakerUploadPassword;
}

} // namespace rl
