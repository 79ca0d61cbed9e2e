#include "admin/data/sitesfile.h"

#include "admin/data/filebox.h"
#include "common/agentprofile.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace rl {
namespace {

const QString kSitesBackupName = QStringLiteral("RunlineSites.backup");

QString sitesFilePath() {
    return findFileNoCase(AllUsersDataFolder, kSitesFileName);
}

bool isBlank(const QString& line) {
    return line.trimmed().isEmpty();
}

QString quoted(const QString& value) {
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// The old records of the file, each made a current one by build; the old file is kept as the
// backup and the new one replaces it by a rename, so a failure never leaves it half converted.
bool reformatSites(const QString& procedure, const std::function<Site(const QStringList&)>& build) {
    try {
        const QString path = sitesFilePath();
        const QByteArray original = readFileBytes(path);
        QStringList converted;
        for (const QString& line : splitLines(decodeText(original))) {
            if (isBlank(line))
                continue;
            const Site site = build(splitListFields(line));
            WriteTrace(QStringLiteral(" Converting data for: ") + quoted(site.Name));
            converted << siteFileLine(site);
        }
        writeFileBytes(findFileNoCase(AllUsersDataFolder, kSitesBackupName), original);
        writeTextLines(path, converted);
        return true;
    } catch (const RunlineError& error) {
        reportUnexpectedError(error, procedure);
        return false;
    }
}

} // namespace

SitesLayout sitesFileLayout(const QString& firstLine) {
    // Fields are counted as the reader takes them, so a quoted comma does not change the layout.
    switch (splitListFields(firstLine).size()) {
    case 3:
        return SitesLayout::Pre150;
    case 7:
        return SitesLayout::V150;
    default:
        return SitesLayout::Current;
    }
}

QString testSiteLocation(const QString& location, const QString& programFolder) {
    for (const QString& letter : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        const QString shortValue = QStringLiteral("TestSites\\TestSite") + letter;
        if (location == shortValue)
            return localPath(shortValue, programFolder);
    }
    return {};
}

bool ReformatPre150Sites() {
    return reformatSites(QStringLiteral("ReformatPre150Sites"), [](const QStringList& fields) {
        const Site old = Site::fromFields(fields.mid(0, 3));
        return Site{old.Name, old.DownloadLocation, old.Status,         QStringLiteral("0"), {},
                    {},       old.DownloadLocation, kDefaultProfileFile};
    });
}

bool Reformat150Sites() {
    return reformatSites(QStringLiteral("Reformat150Sites"), [](const QStringList& fields) {
        Site site = Site::fromFields(fields.mid(0, 7));
        site.AgentProfile = kDefaultProfileFile;
        return site;
    });
}

QList<Site> ReadSitesRecords() {
    QList<Site> records;
    const QString path = sitesFilePath();
    if (!QFileInfo::exists(path)) {
        WriteTrace(QStringLiteral("WARNING: No Sites file ") + quoted(QDir::toNativeSeparators(path)));
        return records;
    }
    QStringList lines = readTextLines(path);
    if (lines.isEmpty())
        return records;
    switch (sitesFileLayout(lines.first())) {
    case SitesLayout::Pre150:
        WriteTrace(QStringLiteral("We're using an older (pre-v1.5.0) format Sites file, converting..."));
        ReformatPre150Sites();
        lines = readTextLines(path);
        break;
    case SitesLayout::V150:
        WriteTrace(QStringLiteral("We're using a v1.5.0 format Sites file, converting..."));
        Reformat150Sites();
        lines = readTextLines(path);
        break;
    case SitesLayout::Current:
        WriteTrace(QStringLiteral("We're using a newer format Sites file.."));
        break;
    }

    const QString programFolder = platform::programFolder();
    bool overflowTraced = false;
    for (const QString& line : lines) {
        if (isBlank(line))
            continue;
        Site site = Site::fromFields(splitListFields(line));
        WriteTrace(QStringLiteral(" Read office: ") + quoted(site.Name) + QStringLiteral(", MCF Path: ") +
                   quoted(site.DownloadLocation) + QStringLiteral(", Upload Path: ") +
                   quoted(site.UploadLocation) + QStringLiteral(", Status: ") + quoted(site.Status) +
                   QStringLiteral(", type: ") + quoted(site.DownloadType) + QStringLiteral(", UserID: ") +
                   quoted(site.UserID) + QStringLiteral(", Agent Config: ") + quoted(site.AgentProfile));
        const QString testLocation = testSiteLocation(site.DownloadLocation, programFolder);
        if (!testLocation.isEmpty()) {
            site.DownloadLocation = testLocation;
            site.UploadLocation = testLocation;
        }
        if (records.size() >= kMaxSites) {
            if (!overflowTraced)
                WriteTrace(
                    QStringLiteral("WARNING: More than 42 Sites in the Sites file, the rest are ignored"));
            overflowTraced = true;
            continue;
        }
        site.Status = site.Status.toUpper();
        records << site;
    }
    return records;
}

void ReadSitesFile() {
    Sites.fill(Site::vacant());
    SiteCount = -1;
    for (const Site& site : ReadSitesRecords())
        Sites[++SiteCount] = site;
}

} // namespace rl
