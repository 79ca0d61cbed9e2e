/*
 * Runs DirectoryQueries against a test directory server, with message boxes scripted and the clock
 * faked. The calls go in order: GetDomainName, then ConnectToAD, then GetOUs and GetComputers,
 * each of which answers an optional that is empty when the query fails. Further tests pin the
 * query texts and the rule for system containers, and the wording of each failure, including the
 * advice for a refused anonymous bind. They also check that input is held during the domain
 * look-up, and that repeated walks leave no descriptor or connection open.
 */
#include "admin/deploy/directoryqueries.h"

#include "common/globals.h"
#include "common/userinputhold.h"
#include "tests/deploy/directorypage.h"
#include "tests/support/directoryserver.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

using rl::DirectoryComputer;
using rl::DirectoryContainer;
using rl::DirectoryQueries;
using rltest::DirectoryServer;

// The ADs path GetDomainName is expected to find; the test also assigns it directly when the
// look-up is meant to fail.
const QString kDomain = DirectoryServer::domainAdsPath();
// This suffix ends the messages of a refused bind. It is compared whole, at the end of both the
// look-up's box and the connection's box.
const QString kAnonymousAdvice = QStringLiteral(
    "\r\n\r\nThe directory refuses anonymous connections and wants an authenticated bind: set SASL_MECH GSSAPI in the "
    "LDAP configuration and get a Kerberos ticket with kinit (see README).");

QString ou(const QString& rdn) {
    return QStringLiteral("LDAP://") + rdn + QStringLiteral(",dc=runline,dc=test");
}

// Sorts the names so that comparisons don't depend on the order in which the server returns
// entries.
QStringList names(const QList<DirectoryContainer>& list) {
    QStringList out;
    for (const auto& c : list)
        out << c.name;
    out.sort();
    return out;
}

// One directory for the tests that only read it.
class DirectoryQueriesTest : public rltest::SharedDirectoryTest {
protected:
    // Each test gets a fresh fake clock and status list, while the server is shared by the whole
    // suite.
    void SetUp() override {
        clock_ = std::make_unique<rltest::FakeClock>();
        queries_.updateStatus = [this](const QString& text) { statuses_ << text; };
    }
    std::unique_ptr<rltest::FakeClock> clock_;
    rltest::ScriptedMessageBoxes boxes_;
    DirectoryQueries queries_;
    QStringList statuses_;
};

TEST_F(DirectoryQueriesTest, FindsTheDomainAndItsContainersAndComputers) {
    // If the look-up fails, the texts of any boxes shown are printed to explain why.
    ASSERT_TRUE(queries_.GetDomainName()) << boxes_.texts().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(queries_.DomainADsPath, kDomain);
    EXPECT_EQ(queries_.DomainNetBIOSName, QStringLiteral("RUNLINELAB")); // the second crossRef, not the first
    ASSERT_TRUE(queries_.ConnectToAD());
    EXPECT_TRUE(statuses_.contains(QStringLiteral("Connecting to Active Directory ... ")));

    // The expected first-level names, already sorted as names() sorts them. Some contain a pipe,
    // quotes, a comma or an apostrophe, which the query text must carry intact.
    const QStringList plain{QStringLiteral("Computers"), QStringLiteral("Empty"), QStringLiteral("Engineering"),
                            QStringLiteral("Finance"), QStringLiteral("Lab|North \"West\", Annex"),
                            QStringLiteral("O'Brien's Lab"), QStringLiteral("Sales"), QStringLiteral("Users")};
    const struct {
        const char* what;
        QString path;
        bool includeSystem;
        QStringList containers;
    } containerCases[] = {
        {"domain without system containers", kDomain, false, plain},
        {"domain with system containers", kDomain, true,
         [&] {
             // The four system containers are added to the plain names, then the whole list is
             // sorted to match names().
             QStringList all = plain + QStringList{QStringLiteral("Domain Controllers"), QStringLiteral("ForeignSecurityPrincipals"),
                                                   QStringLiteral("Program Data"), QStringLiteral("System")};
             all.sort();
             return all;
         }()},
        {"nested", ou(QStringLiteral("ou=London,ou=Sales")), false, {QStringLiteral("Floor 2")}},
        {"apostrophe, no children", ou(QStringLiteral("ou=O'Brien's Lab")), false, {}},
        {"below a system container", ou(QStringLiteral("cn=System")), false, {QStringLiteral("Policies")}},
    };
    // With system containers off, the System path still lists its Policies child, so the query of
    // an explicit path isn't hidden by the setting.
    for (const auto& c : containerCases) {
        SCOPED_TRACE(c.what);
        // The flag is set before each query because the cases differ in it.
        queries_.IncludeSystemOUs = c.includeSystem;
        const auto found = queries_.GetOUs(c.path);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(names(*found), c.containers);
        for (const DirectoryContainer& container : *found)
            EXPECT_TRUE(container.adsPath.startsWith(QStringLiteral("LDAP://"))) << container.adsPath.toStdString();
    }
    // System containers are turned off again before the computer queries.
    queries_.IncludeSystemOUs = false;

    // The pipe-and-quotes path is written with the name's own escapes, each doubled again for C++.
    // Counts cover only computers directly in the container: Sales gives 120 although Paris below
    // it holds 80 more.
    const struct {
        const char* what;
        QString path;
        int computers;
    } computerCases[] = {
        {"apostrophe in the path", ou(QStringLiteral("ou=O'Brien's Lab")), 40},
        {"name with | and quotes", ou(QStringLiteral("ou=Lab|North \\\"West\\\"\\, Annex")), 18},
        {"container without computers", ou(QStringLiteral("ou=Empty")), 0},
        {"computers only directly below", ou(QStringLiteral("ou=Sales")), 120},
        {"a container of class container", ou(QStringLiteral("cn=Computers")), 280},
    };
    for (const auto& c : computerCases) {
        SCOPED_TRACE(c.what);
        const auto found = queries_.GetComputers(c.path);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->size(), c.computers);
    }
    // A successful query shows no box.
    EXPECT_TRUE(boxes_.texts().isEmpty()) << boxes_.texts().join(QStringLiteral("\n")).toStdString();

    // Each record's parts, and a computer without an operating system (every 25th of the tree).
    const auto computers = *queries_.GetComputers(ou(QStringLiteral("cn=Computers")));
    // At least one computer has an empty operating system; its name must still be filled.
    const auto blank = std::find_if(computers.begin(), computers.end(),
                                    [](const DirectoryComputer& c) { return c.operatingSystem.isEmpty(); });
    ASSERT_NE(blank, computers.end());
    EXPECT_FALSE(blank->name.isEmpty());
    const DirectoryComputer& first = computers.first();
    EXPECT_EQ(first.adsPath, QStringLiteral("LDAP://cn=") + first.name + QStringLiteral(",cn=Computers,dc=runline,dc=test"));
    EXPECT_TRUE(statuses_.contains(QStringLiteral("Found computer '") + first.name + QStringLiteral("'")));
    // The status line is left empty once the query has finished.
    EXPECT_EQ(statuses_.last(), QString());
}

TEST(DirectoryQueriesTexts, SystemContainersAndQueryTexts) {
    const struct {
        const char* path;
        bool system;
    } cases[] = {
        {"LDAP://CN=System,DC=runline,DC=test", true},
        {"LDAP://ou=system,dc=runline,dc=test", true},
        {"LDAP://OU=Domain Controllers,DC=x", true},
        {"LDAP://CN=ForeignSecurityPrincipals,DC=x", true},
        {"LDAP://OU=Systems,DC=x", false},
        {"LDAP://OU=Sales,OU=System,DC=x", false},
    };
    // Only the first component counts, whatever its case, and only as a whole name: "ou=system"
    // matches, while "OU=Systems" and "OU=Sales,OU=System" don't.
    for (const auto& c : cases)
        EXPECT_EQ(rl::isSystemContainer(QString::fromLatin1(c.path)), c.system) << c.path;
    // The rule knows seven container texts; four of them appear in the cases above.
    EXPECT_EQ(rl::systemContainerTexts().size(), 7);
    // An apostrophe inside the quoted path is doubled, so that it doesn't end the string.
    EXPECT_EQ(DirectoryQueries::ousQueryText(QStringLiteral("LDAP://OU=O'Brien,DC=x")),
              QStringLiteral("SELECT name,ADSPath FROM 'LDAP://OU=O''Brien,DC=x' WHERE objectClass='organizationalUnit' "
                             "OR objectClass='container' OR objectClass='domainDNS'"));
    // The computer query asks for four attributes and only for objects of class computer.
    EXPECT_EQ(DirectoryQueries::computersQueryText(QStringLiteral("LDAP://OU=O'Brien,DC=x")),
              QStringLiteral("Select name,ADSPath,dNSHostName,operatingSystem from 'LDAP://OU=O''Brien,DC=x' where "
                             "objectClass='computer'"));
}

TEST(DirectoryQueriesChanges, ADeletedContainerOffersAFreshRead) {
    rltest::FakeClock clock;
    DirectoryServer server;
    DirectoryQueries queries;
    int refreshes = 0;
    // Counts each time the query asks for a fresh read of the directory.
    queries.refreshRequested = [&] { ++refreshes; };
    ASSERT_TRUE(queries.GetDomainName());
    ASSERT_TRUE(queries.ConnectToAD());
    const QString paris = ou(QStringLiteral("ou=Paris,ou=Sales"));
    ASSERT_EQ(queries.GetComputers(paris)->size(), 80);
    server.remove(QStringLiteral("ou=Paris,ou=Sales,dc=runline,dc=test"));

    // Both answers fail the query and show the same Yes/No question; only Yes leads to
    // refreshRequested, so the count ends at 1.
    for (const auto answer : {rl::MsgAnswer::No, rl::MsgAnswer::Yes}) {
        rltest::ScriptedMessageBoxes boxes;
        boxes.answer(answer);
        EXPECT_FALSE(queries.GetComputers(paris).has_value());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text,
                  QStringLiteral("Runline encountered an error trying to access '") + paris +
                      QStringLiteral("'\r\n\r\nIt's likely that your Active Directory structure has changed since Runline "
                                     "last cached it.  Would you like to refresh the Runline Active Directory cache?"));
        EXPECT_EQ(boxes.shown()[0].buttons, rl::MsgButtons::YesNo);
        EXPECT_EQ(boxes.shown()[0].icon, rl::MsgIcon::Exclamation);
    }
    EXPECT_EQ(refreshes, 1);
}

TEST(DirectoryQueriesChanges, FailuresHaveTheirOwnMessages) {
    rltest::FakeClock clock;
    // Set because the boxes carry it as their title, which is checked below.
    rl::AppTitle = QStringLiteral("Runline Administrator");
    {
        // A refused bind: the domain look-up fails with the usual text, the connection with its own.
        DirectoryServer server({.denyAnonymous = true});
        rltest::ScriptedMessageBoxes boxes;
        DirectoryQueries queries;
        // With anonymous binds denied, the look-up fails with the generic text. The path is then
        // set by hand so that ConnectToAD still runs and shows its own message.
        EXPECT_FALSE(queries.GetDomainName());
        queries.DomainADsPath = kDomain;
        EXPECT_FALSE(queries.ConnectToAD());
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("ERROR: Unexpected error #")));
        EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral(" in GetDomainName while attempting to establish your "
                                                                  "Active Directory details\r\n\r\nPlease ensure your machine")));
        EXPECT_EQ(boxes.shown()[1].text, QStringLiteral("It was not possible to connect to the Active Directory with the "
                                                        "supplied credentials - please ensure they are correctly entered") +
                                             kAnonymousAdvice);
        // The generic look-up message also ends with the advice for a refused bind.
        EXPECT_TRUE(boxes.shown()[0].text.endsWith(kAnonymousAdvice)) << boxes.shown()[0].text.toStdString();
        EXPECT_EQ(boxes.shown()[1].title, rl::AppTitle);
    }
    {
        // No directory at all: the connection names the error.
        DirectoryServer server;
        // With the server stopped, the connection's text carries the library's code and wording,
        // -1 and "Can't contact LDAP server".
        server.stop();
        rltest::ScriptedMessageBoxes boxes;
        DirectoryQueries queries;
        queries.DomainADsPath = kDomain;
        EXPECT_FALSE(queries.ConnectToAD());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("An unexpected error (-1,Can't contact LDAP server) "
                                                                    "occurred at line ")))
            << boxes.shown()[0].text.toStdString();
        EXPECT_TRUE(boxes.shown()[0].text.endsWith(QStringLiteral(" in ConnectToAD while attempting to connect to your Active "
                                                                  "Directory - please ensure your machine is connected to "
                                                                  "the domain and a Domain Controller is available")));
        // A query on a connection that never opened: the usual text, no result.
        boxes.clear();
        // A query on a connection that never opened fails with the generic text naming GetOUs, and
        // with no advice, since this isn't a refusal.
        EXPECT_FALSE(queries.GetOUs(kDomain).has_value());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral(" in GetOUs")));
        EXPECT_FALSE(boxes.shown()[0].text.contains(QStringLiteral("SASL_MECH"))); // not a refusal
    }
}

// Active Directory takes an anonymous bind and answers the root DSE, then refuses the search of
// the domain with "Operations error" and its own diagnostic: the message keeps its form and number
// and adds the server's words and what to do about them.
TEST(DirectoryQueriesChanges, AnAnonymousSearchRefusedAsActiveDirectoryRefusesItSaysWhy) {
    rltest::FakeClock clock;
    DirectoryServer server({.refuseLikeActiveDirectory = true});
    rltest::ScriptedMessageBoxes boxes;
    DirectoryQueries queries;
    EXPECT_FALSE(queries.GetDomainName());
    ASSERT_EQ(boxes.shown().size(), 1);
    const QString text = boxes.shown()[0].text;
    // The error number and the server's own text appear in parentheses, before the line and method
    // of the generic text.
    const QString head = QStringLiteral("ERROR: Unexpected error # 1 (Operations error: 00002020: Operation unavailable "
                                        "without authentication) occurred at line ");
    EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" in GetDomainName while attempting to establish your Active Directory "
                                             "details\r\n\r\nPlease ensure your machine is connected onto the domain, a "
                                             "Domain Controller is accessible and your DNS settings are correctly "
                                             "configured.") +
                              kAnonymousAdvice))
        << text.toStdString();
    EXPECT_EQ(boxes.shown()[0].icon, rl::MsgIcon::Exclamation);
}

// The domain look-up offers nothing to do while it waits: a click or a key meanwhile is held and
// the hourglass is the hold's. The directory here takes the connection and never answers, until
// the test closes it from inside the wait; the failure's box comes after the hold has ended.
TEST(DirectoryQueriesHold, TheDomainLookUpHoldsInputWhileItWaitsAndReportsAfterwards) {
    rltest::FakeClock clock;
    // The listener is held in an optional so the timer callback can close it from inside the wait.
    std::optional<rltest::SilentListener> directory(std::in_place);
    // LDAPURI is saved here, pointed at the silent listener for this test only, and restored below
    // whether or not it was set before.
    const QByteArray oldUri = qgetenv("LDAPURI");
    const bool hadUri = qEnvironmentVariableIsSet("LDAPURI");
    qputenv("LDAPURI", (QStringLiteral("ldap://") + directory->hostPort()).toUtf8());
    rltest::ScriptedMessageBoxes boxes;

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new QPushButton(QStringLiteral("Next"), &window);
    auto* text = new QLineEdit(&window);
    layout->addWidget(button);
    layout->addWidget(text);
    window.show();
    text->setFocus();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });

    bool ranInWait = false, heldInWait = false;
    Qt::CursorShape pointerInWait = Qt::ArrowCursor;
    bool waiting = true;
    // A zero-delay timer runs only when the event loop turns, which here is inside GetDomainName's
    // wait. waiting still being true proves the callback ran before the call returned.
    QTimer::singleShot(0, [&] {
        ranInWait = waiting;
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(text, Qt::Key_A);
        // The hold state and the cursor are sampled after the click and the key, while still
        // inside the wait.
        heldInWait = rl::UserInputHold::active();
        if (QApplication::overrideCursor())
            pointerInWait = QApplication::overrideCursor()->shape();
        // Closing the listener fails the pending connection, which lets GetDomainName return.
        directory.reset(); // the connection waiting in its queue is reset: the look-up fails
    });
    DirectoryQueries queries;
    const bool found = queries.GetDomainName();
    waiting = false;
    // Boxes are counted at return: the failure's box must already be shown, after the hold ended,
    // not held back by it.
    const int boxesAtReturn = boxes.shown().size();
    if (hadUri)
        qputenv("LDAPURI", oldUri);
    else
        qunsetenv("LDAPURI");

    EXPECT_FALSE(found);
    ASSERT_TRUE(ranInWait);
    EXPECT_TRUE(heldInWait);
    EXPECT_EQ(pointerInWait, Qt::WaitCursor);
    // Input held during the wait is dropped: the click never fires, no text is typed, and the
    // override cursor is gone afterwards.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(text->text(), QString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_EQ(boxesAtReturn, 1) << "the failure's box was kept by a hold that stood over it";
    EXPECT_TRUE(boxes.shown()[0].text.contains(QStringLiteral(" in GetDomainName while attempting to establish your "
                                                              "Active Directory details")));
}

} // namespace

// The wizard's walk, over a large directory and one wizard after another: the one connection of
// a wizard is the only one open while it walks, however often it connects again (Back, Next),
// and it ends with the wizard, as does every connection of a failed step.
TEST(DirectoryQueriesConnections, ManyWalksLeaveNoDescriptorAndNoConnection) {
    // An ASSERT inside the lambda ends only the lambda, not the test, so a failed step still runs
    // the checks that follow.
    rltest::FakeClock clock;
    DirectoryServer server;
    const QString computers = ou(QStringLiteral("ou=Paris,ou=Sales"));
    const auto walk = [&](DirectoryQueries& queries) {
        ASSERT_TRUE(queries.GetDomainName());
        ASSERT_TRUE(queries.ConnectToAD());
        ASSERT_TRUE(queries.GetOUs(kDomain).has_value());
        ASSERT_EQ(queries.GetComputers(computers)->size(), 80);
    };
    // Once first, for what the library opens once for the program's life.
    {
        DirectoryQueries queries;
        walk(queries);
    }
    const int before = rltest::openDescriptorsBesidesThreads();
    constexpr int kWalks = 30;
    for (int wizard = 0; wizard < kWalks; ++wizard) {
        DirectoryQueries queries;
        walk(queries);
        // The count after a wizard's first walk; three more walks, each connecting again, must not
        // raise it.
        const int walking = rltest::openDescriptorsBesidesThreads();
        for (int again = 0; again < 3; ++again)
            walk(queries);
        ASSERT_EQ(rltest::openDescriptorsBesidesThreads(), walking) << "wizard " << wizard;
        // At most its two ends, once the directory has closed its side of the last wizard's.
        EXPECT_LE(rltest::connectionsLeftOnPort(server.port(), 2), 2) << "wizard " << wizard;
    }
    // Once every wizard is gone, the descriptor count is back at the baseline and no connection to
    // the port remains.
    EXPECT_EQ(rltest::openDescriptorsBesidesThreads(), before);
    EXPECT_EQ(rltest::connectionsLeftOnPort(server.port()), 0);

    // Steps that fail: the directory no longer answers (its server's own pipes are gone with it).
    server.stop();
    // A new baseline is taken after the stop, because the server's own pipes closed with it.
    const int stopped = rltest::openDescriptorsBesidesThreads();
    for (int wizard = 0; wizard < kWalks; ++wizard) {
        rltest::ScriptedMessageBoxes boxes;
        DirectoryQueries queries;
        // Each failed look-up and connection must close whatever it opened, leaving the count
        // unchanged.
        EXPECT_FALSE(queries.GetDomainName());
        EXPECT_FALSE(queries.ConnectToAD());
    }
    EXPECT_EQ(rltest::openDescriptorsBesidesThreads(), stopped);
}
