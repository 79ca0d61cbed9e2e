// How long the read-back pass of the main window takes per Site: 42 share Sites, then 10 Sites read
// over HTTP from a local web server. Then one pass over 5 HTTP Sites whose server accepts the
// connection and never answers: how long the console stays unresponsive, measured as the longest
// gap between two runs of a 10 ms timer while the pass runs, that is between two events the
// console processed (the goal is under 100 ms; the fetches wait off the window's thread).

#include "admin/console/currentoutput.h"
#include "admin/console/frmRunlineAdmin.h"
#include "bench/benchsupport.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/transfers.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace rl;

namespace {

constexpr int kRounds = 5;

QByteArray messageFile() {
    QStringList lines = {"Warning",  "The building will be closed on Friday",
                         "TIME OFF", "TIMEOUT NEVER",
                         "0",        "65535",
                         "130",      "80",
                         "Arial",    "12",
                         "0",        "",
                         "0"};
    lines << QStringList{"1", "1", "20", "0",  "",  "",  "0", "0",
                         "0", "0", "0",  "10", "0", "0", "",  "157469363990000000"};
    return joinLinesCrlf(lines);
}

void setSites(const QList<Site>& sites) {
    for (int i = 0; i < kSiteSlots; ++i)
        Sites[static_cast<size_t>(i)] = i < sites.size() ? sites[i] : Site::vacant();
    SiteCount = static_cast<qint16>(sites.size() - 1);
}

struct PassFigures {
    double bestMsPerSite = 0;
    double meanMsPerSite = 0;
    qint64 longestGapMs = 0;
    bool allRead = true;
};

// Runs the pass over every slot; the vacant slots after the Sites cost next to nothing.
PassFigures timePasses(frmRunlineAdmin& window, int siteCount, int rounds) {
    PassFigures figures;
    std::vector<double> perSite;
    QElapsedTimer gapClock;
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = gapClock.elapsed();
        figures.longestGapMs = std::max(figures.longestGapMs, now - lastTick);
        lastTick = now;
    });
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        gapClock.start();
        lastTick = 0;
        ticker.start();
        window.PopulateCurrentOutput(0, kSiteSlots - 1);
        ticker.stop();
        figures.longestGapMs = std::max(figures.longestGapMs, gapClock.elapsed() - lastTick);
        perSite.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6 / siteCount);
        for (int i = 0; i < siteCount; ++i)
            figures.allRead =
                figures.allRead && window.SiteOutput[static_cast<size_t>(i)].left(6) != "STATIC";
    }
    const rlbench::BestAndMean summary = rlbench::bestAndMean(perSite);
    figures.bestMsPerSite = summary.best;
    figures.meanMsPerSite = summary.mean;
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    const rlbench::Session session(argc, argv);
    OpenLogFile();
    AgentSettings.MESSAGEPIXELSPERTICK = 1;
    seams().messageBox = [](const MessageBoxRequest&) { return MsgAnswer::No; };

    frmRunlineAdmin window;
    window.resize(1000, 700);
    window.show();

    // 42 share Sites, each a folder with its message file.
    QList<Site> shares;
    for (int i = 0; i < kSiteSlots; ++i) {
        const QString folder = QDir(session.folders().common()).filePath(QStringLiteral("shares/%1").arg(i));
        QDir().mkpath(folder);
        writeFileBytes(QDir(folder).filePath(QStringLiteral("runlinemessage.rnl")), messageFile());
        shares << Site::fromFields(
            {QStringLiteral("Share %1").arg(i + 1), folder, "ACTIVE", "0", "", "", "", ""});
    }
    setSites(shares);
    const PassFigures share = timePasses(window, kSiteSlots, kRounds);
    std::printf("share Sites  %2d x %d passes: %8.3f ms per Site (best pass), %8.3f ms (mean)%s\n",
                kSiteSlots, kRounds, share.bestMsPerSite, share.meanMsPerSite,
                share.allRead ? "" : "  NOT ALL READ");

    // 10 web Sites on one local server.
    rltest::HttpServer web;
    QList<Site> webSites;
    for (int i = 0; i < 10; ++i) {
        const QString path = QStringLiteral("/site%1").arg(i);
        web.putFile(path + QStringLiteral("/runlinemessage.rnl"), messageFile());
        webSites << Site::fromFields(
            {QStringLiteral("Web %1").arg(i + 1), web.url(path), "ACTIVE", "2", "", "", "", ""});
    }
    setSites(webSites);
    const PassFigures http = timePasses(window, 10, kRounds);
    std::printf("HTTP Sites   %2d x %d passes: %8.3f ms per Site (best pass), %8.3f ms (mean)%s\n", 10,
                kRounds, http.bestMsPerSite, http.meanMsPerSite, http.allRead ? "" : "  NOT ALL READ");

    // 5 web Sites whose server never answers: every fetch waits for the time-out.
    rltest::SilentListener silent;
    QList<Site> silentSites;
    for (int i = 0; i < 5; ++i)
        silentSites << Site::fromFields({QStringLiteral("Silent %1").arg(i + 1),
                                         silent.url(QStringLiteral("/site%1").arg(i)), "ACTIVE", "2", "", "",
                                         "", ""});
    setSites(silentSites);
    const PassFigures hung = timePasses(window, 5, 1);
    std::printf(
        "silent Sites  5 x 1 pass:   %8.0f ms per Site (time-out %d ms); console unresponsive for up to "
        "%lld ms at a time\n",
        hung.meanMsPerSite, InternetTimeoutMs, static_cast<long long>(hung.longestGapMs));
    std::printf(
        "(for comparison, the longest gap during the share passes: %lld ms, the HTTP passes: %lld ms)\n",
        static_cast<long long>(share.longestGapMs), static_cast<long long>(http.longestGapMs));
    CloseLogFile();
    return 0;
}
