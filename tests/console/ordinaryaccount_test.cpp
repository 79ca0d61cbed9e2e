// The console run by the administrator's own account, as desktop programs are: where the all-users
// folder cannot be made or written by that account, when a shared folder appears later, and when
// two administrators of one group share it. Tests run as root: this test program runs itself again
// as an unprivileged account (nobody, or accounts the test makes) for each start of the console.

#include "admin/console/migration.h"
#include "admin/data/message.h"
#include "admin/data/messagelog.h"
#include "admin/data/sitesfile.h"
#include "common/mcfwriter.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <cstdio>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rl;

namespace {

const char* const kChildVariable = "RUNLINE_ORDINARY_ACCOUNT_CHILD";
// How the child answers the first box of its start: "yes", "no", or (unset) as boxes are answered.
const char* const kAnswerVariable = "RUNLINE_ORDINARY_ACCOUNT_ANSWER";
const QString kStoredSite = QStringLiteral("Branch Office");
constexpr uid_t kNobody = 65534;

// One start of the console as the account; then, when asked, a Site stored by the configuration
// dialog's writer. What it met goes to standard output, one line each.
TEST(ConsoleAsThisAccount, StartsAndStoresASite) {
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "run by ConsoleUnderAnOrdinaryAccount as that account";
    // The umask of most desktop sessions: files are made without the group's write permission.
    ::umask(022);
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    if (qgetenv(kAnswerVariable) == "yes")
        boxes.answer(MsgAnswer::Yes);
    else if (qgetenv(kAnswerVariable) == "no")
        boxes.answer(MsgAnswer::No);
    seams().random = [] { return 0.5; }; // no survey prompt
    RecordingWindow window;
    window.Form_Load();
    const auto printBoxes = [&boxes] {
        for (QString text : boxes.texts())
            std::printf("BOX %s\n", qPrintable(text.replace(QLatin1String("\r\n"), QLatin1String(" "))
                                                   .replace(QLatin1Char('\n'), QLatin1Char(' '))));
        boxes.clear();
    };
    printBoxes();
    std::printf("ALLUSERS %s\n", qPrintable(AllUsersDataFolder));
    std::printf("SITE %s\n", qPrintable(SiteCount >= 0 ? Sites[0].Name : QString()));
    if (qgetenv(kChildVariable) == "send") {
        // The message log's row of one send, as the send appends it.
        MessageComposition message;
        message.kind = QStringLiteral("Info");
        message.text = QStringLiteral("Lunch is served");
        AppendMessageLogRow({kStoredSite}, message, SendOutcome{{QStringLiteral("Yes")}, {}},
                            [](const QString& text, int style, bool traceIt) { return rl::Message(text, style, traceIt); });
        printBoxes();
    }
    if (qgetenv(kChildVariable) == "store") {
        const Site site{kStoredSite, QStringLiteral("/mnt/sites/branch"), QStringLiteral("ACTIVE"), QStringLiteral("0"),
                        {}, {}, QStringLiteral("/mnt/sites/branch"), kDefaultProfileFile};
        try {
            writeTextFilesTogether({{findFileNoCase(AllUsersDataFolder, kSitesFileName),
                                     sitesFileLines(std::span<const Site>(&site, 1))}});
            std::printf("STORED\n");
        } catch (const RunlineError& error) {
            std::printf("NOT STORED %s\n", qPrintable(error.description()));
        }
    }
    std::fflush(stdout);
}

struct Start {
    QString output;
    QStringList lines(const QString& tag) const {
        QStringList found;
        for (const QString& line : output.split(QLatin1Char('\n')))
            if (line.startsWith(tag + QLatin1Char(' ')) || line == tag)
                found << line.mid(tag.size() + 1);
        return found;
    }
};

// An account to start the console as: its user, its own group and further groups.
struct Account {
    uid_t uid = kNobody;
    gid_t gid = kNobody;
    QList<gid_t> groups;
};

// The account's home, made for it: its own per-user base and temporary folder.
QString makeHome(const QString& home, const Account& account) {
    EXPECT_TRUE(QDir().mkpath(home + QStringLiteral("/tmp")));
    if (geteuid() == 0) {
        for (const QString& folder : {home, home + QStringLiteral("/tmp")})
            EXPECT_EQ(::chown(qPrintable(folder), account.uid, account.gid), 0);
    }
    return home;
}

// One start of the console as the account (as this account when the tests do not run as root),
// with the given all-users base and home; role as ConsoleAsThisAccount takes it.
Start startAs(const Account& account, const char* role, const QString& commonBase, const QString& home,
              const char* answer = nullptr) {
    const bool root = geteuid() == 0;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(role));
    if (answer)
        env.insert(QString::fromLatin1(kAnswerVariable), QString::fromLatin1(answer));
    env.insert(QStringLiteral("RUNLINE_COMMON_APPDATA"), commonBase);
    env.insert(QStringLiteral("RUNLINE_LOCAL_APPDATA"), home);
    env.insert(QStringLiteral("RUNLINE_DESKTOP"), home + QStringLiteral("/Desktop"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments = {QCoreApplication::applicationFilePath(),
                             QStringLiteral("--gtest_filter=ConsoleAsThisAccount.StartsAndStoresASite")};
    if (root) {
        QStringList groups;
        for (gid_t group : account.groups)
            groups << QString::number(group);
        arguments = QStringList({QStringLiteral("--reuid=%1").arg(account.uid),
                                 QStringLiteral("--regid=%1").arg(account.gid),
                                 groups.isEmpty() ? QStringLiteral("--clear-groups")
                                                  : QStringLiteral("--groups=") + groups.join(QLatin1Char(',')),
                                 QStringLiteral("--")}) +
                    arguments;
    }
    child.start(root ? QStringLiteral("setpriv") : arguments.takeFirst(), arguments);
    EXPECT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0);
    return Start{QString::fromUtf8(child.readAllStandardOutput())};
}

TEST(ConsoleUnderAnOrdinaryAccount, KeepsItsAllUsersFilesInItsOwnFolderWhenTheSharedOneCannotBeUsed) {
    if (!qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP();
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    // Folders the account may enter but not write to (made by root, or read-only for this user).
    QFile::setPermissions(top.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const auto readOnly = [&](const QString& relative) {
        const QString path = top.filePath(relative);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::ExeOther);
        return path;
    };
    const struct {
        const char* name;
        QString base;
    } cases[] = {
        {"the base is missing and cannot be made", readOnly(QStringLiteral("a")) + QStringLiteral("/var-lib")},
        {"the Quillmere level cannot be made in the base", readOnly(QStringLiteral("b"))},
        {"the all-users folder stands but cannot be written",
         (readOnly(QStringLiteral("c/Quillmere/Runline Administrator")), top.filePath(QStringLiteral("c")))},
    };
    readOnly(QStringLiteral("c/Quillmere"));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The account's own folder (its home and its per-user base).
        const QString home = makeHome(top.filePath(QStringLiteral("home-") + QString::number(&c - cases)), {});
        const QString perUser = home + QStringLiteral("/Quillmere/Runline Administrator");
        const auto start = [&](const char* what) { return startAs({}, what, c.base, home); };

        const Start first = start("store");
        EXPECT_EQ(first.lines(QStringLiteral("ALLUSERS")), QStringList({perUser})) << first.output.toStdString();
        EXPECT_EQ(first.lines(QStringLiteral("STORED")).size(), 1) << first.output.toStdString();
        // Its Sites and their passwords are this account's alone, in a home others may enter.
        for (const QString& level : {perUser, QFileInfo(perUser).path()}) {
            struct stat info {};
            ASSERT_EQ(::stat(qPrintable(level), &info), 0) << level.toStdString();
            EXPECT_EQ(info.st_mode & 0777, 0700u) << level.toStdString() << " mode " << std::oct << info.st_mode;
        }
        // The first start says where its files are, and how several administrators share a folder.
        const QStringList firstBoxes = first.lines(QStringLiteral("BOX")).filter(QStringLiteral("could not be made or written"));
        ASSERT_EQ(firstBoxes.size(), 1) << first.output.toStdString();
        EXPECT_TRUE(firstBoxes[0].contains(perUser)) << firstBoxes[0].toStdString();
        EXPECT_TRUE(firstBoxes[0].contains(c.base)) << firstBoxes[0].toStdString();
        // The whole recipe: the folder, and the group's write permission for every file in it.
        for (const QString& step : {QStringLiteral("install -d -m 2770 -g <group> '") + c.base,
                                    QStringLiteral("umask 002"), QStringLiteral("the package 'acl'"),
                                    QStringLiteral("setfacl -d -m g:<group>:rwX '") + c.base})
            EXPECT_TRUE(firstBoxes[0].contains(step)) << step.toStdString();

        const Start next = start("look");
        EXPECT_EQ(next.lines(QStringLiteral("SITE")), QStringList({kStoredSite})) << next.output.toStdString();
        EXPECT_TRUE(next.lines(QStringLiteral("BOX")).filter(QStringLiteral("could not be made or written")).isEmpty())
            << next.output.toStdString();
        // Each start's trace says it once.
        QFile trace(QDir(perUser).filePath(kTraceLogName));
        ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(trace.readAll()).count(QStringLiteral("could not be made or written")), 2);
        EXPECT_FALSE(QFile::exists(c.base + QStringLiteral("/Quillmere/Runline Administrator/") + kSitesFileName));
    }
}

// The text of a file, or nothing when it cannot be read.
QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A folder made by root as the box says, for the group: set-group-id, the group's alone to write
// and to read.
void makeSharedFolder(const QString& path, gid_t group) {
    ASSERT_TRUE(QDir().mkpath(path));
    ASSERT_EQ(::chown(qPrintable(path), 0, group), 0);
    ASSERT_EQ(::chmod(qPrintable(path), 02770), 0);
}

// The account kept its files in its own folder; then root makes the shared folder, and the next
// start finds it usable. It says so in the trace and asks, once, whether to copy the files over:
// Yes copies what the shared folder does not hold (a file it holds is left as it is), No leaves
// them and says where they are. The start after that asks nothing.
TEST(ConsoleUnderAnOrdinaryAccount, OffersItsOwnFilesToASharedFolderMadeBetweenTwoStarts) {
    if (!qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP();
    if (geteuid() != 0)
        GTEST_SKIP() << "the shared folder is made by root between two starts";
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        QTemporaryDir top;
        ASSERT_TRUE(top.isValid());
        ASSERT_EQ(::chmod(qPrintable(top.path()), 0755), 0);
        // A base the account cannot make the Quillmere level in.
        const QString base = top.filePath(QStringLiteral("var-lib"));
        ASSERT_TRUE(QDir().mkpath(base));
        const QString home = makeHome(top.filePath(QStringLiteral("home")), {});
        const QString perUser = home + QStringLiteral("/Quillmere/Runline Administrator");
        const QString shared = base + QStringLiteral("/Quillmere/Runline Administrator");

        const Start first = startAs({}, "store", base, home);
        ASSERT_EQ(first.lines(QStringLiteral("ALLUSERS")), QStringList({perUser})) << first.output.toStdString();
        ASSERT_EQ(first.lines(QStringLiteral("STORED")).size(), 1) << first.output.toStdString();
        rltest::putBytes(perUser + QStringLiteral("/RunlineMessages.ini"), ";own messages\r\n");

        // Between the two starts, root makes the shared folder as the box says; it already holds
        // a messages file of its own.
        makeSharedFolder(base + QStringLiteral("/Quillmere"), 0);
        ASSERT_EQ(::chmod(qPrintable(base + QStringLiteral("/Quillmere")), 0755), 0);
        makeSharedFolder(shared, kNobody);
        rltest::putBytes(shared + QStringLiteral("/RunlineMessages.ini"), ";shared messages\r\n");

        const Start next = startAs({}, "look", base, home, yes ? "yes" : "no");
        EXPECT_EQ(next.lines(QStringLiteral("ALLUSERS")), QStringList({shared})) << next.output.toStdString();
        const QStringList boxes = next.lines(QStringLiteral("BOX"));
        ASSERT_GE(boxes.size(), 2) << next.output.toStdString();
        EXPECT_TRUE(boxes[0].contains(QStringLiteral("Do you wish to copy them into the shared folder now?")))
            << boxes[0].toStdString();
        for (const QString& named : {shared, perUser, kSitesFileName, kMessagesFileName})
            EXPECT_TRUE(boxes[0].contains(named)) << named.toStdString();
        const QString trace = fileText(shared + QLatin1Char('/') + kTraceLogName);
        EXPECT_TRUE(trace.contains(QStringLiteral("still holds all-users files"))) << trace.toStdString();
        // The shared folder's own file is never overwritten; the account's stays where it was.
        EXPECT_EQ(fileText(shared + QStringLiteral("/RunlineMessages.ini")), ";shared messages\r\n");
        EXPECT_EQ(fileText(perUser + QStringLiteral("/RunlineMessages.ini")), ";own messages\r\n");
        EXPECT_TRUE(QFile::exists(perUser + QLatin1Char('/') + kSitesFileName));
        if (yes) {
            EXPECT_EQ(next.lines(QStringLiteral("SITE")), QStringList({kStoredSite})) << next.output.toStdString();
            EXPECT_TRUE(boxes[1].contains(QStringLiteral("have been copied into the shared folder")))
                << boxes[1].toStdString();
            EXPECT_TRUE(boxes[1].contains(kMessagesFileName)) << boxes[1].toStdString();
            // The trace of the account's own starts came along with the files.
            EXPECT_TRUE(trace.contains(QStringLiteral("could not be made or written"))) << trace.toStdString();
        } else {
            EXPECT_EQ(next.lines(QStringLiteral("SITE")), QStringList({QString()})) << next.output.toStdString();
            EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("Nothing has been copied."))) << boxes[1].toStdString();
            EXPECT_TRUE(boxes[1].contains(perUser)) << boxes[1].toStdString();
            EXPECT_FALSE(QFile::exists(shared + QLatin1Char('/') + kSitesFileName));
        }

        // Asked once.
        const Start third = startAs({}, "look", base, home);
        EXPECT_TRUE(third.lines(QStringLiteral("BOX")).filter(QStringLiteral("copy them")).isEmpty())
            << third.output.toStdString();
    }
}

// Two administrators of one group share the folder made as the box says, each with the umask 022
// of most desktop sessions: the files and folders the first one's console makes there are the
// group's to write, so the second one logs and records its sends into them and makes files there.
TEST(ConsoleSharedByTwoAdministrators, TheSecondOneWritesIntoTheFilesTheFirstOneMade) {
    if (!qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP();
    if (geteuid() != 0)
        GTEST_SKIP() << "the two accounts and their group are made by root";
    const QString group = QStringLiteral("rltest-admins");
    const QStringList users = {QStringLiteral("rltest-admin1"), QStringLiteral("rltest-admin2")};
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        process.waitForFinished(30000);
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
    // What an interrupted earlier run left behind goes first; this run's accounts go at its end.
    const auto removeAccounts = [&] {
        for (const QString& user : users)
            if (::getpwnam(qPrintable(user)))
                run(QStringLiteral("userdel"), {user});
        if (::getgrnam(qPrintable(group)))
            run(QStringLiteral("groupdel"), {group});
    };
    removeAccounts();
    const auto cleanUp = qScopeGuard(removeAccounts);
    ASSERT_TRUE(run(QStringLiteral("groupadd"), {group}));
    const gid_t admins = ::getgrnam(qPrintable(group))->gr_gid;
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    ASSERT_EQ(::chmod(qPrintable(top.path()), 0755), 0);
    QList<Account> accounts;
    for (const QString& user : users) {
        // Each with a primary group of its own kind (nogroup), and the administrators' group besides.
        ASSERT_TRUE(run(QStringLiteral("useradd"), {QStringLiteral("--no-create-home"), QStringLiteral("--gid"),
                                                    QString::number(kNobody), QStringLiteral("--groups"), group,
                                                    QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                                                    user}));
        accounts << Account{::getpwnam(qPrintable(user))->pw_uid, kNobody, {admins}};
    }
    // Root makes the all-users folder itself for the group, or only the base above it (the folder
    // RUNLINE_COMMON_APPDATA names), in which the first console makes the levels below.
    for (const bool levelsMadeByTheConsole : {false, true}) {
        SCOPED_TRACE(levelsMadeByTheConsole ? "the levels made by the first console" : "the folder made by root");
        const QString base = top.filePath(levelsMadeByTheConsole ? QStringLiteral("shared-base") : QStringLiteral("var-lib"));
        const QString shared = base + QStringLiteral("/Quillmere/Runline Administrator");
        if (levelsMadeByTheConsole) {
            makeSharedFolder(base, admins);
        } else {
            ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/Quillmere")));
            makeSharedFolder(shared, admins);
        }

        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(users[i].toStdString());
            const QString home = makeHome(top.filePath(QStringLiteral("home-") + users[i]), accounts[i]);
            const Start start = startAs(accounts[i], "send", base, home);
            EXPECT_EQ(start.lines(QStringLiteral("ALLUSERS")), QStringList({shared})) << start.output.toStdString();
            for (const char* refusal : {"could not be written", "unable to update", "could not be made"})
                EXPECT_TRUE(start.lines(QStringLiteral("BOX")).filter(QString::fromLatin1(refusal)).isEmpty())
                    << start.output.toStdString();
        }
        // The files and folders the first one made are the group's to write, and no other account's
        // to read, as the folder is not: its Sites file holds passwords.
        QStringList made = {kTraceLogName, kMessageLogFileName, kDefaultProfileFile};
        if (levelsMadeByTheConsole)
            made << QStringLiteral(".") << QStringLiteral("..");
        for (const QString& name : made) {
            struct stat info {};
            ASSERT_EQ(::stat(qPrintable(shared + QLatin1Char('/') + name), &info), 0) << name.toStdString();
            EXPECT_EQ(info.st_gid, admins) << name.toStdString();
            EXPECT_TRUE(info.st_mode & S_IWGRP) << name.toStdString() << " mode " << std::oct << info.st_mode;
            EXPECT_EQ(info.st_mode & S_IRWXO, 0u) << name.toStdString() << " mode " << std::oct << info.st_mode;
        }
        // Both starts in the one trace log, both sends in the one message log.
        EXPECT_EQ(fileText(shared + QLatin1Char('/') + kTraceLogName).count(QStringLiteral("Initial Initialization...")),
                  2);
        // The header, and a row for each send.
        EXPECT_EQ(splitLines(fileText(shared + QLatin1Char('/') + kMessageLogFileName)).size(), 3);
        // The second one makes a new file there: its Sites, stored by the configuration dialog's writer.
        const Start store = startAs(accounts[1], "store", base, top.filePath(QStringLiteral("home-") + users[1]));
        EXPECT_EQ(store.lines(QStringLiteral("STORED")).size(), 1) << store.output.toStdString();
        EXPECT_TRUE(fileText(shared + QLatin1Char('/') + kSitesFileName).contains(kStoredSite));
        struct stat sites {};
        ASSERT_EQ(::stat(qPrintable(shared + QLatin1Char('/') + kSitesFileName), &sites), 0);
        EXPECT_EQ(sites.st_mode & 0777, 0660u) << std::oct << sites.st_mode;
    }
}

} // namespace
