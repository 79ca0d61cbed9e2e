/*
 * Turns how a remote install or removal ended, and the dpkg state a check read back, into what a
 * computer's row shows: text, look, tool-tip detail, result number and whether a retry is offered.
 * operationOutcome settles first the endings that say nothing about the script's exit status (a
 * refusal, an unanswered privilege check, a process still running), then reads the status, taking
 * the tool tip's cause from the script's standard error through failureCause. packageInstalled and
 * missingAgentOutcome both read the second letter of a trimmed dpkg status abbreviation. The
 * functions keep no state, so each answer follows from its arguments alone.
 */
#include "admin/deploy/remoteoutcome.h"

#include "common/numbers.h"
#include "platform/remote.h"

#include <QList>
#include <QStringList>

namespace rl {

// Blank lines are dropped first, so the line after a chosen one is the next line with text, even
// across empty lines.
QString failureCause(const QByteArray& log) {
    QList<QString> lines;
    for (const QByteArray& line : log.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            lines << text;
    }
    // Each pass runs only while nothing is chosen, which sets the preference: a dependency line
    // anywhere beats an earlier "dpkg:" line.
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < lines.size() && chosen < 0; ++i)
        if (lines.at(i).contains(QStringLiteral(" depends on ")))
            chosen = i;
    // Warnings are passed over so that a later dpkg error is named instead of them.
    for (qsizetype i = 0; i < lines.size() && chosen < 0; ++i)
        if (lines.at(i).startsWith(QStringLiteral("dpkg:")) && !lines.at(i).startsWith(QStringLiteral("dpkg: warning")))
            chosen = i;
    if (chosen < 0 && !lines.isEmpty())
        chosen = 0;
    if (chosen < 0)
        return {};
    // "dpkg: error processing package x (--install):" names its cause on the next line.
    QString cause = lines.at(chosen);
    // For example, "dpkg: error processing package x (--install):" followed by "dependency
    // problems - leaving unconfigured" gives both joined by a space; a colon line with no line
    // after it is returned alone.
    if (cause.endsWith(QLatin1Char(':')) && chosen + 1 < lines.size())
        cause += QLatin1Char(' ') + lines.at(chosen + 1);
    return cause;
}

RowOutcome operationOutcome(const OperationEnd& end) {
    RowOutcome outcome;
    // For a refusal, an install reads "Install Failed - Access Denied", while a removal shows the
    // error number instead.
    const QString failed = end.deploy ? QStringLiteral("Install Failed - ") : QStringLiteral("Removal Failed - ");
    switch (end.kind) {
    case OperationEnd::Kind::Refused:
        outcome.result = kAccessDeniedStatus;
        outcome.look = RowLook::Failure;
        outcome.text = failed + (end.deploy ? QStringLiteral("Access Denied") : QStringLiteral("Error") + Str(kAccessDeniedStatus));
        return outcome;
    case OperationEnd::Kind::PrivilegeUnanswered:
        outcome.result = kTimedOut;
        outcome.look = RowLook::Failure;
        outcome.text = failed + QStringLiteral("Error") + Str(kTimedOut);
        outcome.detail =
            QStringLiteral("The check of the account's privilege timed out after %1 seconds").arg(end.limitSeconds);
        outcome.retry = true;
        return outcome;
    case OperationEnd::Kind::StillRunning:
        // The package manager goes on without the console: it may well finish the work.
        outcome.result = kResultUnknown;
        outcome.look = RowLook::Unknown;
        outcome.text = end.deploy ? QStringLiteral("Install still running when the wait ended - result unknown")
                                  : QStringLiteral("Removal still running when the wait ended - result unknown");
        outcome.detail = QStringLiteral("The %1 was still running after %2 seconds; CHECK shows whether the "
                                        "agent is installed once it has finished")
                             .arg(end.deploy ? QStringLiteral("install") : QStringLiteral("removal"))
                             .arg(end.limitSeconds);
        outcome.retry = true;
        return outcome;
    case OperationEnd::Kind::Ran:
        break;
    }
    // A removal that finds no package (status 100) counts as success; a default RowOutcome already
    // carries result 0 and the success look.
    if (end.status == 0 || (!end.deploy && end.status == kNotInstalledStatus)) {
        outcome.text = end.deploy ? QStringLiteral("Success - Agent installed!") : QStringLiteral("Success - Agent removed!");
        return outcome;
    }
    // With no marked status, the library's connection-failure number stands as the result.
    outcome.result = end.status ? *end.status : qint32(platform::remote::kConnectionFailed);
    outcome.look = RowLook::Failure;
    outcome.text = failed + QStringLiteral("Error") + Str(outcome.result);
    outcome.detail = failureCause(end.errors);
    // The fallback detail is given only when the status is missing; a nonzero status with an empty
    // log leaves no detail.
    if (!end.status && outcome.detail.isEmpty())
        outcome.detail = QStringLiteral("The command ended without its exit status");
    outcome.retry = true;
    return outcome;
}

bool packageInstalled(const QByteArray& packageState) {
    const QByteArray state = packageState.trimmed();
    // For example, "ii " trims to "ii" and gives true; "iU " gives false; an empty or one-letter
    // state gives false.
    return state.size() >= 2 && state.at(1) == 'i';
}

RowOutcome missingAgentOutcome(const QByteArray& packageState, const QList<QByteArray>& missingDependencies) {
    RowOutcome outcome;
    // Result 1 and the failure look hold for every state, including an empty one, which keeps the
    // plain "Agent not found" text.
    outcome.result = 1;
    outcome.look = RowLook::Failure;
    outcome.text = QStringLiteral("Agent not found");
    // The second letter is dpkg's status: U unpacked, F half-configured, H half-installed, W and
    // t awaiting triggers. Only an installed one (i) or one to be installed is worth telling.
    const QByteArray state = packageState.trimmed();
    if (state.size() >= 2 && QByteArrayView("UFHWt").contains(state.at(1))) {
        outcome.text = QStringLiteral("Agent package not configured");
        outcome.detail =
            QStringLiteral("The agent's package is on the computer but not configured (dpkg state ") +
            QString::fromLatin1(state) + QStringLiteral(")");
        // An unpacked package waits for what it depends on: configuring it again fails the same
        // way until the package manager has installed that.
        if (state.at(1) == 'U') {
            // Each name is trimmed and quoted; when none is listed, the detail still gives the
            // apt-get advice without naming what is missing.
            QStringList names;
            for (const QByteArray& name : missingDependencies)
                names << QLatin1Char('\'') + QString::fromUtf8(name.trimmed()) + QLatin1Char('\'');
            outcome.detail += names.isEmpty()
                                  ? QStringLiteral(": run 'apt-get -f install' there, then DEPLOY again")
                                  : QStringLiteral(": it needs ") + names.join(QStringLiteral(", ")) +
                                        QStringLiteral(", not installed; run 'apt-get -f install' there to "
                                                       "install it, then DEPLOY again");
        } else {
            outcome.detail += QStringLiteral(", as a failed install leaves it: DEPLOY again, or run "
                                             "'dpkg --configure -a' there");
        }
        outcome.retry = true;
    }
    return outcome;
}

} // namespace rl
