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

// The address that begins at start, without its password: from the first ":" after start to the
// last "@" after that. A user name holds no "/", so that ":" comes before any "/"; the password
// after it may hold "/" (the authority's end cannot be trusted) and "@", and the host comes after
// the last "@". Taking too much away is harmless; leaving a password is not.
QString withoutPasswordFrom(const QString& address, qsizetype start) {
    const qsizetype colon = address.indexOf(QLatin1Char(':'), start);
    const qsizetype slash = address.indexOf(QLatin1Char('/'), start);
    if (colon < 0 || (slash >= 0 && slash < colon))
        return address;
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at < colon)
        return address;
    return address.left(colon) + address.mid(at);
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
    return withoutPasswordFrom(location, addressStart(location));
}

QString textWithoutUrlPasswords(const QString& text) {
    static const QString kSchemeEnd = QStringLiteral("://");
    qsizetype address = text.indexOf(kSchemeEnd);
    if (address < 0)
        return text;
    QString shown = text.left(address + kSchemeEnd.size());
    while (address >= 0) {
        const qsizetype start = address + kSchemeEnd.size();
        const qsizetype next = text.indexOf(kSchemeEnd, start);
        shown += withoutPasswordFrom(text.mid(start, next < 0 ? -1 : next - start), 0);
        if (next >= 0)
            shown += kSchemeEnd;
        address = next;
    }
    return shown;
}

} // namespace rl
