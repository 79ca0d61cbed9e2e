// The steps of one computer against the lab: real OpenSSH, real dpkg, real ICMP.
#include "admin/deploy/agenttexts.h"
#include "admin/deploy/deploymodules.h"
#include "admin/deploy/remotesteps.h"
#include "admin/deploy/statusgrid.h"
#include "agent/commandline.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/tracelog.h"
#include "platform/net.h"
#include "platform/remote.h"
#include "tests/support/lab.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

rltest::Lab* lab = nullptr;

// Another process holds dpkg's lock on a computer while the guard lives, as unattended upgrades do.
class PackageManagerBusy {
public:
    explicit PackageManagerBusy(const QString& computer) : computer_(computer) {
        EXPECT_EQ(lab->run(computer_,
                           QStringLiteral(
                               "rm -f /run/lab-dpkg-locked; /usr/bin/python3 -c \"import fcntl, time; "
                               "f = open('/var/lib/dpkg/lock-frontend', 'w'); fcntl.lockf(f, fcntl.LOCK_EX); "
                               "open('/run/lab-dpkg-locked', 'w').close(); time.sleep(600)\" "
                               ">/dev/null 2>&1 </dev/null & echo $! > /run/lab-dpkg-locker; "
                               "for i in $(seq 100); do [ -e /run/lab-dpkg-locked ] && exit 0; sleep 0.1; "
                               "done; exit 1")),
                  0);
    }
    ~PackageManagerBusy() { lab->run(computer_, QStringLiteral("kill $(cat /run/lab-dpkg-locker)")); }
    PackageManagerBusy(const PackageManagerBusy&) = delete;
    PackageManagerBusy& operator=(const PackageManagerBusy&) = delete;

private:
    QString computer_;
};

class DeployLab : public testing::Test {
protected:
    static void SetUpTestSuite() { lab = new rltest::Lab(3); }
    static void TearDownTestSuite() {
        delete lab;
        lab = nullptr;
    }

    void SetUp() override {
        if (lab->failed())
            FAIL() << lab->skipReason().toStdString();
        if (!lab->available())
            GTEST_SKIP() << lab->skipReason().toStdString();
        rl::SetDataFolders();
        grid = std::make_unique<rl::StatusGrid>(&table);
        options.sites = {{QStringLiteral("London"), QStringLiteral("/mnt/sites/london")},
                         {QStringLiteral("New York"), QStringLiteral("/mnt/sites/new york/")},
                         {QStringLiteral("Paris"), QStringLiteral("/mnt/sites/paris")}};
        options.siteFolder = QStringLiteral("/mnt/sites/london");
        options.useAlternateCredentials = true;
        options.alternateUser = rltest::Lab::user();
        options.alternatePassword = rltest::Lab::password();
        options.agentInstallFolder = QStringLiteral(RUNLINE_AGENT_INSTALL_DIR);
    }

    enum class Outcome { NotOnline, Failed, Success };

    // One computer's steps in the run's order.
    Outcome runRow(int row) {
        if (options.pingFirst && !rl::CheckAvailability(*grid, row, options, cancel))
            return Outcome::NotOnline;
        if (rl::ConnectToMachine(*grid, row, options, cancel) != 0)
            return Outcome::Failed;
        const qint32 copied = options.operationMode == QStringLiteral("DEPLOY")
                                  ? rl::CopyAgent(*grid, row, options, cancel)
                                  : 0;
        rl::UnMapDrive(*grid, row);
        if (copied != 0)
            return Outcome::Failed;
        return rl::PerformAgentOperation(*grid, row, options, cancel) == 0 ? Outcome::Success
                                                                           : Outcome::Failed;
    }

    Outcome runOn(const QString& computer, const QString& mode) {
        grid->reset({computer});
        options.operationMode = mode;
        return runRow(0);
    }

    rltest::TempDataFolders folders;
    QTableView table;
    std::unique_ptr<rl::StatusGrid> grid;
    rl::RunOptions options;
    rl::CancelFlag cancel;
};

TEST_F(DeployLab, DeployCheckAndRemoveOverTheComputers) {
    const QStringList computers = lab->computers();
    ASSERT_EQ(computers.size(), 3);
    struct Case {
        QString computer;
        QString siteFolder;
        bool launch;
        bool suppress;
        QString check;
        rl::GridPicture ball;
        int colour;
    };
    const Case cases[] = {
        {computers[0], QStringLiteral("/mnt/sites/london"), true, false,
         QStringLiteral("Ver: 1.0.0, State: Running, Site: London, Suppressed?: No"),
         rl::GridPicture::GreenBall, rl::kGridGreen},
        {computers[1], QStringLiteral("/mnt/sites/new york/"), true, true,
         QStringLiteral("Ver: 1.0.0, State: Running, Site: New York, Suppressed?: YES"),
         rl::GridPicture::YellowBall, rl::kGridYellow},
        {computers[2], QStringLiteral("/mnt/sites/paris"), false, false,
         QStringLiteral("Ver: 1.0.0, State: NOT running, Site: Paris, Suppressed?: No"),
         rl::GridPicture::YellowBall, rl::kGridYellow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.computer.toStdString());
        options.siteFolder = c.siteFolder;
        options.launchAgent = c.launch;
        ASSERT_EQ(runOn(c.computer, QStringLiteral("DEPLOY")), Outcome::Success)
            << grid->statusText(0).toStdString();
        EXPECT_EQ(grid->statusText(0), QStringLiteral("Success - Agent installed!"));
        EXPECT_EQ(grid->ball(0), rl::GridPicture::GreenBall);
        EXPECT_EQ(grid->statusColour(0), rl::kGridGreen);
        EXPECT_EQ(grid->retry(0), rl::GridPicture::None);
        // The install log the install names lies on the target.
        EXPECT_EQ(lab->run(c.computer, QStringLiteral("ls /RunlineAgent-InstallLog-*.txt")), 0);
        if (c.suppress) {
            ASSERT_EQ(lab->run(c.computer, QStringLiteral("touch /SuppressRunline.dat")), 0);
        }

        ASSERT_EQ(runOn(c.computer, QStringLiteral("CHECK")), Outcome::Success)
            << grid->statusText(0).toStdString();
        EXPECT_EQ(grid->statusText(0), c.check);
        EXPECT_EQ(grid->ball(0), c.ball);
        EXPECT_EQ(grid->statusColour(0), c.colour);
    }

    // Removal, then nothing is found; a second removal finds the computer as it should be.
    ASSERT_EQ(runOn(computers[0], QStringLiteral("REMOVE")), Outcome::Success)
        << grid->statusText(0).toStdString();
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Success - Agent removed!"));
    EXPECT_EQ(runOn(computers[0], QStringLiteral("CHECK")), Outcome::Failed);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Agent not found"));
    EXPECT_EQ(grid->ball(0), rl::GridPicture::RedBall);
    EXPECT_EQ(grid->statusColour(0), rl::kGridRed);
    EXPECT_EQ(runOn(computers[0], QStringLiteral("REMOVE")), Outcome::Success);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Success - Agent removed!"));
    EXPECT_EQ(grid->ball(0), rl::GridPicture::GreenBall);
    EXPECT_EQ(grid->retry(0), rl::GridPicture::None);
    // Purged: no autostart entry, no program, no running agent.
    EXPECT_NE(lab->run(computers[0], QStringLiteral("test -e /etc/xdg/autostart/runline-agent.desktop")), 0);
    EXPECT_NE(lab->run(computers[0], QStringLiteral("test -e /usr/bin/RunlineAgent")), 0);
    EXPECT_NE(lab->run(computers[0], QStringLiteral("test -e '/var/lib/Quillmere/Runline Agent'")), 0);
    EXPECT_NE(
        lab->run(computers[0], QStringLiteral("for d in /proc/[0-9]*; do [ \"$(cat $d/comm 2>/dev/null)\" = "
                                              "RunlineAgent ] && exit 0; done; exit 1")),
        0);
}

// A run ends every session it opened: afterwards the console has the descriptors it had before,
// and no computer holds a connection or a logged-on session of it.
TEST_F(DeployLab, ARunLeavesNoSessionOnTheComputersAndNoDescriptorInTheConsole) {
    // The console's sockets (a thread the steps wait on may come or go with its own descriptor).
    const auto openSockets = [] {
        QStringList sockets;
        for (const QFileInfo& fd :
             QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
            if (QFile::symLinkTarget(fd.filePath()).contains(QStringLiteral("socket:")) ||
                fd.symLinkTarget().contains(QStringLiteral("socket:")))
                sockets << fd.fileName();
        return sockets;
    };
    const QStringList before = openSockets();
    for (int round = 0; round < 3; ++round)
        for (const QString& computer : lab->computers())
            runOn(computer, QStringLiteral("CHECK"));
    EXPECT_EQ(openSockets(), before);
    for (const QString& computer : lab->computers()) {
        SCOPED_TRACE(computer.toStdString());
        // The server's side ends once it has read the connection's end.
        QByteArray left;
        for (int look = 0; look < 100; ++look) {
            left.clear();
            ASSERT_EQ(
                lab->run(
                    computer,
                    QStringLiteral(
                        "ss -Htn state established '( sport = :22 )'; "
                        "ps -eo args | grep -e '^sshd: .*@' -e '^sshd: .*\\[priv\\]' | grep -v grep; true"),
                    &left),
                0);
            if (left.trimmed().isEmpty())
                break;
            QThread::msleep(100);
        }
        EXPECT_EQ(left.trimmed(), QByteArray()) << "connections and sessions left on the computer";
    }
}

// An account that may not become root is no administrator of the computer.
TEST_F(DeployLab, AccountWithoutSudoIsRefused) {
    const QString computer = lab->computers()[2];
    ASSERT_EQ(lab->run(computer, QStringLiteral("mv /etc/sudoers.d/runline-lab /root/runline-lab.off")), 0);
    grid->reset({computer});
    EXPECT_EQ(rl::ConnectToMachine(*grid, 0, options, cancel), 5);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Connection failed - Access denied"));
    EXPECT_EQ(grid->retry(0), rl::GridPicture::Retry);
    options.operationMode = QStringLiteral("REMOVE");
    grid->reset({computer});
    EXPECT_EQ(rl::PerformAgentOperation(*grid, 0, options, cancel), 2);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Removal Failed - Error 2"));
    EXPECT_EQ(grid->retry(0), rl::GridPicture::None);
    options.operationMode = QStringLiteral("DEPLOY");
    grid->reset({computer});
    EXPECT_EQ(rl::PerformAgentOperation(*grid, 0, options, cancel), 2);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Install Failed - Access Denied"));
    EXPECT_EQ(grid->retry(0), rl::GridPicture::None);
    ASSERT_EQ(lab->run(computer, QStringLiteral("mv /root/runline-lab.off /etc/sudoers.d/runline-lab")), 0);
}

TEST_F(DeployLab, ComputersThatCannotBeReached) {
    // Off: nothing answers the echo.
    grid->reset({rltest::Lab::offComputer()});
    EXPECT_FALSE(rl::CheckAvailability(*grid, 0, options, cancel));
    EXPECT_EQ(grid->statusText(0),
              QStringLiteral("Computer not visible on network, may be off or firewalled..."));
    EXPECT_EQ(grid->ball(0), rl::GridPicture::YellowBall);
    EXPECT_EQ(grid->statusColour(0), rl::kGridRed);
    EXPECT_EQ(grid->retry(0), rl::GridPicture::Retry);

    // Wrong password: the connection is refused with its words and may be retried.
    options.operationMode = QStringLiteral("DEPLOY");
    grid->reset({rltest::Lab::wrongPasswordComputer()});
    EXPECT_TRUE(rl::CheckAvailability(*grid, 0, options, cancel));
    EXPECT_EQ(rl::ConnectToMachine(*grid, 0, options, cancel), 1326);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Connection failed - Incorrect credentials"));
    EXPECT_EQ(grid->ball(0), rl::GridPicture::RedBall);
    EXPECT_EQ(grid->retry(0), rl::GridPicture::Retry);

    // Answers the echo but takes no connection on the SSH port: refused, in its own words, with the
    // library's in the tool tip.
    options.sshPort = 2;
    grid->reset({lab->computers()[0]});
    EXPECT_TRUE(rl::CheckAvailability(*grid, 0, options, cancel));
    EXPECT_EQ(rl::ConnectToMachine(*grid, 0, options, cancel), 1225);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Connection failed - Connection refused"));
    EXPECT_EQ(grid->ball(0), rl::GridPicture::RedBall);
    EXPECT_EQ(grid->retry(0), rl::GridPicture::Retry);
    EXPECT_TRUE(grid->statusToolTip(0).startsWith(QStringLiteral("Connection failed - Connection refused\n")))
        << grid->statusToolTip(0).toStdString();
    EXPECT_GT(grid->statusToolTip(0).size(), QStringLiteral("Connection failed - Connection refused\n").size());
    options.sshPort = 22;

    // CHECK logs on with the alternate credentials too, so the wrong password shows there as well.
    options.operationMode = QStringLiteral("CHECK");
    grid->reset({rltest::Lab::wrongPasswordComputer()});
    EXPECT_EQ(rl::PerformAgentOperation(*grid, 0, options, cancel), 1326);
    EXPECT_TRUE(grid->statusText(0).startsWith(QStringLiteral("Agent operation failed with '")));
    EXPECT_EQ(grid->retry(0), rl::GridPicture::Retry);

    // Silent to echo, but there: the steps reach it once the echo test is off.
    options.pingFirst = false;
    EXPECT_EQ(runOn(rltest::Lab::silentComputer(), QStringLiteral("CHECK")), Outcome::Failed);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Agent not found"));
}

TEST_F(DeployLab, PingTable) {
    const QString reachable = lab->computers().first();
    const struct {
        QString name;
        bool visible;
    } cases[] = {
        {reachable, true},
        {rltest::Lab::offComputer(), false},
        {rltest::Lab::silentComputer(), false},
        {rltest::Lab::manglingComputer(), false}, // it answers, but with other data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString address = rl::ResolveHostToIP(c.name);
        ASSERT_TRUE(address.startsWith(QStringLiteral("198.51.100.")));
        EXPECT_EQ(rl::Ping(address) >= 0, c.visible);
    }
    // The mangling computer does answer: only its data tell the reply apart.
    const platform::net::EchoReply reply =
        platform::net::icmpEcho(*platform::net::resolveIPv4(rltest::Lab::manglingComputer()),
                                QByteArrayLiteral("Runline: Boing!"), 3000);
    EXPECT_EQ(reply.replies, 1);
    EXPECT_NE(reply.data, QByteArrayLiteral("Runline: Boing!"));

    // A name that does not resolve: -1, shown as not visible.
    EXPECT_TRUE(rl::ResolveHostToIP(QStringLiteral("lab-nowhere")).isEmpty());
    grid->reset({QStringLiteral("lab-nowhere")});
    EXPECT_FALSE(rl::CheckAvailability(*grid, 0, options, cancel));
    EXPECT_EQ(grid->retry(0), rl::GridPicture::Retry);
}

TEST_F(DeployLab, AutostartEntryHasTheRunValueFormAndStartsTheAgentSo) {
    const QString computer = lab->computers().first();
    options.siteFolder = QStringLiteral("/mnt/sites/london/");
    options.pollRate = 7;
    options.enableDebug = true;
    options.launchAgent = true;
    ASSERT_EQ(runOn(computer, QStringLiteral("DEPLOY")), Outcome::Success)
        << grid->statusText(0).toStdString();

    QByteArray entry;
    ASSERT_EQ(lab->run(computer, QStringLiteral("cat /etc/xdg/autostart/runline-agent.desktop"), &entry), 0);
    const QString runValue = rl::runValueFromDesktopEntry(entry);
    EXPECT_EQ(runValue,
              QStringLiteral("\"/usr/bin/RunlineAgent\" /MESSAGEFILE=/mnt/sites/london /POLLRATE=7 /DEBUG"));

    // The agent started in the desktop session has exactly the entry's arguments, and reads them as
    // the Site, the poll rate and the debug switch.
    const QString exec =
        QString::fromUtf8(entry).section(QStringLiteral("Exec="), 1).section(QLatin1Char('\n'), 0, 0);
    const QStringList arguments = rl::execArguments(exec);
    QByteArray commandLine;
    QElapsedTimer clock;
    clock.start();
    while (lab->run(computer,
                    QStringLiteral(
                        "for d in /proc/[0-9]*; do [ \"$(cat $d/comm 2>/dev/null)\" = RunlineAgent ] && "
                        "tr '\\0' '\\n' < $d/cmdline && exit 0; done; exit 1"),
                    &commandLine) != 0 &&
           clock.elapsed() < 10000)
        QThread::msleep(200);
    QStringList running = QString::fromUtf8(commandLine).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(running, arguments);
    const rl::agent::AgentCommandLine parsed = rl::agent::parseAgentArguments(running.mid(1));
    EXPECT_EQ(parsed.messageFile, QStringLiteral("/mnt/sites/london"));
    EXPECT_EQ(parsed.pollRate, 7);
    EXPECT_TRUE(parsed.debug);

    // An entry an earlier install wrote with a folder that ends in a blank: the agent polls the
    // folder without it, so CHECK never names the Site whose folder keeps the blank (a folder Start
    // refuses), only a Site of the folder polled.
    ASSERT_EQ(lab->run(computer, QStringLiteral("sed -i 's|^Exec=.*|Exec=\"/usr/bin/RunlineAgent\" "
                                                "\"/MESSAGEFILE=/mnt/trail \" /POLLRATE=1|' "
                                                "/etc/xdg/autostart/runline-agent.desktop")),
              0);
    const struct {
        QVector<rl::DeploySite> sites;
        const char* site;
    } cases[] = {
        {{{QStringLiteral("Trail"), QStringLiteral("/mnt/trail ")}}, "Unknown"},
        {{{QStringLiteral("Trail"), QStringLiteral("/mnt/trail ")}, {QStringLiteral("Polled"), QStringLiteral("/mnt/trail/")}},
         "Polled"},
    };
    for (const auto& c : cases) {
        options.sites = c.sites;
        ASSERT_EQ(runOn(computer, QStringLiteral("CHECK")), Outcome::Success) << grid->statusText(0).toStdString();
        EXPECT_TRUE(grid->statusText(0).contains(QStringLiteral(", Site: ") + QLatin1String(c.site) + QLatin1Char(',')))
            << grid->statusText(0).toStdString();
    }
    EXPECT_EQ(grid->ball(0), rl::GridPicture::GreenBall);
}

// A stand-in for the agent's package, "RunlineAgent.deb" in folder, with the given maintainer
// scripts (name and text).
void buildStandInPackage(const QTemporaryDir& folder, const QList<QPair<QString, QByteArray>>& scripts) {
    const QString root = folder.filePath(QStringLiteral("pkg"));
    QDir().mkpath(root + QStringLiteral("/DEBIAN"));
    QFile control(root + QStringLiteral("/DEBIAN/control"));
    ASSERT_TRUE(control.open(QIODevice::WriteOnly));
    control.write(
        "Package: runline-agent\nVersion: 9.9.9\nArchitecture: all\nMaintainer: lab <lab@lab.invalid>\n"
        "Description: stand-in\n a stand-in for the agent's package\n");
    control.close();
    for (const auto& [name, text] : scripts) {
        QFile script(root + QStringLiteral("/DEBIAN/") + name);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(text);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                              QFileDevice::ExeOther);
    }
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("dpkg-deb"), {QStringLiteral("--build"), root,
                                                       folder.filePath(QStringLiteral("RunlineAgent.deb"))}),
        0);
}

// A Site folder that holds what the entry's quoting must carry (backslashes, " /", quotes, blanks,
// a percent sign and a dollar) is written into the autostart entry by the package and read back
// by CHECK as the same folder, so CHECK names its Site.
TEST_F(DeployLab, OddSiteFolderComesBackWholeThroughTheAutostartEntry) {
    const QString computer = lab->computers()[2];
    const QString folder = QStringLiteral("\\\\srv\\it's a \\\\ dir /x y %20 $HOME\\t");
    options.sites.append({QStringLiteral("Odd"), folder});
    options.siteFolder = folder;
    options.launchAgent = false;
    ASSERT_EQ(runOn(computer, QStringLiteral("DEPLOY")), Outcome::Success)
        << grid->statusText(0).toStdString();
    ASSERT_EQ(runOn(computer, QStringLiteral("CHECK")), Outcome::Success)
        << grid->statusText(0).toStdString();
    EXPECT_EQ(grid->statusText(0),
              QStringLiteral("Ver: 1.0.0, State: NOT running, Site: Odd, Suppressed?: No"));
    QByteArray entry;
    ASSERT_EQ(lab->run(computer, QStringLiteral("cat /etc/xdg/autostart/runline-agent.desktop"), &entry), 0);
    EXPECT_EQ(rl::messageFileFromDesktopEntry(entry), folder) << entry.toStdString();
}

TEST_F(DeployLab, FailedInstallAndRefusedSiteFolderAreNeverSuccess) {
    const QString computer = lab->computers()[1];
    // A package whose configuration fails.
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(
        buildStandInPackage(folder, {{QStringLiteral("postinst"), "#!/bin/sh\necho broken >&2\nexit 3\n"}}));
    options.agentInstallFolder = folder.path();
    ASSERT_EQ(lab->run(computer, QStringLiteral("rm -f /RunlineAgent-InstallLog-*.txt")), 0);
    EXPECT_EQ(runOn(computer, QStringLiteral("DEPLOY")), Outcome::Failed);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Install Failed - Error 1"));
    EXPECT_EQ(grid->ball(0), rl::GridPicture::RedBall);
    EXPECT_EQ(grid->retry(0), rl::GridPicture::Retry);
    // The tool tip adds the line of the install's log that names the cause (dpkg's, with the line
    // it goes on to), not the log's first line.
    QByteArray log;
    ASSERT_EQ(lab->run(computer, QStringLiteral("cat /RunlineAgent-InstallLog-*.txt"), &log), 0);
    EXPECT_FALSE(log.startsWith("dpkg:")) << log.toStdString();
    EXPECT_TRUE(grid->statusToolTip(0).startsWith(QStringLiteral("Install Failed - Error 1\ndpkg: error processing")))
        << grid->statusToolTip(0).toStdString();
    EXPECT_TRUE(grid->statusToolTip(0).contains(QStringLiteral("post-installation script subprocess returned error exit status 3")))
        << grid->statusToolTip(0).toStdString();

    // CHECK finds the package the failed install left half-configured, and one only unpacked: the
    // agent is there but not configured, which is no "Agent not found".
    const struct {
        const char* prepare;
        const char* state;
    } leftovers[] = {
        {"true", "iF"},
        {"dpkg --purge runline-agent && dpkg --unpack /RunlineAgent.deb", "iU"},
    };
    for (const auto& leftover : leftovers) {
        SCOPED_TRACE(leftover.state);
        QByteArray output;
        ASSERT_EQ(lab->run(computer, QString::fromLatin1(leftover.prepare) + QStringLiteral(" >/dev/null 2>&1"), &output),
                  0)
            << output.toStdString();
        EXPECT_EQ(runOn(computer, QStringLiteral("CHECK")), Outcome::Failed);
        EXPECT_EQ(grid->statusText(0), QStringLiteral("Agent package not configured"));
        EXPECT_TRUE(grid->statusToolTip(0).contains(QStringLiteral("(dpkg state ") +
                                                    QString::fromLatin1(leftover.state) + QLatin1Char(')')))
            << grid->statusToolTip(0).toStdString();
        EXPECT_EQ(grid->retry(0), rl::GridPicture::Retry);
    }
    ASSERT_EQ(lab->run(computer, QStringLiteral("dpkg --purge runline-agent >/dev/null 2>&1")), 0);
    EXPECT_EQ(runOn(computer, QStringLiteral("CHECK")), Outcome::Failed);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Agent not found"));

    // A Site folder that would break out of the command line is refused before anything runs.
    options.agentInstallFolder = QStringLiteral(RUNLINE_AGENT_INSTALL_DIR);
    options.siteFolder = QStringLiteral("/mnt/sites/x\" /POLLRATE=60");
    ASSERT_EQ(lab->run(computer, QStringLiteral("rm -f /RunlineAgent-InstallLog-*.txt")), 0);
    EXPECT_EQ(runOn(computer, QStringLiteral("DEPLOY")), Outcome::Failed);
    EXPECT_TRUE(grid->statusText(0).startsWith(QStringLiteral("Agent operation failed with '")));
    EXPECT_NE(lab->run(computer, QStringLiteral("ls /RunlineAgent-InstallLog-*.txt")), 0);

    // A missing package is a copy failure, without the retry icon.
    options.siteFolder = QStringLiteral("/mnt/sites/london");
    options.agentInstallFolder = folder.filePath(QStringLiteral("nowhere"));
    EXPECT_EQ(runOn(computer, QStringLiteral("DEPLOY")), Outcome::Failed);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Agent copy failed - Error  53"));
    EXPECT_EQ(grid->retry(0), rl::GridPicture::None);
}

// Whatever the account's shell start-up prints, on either stream and however much, the read-back
// shows what is installed and the install and removal what they did.
TEST_F(DeployLab, ShellStartUpOutputIsNeverAResult) {
    const QString computer = lab->computers()[1];
    ASSERT_EQ(lab->run(computer, QStringLiteral("rm -f /SuppressRunline.dat")), 0);
    options.launchAgent = true;
    const QString startUps[] = {
        QStringLiteral("echo Welcome to lab-pc2, managed by IT; echo 'Disk quota: 12% used' >&2"),
        QStringLiteral(
            "head -c 2000000 /dev/zero | tr '\\0' '#'; head -c 2000000 /dev/zero | tr '\\0' '!' >&2"),
    };
    for (const QString& startUp : startUps) {
        SCOPED_TRACE(startUp.toStdString());
        const rltest::ShellStartUp noisy(*lab, computer, startUp);
        ASSERT_EQ(runOn(computer, QStringLiteral("DEPLOY")), Outcome::Success)
            << grid->statusText(0).toStdString();
        ASSERT_EQ(runOn(computer, QStringLiteral("CHECK")), Outcome::Success)
            << grid->statusText(0).toStdString();
        EXPECT_EQ(grid->statusText(0),
                  QStringLiteral("Ver: 1.0.0, State: Running, Site: London, Suppressed?: No"));
        EXPECT_EQ(grid->ball(0), rl::GridPicture::GreenBall);
        ASSERT_EQ(runOn(computer, QStringLiteral("REMOVE")), Outcome::Success)
            << grid->statusText(0).toStdString();
        EXPECT_EQ(runOn(computer, QStringLiteral("CHECK")), Outcome::Failed);
        EXPECT_EQ(grid->statusText(0), QStringLiteral("Agent not found"));
    }
}

// A package manager busy with another process's work (unattended upgrades hold its lock) has not
// refused anything: the row shows dpkg's own number with the first line of its log in the tool
// tip, and may be retried once the lock is free.
TEST_F(DeployLab, BusyPackageManagerIsAFailureToRetryNotARefusal) {
    const QString computer = lab->computers()[0];
    ASSERT_EQ(runOn(computer, QStringLiteral("DEPLOY")), Outcome::Success)
        << grid->statusText(0).toStdString();
    const QString locked = QStringLiteral("dpkg frontend lock was locked by another process");
    {
        const PackageManagerBusy busy(computer);
        const struct {
            QString mode;
            QString text;
        } cases[] = {
            {QStringLiteral("REMOVE"), QStringLiteral("Removal Failed - Error 2")},
            {QStringLiteral("DEPLOY"), QStringLiteral("Install Failed - Error 2")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.mode.toStdString());
            EXPECT_EQ(runOn(computer, c.mode), Outcome::Failed);
            EXPECT_EQ(grid->statusText(0), c.text);
            EXPECT_EQ(grid->ball(0), rl::GridPicture::RedBall);
            EXPECT_EQ(grid->retry(0), rl::GridPicture::Retry);
            EXPECT_TRUE(grid->statusToolTip(0).startsWith(c.text + QLatin1Char('\n')));
            EXPECT_TRUE(grid->statusToolTip(0).contains(locked)) << grid->statusToolTip(0).toStdString();
        }
        // Nothing was taken away meanwhile.
        EXPECT_EQ(lab->run(computer, QStringLiteral("test -e /usr/bin/RunlineAgent")), 0);
    }
    EXPECT_EQ(runOn(computer, QStringLiteral("REMOVE")), Outcome::Success)
        << grid->statusText(0).toStdString();
}

// A login script or a package script that prints a lot is read as fast as it prints, so the steps
// end as they should; a wait that does run out says so and is never taken for a refusal.
TEST_F(DeployLab, LoudScriptsAreReadAsFastAsTheyPrint) {
    const QString computer = lab->computers()[2];
    {
        // 50 MB from the login script before each command: the privilege check still ends in time.
        const rltest::ShellStartUp loud(*lab, computer,
                                        QStringLiteral("head -c 50000000 /dev/zero | tr '\\0' '#'"));
        grid->reset({computer});
        EXPECT_EQ(rl::ConnectToMachine(*grid, 0, options, cancel), 0) << grid->statusText(0).toStdString();
        rl::UnMapDrive(*grid, 0);
    }

    // A removal whose package script prints 50 MB ends, with the package gone, and the trace tells
    // how much output was dropped.
    QTemporaryDir folder;
    ASSERT_NO_FATAL_FAILURE(buildStandInPackage(
        folder, {{QStringLiteral("prerm"), "#!/bin/sh\nhead -c 50000000 /dev/zero | tr '\\0' x\nexit 0\n"}}));
    options.agentInstallFolder = folder.path();
    ASSERT_EQ(runOn(computer, QStringLiteral("DEPLOY")), Outcome::Success)
        << grid->statusText(0).toStdString();
    rl::OpenLogFile();
    EXPECT_EQ(runOn(computer, QStringLiteral("REMOVE")), Outcome::Success)
        << grid->statusText(0).toStdString();
    rl::CloseLogFile();
    QByteArray status;
    lab->run(computer, QStringLiteral("dpkg-query -W -f='${db:Status-Status}' runline-agent 2>/dev/null"),
             &status);
    EXPECT_TRUE(status.isEmpty() || status == "not-installed") << status.toStdString();
    const QString trace =
        QString::fromUtf8(rltest::fileBytes(QDir(rl::AllUsersDataFolder).filePath(rl::kTraceLogName)));
    const QString note = QStringLiteral("Output from '") + computer +
                         QStringLiteral("' that was no result of the step's commands was read and dropped (");
    ASSERT_TRUE(trace.contains(note)) << trace.toStdString();
    EXPECT_GE(trace.section(note, 1).section(QLatin1Char(' '), 0, 0).toLongLong(), 50000000);

    // A login script that takes longer than the privilege check may wait: a time-out, not "Access
    // denied".
    const rltest::ShellStartUp slow(*lab, computer, QStringLiteral("sleep 45"));
    grid->reset({computer});
    EXPECT_EQ(rl::ConnectToMachine(*grid, 0, options, cancel), 1460);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Connected, but the computer did not answer in time"));
    EXPECT_EQ(grid->retry(0), rl::GridPicture::Retry);
}

// A command's results are only the lines it marks and its own standard error: what the account's
// shell prints around it is read and dropped, however much comes, and counted.
TEST_F(DeployLab, CommandKeepsOnlyItsMarkedLinesAndItsOwnErrors) {
    const QString computer = lab->computers()[1];
    QTemporaryDir folder;
    platform::remote::Session session;
    ASSERT_EQ(session.connect(computer, 22, {rltest::Lab::user(), rltest::Lab::password(), true},
                              folder.filePath(QStringLiteral("known_hosts")), 10),
              0)
        << session.lastError().toStdString();
    const auto run = [&](const QString& shellNoise, const QString& body, qsizetype kept) {
        const platform::remote::Mark mark;
        const auto command = session.start(
            shellNoise + QStringLiteral("; sh -c ") + rl::shellQuote(mark.script(body)), mark, {}, kept);
        EXPECT_TRUE(command);
        if (!command)
            return platform::remote::Output();
        EXPECT_TRUE(command->waitForEnd(60000));
        return command->output();
    };
    {
        // 3 MB of noise on each stream before the command, a marked value in the middle of a line
        // and after a line without its end, and 3 MB of the command's own unmarked output.
        const platform::remote::Output output =
            run(QStringLiteral("head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2; printf 'no end'"),
                QStringLiteral("rl_mark version 1.0.0; printf 'x'; rl_mark state Running; "
                               "head -c 3000000 /dev/zero; echo own error >&2; exit 7"),
                platform::remote::kKeptOutputBytes);
        EXPECT_EQ(output.value("version"), QByteArray("1.0.0"));
        EXPECT_EQ(output.value("state"), QByteArray("Running"));
        EXPECT_EQ(output.status(), 7);
        EXPECT_EQ(output.errors, QByteArray("own error\n"));
        EXPECT_EQ(output.dropped, 9000000 + 6 + 1);
    }
    {
        // Kept no further than asked: a value longer than the kept bytes is dropped whole (cut, it
        // would read as another value), the rest of the own errors is dropped.
        const platform::remote::Output output =
            run(QStringLiteral("true"),
                QStringLiteral("rl_mark long \"$(head -c 100000 /dev/zero | tr '\\0' y)\"; "
                               "head -c 100000 /dev/zero | tr '\\0' e >&2"),
                1000);
        EXPECT_FALSE(output.value("long"));
        EXPECT_EQ(output.errors, QByteArray(1000, 'e'));
        EXPECT_EQ(output.status(), 0) << "the status line still fits";
        EXPECT_EQ(output.dropped, 5 + 100000 + 99000);
    }
    {
        // A shell start-up that fakes a status line, and a script that never gets to its own.
        const platform::remote::Output output =
            run(QStringLiteral("echo status 0"), QStringLiteral("kill -9 $$"),
                platform::remote::kKeptOutputBytes);
        EXPECT_FALSE(output.status());
        EXPECT_TRUE(output.marked.isEmpty());
    }
}

// The administrator's own keys (here through ssh-agent) log on as the administrator's own login
// name; root needs no sudo, and the package goes straight to "/".
TEST_F(DeployLab, OwnKeysThroughTheAgent) {
    if (rl::GetCurrentUserName().section(QLatin1Char('\\'), 1) != QStringLiteral("root"))
        GTEST_SKIP() << "the own-keys case logs on as root";
    QTemporaryDir keys;
    const QString key = keys.filePath(QStringLiteral("id"));
    const QString socket = keys.filePath(QStringLiteral("agent.sock"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("ssh-keygen"),
                                {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                 QStringLiteral("-N"), QString(), QStringLiteral("-f"), key}),
              0);
    QProcess agent;
    agent.start(QStringLiteral("ssh-agent"), {QStringLiteral("-D"), QStringLiteral("-a"), socket});
    ASSERT_TRUE(agent.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(socket) && clock.elapsed() < 5000)
        QThread::msleep(20);
    const QByteArray oldSocket = qgetenv("SSH_AUTH_SOCK");
    qputenv("SSH_AUTH_SOCK", socket.toLocal8Bit());
    QProcess add;
    add.start(QStringLiteral("ssh-add"), {QStringLiteral("-q"), key});
    ASSERT_TRUE(add.waitForFinished());

    const QString computer = lab->computers()[2];
    QFile publicKey(key + QStringLiteral(".pub"));
    ASSERT_TRUE(publicKey.open(QIODevice::ReadOnly));
    ASSERT_EQ(lab->run(computer,
                       QStringLiteral("mkdir -p /root/.ssh && printf '%s\\n' %1 > /root/.ssh/authorized_keys")
                           .arg(rl::shellQuote(QString::fromUtf8(publicKey.readAll()).trimmed()))),
              0);
    options.useAlternateCredentials = false;
    options.alternateUser.clear();
    options.alternatePassword.clear();
    EXPECT_EQ(runOn(computer, QStringLiteral("DEPLOY")), Outcome::Success)
        << grid->statusText(0).toStdString();
    EXPECT_EQ(runOn(computer, QStringLiteral("CHECK")), Outcome::Success)
        << grid->statusText(0).toStdString();
    EXPECT_TRUE(grid->statusText(0).contains(QStringLiteral("Site: London")));

    agent.kill();
    agent.waitForFinished();
    if (oldSocket.isEmpty())
        qunsetenv("SSH_AUTH_SOCK");
    else
        qputenv("SSH_AUTH_SOCK", oldSocket);
}

// A computer that shows another host key than the one recorded for it is not logged on to.
TEST_F(DeployLab, ChangedHostKeyIsRefused) {
    QTemporaryDir keys;
    const QString key = keys.filePath(QStringLiteral("other"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("ssh-keygen"),
                                {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                 QStringLiteral("-N"), QString(), QStringLiteral("-f"), key}),
              0);
    QFile publicKey(key + QStringLiteral(".pub"));
    ASSERT_TRUE(publicKey.open(QIODevice::ReadOnly));
    const QString computer = lab->computers().first();
    QFile knownHosts(QDir(rl::PerUserDataFolder).filePath(QStringLiteral("known_hosts")));
    ASSERT_TRUE(knownHosts.open(QIODevice::WriteOnly));
    knownHosts.write(computer.toUtf8() + ' ' + publicKey.readAll().split(' ').mid(0, 2).join(' ') + '\n');
    knownHosts.close();

    grid->reset({computer});
    EXPECT_EQ(rl::ConnectToMachine(*grid, 0, options, cancel), 1397);
    EXPECT_EQ(grid->statusText(0), QStringLiteral("Connection failed - Error 1397"));
    EXPECT_EQ(grid->retry(0), rl::GridPicture::Retry);
}

TEST_F(DeployLab, WindowAnswersWhileAStepWaits) {
    // A timer of the window's thread keeps firing while the echo to the off computer waits its 3 s,
    // and a Cancel pressed meanwhile is seen.
    grid->reset({rltest::Lab::offComputer()});
    QTimer::singleShot(500, [&] { cancel.requested = true; });
    QElapsedTimer clock;
    clock.start();
    const qint64 longestGap = rltest::longestEventGapWhile(
        [&] { EXPECT_FALSE(rl::CheckAvailability(*grid, 0, options, cancel)); }, 10);
    EXPECT_GE(clock.elapsed(), 2900);
    EXPECT_TRUE(cancel.requested);
    EXPECT_LT(longestGap, 500);
}

} // namespace
