#pragma once

// The directory service: LDAP through OpenLDAP's libldap, against the directory the system's LDAP
// client configuration names (LDAPURI, else URI of ldap.conf). The wizard writes its directory
// questions as the query texts of the original provider ("SELECT name,ADSPath FROM 'LDAP://...'
// WHERE objectClass='...'"); translateQuery is the one place that turns such a text into an LDAP
// base, scope, filter and attribute list.
//
// Everything here blocks the calling thread: callers with a window run it off the user-interface
// thread. One Connection may be used from any thread, one call at a time (it serialises them).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <mutex>

namespace platform::directory {

/// The two failures the wizard tells apart, with the numbers its messages quote.
inline constexpr qint32 kPermissionDenied = static_cast<qint32>(0x80040E09u);
inline constexpr qint32 kNoSuchObject = static_cast<qint32>(0x80040E37u);

/// A failed directory operation. number() is kPermissionDenied or kNoSuchObject for those two
/// cases, otherwise the LDAP result code (negative for the client library's own errors).
/// The description holds the server's diagnostic text after the result's name when the server
/// sent one ("Operations error: 00002020: Operation unavailable without authentication").
class DirectoryError : public std::exception {
public:
    DirectoryError(qint32 number, QString description, bool refusedAnonymous = false);
    qint32 number() const { return number_; }
    const QString& description() const { return description_; }
    bool permissionDenied() const { return number_ == kPermissionDenied; }
    bool noSuchObject() const { return number_ == kNoSuchObject; }
    /// The directory refused a connection that had bound anonymously (or refused the anonymous
    /// bind itself): it wants an authenticated bind, as Active Directory does.
    bool refusedAnonymous() const { return refusedAnonymous_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    qint32 number_;
    QString description_;
    bool refusedAnonymous_;
    QByteArray what_;
};

/// The command settings of one query: page size, time-out in seconds, scope (0 base, 1 one
/// level, 2 subtree) and whether results are cached (never: the paged search reads them once).
struct SearchSettings {
    int pageSize = 1000;
    int timeoutSeconds = 60;
    int scope = 1;
    bool cacheResults = false;
};

/// One LDAP search. attributes empty means every user attribute.
struct Search {
    QString base;
    int scope = 1;
    QString filter;
    QStringList attributes;
};

/// Turns a query text into a search: "SELECT a,b FROM 'path' [WHERE cond]", where the path is
/// an ADsPath (its "LDAP://" prefix and any server part dropped, "''" read as "'") and cond
/// joins attr='value' tests with AND and OR (AND binding closer). Keywords in any case.
/// "ADsPath" and "name" are asked for as the entry's name (they are made from it, see Record).
/// Throws DirectoryError (number -7, filter error) for a text it cannot read.
Search translateQuery(const QString& queryText, const SearchSettings& settings);

/// An ADsPath for a distinguished name, and the distinguished name inside an ADsPath.
QString adsPathOf(const QString& distinguishedName);
QString distinguishedNameOf(const QString& adsPath);

/// One entry found.
struct Record {
    QString distinguishedName;
    QHash<QString, QStringList> values; ///< by lower-case attribute name
    /// The first value of an attribute, empty when it is not set. "ADsPath" gives "LDAP://" + the
    /// distinguished name; "name" the value of the entry's own name part (as Active Directory's
    /// name attribute holds it) when the entry has no attribute of that name.
    QString value(const QString& attribute) const;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Connects to uri (empty: LDAPURI from the environment, else the system's ldap.conf) and
    /// binds: through SASL when the configuration names a mechanism (SASL_MECH), anonymously
    /// otherwise. Throws DirectoryError; a refused bind is kPermissionDenied. A refusal of an
    /// anonymous connection, here or by a later search, says so (refusedAnonymous).
    void open(const QString& uri = {}, int timeoutSeconds = 30);
    bool isOpen() const;
    void close();

    /// The attributes of one object (a distinguished name or ADsPath; empty for the root DSE).
    Record readObject(const QString& object, const QStringList& attributes);

    /// Runs a query text with its settings; with firstPageOnly, only the first page is read (a
    /// probe). Records in the order the directory returned them.
    QList<Record> execute(const QString& queryText, const SearchSettings& settings, bool firstPageOnly = false);

    /// The same for a search already made.
    QList<Record> search(const Search& search, const SearchSettings& settings, bool firstPageOnly = false);

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
    mutable std::mutex mutex_;
};

} // namespace platform::directory
