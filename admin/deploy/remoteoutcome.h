#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The outcome table of an install or a removal on one computer: how the step's end reads in its
// row. Plain functions, so that every way a computer can answer is tried without one.
namespace rl {

/// The remote removal's status for "the agent is not installed": the removal succeeded.
inline constexpr int kNotInstalledStatus = 100;
/// A wait on a remote process that ended before the process did.
inline constexpr qint32 kTimedOut = 1460;
/// The account may not act as root on the computer.
inline constexpr qint32 kAccessDeniedStatus = 2;
/// An install or a removal still running when its wait ended: its result is not known (the
/// platform's "still active" status). Counted apart from successes and failures.
inline constexpr qint32 kResultUnknown = 259;

/// How an install (deploy) or a removal ended, as the steps saw it.
struct OperationEnd {
    enum class Kind {
        /// The script ran to its end (or its connection was lost): status and errors tell.
        Ran,
        /// It was still running when its wait of limitSeconds ended.
        StillRunning,
        /// The account may not act as root.
        Refused,
        /// The check of the account's privilege did not answer within limitSeconds.
        PrivilegeUnanswered,
    };
    Kind kind = Kind::Ran;
    bool deploy = true;
    int limitSeconds = 0;
    /// The exit status the script marked; nothing when it never marked one.
    std::optional<int> status;
    /// The script's own standard error: for a failed install the lines of its log that may name
    /// the cause.
    QByteArray errors;
};

/// The look of a row's ball and text: green, the failure look (red), or yellow for an outcome
/// that is not known.
enum class RowLook { Success, Failure, Unknown };

/// What the row shows for an OperationEnd, and the step's result (0 for success).
struct RowOutcome {
    qint32 result = 0;
    RowLook look = RowLook::Success;
    QString text;
    /// The tool tip's line under the text (empty: none).
    QString detail;
    bool retry = false;
};

RowOutcome operationOutcome(const OperationEnd& end);

/// What CHECK shows for a computer without the agent's autostart entry, from the package's dpkg
/// state as `dpkg-query -W -f='${db:Status-Abbrev}'` gives it ("ii ", "iU ", empty when dpkg
/// knows no such package): "Agent not found", or, for a package that is there but not
/// configured (unpacked, half-configured, half-installed, awaiting triggers, after a failed
/// install), a text that says so, with the fix that works for it: for an unpacked one the
/// dependencies it lacks (missingDependencies, as its Depends field names them) and
/// 'apt-get -f install'. Both with the failure look; the result is 1.
RowOutcome missingAgentOutcome(const QByteArray& packageState,
                               const QList<QByteArray>& missingDependencies = {});

/// Whether a dpkg state (as missingAgentOutcome takes it) is an installed, configured package.
bool packageInstalled(const QByteArray& packageState);

/// The line of a failed command's log that names the cause: a dependency's "... depends on ..."
/// line, else dpkg's first "dpkg:" line that is not a warning, else the first line with text. A
/// line that ends in ":" goes on with the line after it. Empty when the log holds no text.
QString failureCause(const QByteArray& log);

} // namespace rl
