/*
 * Runs the wizard's directory look-ups: finding the domain, probing a connection, and listing the
 * containers and computers under a path. GetDomainName sets DomainADsPath and DomainNetBIOSName on
 * a connection of its own, ConnectToAD opens the shared connection_ with that path, and GetOUs and
 * GetComputers then run their queries on that shared connection. Each call does its directory work
 * through a waitOffThreadToTheEnd helper while activeCalls_ counts it as running. Directory errors
 * become wizard messages, and the query calls answer nullopt instead of a list.
 */
#include "admin/deploy/directoryqueries.h"

#include "admin/deploy/directorycall.h"
#include "admin/deploy/frmDeploy.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/tracelog.h"
#include "common/userinputhold.h"
#include "platform/directory.h"

namespace rl {

namespace dir = platform::directory;

namespace {

// Puts a blank line between the paragraphs of a message.
const QString kTwoLines = QStringLiteral("\r\n\r\n");

// Settings of the connection's probe and of the container and computer queries.
constexpr dir::SearchSettings kProbeSettings{.pageSize = 10, .timeoutSeconds = 30, .scope = 1, .cacheResults = false};
// Container and computer queries fetch 1000 records a page and allow 60 seconds, where the probe
// takes 10 and 30.
constexpr dir::SearchSettings kQuerySettings{.pageSize = 1000, .timeoutSeconds = 60, .scope = 1, .cacheResults = false};

// Counts a call as waiting for as long as it runs.
class ActiveCall {
public:
    // The count goes up on construction and back down in the destructor, so it drops again even
    // when the call leaves by an exception.
    explicit ActiveCall(int& count) : count_(count) { ++count_; }
    ~ActiveCall() { --count_; }
    // Copying is refused, since a copy would decrement the count a second time.
    ActiveCall(const ActiveCall&) = delete;
    ActiveCall& operator=(const ActiveCall&) = delete;

private:
    int& count_;
};

// What ends a directory message when the directory turned the console's anonymous connection
// away: the console binds anonymously unless the LDAP configuration names a SASL mechanism.
QString anonymousRefusalAdvice(const dir::DirectoryError& error) {
    // An empty answer lets every caller append the advice unconditionally.
    if (!error.refusedAnonymous())
        return {};
    return kTwoLines + QStringLiteral("The directory refuses anonymous connections and wants an authenticated bind: "
                                      "set SASL_MECH GSSAPI in the LDAP configuration and get a Kerberos ticket "
                                      "with kinit (see README).");
}

// The usual error text, traced and shown with the exclamation icon.
void reportUnexpected(const dir::DirectoryError& error, int line, const QString& procedure) {
    const QString text = unexpectedErrorText(error.number(), error.description(), line, procedure);
    WriteTrace(text);
    wizardMessage(text + anonymousRefusalAdvice(error), 48);
}

// The path sits inside single quotes in the query text, so "O'Brien" becomes "O''Brien".
QString doubledApostrophes(QString path) {
    return path.replace(QLatin1Char('\''), QStringLiteral("''"));
}

} // namespace

// Sleeps in steps of at most 20 ms against an end time, so 50 ms runs as 20, 20 and 10 with events
// handled before each step.
void waitHandlingEvents(int ms) {
    const UnheldWait wait;
    Seams& s = seams();
    const qint64 end = s.monotonicMs() + ms;
    for (qint64 now = s.monotonicMs(); now < end; now = s.monotonicMs()) {
        s.pumpEvents();
        s.sleepMs(static_cast<int>(std::min<qint64>(20, end - now)));
    }
    // This last pump handles events even when ms is 0 or negative and the loop never runs.
    s.pumpEvents();
}

const QStringList& systemContainerTexts() {
    // Each entry is "=name," so it matches the first component of a path exactly, not a longer
    // name that begins with it.
    static const QStringList texts =
        QStringLiteral("=domain controllers,|=program data,|=system,|=momlatencymonitors,|=patrolreplication,|"
                       "=questreplicationmonitoring,|=foreignsecurityprincipals,")
            .split(QLatin1Char('|'));
    return texts;
}

bool isSystemContainer(const QString& adsPath) {
    const QString tail = adsPath.mid(9).toLower();
    for (const QString& text : systemContainerTexts())
        if (tail.startsWith(text))
            return true;
    return false;
}

DirectoryQueries::DirectoryQueries() : connection_(std::make_shared<dir::Connection>()) {}
DirectoryQueries::~DirectoryQueries() = default;

void DirectoryQueries::status(const QString& text) {
    // The status callback is optional; with none set, the text is dropped.
    if (updateStatus)
        updateStatus(text);
}

// Asks for organizational units, plain containers and domain objects under the path, with their
// names and ADsPaths.
QString DirectoryQueries::ousQueryText(const QString& path) {
    return QStringLiteral("SELECT name,ADSPath FROM '") + doubledApostrophes(path) +
           QStringLiteral("' WHERE objectClass='organizationalUnit' OR objectClass='container' OR objectClass='domainDNS'");
}

QString DirectoryQueries::computersQueryText(const QString& path) {
    return QStringLiteral("Select name,ADSPath,dNSHostName,operatingSystem from '") + doubledApostrophes(path) +
           QStringLiteral("' where objectClass='computer'");
}

bool DirectoryQueries::GetDomainName() {
    const ActiveCall active(activeCalls_);
    // line holds the last step begun, so the error message names the step that failed.
    int line = __LINE__;
    try {
        struct Found {
            QString adsPath, netbios;
        };
        // Nothing in the wizard can be done while the domain is looked up (there is no Cancel):
        // the hold keeps it as it is and shows the hourglass; it has ended before any message.
        const Found found = waitOffThreadToTheEndHeld([&line] {
            dir::Connection connection;
            line = __LINE__;
            connection.open();
            line = __LINE__;
            // RootDSE supplies the domain's naming context and the configuration context, which
            // holds the partitions container.
            const dir::Record root = connection.readObject(
                QStringLiteral("LDAP://RootDSE"),
                {QStringLiteral("defaultNamingContext"), QStringLiteral("configurationNamingContext")});
            const QString naming = root.value(QStringLiteral("defaultNamingContext"));
            const QString configuration = root.value(QStringLiteral("configurationNamingContext"));
            line = __LINE__;
            // Attribute "1.1" asks the directory for no attributes; the read returns the domain
            // object's ADsPath.
            const dir::Record domain = connection.readObject(dir::adsPathOf(naming), {QStringLiteral("1.1")});
            line = __LINE__;
            dir::Search partitions;
            partitions.base = QStringLiteral("cn=partitions,") + configuration;
            partitions.scope = 1;
            partitions.filter = QStringLiteral("(objectClass=*)");
            partitions.attributes = {QStringLiteral("nCName"), QStringLiteral("nETBIOSName")};
            // The partition entry whose nCName is the domain's naming context carries the domain's
            // NetBIOS name.
            for (const dir::Record& child : connection.search(partitions, kQuerySettings)) {
                // Names compare without regard to case, as the directory compares them.
                if (child.value(QStringLiteral("nCName")).compare(naming, Qt::CaseInsensitive) == 0)
                    return Found{domain.value(QStringLiteral("ADsPath")), child.value(QStringLiteral("nETBIOSName"))};
            }
            line = __LINE__;
            // With no matching partition, this raises the same kind of error as a missing object,
            // and the catch below reports it.
            throw dir::DirectoryError(dir::kNoSuchObject,
                                      QStringLiteral("The partitions container holds no entry for ") + naming);
        });
        // Both members change only when the whole look-up succeeds; on failure they keep their
        // earlier values.
        DomainADsPath = found.adsPath;
        DomainNetBIOSName = found.netbios;
        return true;
    } catch (const dir::DirectoryError& error) {
        const QString text = unexpectedErrorText(error.number(), error.description(), line, QStringLiteral("GetDomainName"));
        WriteTrace(text);
        wizardMessage(text + QStringLiteral(" while attempting to establish your Active Directory details") + kTwoLines +
                QStringLiteral("Please ensure your machine is connected onto the domain, a Domain Controller is "
                               "accessible and your DNS settings are correctly configured.") +
                anonymousRefusalAdvice(error),
            48);
        return false;
    }
}

bool DirectoryQueries::ConnectToAD() {
    const ActiveCall active(activeCalls_);
    status(QStringLiteral("Connecting to Active Directory ... "));
    // The pause lets the status text be drawn before the connection work starts.
    waitHandlingEvents(200);
    int line = __LINE__;
    try {
        // The lambda takes its own copy of the shared pointer, so the connection stays alive while
        // the off-thread work uses it.
        auto connection = connection_;
        const QString probe = QStringLiteral("SELECT * FROM '") + doubledApostrophes(DomainADsPath) + QStringLiteral("'");
        waitOffThreadToTheEnd([connection, probe, &line] {
            line = __LINE__;
            connection->open();
            line = __LINE__;
            connection->execute(probe, kProbeSettings, true);
            return true;
        });
        return true;
    } catch (const dir::DirectoryError& error) {
        // Refused credentials get a short message of their own; every other error gets the full
        // details and the line reached.
        if (error.permissionDenied()) {
            wizardMessage(QStringLiteral("It was not possible to connect to the Active Directory with the supplied credentials - "
                               "please ensure they are correctly entered") +
                    anonymousRefusalAdvice(error),
                48);
        } else {
            // A space goes before a non-negative error number only.
            wizardMessage(QStringLiteral("An unexpected error (") + (error.number() >= 0 ? QStringLiteral(" ") : QString()) +
                    QString::number(error.number()) + QStringLiteral(",") + error.description() +
                    QStringLiteral(") occurred at line ") + QString::number(line) +
                    QStringLiteral(" in ConnectToAD while attempting to connect to your Active Directory - please "
                                   "ensure your machine is connected to the domain and a Domain Controller is available") +
                    anonymousRefusalAdvice(error),
                48);
        }
        return false;
    }
}

std::optional<QList<DirectoryContainer>> DirectoryQueries::GetOUs(const QString& path) {
    const ActiveCall active(activeCalls_);
    status(QStringLiteral("Searching for Active Directory containers... "));
    // The execute call sits three lines below, and that line is the one reported.
    const int line = __LINE__ + 3;
    try {
        auto connection = connection_;
        const QList<dir::Record> records = waitOffThreadToTheEnd(
            [connection, text = ousQueryText(path)] { return connection->execute(text, kQuerySettings); });
        QList<DirectoryContainer> result;
        for (const dir::Record& record : records) {
            const QString adsPath = record.value(QStringLiteral("ADsPath"));
            // System containers are left out unless IncludeSystemOUs is set.
            if (isSystemContainer(adsPath) && !IncludeSystemOUs)
                continue;
            result << DirectoryContainer{record.value(QStringLiteral("name")), adsPath};
        }
        return result;
    } catch (const dir::DirectoryError& error) {
        reportUnexpected(error, line, QStringLiteral("GetOUs"));
        // nullopt tells a failed query apart from a path that holds no containers.
        return std::nullopt;
    }
}

std::optional<QList<DirectoryComputer>> DirectoryQueries::GetComputers(const QString& path) {
    const ActiveCall active(activeCalls_);
    status(QStringLiteral("Searching for Active Directory computers... "));
    // Points at the execute call three lines below, as in GetOUs.
    const int line = __LINE__ + 3;
    try {
        auto connection = connection_;
        const QList<dir::Record> records = waitOffThreadToTheEnd(
            [connection, text = computersQueryText(path)] { return connection->execute(text, kQuerySettings); });
        QList<DirectoryComputer> result;
        for (const dir::Record& record : records) {
            const QString name = record.value(QStringLiteral("name"));
            // Shows the 1st, 11th, 21st... computer and handles events, so a long result list does
            // not freeze the window.
            if (result.size() % 10 == 0) {
                status(QStringLiteral("Found computer '") + name + QStringLiteral("'"));
                seams().pumpEvents();
            }
            result << DirectoryComputer{name, record.value(QStringLiteral("ADsPath")),
                                        record.value(QStringLiteral("dNSHostName")),
                                        record.value(QStringLiteral("operatingSystem"))};
        }
        // Clears the status line once the list is complete.
        status(QString());
        return result;
    } catch (const dir::DirectoryError& error) {
        // A missing object means the cached tree names a path the directory no longer holds, so
        // the user is offered a refresh instead of the usual error text.
        if (error.noSuchObject()) {
            const MsgAnswer answer =
                wizardMessage(QStringLiteral("Runline encountered an error trying to access '") + path + QStringLiteral("'") +
                        kTwoLines +
                        QStringLiteral("It's likely that your Active Directory structure has changed since Runline last "
                                       "cached it.  Would you like to refresh the Runline Active Directory cache?"),
                    4 + 48);
            // refreshRequested is optional; the Yes answer calls it only when it is set.
            if (answer == MsgAnswer::Yes && refreshRequested)
                refreshRequested();
        } else {
            reportUnexpected(error, line, QStringLiteral("GetComputers"));
        }
        return std::nullopt;
    }
}

} // namespace rl
