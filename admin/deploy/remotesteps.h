#pragma once

#include <QString>
#include <QVector>

namespace rl {

class StatusGrid;

/// One share Site the wizard offers: its name and its download folder (the agents' MCF location).
struct DeploySite {
    QString name;
    QString downloadFolder;
};

/// What the wizard's pages say for a run, taken when the run (or a retry) starts. The remote steps
/// read only this, never the wizard's controls.
struct RunOptions {
    /// "DEPLOY", "CHECK" or "REMOVE".
    QString operationMode = QStringLiteral("DEPLOY");
    /// The download folder of the Site chosen for DEPLOY.
    QString siteFolder;
    /// Every share Site of the Sites file, in file order; CHECK names the installed agent's Site
    /// from it.
    QVector<DeploySite> sites;
    /// The poll rate in minutes when an alternate one is ticked (1..60), else 1.
    int pollRate = 1;
    /// Alternate credentials ticked: the user name and password below log on to the computers;
    /// otherwise the administrator's own keys (or ssh-agent) do.
    bool useAlternateCredentials = false;
    QString alternateUser;
    QString alternatePassword;
    bool enableDebug = false;
    /// Start the agent in the desktop sessions running on the computer after the install.
    bool launchAgent = false;
    /// Test each computer with an echo before the remote steps.
    bool pingFirst = true;
    /// The folder holding the agent's package ("RunlineAgent.deb"); empty: the console's
    /// "Agent Install" folder beside its program.
    QString agentInstallFolder;
    /// SSH port of the computers (22); tests and unusual networks change it.
    int sshPort = 22;
};

/// What the wizard's Cancel sets. A step already waiting finishes its row first (a run acts on
/// Cancel between computers); the window answers Cancel and repaints while a step waits.
struct CancelFlag {
    bool requested = false;
};

// The steps of one computer, each working on one row of the status grid: the row's computer name
// is the grid's name cell, and each step writes its progress and outcome into that row. Each waits
// for the network on a worker thread while the window goes on answering; the grid is written only
// on the window's thread.

/// While on, the step waiting on a computer returns at once as failed (its session, name lookup or
/// echo is ended where it stands, as the program's end does), and no step reaches a computer: for
/// the wizard's close during a run. Off again once the run has stopped.
void StopRemoteSteps(bool on);

/// Resolves the computer and sends one echo. True when it answered.
bool CheckAvailability(StatusGrid& grid, int row, const RunOptions& options, const CancelFlag& cancel);

/// Opens the authenticated session to the row's computer (MapDrive); 0 on success, otherwise the
/// network error code (5 access denied, 67 not found, 1326 incorrect credentials, ...), shown with
/// the failure look and the retry icon.
qint32 ConnectToMachine(StatusGrid& grid, int row, const RunOptions& options, const CancelFlag& cancel);

/// Opens the session to a computer and keeps it until UnMapDrive; the network error code, 0 on
/// success. Blocks: ConnectToMachine runs it off the window's thread.
qint32 MapDrive(const QString& computer, const RunOptions& options);

/// Drops the row's session again; the result is ignored by every caller.
qint32 UnMapDrive(StatusGrid& grid, int row);

/// Copies the agent's package to "/RunlineAgent.deb" on the row's computer over the open session;
/// 0, or the error number (70 permission denied), shown with the failure look.
qint32 CopyAgent(StatusGrid& grid, int row, const RunOptions& options, const CancelFlag& cancel);

/// Installs (DEPLOY), removes (REMOVE) or reads back (CHECK) the agent on the row's computer over a
/// session of its own; 0 on success, otherwise the failure's number (1 for "Agent not found").
qint32 PerformAgentOperation(StatusGrid& grid, int row, const RunOptions& options, const CancelFlag& cancel);

} // namespace rl
