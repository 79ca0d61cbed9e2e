#pragma once

#include "common/site.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace rl {

/// Layouts of the Sites file, told apart by the number of fields of its first line.
enum class SitesLayout {
    Pre150,  ///< 3 fields: name, location, status (releases before 1.5.0)
    V150,    ///< 7 fields: the current record without the agent profile (release 1.5.0)
    Current, ///< anything else: the eight-field record
};

SitesLayout sitesFileLayout(const QString& firstLine);

/// The download location a test Site's short value stands for: "TestSites\TestSiteA", "...B" or
/// "...C" (exact case) become that folder under the program's own folder. Empty for any other
/// location.
QString testSiteLocation(const QString& location, const QString& programFolder);

/// The Sites of the Sites file in the all-users data folder, converting a file of an older layout
/// first: one record per line (missing fields are empty, fields past the eighth ignored, blank
/// lines skipped), test Sites' locations expanded, the status upper-cased; records past the 42nd
/// Site are ignored. A missing file holds no Site. Throws RunlineError when the file exists but
/// cannot be read. The console's Site table is left alone (the wizard reads the file this way).
QList<Site> ReadSitesRecords();

/// Fills `Sites` and `SiteCount` from ReadSitesRecords(); every other slot is vacant. Throws as
/// ReadSitesRecords does (the start-up reports it).
void ReadSitesFile();

/// Rewrite the Sites file from the 3-field or the 7-field layout into the current one, after
/// saving the old file as "RunlineSites.backup". The file is replaced whole, never left half
/// written. An error is shown and traced and gives false; the Sites file then stays as it was.
bool ReformatPre150Sites();
bool Reformat150Sites();

} // namespace rl
