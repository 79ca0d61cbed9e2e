#include "common/site.h"

#include "common/agentprofile.h"
#include "common/transfers.h"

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
    const AddressAuthority a = addressAuthority(location);
    if (a.at < 0)
        return location;
    const qsizetype colon = location.indexOf(QLatin1Char(':'), a.start);
    if (colon < 0 || colon > a.at)
        return location;
    return location.left(colon) + location.mid(a.at);
}

QString textWithoutUrlPasswords(const QString& text) {
    static const QString kSchemeEnd = QStringLiteral("://");
    qsizetype address = text.indexOf(kSchemeEnd);
    if (address < 0)
        return text;
    QString shown = text.left(address);
    while (address >= 0) {
        const qsizetype next = text.indexOf(kSchemeEnd, address + kSchemeEnd.size());
        shown += withoutUrlPassword(text.mid(address, next < 0 ? -1 : next - address));
        address = next;
    }
    return shown;
}

} // namespace rl
