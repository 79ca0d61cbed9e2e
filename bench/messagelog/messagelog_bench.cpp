// The message-log browser on a 100 MB message log: the memory it takes to load, and for each of
// its three exports the time taken, the memory at its peak and the longest gap between two events
// the console processed meanwhile (a 5 ms timer beside the work).

#include "admin/console/frmRunlineAdmin.h"
#include "admin/data/messagelog.h"
#include "admin/support/frmViewMessageLog.h"
#include "bench/benchsupport.h"
#include "common/globals.h"
#include "common/tracelog.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <memory>

using namespace rl;

namespace {

// Converts the kilobyte figures of statusKb to megabytes; for example 2048 kB gives 2.0 MB.
double mb(long kb) {
    return static_cast<double>(kb) / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    const rlbench::Session session(argc, argv);
    // The trace log is opened before the console is built, and it is closed at the end of main.
    OpenLogFile();
    // Every message box answers No, and opening a document just reports success, so the load and
    // the exports run without anyone at the keyboard.
    seams().messageBox = [](const MessageBoxRequest&) { return MsgAnswer::No; };
    seams().openDocument = [](const QString&) { return true; };
    frmRunlineAdmin main;

    // 100 MB of sends to all 42 Sites.
    {
        // The log is written in full before the browser is built, so the browser loads all of it.
        QFile log(messageLogPath());
        if (!log.open(QIODevice::WriteOnly))
            return 1;
        // Seven fixed columns and then one column per Site make 49 tab-separated columns.
        QStringList head{QStringLiteral("Date"),   QStringLiteral("User"),     QStringLiteral("Computer"),
                         QStringLiteral("Type"),   QStringLiteral("Alert?"),   QStringLiteral("Validity"),
                         QStringLiteral("Message")};
        for (int i = 0; i < 42; ++i)
            head << QStringLiteral("Site %1").arg(i + 1);
        log.write(head.join(QLatin1Char('\t')).toUtf8() + "\r\n");
        // Every Site column says Yes except two, and every row reuses this same tail.
        QStringList sites(42, QStringLiteral("Yes"));
        sites[7] = QStringLiteral("No");
        sites[20] = QStringLiteral("Failed");
        const QByteArray tail = sites.join(QLatin1Char('\t')).toUtf8();
        qint64 written = 0;
        // The loop stops at the first row that brings the total to 100 MB or more, so the file is
        // larger by at most part of one row. The time comes from i: for i = 3725 it is 10:02:05.
        for (int i = 0; written < 100LL * 1024 * 1024; ++i) {
            const QByteArray row = QStringLiteral("12/12/2026 10:%1:%2\tjsmith\tADMINPC\tWarning\tYes\t%3\t"
                                                  "The building will be closed on Friday %4 for the annual "
                                                  "maintenance of the heating; please work from home.\t")
                                       .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                       .arg(i % 60, 2, 10, QLatin1Char('0'))
                                       .arg(i % 120)
                                       .arg(i)
                                       .toUtf8() +
                                   tail + "\r\n";
            log.write(row);
            written += row.size();
        }
    }
    const double logMb = static_cast<double>(QFile(messageLogPath()).size()) / (1024.0 * 1024.0);
    std::printf("message log %.1f MB\n", logMb);

    // The baseline is taken and the peak is reset just before the load, so VmHWM minus the
    // baseline is what the load took at its highest.
    const long baseKb = rlbench::statusKb("VmRSS");
    rlbench::resetPeakMemory();
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<frmViewMessageLog> loaded;
    // The browser is built inside the gap measurement, and the unique_ptr keeps it alive after the
    // lambda returns.
    const qint64 loadGap = rltest::longestEventGapWhile([&] { loaded = std::make_unique<frmViewMessageLog>(); });
    frmViewMessageLog& browser = *loaded;
    std::printf("browser loaded %lld rows in %lld ms; peak memory %.0f MB, held afterwards %.0f MB, longest gap "
                "between processed events %lld ms\n",
                static_cast<long long>(browser.Entries.size()), static_cast<long long>(clock.elapsed()),
                mb(rlbench::statusKb("VmHWM") - baseKb), mb(rlbench::statusKb("VmRSS") - baseKb),
                static_cast<long long>(loadGap));
    browser.show();

    const char* names[] = {"HTML", "CSV", "workbook"};
    for (int index = 0; index < 3; ++index) {
        // Each export's baseline is the current resident memory, so whatever an earlier export
        // left behind is not counted again.
        const long before = rlbench::statusKb("VmRSS");
        rlbench::resetPeakMemory();
        clock.start();
        // Index 0, 1 and 2 lines up with the HTML, CSV and workbook entries of names.
        const qint64 gap = rltest::longestEventGapWhile([&] { browser.butExport_Click(index); });
        std::printf("%-8s export: %6lld ms, peak memory above the loaded browser %5.0f MB, longest gap "
                    "between processed events %lld ms\n",
                    names[index], static_cast<long long>(clock.elapsed()), mb(rlbench::statusKb("VmHWM") - before),
                    static_cast<long long>(gap));
    }
    CloseLogFile();
    return 0;
}
