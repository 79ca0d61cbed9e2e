// DEPLOY to the lab's computers one after another: the time per computer of the whole row (echo,
// connection, copy, removal, install) with the remote waits polled as they end rather than in whole
// seconds. Then how long the window stays without handling events while a step waits on the
// computer that is off: the longest gap between two runs of a 5 ms timer of the window's thread,
// during the echo (3 s time-out) and during the SSH connection attempt.
// Root only (the lab); elsewhere it says why and ends.

#include "admin/deploy/remotesteps.h"
#include "admin/deploy/statusgrid.h"
#include "bench/benchsupport.h"
#include "tests/support/lab.h"
#include "tests/support/testsupport.h"

#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace rl;

int main(int argc, char** argv) {
    rlbench::Session session(argc, argv);
    const int computers = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    rltest::Lab lab(computers);
    if (!lab.available()) {
        std::printf("bench_deploy: %s\n", qPrintable(lab.skipReason()));
        return lab.failed() ? 1 : 0;
    }

    QTableView table;
    StatusGrid grid(&table);
    RunOptions options;
    options.operationMode = QStringLiteral("DEPLOY");
    options.siteFolder = QStringLiteral("/mnt/sites/london");
    options.sites = {{QStringLiteral("London"), options.siteFolder}};
    options.useAlternateCredentials = true;
    options.alternateUser = rltest::Lab::user();
    options.alternatePassword = rltest::Lab::password();
    options.launchAgent = true;
    options.agentInstallFolder = QStringLiteral(RUNLINE_AGENT_INSTALL_DIR);
    CancelFlag cancel;

    grid.reset(lab.computers());
    std::vector<double> perComputer;
    qint64 longestRowGap = 0;
    for (int row = 0; row < grid.rowCount(); ++row) {
        QElapsedTimer clock;
        clock.start();
        longestRowGap = std::max(longestRowGap, rltest::longestEventGapWhile([&] {
                                     bool ok = CheckAvailability(grid, row, options, cancel) &&
                                               ConnectToMachine(grid, row, options, cancel) == 0;
                                     const qint32 copied = ok ? CopyAgent(grid, row, options, cancel) : 1;
                                     if (ok)
                                         UnMapDrive(grid, row);
                                     if (ok && copied == 0)
                                         PerformAgentOperation(grid, row, options, cancel);
                                 }));
        perComputer.push_back(double(clock.elapsed()));
        std::printf("  %-10s %6.0f ms  %s\n", qPrintable(grid.computerName(row)), perComputer.back(),
                    qPrintable(grid.statusText(row)));
    }
    const rlbench::BestAndMean figures = rlbench::bestAndMean(perComputer);
    std::printf(
        "DEPLOY per computer: best %.0f ms, mean %.0f ms over %zu computers; longest gap between window "
        "events during these rows %lld ms\n",
        figures.best, figures.mean, perComputer.size(), static_cast<long long>(longestRowGap));

    grid.reset({rltest::Lab::offComputer()});
    const qint64 echoGap = rltest::longestEventGapWhile([&] { CheckAvailability(grid, 0, options, cancel); });
    QElapsedTimer connectClock;
    connectClock.start();
    const qint64 connectGap =
        rltest::longestEventGapWhile([&] { ConnectToMachine(grid, 0, options, cancel); });
    std::printf("Off computer: longest gap between window events %lld ms during the echo, %lld ms during the "
                "%lld ms connection attempt (%s) (goal: under 100 ms)\n",
                static_cast<long long>(echoGap), static_cast<long long>(connectGap),
                static_cast<long long>(connectClock.elapsed()), qPrintable(grid.statusText(0)));
    return 0;
}
