#include "common/site.h"

#include "common/agentprofile.h"

#include <QRegularExpression>

namespace rl {
namespace {

QString quotedWhenNeeded(const QString& field) {
    if (field.contains(QLatin1Char(',')) || field.startsWith(QLatin1Char('"')))
        return QLatin1Char('"') + field + QLatin1Char('"');
    return field;
}

} // namespace

Site Site::vacant() {
    // Literals rather than file-scope constants: the Site table is built during static
    // initialisation, before constants of this file are guaranteed to exist.
    return Site{QStringLiteral("-"), {}, QStringLiteral("INACTIVE"), QStringLiteral("0"), {}, {}, {}, {}};
}

Site Site::vacantRecord() {
    Site site = vacant();
    site.AgentProfile = kDefaultProfileFile;
    return site;
}

QStringList Site::fields() const {
    return {Name, DownloadLocation, Status, DownloadType, UserID, Password, UploadLocation, AgentProfile};
}

Site Site::fromFields(const QStringList& fields) {
    const auto at = [&fields](int i) { return i < fields.size() ? fields[i] : QString(); };
    return Site{at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)};
}

bool Site::isLive() const {
    return Status != QLatin1String("INACTIVE") && Status != QLatin1String("IGNORED");
}

bool Site::isFreeSlot() const {
    // A Site the administrator saved always has its locations: a "-" of theirs is a name.
    return Name == QLatin1String("-") &&
           Status.compare(QLatin1String("INACTIVE"), Qt::CaseInsensitive) == 0 &&
           DownloadLocation.isEmpty() && UploadLocation.isEmpty();
}

QString siteFileLine(const Site& site) {
    return listFileLine(site.fields());
}

QString listFileLine(const QStringList& fields) {
    QStringList out;
    for (const QString& field : fields)
        out << quotedWhenNeeded(field);
    return out.join(QLatin1Char(','));
}

QString withoutUrlPassword(const QString& location) {
    // scheme "://" user ":" password "@": only the password goes, nothing else is rewritten. An
    // address ends at a blank or a quote, as it does in a trace line.
    static const QRegularExpression userInfo(
        QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*://[^/?#@:\\s']*):[^/?#\\s']*@"));
    QString shown = location;
    shown.replace(userInfo, QStringLiteral("\\1@"));
    return shown;
}

} // namespace rl
