// The outcome table of an install or a removal, for every way a computer can end one, without any
// computer.
#include "admin/deploy/remoteoutcome.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using rl::OperationEnd;
using rl::RowLook;

// The log of an install whose package needs another that is not there, as dpkg writes it.
const QByteArray kDependencyLog = "Selecting previously unselected package runline-agent.\n"
                                  "(Reading database ... 12034 files and directories currently installed.)\n"
                                  "Preparing to unpack /RunlineAgent.deb ...\n"
                                  "Unpacking runline-agent (1.0.0) ...\n"
                                  "dpkg: dependency problems prevent configuration of runline-agent:\n"
                                  " runline-agent depends on libqt6widgets6 (>= 6.4); however:\n"
                                  "  Package libqt6widgets6 is not installed.\n"
                                  "\n"
                                  "dpkg: error processing package runline-agent (--install):\n"
                                  " dependency problems - leaving unconfigured\n"
                                  "Errors were encountered while processing:\n"
                                  " runline-agent\n";

// Each case feeds failureCause a whole log and expects one line of text: a cause that ends in a
// colon is joined to the indented line or lines after it with single spaces, \r\n ends are taken
// like \n, a dpkg warning is passed over for the dpkg error after it, and with no dpkg line the
// first line with text is taken. A colon on the log's last line stands alone, and a log of blanks
// gives an empty cause.
TEST(RemoteOutcome, TheLineThatNamesTheCause) {
    // name labels a case in the failure message, log is the raw bytes as the remote command wrote
    // them, and cause is the expected text, decoded as UTF-8 so non-ASCII output can be compared.
    const struct {
        const char* name;
        QByteArray log;
        const char* cause;
    } cases[] = {
        {"a missing dependency", kDependencyLog,
         "runline-agent depends on libqt6widgets6 (>= 6.4); however: Package libqt6widgets6 is not installed."},
        {"a package script that fails",
         "Selecting previously unselected package runline-agent.\r\nSetting up runline-agent (1.0.0) ...\r\n"
         "broken\r\ndpkg: error processing package runline-agent (--install):\r\n"
         " installed runline-agent package post-installation script subprocess returned error exit status 3\r\n",
         "dpkg: error processing package runline-agent (--install): installed runline-agent package "
         "post-installation script subprocess returned error exit status 3"},
        {"a busy package manager, after a warning",
         "dpkg: warning: downgrading runline-agent from 1.1 to 1.0\n"
         "dpkg: error: dpkg frontend lock was locked by another process with pid 4242\n"
         "Note: removing the lock file is always wrong\n",
         "dpkg: error: dpkg frontend lock was locked by another process with pid 4242"},
        {"no dpkg line: the first line with text", "\n   \nsudo: a password is required\nmore\n",
         "sudo: a password is required"},
        {"a last line that ends in a colon", "dpkg: error processing archive x:\n", "dpkg: error processing archive x:"},
        {"nothing", "\n \n", ""},
    };
    // Streaming c.name after the check makes a failure name its case, since the loop runs every
    // case under one test.
    for (const auto& c : cases)
        EXPECT_EQ(rl::failureCause(c.log), QString::fromUtf8(c.cause)) << c.name;
}

// The second field of each OperationEnd picks an install (true) or a removal (false), the third is
// the wait in seconds that the detail repeats, the fourth the exit status or none, and the fifth
// the log that the detail's cause comes from.
TEST(RemoteOutcome, EveryEndInItsRowsWords) {
    using Kind = OperationEnd::Kind;
    // result is the number the row reports, look its colour class, text and detail its words, and
    // retry whether the row is offered again.
    const struct {
        const char* name;
        OperationEnd end;
        qint32 result;
        RowLook look;
        const char* text;
        const char* detail;
        bool retry;
    } cases[] = {
        {"installed", {Kind::Ran, true, 120, 0, {}}, 0, RowLook::Success, "Success - Agent installed!", "", false},
        {"removed", {Kind::Ran, false, 60, 0, {}}, 0, RowLook::Success, "Success - Agent removed!", "", false},
        {"nothing to remove", {Kind::Ran, false, 60, 100, "runline-agent is not installed\n"}, 0,
         RowLook::Success, "Success - Agent removed!", "", false},
        {"an install of a package that is not installed reads status 100 as a failure",
         {Kind::Ran, true, 120, 100, {}}, 100, RowLook::Failure, "Install Failed - Error 100", "", true},
        {"install refused", {Kind::Refused, true, 0, {}, {}}, 2, RowLook::Failure, "Install Failed - Access Denied",
         "", false},
        {"removal refused", {Kind::Refused, false, 0, {}, {}}, 2, RowLook::Failure, "Removal Failed - Error 2", "",
         false},
        {"install failed with its cause", {Kind::Ran, true, 120, 1, kDependencyLog}, 1, RowLook::Failure,
         "Install Failed - Error 1",
         "runline-agent depends on libqt6widgets6 (>= 6.4); however: Package libqt6widgets6 is not installed.",
         true},
        {"removal failed", {Kind::Ran, false, 60, 2, "dpkg: error: dpkg frontend lock was locked\n"}, 2,
         RowLook::Failure, "Removal Failed - Error 2", "dpkg: error: dpkg frontend lock was locked", true},
        {"the connection ended before the status", {Kind::Ran, true, 120, std::nullopt, {}}, 1231,
         RowLook::Failure, "Install Failed - Error 1231", "The command ended without its exit status", true},
        // A result not known is no failure: its number is counted apart from the failures.
        {"an install that outlived its wait", {Kind::StillRunning, true, 120, std::nullopt, {}}, rl::kResultUnknown,
         RowLook::Unknown, "Install still running when the wait ended - result unknown",
         "The install was still running after 120 seconds; CHECK shows whether the agent is installed once it "
         "has finished",
         true},
        {"a removal that outlived its wait", {Kind::StillRunning, false, 60, std::nullopt, {}}, rl::kResultUnknown,
         RowLook::Unknown, "Removal still running when the wait ended - result unknown",
         "The removal was still running after 60 seconds; CHECK shows whether the agent is installed once it "
         "has finished",
         true},
        {"the privilege check did not answer", {Kind::PrivilegeUnanswered, true, 30, std::nullopt, {}}, 1460,
         RowLook::Failure, "Install Failed - Error 1460",
         "The check of the account's privilege timed out after 30 seconds", true},
    };
    // The cases show how the same status reads by operation: 100 with a not-installed log is a
    // removal's success, yet on an install it is a failure with retry; a refusal gives 2 either
    // way, but only the install says Access Denied, and neither is retried.
    for (const auto& c : cases) {
        // SCOPED_TRACE labels every expectation below with the case, so several mismatches in one
        // case are all reported under its name.
        SCOPED_TRACE(c.name);
        // Only the OperationEnd goes in; no computer or connection is needed, so every ending,
        // down to a lost status (1231) or an unanswered privilege check (1460), is reached
        // directly.
        const rl::RowOutcome outcome = rl::operationOutcome(c.end);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.look, c.look);
        EXPECT_EQ(outcome.text, QString::fromUtf8(c.text));
        EXPECT_EQ(outcome.detail, QString::fromUtf8(c.detail));
        EXPECT_EQ(outcome.retry, c.retry);
    }
}

// CHECK on a computer without the agent's autostart entry: a package that a failed install left
// unpacked (or half-configured) is there, only not configured; anything else is no agent at all.
TEST(RemoteOutcome, AMissingAgentByItsPackagesState) {
    // state is the first bytes of a dpkg status field as the remote side reports it, empty when
    // the package is unknown.
    const struct {
        const char* state;
        const char* text;
        bool retry;
    } cases[] = {
        {"", "Agent not found", false},
        {"un ", "Agent not found", false},
        {"rc ", "Agent not found", false},
        {"ii ", "Agent not found", false},
        {"iU ", "Agent package not configured", true},
        {"iF ", "Agent package not configured", true},
        {"iH ", "Agent package not configured", true},
        {"iW ", "Agent package not configured", true},
        {"it ", "Agent package not configured", true},
        {"iUR", "Agent package not configured", true},
    };
    // Among these states only the second character sets the outcome: U, F, H, W and t mean not
    // configured and are retried; an empty state, un, rc and ii mean no agent. A third character,
    // as in iUR, changes nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const rl::RowOutcome outcome = rl::missingAgentOutcome(QByteArray(c.state));
        EXPECT_EQ(outcome.text, QString::fromLatin1(c.text));
        EXPECT_EQ(outcome.look, RowLook::Failure);
        // Both outcomes count as failures with result 1; only their text, detail and retry differ.
        EXPECT_EQ(outcome.result, 1);
        EXPECT_EQ(outcome.retry, c.retry);
        // The detail quotes the state trimmed, so "iU " shows as (dpkg state iU); a state that is
        // not retried carries no detail at all.
        if (c.retry)
            EXPECT_TRUE(outcome.detail.contains(QStringLiteral("(dpkg state ") + QString::fromLatin1(c.state).trimmed() +
                                                QLatin1Char(')')))
                << outcome.detail.toStdString();
        else
            EXPECT_TRUE(outcome.detail.isEmpty());
    }
}

// The fix a not-configured package's tip gives is one that works for its state: a package left
// unpacked waits for what it depends on, which configuring it again never installs.
TEST(RemoteOutcome, ANotConfiguredPackagesTipGivesTheFixThatWorks) {
    // missing holds the dependencies dpkg reported as absent, and named holds the form each must
    // take in the detail, wrapped in single quotes so a version bound or an alternative with a bar
    // stays in one piece.
    const struct {
        const char* state;
        QList<QByteArray> missing;
        QStringList named;
        const char* fix;
    } cases[] = {
        {"iU ",
         {"libqt6widgets6 (>= 6.4)", "x11-utils | xdotool"},
         {"'libqt6widgets6 (>= 6.4)'", "'x11-utils | xdotool'"},
         "apt-get -f install"},
        {"iU ", {}, {}, "apt-get -f install"},
        {"iF ", {}, {}, "dpkg --configure -a"},
        {"iH ", {}, {}, "dpkg --configure -a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The second argument gives missingAgentOutcome the missing dependencies to name; with an
        // empty list the state alone chooses the fix.
        const rl::RowOutcome outcome = rl::missingAgentOutcome(QByteArray(c.state), c.missing);
        EXPECT_EQ(outcome.text, QStringLiteral("Agent package not configured"));
        EXPECT_TRUE(outcome.detail.contains(QLatin1String(c.fix))) << outcome.detail.toStdString();
        for (const QString& name : c.named)
            EXPECT_TRUE(outcome.detail.contains(name)) << outcome.detail.toStdString();
        // Only for the unpacked state is the tip checked to give apt-get -f install and not also
        // dpkg --configure -a; the iF and iH cases check only that their own fix appears.
        if (QByteArray(c.fix) == "apt-get -f install") {
            EXPECT_FALSE(outcome.detail.contains(QStringLiteral("dpkg --configure -a")))
                << outcome.detail.toStdString();
        }
    }
}

} // namespace
