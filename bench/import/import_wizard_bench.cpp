// The import page of the wizard on large files: 1,000,000 names (25 MB) and 5,200,000 names
// (about 100 MB). Figures for the import (a file chosen with Select), for Next to the confirmation
// page and for the status grid Start builds of 190,000 of the names: the time until done, the
// longest gap between two events the window processed meanwhile (a 5 ms timer beside the work; the
// goal is under 100 ms), and the memory at its peak and held afterwards against the file's size
// (the goal is a small multiple).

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
#include <QPushButton>
#include <QRadioButton>

#include <cstdio>

using namespace rl;

namespace {

constexpr int kGridFile = 1000000;
constexpr int kGridRows = 190000;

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
        {
            frmDeploy wizard;
            wizard.resize(800, 600);
            wizard.show();
            wizard.optionOperation[1]->setChecked(true);
            wizard.optionMode[1]->setChecked(true);
            wizard.butNext[0]->click();
            QApplication::processEvents();
            print("import", measure([&] { wizard.ui->butSelect->click(); }), fileMb);
            std::printf("  (%s valid names)\n", qPrintable(wizard.ui->labValidLines->text()));
            print("Next", measure([&] { wizard.butNext[frmDeploy::PageImport]->click(); }), fileMb);
            if (list.names == kGridFile) {
                // Start builds the status grid of the confirmed computers before the first one.
                const QStringList computers = wizard.ui->lstSelected->names().mid(0, kGridRows);
                print("grid",
                      measure([&] { wizard.gridStatus->reset(computers, [] { seams().pumpEvents(); }); }),
                      fileMb);
                std::printf("  (grid of %d rows, as Start builds it)\n", kGridRows);
            }
            wizard.hide();
        }
        QApplication::processEvents();
    }
    QFile::remove(path);
    return 0;
}
