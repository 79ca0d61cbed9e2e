// Help > Runline Log File... on a large trace log: about 300 MB (3,130,000 lines). Figures: the time
// until the viewer is up with its document (and until the document is laid out to its end), the
// longest gap between two events the console processed meanwhile (a 5 ms timer beside the work;
// the goal is under 100 ms), the memory the opening took at its peak against the size of the text
// the window shows (the goal is under 10 times), and the sizes of the viewer's working files in the
// per-user folder.

#include "admin/console/frmRunlineAdmin.h"
#include "admin/support/frmViewLog.h"
#include "bench/benchsupport.h"
#include "common/globals.h"
#include "common/tracelog.h"
#include "tests/support/testsupport.h"

#include "ui_frmViewLog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace rl;

namespace {

constexpr int kLines = 3130000;

// The log is written a piece at a time, so the benchmark's own memory stays out of the figures.
bool writeLargeLog(QFile& file) {
    QByteArray log;
    for (int i = 0; i < kLines; ++i) {
        const char* kind = i % 50 == 0 ? "ERROR: Unexpected error # 53 (File not found) occurred at line 12 in X"
                           : i % 20 == 0 ? "WARNING: Site 'London Head Office' could not be read back in time"
                                         : "   Read back the message of Site 'London Head Office' (ACTIVE, share)";
        log += QStringLiteral("12/12/2026 %1:%2:%3 %4 [%5]\r\n")
                   .arg(i / 3600 % 24, 2, 10, QLatin1Char('0'))
                   .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(QLatin1String(kind))
                   .arg(i, 6, 10, QLatin1Char('0'))
                   .toUtf8();
        if (log.size() > (1 << 20) || i + 1 == kLines) {
            if (file.write(log) != log.size())
                return false;
            log.clear();
        }
    }
    return true;
}

double fileMb(const QString& name) {
    return static_cast<double>(QFileInfo(QDir(PerUserDataFolder).filePath(name)).size()) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    const rlbench::Session session(argc, argv);
    rlbench::printMessageBoxes();
    frmRunlineAdmin main;
    main.resize(1000, 700);
    main.show();
    QApplication::processEvents();

    const QString logPath = QDir(AllUsersDataFolder).filePath(kTraceLogName);
    {
        QFile file(logPath);
        if (!file.open(QIODevice::WriteOnly) || !writeLargeLog(file))
            return 1;
    }
    OpenLogFile();
    const double logMb = static_cast<double>(QFile(logPath).size()) / (1024.0 * 1024.0);

    QApplication::processEvents();
    const long baseKb = rlbench::statusKb("VmRSS");
    rlbench::resetPeakMemory();

    QElapsedTimer clock;
    qint64 upMs = 0;
    qint64 laidOutMs = 0;
    qint64 shownChars = 0;
    const qint64 longestGap = rltest::longestEventGapWhile([&] {
        clock.start();
        auto* viewer = new frmViewLog(&main);
        viewer->show();
        QApplication::processEvents();
        upMs = clock.elapsed();
        // A box that lays its document out a step at a time grows its scroll range meanwhile: wait
        // until the range stays put.
        QScrollBar* bar = viewer->ui->RichTextBox1->verticalScrollBar();
        int lastMax = -1;
        QElapsedTimer still;
        still.start();
        while (still.elapsed() < 500 && clock.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            if (bar->maximum() != lastMax) {
                lastMax = bar->maximum();
                laidOutMs = clock.elapsed();
                still.restart();
            }
        }
        shownChars = viewer->ui->RichTextBox1->document()->characterCount();
        viewer->close();
        delete viewer;
    });
    const long peakKb = rlbench::statusKb("VmHWM");
    const double shownMb = static_cast<double>(shownChars) / (1024.0 * 1024.0);
    const double peakMb = static_cast<double>(peakKb - baseKb) / 1024.0;

    std::printf("trace log %.1f MB, %d lines\n", logMb, kLines);
    std::printf("viewer up with its document: %lld ms; document laid out to its end: %lld ms\n",
                static_cast<long long>(upMs), static_cast<long long>(laidOutMs));
    std::printf("longest gap between processed events: %lld ms\n", static_cast<long long>(longestGap));
    std::printf("text shown: %.2f MB (%lld characters); peak memory of the opening: %.1f MB = %.1f x the "
                "text shown\n",
                shownMb, static_cast<long long>(shownChars), peakMb, shownMb > 0 ? peakMb / shownMb : 0.0);
    std::printf("working files in the per-user folder: copy %.1f MB, rendering %.1f MB\n", fileMb(kTraceLogCopyName),
                fileMb(kTraceLogRtfName));
    CloseLogFile();
    return 0;
}
