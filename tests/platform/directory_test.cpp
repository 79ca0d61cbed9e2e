/*
 * Tests platform::directory in two parts: translateQuery, which turns SQL-like query text into an
 * LDAP search base, filter and attribute list, and a Connection to a local test directory server.
 * The connection reads RootDSE, pages through a container of 280 computers and reads back escaped
 * names. It also checks that DirectoryError tells a missing container, a refused anonymous bind
 * and an unreachable server apart.
 */
#include "platform/directory.h"

#include "tests/support/directoryserver.h"
#include "tests/support/servers.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::directory;

TEST(PlatformDirectory, QueryTextsBecomeSearches) {
    const struct {
        const char* text;
        const char* base;
        const char* filter;
        QStringList attributes;
    } cases[] = {
        {"SELECT * FROM 'LDAP://dc=runline,dc=test'", "dc=runline,dc=test", "(objectClass=*)", {}},
        {"SELECT name,ADSPath FROM 'LDAP://OU=O''Brien''s Lab,DC=runline,DC=test' WHERE "
         "objectClass='organizationalUnit' OR objectClass='container' OR objectClass='domainDNS'",
         "OU=O'Brien's Lab,DC=runline,DC=test",
         "(|(objectClass=organizationalUnit)(objectClass=container)(objectClass=domainDNS))",
         {"name"}},
        {"Select name,ADSPath,dNSHostName,operatingSystem from 'LDAP://dc1.runline.test/OU=Sales,DC=runline,DC=test' "
         "where objectClass='computer'",
         "OU=Sales,DC=runline,DC=test", "(objectClass=computer)", {"name", "dNSHostName", "operatingSystem"}},
        {"select ADsPath from 'LDAP://RootDSE' where a='x*(y)' and b='it''s' or c='\\'", "",
         "(|(&(a=x\\2a\\28y\\29)(b=it's))(c=\\5c))", {"1.1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Search s = translateQuery(QString::fromUtf8(c.text), SearchSettings{});
        EXPECT_EQ(s.base, QString::fromUtf8(c.base));
        EXPECT_EQ(s.filter, QString::fromUtf8(c.filter));
        EXPECT_EQ(s.attributes, c.attributes);
        // Every case passes a default SearchSettings, so this scope comes from that default.
        EXPECT_EQ(s.scope, 1);
    }
    // The query is refused when it is not a SELECT, when a value is unquoted, or when an OR has
    // nothing after it.
    for (const char* bad : {"DELETE FROM 'LDAP://x'", "SELECT name FROM 'LDAP://x' WHERE a=b",
                            "SELECT name FROM 'LDAP://x' WHERE a='b' OR"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(translateQuery(QString::fromUtf8(bad), SearchSettings{}), DirectoryError);
    }
}

TEST(PlatformDirectory, ReadsTheRootAndPagesThroughAContainer) {
    rltest::DirectoryServer server;
    Connection connection;
    connection.open(); // LDAPURI, as the system's configuration would name it
    const Record root = connection.readObject(QStringLiteral("LDAP://RootDSE"),
                                              {QStringLiteral("defaultNamingContext"), QStringLiteral("configurationNamingContext")});
    EXPECT_EQ(root.value(QStringLiteral("defaultNamingContext")), QStringLiteral("dc=runline,dc=test"));
    EXPECT_EQ(root.value(QStringLiteral("configurationNamingContext")), QStringLiteral("cn=Configuration,dc=runline,dc=test"));

    // 280 computers in pages of 10, every one read; the probe reads only the first page.
    const QString query = QStringLiteral("Select name,ADSPath,operatingSystem from 'LDAP://cn=Computers,dc=runline,dc=test' "
                                         "where objectClass='computer'");
    // A page size of 10 makes the 280 computers come back in 28 pages, and the count shows every
    // page was read.
    const SearchSettings small{.pageSize = 10, .timeoutSeconds = 30, .scope = 1, .cacheResults = false};
    const QList<Record> all = connection.execute(query, small);
    ASSERT_EQ(all.size(), 280);
    // The third argument set to true stops after the first page, giving 10 records.
    EXPECT_EQ(connection.execute(query, small, true).size(), 10);
    EXPECT_TRUE(all.first().value(QStringLiteral("name")).startsWith(QStringLiteral("PC-")));
    EXPECT_EQ(all.first().value(QStringLiteral("ADsPath")),
              QStringLiteral("LDAP://cn=") + all.first().value(QStringLiteral("name")) + QStringLiteral(",cn=Computers,dc=runline,dc=test"));

    // A name with escapes reads back as written.
    const QList<Record> ous = connection.execute(
        QStringLiteral("SELECT name,ADsPath FROM 'LDAP://dc=runline,dc=test' WHERE objectClass='organizationalUnit'"),
        SearchSettings{});
    QStringList names;
    for (const Record& r : ous)
        names << r.value(QStringLiteral("name"));
    EXPECT_TRUE(names.contains(QStringLiteral("Lab|North \"West\", Annex"))) << names.join(QStringLiteral(";")).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("O'Brien's Lab")));

    try {
        connection.execute(QStringLiteral("SELECT name FROM 'LDAP://ou=Gone,dc=runline,dc=test'"), SearchSettings{});
        FAIL() << "a missing container was searched";
    } catch (const DirectoryError& e) {
        EXPECT_TRUE(e.noSuchObject()) << e.what();
        // The error also carries a fixed number for this case, whose high bit is set, so it is
        // compared as a signed 32-bit value.
        EXPECT_EQ(e.number(), static_cast<qint32>(0x80040E37u));
    }
}

TEST(PlatformDirectory, RefusedBindAndNoServerAreReportedApart) {
    {
        // This server refuses anonymous binds, and open() with no address binds anonymously.
        rltest::DirectoryServer server({.denyAnonymous = true});
        Connection connection;
        try {
            connection.open();
            FAIL() << "an anonymous bind was accepted";
        } catch (const DirectoryError& e) {
            EXPECT_TRUE(e.permissionDenied()) << e.what();
        }
        // A failed open leaves the connection closed.
        EXPECT_FALSE(connection.isOpen());
    }
    Connection connection;
    try {
        connection.open(QStringLiteral("ldap://127.0.0.1:") + QString::number(rltest::closedPort()), 5);
        FAIL() << "a closed port was connected";
    } catch (const DirectoryError& e) {
        // Neither the permission nor the missing-object flag is set when no server answers at all.
        EXPECT_FALSE(e.permissionDenied());
        EXPECT_FALSE(e.noSuchObject());
        EXPECT_EQ(e.number(), -1) << e.what(); // the client library's "Can't contact LDAP server"
    }
}

} // namespace
