#pragma once

// The test directory: a real slapd on 127.0.0.1 (tests/fixtures/ldap_server.py) with an
// Active-Directory-like tree: domain "dc=runline,dc=test" whose NetBIOS name is "RUNLINELAB",
// nested OUs, one named with an apostrophe, one with "|", quotes and a comma, the system
// containers, and 1,200 computers (see the script for the whole tree). While the object lives,
// LDAPURI points at it, so code that follows the system's LDAP configuration finds it.
//
//   rltest::DirectoryServer directory;
//   directory.remove("ou=Empty," + rltest::DirectoryServer::domain());
//   directory.stop();   // nothing answers on its port any more; LDAPURI still points there

#include "tests/support/servers.h"

#include <QString>

#include <memory>

namespace rltest {

class DirectoryServer {
public:
    struct Options {
        bool denyAnonymous = false; ///< anonymous binds are refused
        /// Reads of the domain object are refused as Active Directory refuses an anonymous search:
        /// result 1 "Operations error" with the diagnostic "00002020: Operation unavailable
        /// without authentication" (the bind and the root DSE still answer, as there).
        bool refuseLikeActiveDirectory = false;
    };
    DirectoryServer();
    explicit DirectoryServer(const Options& options);
    ~DirectoryServer();
    DirectoryServer(const DirectoryServer&) = delete;
    DirectoryServer& operator=(const DirectoryServer&) = delete;

    static QString domain() { return QStringLiteral("dc=runline,dc=test"); }
    static QString domainAdsPath() { return QStringLiteral("LDAP://dc=runline,dc=test"); }
    static QString netbiosName() { return QStringLiteral("RUNLINELAB"); }
    static constexpr int kComputers = 1200;

    quint16 port() const { return port_; }
    QString uri() const;

    /// Deletes an entry (and everything below it) as the directory's administrator.
    void remove(const QString& distinguishedName);
    /// Adds entries from LDIF text as the directory's administrator.
    void add(const QString& ldif);
    /// Stops slapd; its port stays unanswered.
    void stop();

private:
    std::unique_ptr<FixtureProcess> process_;
    quint16 port_ = 0;
    QByteArray oldUri_;
    bool hadUri_ = false;
};

} // namespace rltest
