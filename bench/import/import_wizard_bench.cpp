// The import page of the wizard on large files: 1,000,000 names (25 MB) and 5,200,000 names
// (about 100 MB). Figures for the import (a file chosen with Select) and for Next to the
// confirmation page: the time until done, the longest gap between two events the window processed
// meanwhile (a 5 ms timer beside the work; the goal is under 100 ms), and the memory at its peak and
// held afterwards against the file's size (the goal is a small multiple). Over the 1,000,000 names
// also Start (CHECK), with Cancel pressed at the window's first turn, before the first computer, and
// then Close (Yes), which drops the wizard with its grid: their times, longest gaps, and the memory
// the grid holds a row (the goal is under 200 bytes above the names).

#include "admin/deploy/frmDeploy.h"
#include "admin/deploy/statusgrid.h"
#include "bench/benchsupport.h"
#include "common/globals.h"
#include "common/seams.h"
#include "tests/support/testsupport.h"

#include "ui_frmDeploy.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>

using namespace rl;

namespace {

constexpr int kGridFile = 1000000;

/// A list of names, each on a line of its own with more fields after it.
bool writeList(const QString& path, int names, const char* rest) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray piece;
    for (int i = 0; i < names; ++i) {
        piece += "ws" + QByteArray::number(i).rightJustified(8, '0') + rest + "\r\n";
        if (piece.size() > (1 << 20) || i + 1 == names) {
            if (file.write(piece) != piece.size())
                return false;
            piece.clear();
        }
    }
    return true;
}

double mb(qint64 bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

struct Figures {
    qint64 ms = 0;
    qint64 longestGap = 0;
    double peakMb = 0;
    double heldMb = 0;
};

/// Runs the step, then lets the window paint what it changed, and measures it all.
Figures measure(const std::function<void()>& step) {
    QApplication::processEvents();
    const long baseKb = rlbench::statusKb("VmRSS");
    rlbench::resetPeakMemory();
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    figures.longestGap = rltest::longestEventGapWhile([&] {
        step();
        figures.ms = clock.elapsed();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    });
    figures.peakMb = static_cast<double>(rlbench::statusKb("VmHWM") - baseKb) / 1024.0;
    figures.heldMb = static_cast<double>(rlbench::statusKb("VmRSS") - baseKb) / 1024.0;
    return figures;
}

void print(const char* what, const Figures& f, double fileMb) {
    std::printf("  %-7s %6lld ms, longest gap between processed events %5lld ms, peak memory %7.1f MB "
                "(%.1f x the file), held afterwards %7.1f MB\n",
                what, static_cast<long long>(f.ms), static_cast<long long>(f.longestGap), f.peakMb,
                f.peakMb / fileMb, f.heldMb);
}

} // namespace

int main(int argc, char** argv) {
    const rlbench::Session session(argc, argv);
    rlbench::printMessageBoxes();
    const QString path = QDir(PerUserDataFolder).filePath(QStringLiteral("computers.csv"));
    seams().openFileName = [path](const FileDialogRequest&) { return path; };

    const struct {
        int names;
        const char* rest;
    } files[] = {{1000000, ",Floor 2,Linux"}, {5200000, ";Floor 2"}};
    for (const auto& list : files) {
        if (!writeList(path, list.names, list.rest))
            return 1;
        const double fileMb = mb(QFile(path).size());
        std::printf("%d names, %.1f MB\n", list.names, fileMb);
        // As the console opens it: the window deletes itself when closed.
        QPointer<frmDeploy> wizard = new frmDeploy;
        wizard->setAttribute(Qt::WA_DeleteOnClose);
        wizard->resize(800, 600);
        wizard->show();
        wizard->optionOperation[1]->setChecked(true);
        wizard->optionMode[1]->setChecked(true);
        wizard->butNext[0]->click();
        QApplication::processEvents();
        print("import", measure([&] { wizard->ui->butSelect->click(); }), fileMb);
        std::printf("  (%s valid names)\n", qPrintable(wizard->ui->labValidLines->text()));
        print("Next", measure([&] { wizard->butNext[frmDeploy::PageImport]->click(); }), fileMb);
        if (list.names == kGridFile) {
            // The administrator presses Cancel as soon as the window answers; the run stops before
            // its first computer, so no name is looked up.
            QElapsedTimer sinceStart;
            qint64 cancelAtMs = -1;
            const auto pump = seams().pumpEvents;
            seams().pumpEvents = [&] {
                if (cancelAtMs < 0 && wizard->RunInProgress) {
                    cancelAtMs = sinceStart.elapsed();
                    wizard->ui->butCancel->click();
                }
                QApplication::processEvents();
            };
            const Figures start = measure([&] {
                sinceStart.start();
                wizard->butNext[frmDeploy::PageConfirm]->click();
            });
            seams().pumpEvents = pump;
            const int rows = wizard->gridStatus->rowCount();
            print("Start", start, fileMb);
            std::printf(
                "  (grid of %d rows; Cancel pressed at the window's first turn after %lld ms, the run "
                "stopped after %lld ms; the grid holds %.0f bytes a row)\n",
                rows, static_cast<long long>(cancelAtMs), static_cast<long long>(start.ms),
                start.heldMb * 1024 * 1024 / std::max(rows, 1));
            rlbench::printMessageBoxes(MsgAnswer::Yes);
            const Figures close = measure([&] {
                wizard->ui->butCancel->click();
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            });
            rlbench::printMessageBoxes();
            print("Close", close, fileMb);
            std::printf("  (the wizard and its grid %s)\n", wizard ? "are still there" : "are gone");
        }
        delete wizard.data();
        QApplication::processEvents();
    }
    QFile::remove(path);
    return 0;
}
