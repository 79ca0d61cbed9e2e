// The console run by the administrator's own account, as desktop programs are, where the
// all-users folder cannot be made or written by that account. Tests run as root: this test
// program runs itself again as an unprivileged account (nobody) for each start of the console.

#include "admin/data/sitesfile.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace rl;

namespace {

const char* const kChildVariable = "RUNLINE_ORDINARY_ACCOUNT_CHILD";
const QString kStoredSite = QStringLiteral("Branch Office");
constexpr uid_t kNobody = 65534;

// One start of the console as the account; then, when asked, a Site stored by the configuration
// dialog's writer. What it met goes to standard output, one line each.
TEST(ConsoleAsThisAccount, StartsAndStoresASite) {
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "run by ConsoleUnderAnOrdinaryAccount as that account";
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    seams().random = [] { return 0.5; }; // no survey prompt
    RecordingWindow window;
    window.Form_Load();
    for (QString text : boxes.texts())
        std::printf("BOX %s\n", qPrintable(text.replace(QLatin1String("\r\n"), QLatin1String(" "))
                                               .replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::printf("ALLUSERS %s\n", qPrintable(AllUsersDataFolder));
    std::printf("SITE %s\n", qPrintable(SiteCount >= 0 ? Sites[0].Name : QString()));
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

TEST(ConsoleUnderAnOrdinaryAccount, KeepsItsAllUsersFilesInItsOwnFolderWhenTheSharedOneCannotBeUsed) {
    if (!qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP();
    const bool root = geteuid() == 0;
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
        const QString home = top.filePath(QStringLiteral("home-") + QString::number(&c - cases));
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/tmp")));
        if (root) {
            ASSERT_EQ(::chown(qPrintable(home), kNobody, kNobody), 0);
            ASSERT_EQ(::chown(qPrintable(home + QStringLiteral("/tmp")), kNobody, kNobody), 0);
        }
        const QString perUser = home + QStringLiteral("/Quillmere/Runline Administrator");

        const auto start = [&](const char* what) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(what));
            env.insert(QStringLiteral("RUNLINE_COMMON_APPDATA"), c.base);
            env.insert(QStringLiteral("RUNLINE_LOCAL_APPDATA"), home);
            env.insert(QStringLiteral("RUNLINE_DESKTOP"), home + QStringLiteral("/Desktop"));
            env.insert(QStringLiteral("HOME"), home);
            env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList arguments = {QCoreApplication::applicationFilePath(),
                                     QStringLiteral("--gtest_filter=ConsoleAsThisAccount.StartsAndStoresASite")};
            if (root)
                arguments = QStringList({QStringLiteral("--reuid=%1").arg(kNobody),
                                         QStringLiteral("--regid=%1").arg(kNobody), QStringLiteral("--clear-groups"),
                                         QStringLiteral("--")}) +
                            arguments;
            child.start(root ? QStringLiteral("setpriv") : arguments.takeFirst(), arguments);
            EXPECT_TRUE(child.waitForFinished(60000));
            EXPECT_EQ(child.exitCode(), 0);
            return Start{QString::fromUtf8(child.readAllStandardOutput())};
        };

        const Start first = start("store");
        EXPECT_EQ(first.lines(QStringLiteral("ALLUSERS")), QStringList({perUser})) << first.output.toStdString();
        EXPECT_EQ(first.lines(QStringLiteral("STORED")).size(), 1) << first.output.toStdString();
        // The first start says where its files are, and how several administrators share a folder.
        const QStringList firstBoxes = first.lines(QStringLiteral("BOX")).filter(QStringLiteral("could not be made or written"));
        ASSERT_EQ(firstBoxes.size(), 1) << first.output.toStdString();
        EXPECT_TRUE(firstBoxes[0].contains(perUser)) << firstBoxes[0].toStdString();
        EXPECT_TRUE(firstBoxes[0].contains(c.base)) << firstBoxes[0].toStdString();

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

} // namespace
