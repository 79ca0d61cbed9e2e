// How long the send spends per Site beyond its fixed pause: 42 share Sites, then 10 Sites that
// receive the file by HTTP POST from a local web server. The pause between Sites goes through the
// sleep seam and is skipped here, so the figures are the send's own work (profile load, building
// and writing the file, the transfer, tracing).

#include "admin/console/sitesend.h"
#include "bench/benchsupport.h"
#include "common/agentprofile.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/tracelog.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace rl;

namespace {

constexpr int kRounds = 5;

struct Figures {
    double bestMsPerSite = 0;
    double meanMsPerSite = 0;
    int failed = 0;
};

Figures timeSends(std::vector<Site>& sites, const SendHooks& hooks) {
    MessageComposition message;
    message.kind = QStringLiteral("Warning");
    message.text = QStringLiteral("The building will be closed on Friday");
    message.hasValidity = true;
    message.validityMinutes = 60;
    const QList<bool> ticked(static_cast<qsizetype>(sites.size()), true);
    std::vector<double> perSite;
    Figures figures;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const SendOutcome outcome = SendToSites(message, sites, ticked, hooks);
        perSite.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6 / static_cast<double>(sites.size()));
        figures.failed += static_cast<int>(outcome.cells.count(QStringLiteral("Failed")));
    }
    const rlbench::BestAndMean summary = rlbench::bestAndMean(perSite);
    figures.bestMsPerSite = summary.best;
    figures.meanMsPerSite = summary.mean;
    return figures;
}

void print(const char* what, std::size_t count, const Figures& f) {
    std::printf("%-22s %3zu Sites x %d rounds: %7.3f ms per Site (best round), %7.3f ms (mean)%s\n", what, count,
                kRounds, f.bestMsPerSite, f.meanMsPerSite, f.failed ? "  SOME SITES FAILED" : "");
}

} // namespace

int main(int argc, char** argv) {
    const rlbench::Session session(argc, argv);
    AgentSettingsRecord profile;
    profile.DEFAULTRUNLINESPEED = 20;
    profile.MESSAGEPIXELSPERTICK = 1;
    profile.MESSAGEWIDTHPERCENT = 100;
    profile.MESSAGEFONTFAMILY = QStringLiteral("DejaVu Sans");
    profile.MESSAGEFONTSIZE = 12;
    SaveAgentConfigFile(kDefaultProfileFile, QStringLiteral("Default"), profile);
    OpenLogFile();

    // The 0.2 s pause between Sites is the send's by design; the figure to look at is what comes on top.
    seams().sleepMs = [](int) {};
    int boxes = 0;
    seams().messageBox = [&boxes](const MessageBoxRequest&) {
        ++boxes;
        return MsgAnswer::Ok;
    };
    SendHooks hooks;
    hooks.message = [](const QString& text, int, bool) {
        return showMessageBox({text, AppTitle, MsgIcon::Exclamation, MsgButtons::Ok, 0});
    };
    hooks.status = [](const QString&) { seams().pumpEvents(); };

    QTemporaryDir shares;
    std::vector<Site> shareSites;
    for (int i = 0; i < kMaxSites; ++i) {
        const QString folder = shares.filePath(QStringLiteral("site%1").arg(i));
        QDir().mkpath(folder);
        shareSites.push_back(Site{QStringLiteral("Share %1").arg(i), folder, QStringLiteral("ACTIVE"),
                                  QStringLiteral("0"), {}, {}, folder, kDefaultProfileFile});
    }
    const Figures share = timeSends(shareSites, hooks);

    rltest::HttpServer web;
    std::vector<Site> webSites;
    for (int i = 0; i < 10; ++i)
        webSites.push_back(Site{QStringLiteral("Web %1").arg(i), web.url(QStringLiteral("/site%1").arg(i)),
                                QStringLiteral("ACTIVE"), QStringLiteral("2"), {}, {},
                                web.url(QStringLiteral("/site%1/recv.php").arg(i)), kDefaultProfileFile});
    const Figures http = timeSends(webSites, hooks);

    CloseLogFile();
    std::printf("Send overhead per Site, without the 0.2 s pause between Sites:\n");
    print("file share", shareSites.size(), share);
    print("HTTP POST (loopback)", webSites.size(), http);
    if (boxes)
        std::printf("%d message boxes were shown: the figures include failures\n", boxes);
    return share.failed || http.failed ? 1 : 0;
}
