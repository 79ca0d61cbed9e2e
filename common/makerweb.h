#pragma once

#include <QString>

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

} // namespace rl
