/*
 * Connects to an LDAP directory through libldap and turns a small SELECT ... FROM ... WHERE query
 * text into an LDAP search. translateQuery splits the text into a base (distinguishedNameOf), a
 * filter (filterOf with escapedFilterValue) and an attribute list. Connection::execute hands that
 * to search, which asks for pages until the server returns an empty paging cookie. A Connection
 * must be opened before searching; its Handle holds the libldap session and whether the bind was
 * anonymous, and open, close, isOpen and search each hold mutex_. Failures become DirectoryError
 * through errorFor, which folds access codes into kPermissionDenied and marks refusals of
 * anonymous connections.
 */
#include "platform/directory.h"

#include <QRegularExpression>

#include <ldap.h>

#include <sys/time.h>

namespace platform::directory {
namespace {

// The client library's "bad filter" code, used for a query text that cannot be read.
constexpr qint32 kBadQuery = LDAP_FILTER_ERROR;

// Results with which a server turns a client away for who it is (or is not): Active Directory
// answers an anonymous search with "Operations error" and its diagnostic 00002020.
bool isRefusal(int code) {
    // errorFor consults this list only when the connection bound anonymously.
    // LDAP_OPERATIONS_ERROR keeps its own number there but still sets the flag.
    switch (code) {
    case LDAP_OPERATIONS_ERROR:
    case LDAP_STRONG_AUTH_REQUIRED:
    case LDAP_CONFIDENTIALITY_REQUIRED:
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_INSUFFICIENT_ACCESS:
    case LDAP_UNWILLING_TO_PERFORM:
        return true;
    default:
        return false;
    }
}

// The description is the library's name for the code, plus ": detail" when detail is non-empty.
// Five access codes become kPermissionDenied, no-such-object becomes kNoSuchObject (never
// flagged), and every other code keeps its own number.
DirectoryError errorFor(int code, const char* detail = nullptr, bool anonymous = false) {
    const QString description = QString::fromUtf8(ldap_err2string(code)) +
                                (detail && *detail ? QStringLiteral(": ") + QString::fromUtf8(detail) : QString());
    // LDAP_INVALID_CREDENTIALS is not in isRefusal, so a rejected password never sets the flag,
    // even on an anonymous connection.
    const bool refusedAnonymous = anonymous && isRefusal(code);
    switch (code) {
    case LDAP_INSUFFICIENT_ACCESS:
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_STRONG_AUTH_REQUIRED:
    case LDAP_CONFIDENTIALITY_REQUIRED:
        return DirectoryError(kPermissionDenied, description, refusedAnonymous);
    case LDAP_NO_SUCH_OBJECT:
        return DirectoryError(kNoSuchObject, description);
    default:
        return DirectoryError(code, description, refusedAnonymous);
    }
}

// The error of a failed call on a connection, with the diagnostic text the server sent with it
// (the library keeps the last one on the connection).
DirectoryError diagnosedError(LDAP* ld, int code, bool anonymous) {
    char* detail = nullptr;
    // The library allocates the message; it stays null when the server sent none, and then the
    // description has no ": " part.
    ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &detail);
    const DirectoryError error = errorFor(code, detail, anonymous);
    if (detail)
        ldap_memfree(detail);
    return error;
}

// A value made safe inside a search filter (RFC 4515).
QString escapedFilterValue(const QString& value) {
    // Each of the four filter metacharacters and NUL becomes a backslash and two hex digits, so
    // "a*(b)" becomes "a\2a\28b\29" and matches literally rather than as a wildcard or a nested
    // filter.
    QString out;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '*': out += QStringLiteral("\\2a"); break;
        case '(': out += QStringLiteral("\\28"); break;
        case ')': out += QStringLiteral("\\29"); break;
        case '\\': out += QStringLiteral("\\5c"); break;
        case 0: out += QStringLiteral("\\00"); break;
        default: out += c;
        }
    }
    return out;
}

// The WHERE part of a query text as an LDAP filter: attr='value' tests joined by AND and OR.
QString filterOf(const QString& where) {
    // An empty or blank condition matches every entry.
    if (where.trimmed().isEmpty())
        return QStringLiteral("(objectClass=*)");
    // \G anchors each match where the previous one ended, so tests must follow one another with
    // nothing between. Each test is a name, "=", a single-quoted value with '' for a quote, then
    // AND, OR or the end of the text.
    static const QRegularExpression test(
        QStringLiteral("\\G\\s*([A-Za-z][A-Za-z0-9-]*)\\s*=\\s*'((?:[^']|'')*)'\\s*(?:(AND|OR)\\b|$)"),
        QRegularExpression::CaseInsensitiveOption);
    // One inner list per OR branch, holding that branch's ANDed tests. "a='1' AND b='2' OR c='3'"
    // gives {{(a=1),(b=2)},{(c=3)}}.
    QList<QStringList> orGroups{{}};
    qsizetype at = 0;
    while (at < where.size()) {
        const QRegularExpressionMatch m = test.match(where, at);
        if (!m.hasMatch())
            throw DirectoryError(kBadQuery, QStringLiteral("Cannot read the condition \"%1\"").arg(where.mid(at)));
        // The doubled quote is undone before escaping, so cn='O''Neil' becomes (cn=O'Neil).
        orGroups.last() << QStringLiteral("(") + m.captured(1) + QStringLiteral("=") +
                               escapedFilterValue(m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"))) +
                               QStringLiteral(")");
        if (m.captured(3).compare(QStringLiteral("OR"), Qt::CaseInsensitive) == 0)
            orGroups.append(QStringList());
        at = m.capturedEnd(0);
        // An empty third capture means the match reached the end of the text.
        if (m.captured(3).isEmpty())
            break;
    }
    // A trailing OR leaves an empty last branch, which is refused here.
    if (orGroups.last().isEmpty())
        throw DirectoryError(kBadQuery, QStringLiteral("The condition \"%1\" ends too early").arg(where));
    QStringList ors;
    for (const QStringList& ands : orGroups)
        ors << (ands.size() == 1 ? ands.first() : QStringLiteral("(&") + ands.join(QString()) + QStringLiteral(")"));
    return ors.size() == 1 ? ors.first() : QStringLiteral("(|") + ors.join(QString()) + QStringLiteral(")");
}

QString berText(const berval& value) {
    // bv_val is not NUL-terminated, so the length is passed explicitly.
    return QString::fromUtf8(value.bv_val, static_cast<qsizetype>(value.bv_len));
}

// The value of an entry's own (first) name part, unescaped.
QString leafName(const QString& distinguishedName) {
    const QByteArray dn = distinguishedName.toUtf8();
    LDAPDN parsed = nullptr;
    // A name that does not parse, or has no name part (the empty root name), yields an empty
    // string.
    if (ldap_str2dn(dn.constData(), &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS || !parsed || !parsed[0]) {
        if (parsed)
            ldap_dnfree(parsed);
        return {};
    }
    // Only the first attribute-value pair of the first name part is taken, already unescaped:
    // "CN=Smith\, John,OU=Staff" gives "Smith, John".
    const QString name = berText(parsed[0][0]->la_value);
    ldap_dnfree(parsed);
    return name;
}

// Frees a search result with the library's function when a Message goes out of scope, including
// when an exception leaves.
struct MessageFree {
    void operator()(LDAPMessage* m) const { ldap_msgfree(m); }
};
using Message = std::unique_ptr<LDAPMessage, MessageFree>;

} // namespace

// what_ is built once, so what() points into memory that lives as long as the error. kNoSuchObject
// reads "-2147217865 " followed by the description.
DirectoryError::DirectoryError(qint32 number, QString description, bool refusedAnonymous)
    : number_(number), description_(std::move(description)), refusedAnonymous_(refusedAnonymous),
      what_((QString::number(number) + QStringLiteral(" ") + description_).toUtf8()) {}

QString adsPathOf(const QString& distinguishedName) {
    return QStringLiteral("LDAP://") + distinguishedName;
}

QString distinguishedNameOf(const QString& adsPath) {
    QString rest = adsPath.trimmed();
    if (rest.startsWith(QStringLiteral("LDAP://"), Qt::CaseInsensitive))
        rest.remove(0, 7);
    // "LDAP://server/DN" names a server first; a name part never holds an unescaped "/" before
    // its first "=".
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash >= 0 && !rest.left(slash).contains(QLatin1Char('=')))
        rest.remove(0, slash + 1);
    // The root DSE is searched with an empty base.
    if (rest.compare(QStringLiteral("RootDSE"), Qt::CaseInsensitive) == 0)
        return {};
    return rest;
}

Search translateQuery(const QString& queryText, const SearchSettings& settings) {
    // The attribute list is taken lazily up to FROM, the path must be single-quoted, and WHERE is
    // optional. DotMatchesEverything lets the text span lines.
    static const QRegularExpression select(
        QStringLiteral("^\\s*SELECT\\s+(.+?)\\s+FROM\\s+'((?:[^']|'')*)'\\s*(?:WHERE\\s+(.*))?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = select.match(queryText);
    if (!m.hasMatch())
        throw DirectoryError(kBadQuery, QStringLiteral("Cannot read the query \"%1\"").arg(queryText));
    Search search;
    search.base = distinguishedNameOf(m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'")));
    // The scope always comes from the settings, never from the text.
    search.scope = settings.scope;
    search.filter = filterOf(m.captured(3));
    const QString list = m.captured(1).trimmed();
    // "*" leaves attributes empty, which search sends as a null list.
    if (list != QStringLiteral("*")) {
        for (const QString& part : list.split(QLatin1Char(','))) {
            const QString attribute = part.trimmed();
            // Made from the entry's name, not stored.
            if (attribute.compare(QStringLiteral("ADsPath"), Qt::CaseInsensitive) == 0)
                continue;
            if (!attribute.isEmpty())
                search.attributes << attribute;
        }
        // "SELECT ADsPath FROM ..." ends here with an empty list, so only names come back, and
        // Record::value builds the ADsPath from them.
        if (search.attributes.isEmpty())
            search.attributes << QStringLiteral("1.1"); // no attributes, names only
    }
    return search;
}

QString Record::value(const QString& attribute) const {
    // search stores keys in lower case, so a lookup ignores the caller's case.
    const QString key = attribute.toLower();
    if (key == QStringLiteral("adspath"))
        return adsPathOf(distinguishedName);
    const auto found = values.constFind(key);
    // An attribute present with no values is treated like a missing one.
    if (found != values.cend() && !found->isEmpty())
        return found->first();
    if (key == QStringLiteral("name"))
        return leafName(distinguishedName);
    return {};
}

// Owns the libldap session: destroying it unbinds, so handle_.reset() in close and open ends any
// earlier session.
struct Connection::Handle {
    LDAP* ld = nullptr;
    bool anonymous = false; ///< bound without a SASL mechanism
    ~Handle() {
        if (ld)
            ldap_unbind_ext_s(ld, nullptr, nullptr);
    }
};

Connection::Connection() = default;
Connection::~Connection() = default;

bool Connection::isOpen() const {
    std::lock_guard lock(mutex_);
    return handle_ != nullptr;
}

void Connection::close() {
    std::lock_guard lock(mutex_);
    handle_.reset();
}

namespace {
// SASL mechanisms that need no questions answered (EXTERNAL, GSSAPI with a ticket) are all the
// wizard can use: it has no one to ask.
int noInteraction(LDAP*, unsigned, void*, void*) {
    return LDAP_SUCCESS;
}
} // namespace

void Connection::open(const QString& uri, int timeoutSeconds) {
    std::lock_guard lock(mutex_);
    // The old session is dropped first, so after a failed open isOpen is false.
    handle_.reset();
    // The new handle stays local until the bind succeeds; if anything throws, its destructor
    // unbinds it.
    auto handle = std::make_unique<Handle>();
    QString address = uri.isEmpty() ? qEnvironmentVariable("LDAPURI") : uri;
    const QByteArray addressBytes = address.toUtf8();
    // An empty address is passed as null, so libldap takes the URI from its own configuration.
    int rc = ldap_initialize(&handle->ld, address.isEmpty() ? nullptr : addressBytes.constData());
    if (rc != LDAP_SUCCESS)
        throw errorFor(rc);
    const int version = LDAP_VERSION3;
    ldap_set_option(handle->ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // Referrals are not followed, so only the named server is asked.
    ldap_set_option(handle->ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    // The same seconds bound the connect and each synchronous operation, the bind below included.
    timeval timeout{timeoutSeconds, 0};
    ldap_set_option(handle->ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(handle->ld, LDAP_OPT_TIMEOUT, &timeout);

    char* mechanism = nullptr;
    // The library allocates this string; it is empty or null when no mechanism is configured.
    ldap_get_option(handle->ld, LDAP_OPT_X_SASL_MECH, &mechanism);
    if (mechanism && *mechanism) {
        rc = ldap_sasl_interactive_bind_s(handle->ld, nullptr, mechanism, nullptr, nullptr, LDAP_SASL_QUIET,
                                          noInteraction, nullptr);
    } else {
        handle->anonymous = true;
        berval none{0, nullptr};
        // A simple bind with no name and an empty password is an anonymous bind.
        rc = ldap_sasl_bind_s(handle->ld, nullptr, LDAP_SASL_SIMPLE, &none, nullptr, nullptr, nullptr);
    }
    if (mechanism)
        ldap_memfree(mechanism);
    if (rc != LDAP_SUCCESS)
        throw diagnosedError(handle->ld, rc, handle->anonymous);
    // handle_ is set only after a successful bind.
    handle_ = std::move(handle);
}

Record Connection::readObject(const QString& object, const QStringList& attributes) {
    Search search;
    search.base = distinguishedNameOf(object);
    search.scope = LDAP_SCOPE_BASE;
    search.filter = QStringLiteral("(objectClass=*)");
    search.attributes = attributes;
    SearchSettings settings;
    settings.scope = LDAP_SCOPE_BASE;
    // Paging is off, since a base search returns at most one entry.
    settings.pageSize = 0;
    const QList<Record> found = this->search(search, settings);
    // A base search that finds nothing reports the same error as a missing object.
    if (found.isEmpty())
        throw DirectoryError(kNoSuchObject, QString::fromUtf8(ldap_err2string(LDAP_NO_SUCH_OBJECT)));
    return found.first();
}

QList<Record> Connection::execute(const QString& queryText, const SearchSettings& settings, bool firstPageOnly) {
    return search(translateQuery(queryText, settings), settings, firstPageOnly);
}

QList<Record> Connection::search(const Search& search, const SearchSettings& settings, bool firstPageOnly) {
    std::lock_guard lock(mutex_);
    // A closed connection reports the library's server-down code.
    if (!handle_)
        throw errorFor(LDAP_SERVER_DOWN);
    LDAP* ld = handle_->ld;
    const QByteArray base = search.base.toUtf8();
    const QByteArray filter = search.filter.toUtf8();
    // names holds the UTF-8 bytes that attributeList points into, so it must live until the last
    // search call. The pointer list ends with a null.
    QList<QByteArray> names;
    for (const QString& a : search.attributes)
        names << a.toUtf8();
    std::vector<char*> attributeList;
    for (QByteArray& n : names)
        attributeList.push_back(n.data());
    attributeList.push_back(nullptr);
    // A zero or negative time-out falls back to 60 seconds for each page request.
    timeval timeout{settings.timeoutSeconds > 0 ? settings.timeoutSeconds : 60, 0};

    QList<Record> records;
    // Empty for the first page; each response's cookie is sent with the next request.
    berval cookie{0, nullptr};
    for (;;) {
        LDAPControl* page = nullptr;
        if (settings.pageSize > 0) {
            // The control is not marked critical (0), so a server without paging answers with
            // everything and no cookie, which ends the loop.
            const int rc = ldap_create_page_control(ld, settings.pageSize, &cookie, 0, &page);
            if (rc != LDAP_SUCCESS)
                throw errorFor(rc);
        }
        LDAPControl* controls[] = {page, nullptr};
        LDAPMessage* raw = nullptr;
        int rc = ldap_search_ext_s(ld, base.constData(), search.scope, filter.constData(),
                                   names.isEmpty() ? nullptr : attributeList.data(), 0,
                                   page ? controls : nullptr, nullptr, &timeout, LDAP_NO_LIMIT, &raw);
        // Taken into ownership at once, so the result is freed on every exit below.
        Message result(raw);
        if (page)
            ldap_control_free(page);
        if (cookie.bv_val) {
            ber_memfree(cookie.bv_val);
            cookie = berval{0, nullptr};
        }
        // A result the server sent carries its diagnostic; the library's own errors (negative) have
        // none of their own.
        if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED)
            throw rc > 0 ? diagnosedError(ld, rc, handle_->anonymous) : errorFor(rc);
        // Only entries are walked; the final result message is read separately below.
        for (LDAPMessage* entry = ldap_first_entry(ld, result.get()); entry; entry = ldap_next_entry(ld, entry)) {
            Record record;
            if (char* dn = ldap_get_dn(ld, entry)) {
                record.distinguishedName = QString::fromUtf8(dn);
                ldap_memfree(dn);
            }
            BerElement* ber = nullptr;
            // ber tracks the position among the entry's attributes and is freed after the walk.
            for (char* a = ldap_first_attribute(ld, entry, &ber); a; a = ldap_next_attribute(ld, entry, ber)) {
                QStringList values;
                // Values are read as byte strings of known length; an attribute without values
                // gets an empty list.
                if (berval** v = ldap_get_values_len(ld, entry, a)) {
                    for (int i = 0; v[i]; ++i)
                        values << berText(*v[i]);
                    ldap_value_free_len(v);
                }
                // Lower-cased to match Record::value's lookup.
                record.values.insert(QString::fromUtf8(a).toLower(), values);
                ldap_memfree(a);
            }
            if (ber)
                ber_free(ber, 0);
            records << record;
        }
        // The result's own code and the paging cookie for the next page.
        int code = LDAP_SUCCESS;
        char* detail = nullptr;
        LDAPControl** returned = nullptr;
        // The final 0 leaves the message to result, which still owns it.
        rc = ldap_parse_result(ld, result.get(), &code, nullptr, &detail, nullptr, &returned, 0);
        if (rc != LDAP_SUCCESS)
            throw errorFor(rc);
        // Any code other than success throws here, after this page's entries were already read
        // into records.
        if (code != LDAP_SUCCESS) {
            const DirectoryError error = errorFor(code, detail, handle_->anonymous);
            ldap_memfree(detail);
            ldap_controls_free(returned);
            throw error;
        }
        ldap_memfree(detail);
        if (LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr)) {
            ber_int_t estimate = 0;
            // The estimate is not used; the cookie is allocated for the next request.
            ldap_parse_pageresponse_control(ld, response, &estimate, &cookie);
        }
        ldap_controls_free(returned);
        // An empty cookie marks the last page: 2500 entries at page size 1000 take three requests.
        if (firstPageOnly || settings.pageSize <= 0 || !cookie.bv_val || cookie.bv_len == 0)
            break;
    }
    // A cookie is still held when firstPageOnly stops before the last page.
    if (cookie.bv_val)
        ber_memfree(cookie.bv_val);
    return records;
}

} // namespace platform::directory
