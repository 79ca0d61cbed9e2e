/*
 * Turns the Sites file's records into the wizard's Site list and holds the poll-rate box to its
 * range. siteChoicesFrom keeps share Sites and notes which of them are offered, siteEntryText
 * builds a list entry that chosenSiteLine splits back at the same separator, and both poll-rate
 * functions use the same 1..60 bounds.
 */
#include "admin/deploy/deploysites.h"

#include "common/numbers.h"

#include <cmath>

namespace rl {
namespace {

const QString kEntrySeparator = QStringLiteral("  -  ");
constexpr int kMinPollRate = 1;
constexpr int kMaxPollRate = 60;

} // namespace

SiteChoices siteChoicesFrom(const QList<Site>& records) {
    SiteChoices choices;
    for (const Site& site : records) {
        // Any other location type is dropped here, so it is neither offered nor among sites for
        // the CHECK report.
        if (site.DownloadType != QLatin1String("0"))
            continue;
        // The offered index below is taken after this append, so sites.size() - 1 is this record's
        // own position.
        choices.sites.append(DeploySite{site.Name, site.DownloadLocation});
        // The Sites file's status is written in any case; an active Site is offered whichever.
        if (site.Status.compare(QLatin1String("active"), Qt::CaseInsensitive) == 0 &&
            !site.DownloadLocation.isEmpty())
            choices.offered.append(static_cast<int>(choices.sites.size() - 1));
    }
    return choices;
}

QString siteEntryText(const DeploySite& site) {
    return site.name + kEntrySeparator + site.downloadFolder;
}

// When the text holds no separator, section returns the whole entry as the name.
QString chosenSiteLine(const QString& entryText) {
    return QStringLiteral("Selected computers will be associated with '") +
           entryText.section(kEntrySeparator, 0, 0) + QStringLiteral("'");
}

QString checkedPollRateText(const QString& text) {
    QString checked = text;
    if (Val(checked) < kMinPollRate)
        checked = QString::number(kMinPollRate);
    if (Val(checked) > kMaxPollRate)
        checked = QString::number(kMaxPollRate);
    return checked;
}

int pollRateOf(const QString& text) {
    const double value = Val(text);
    // The negated test also sends NaN to 1, because every comparison with NaN is false.
    if (!(value >= kMinPollRate))
        return kMinPollRate;
    if (value > kMaxPollRate)
        return kMaxPollRate;
    // Fractions are cut down, so "12.7" gives 12.
    return static_cast<int>(std::floor(value));
}

} // namespace rl
