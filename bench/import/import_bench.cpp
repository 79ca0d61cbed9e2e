// The import of a computer list (page 2 of the wizard) without its widgets: the file classified,
// read and its names taken with the duplicate test, for 50,000 to 200,000 names of which one in
// ten repeats an earlier one. Goal: 100,000 names in well under a second.

#include "admin/deploy/importlist.h"
#include "bench/benchsupport.h"
#include "common/textfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 3;

QByteArray listOf(int names) {
    QByteArray bytes;
    for (int i = 0; i < names; ++i) {
        const int number = i % 10 == 9 ? i / 2 : i; // every tenth line names an earlier computer
        bytes += "pc-" + QByteArray::number(number) + ",Debian GNU/Linux 12 (bookworm),Floor 2\r\n";
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    rlbench::Session session(argc, argv);
    const QString path = QDir(rl::PerUserDataFolder).filePath(QStringLiteral("computers.csv"));
    for (const int names : {50000, 100000, 200000}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(listOf(names)) < 0)
            return 1;
        file.close();
        std::vector<double> wholeMs, namesMs;
        int valid = 0, duplicates = 0;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            const QString format = rl::CheckImportFile(path);
            const QStringList lines = rl::readTextLines(path);
            QElapsedTimer namesClock;
            namesClock.start();
            const rl::ImportedNames imported = rl::importComputerNames(lines, format);
            namesMs.push_back(static_cast<double>(namesClock.nsecsElapsed()) / 1e6);
            wholeMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            valid = imported.valid;
            duplicates = imported.duplicates;
        }
        const auto whole = rlbench::bestAndMean(wholeMs);
        const auto taken = rlbench::bestAndMean(namesMs);
        std::printf("%d lines (%d names, %d duplicates): names taken best %.1f ms, mean %.1f ms; "
                    "classified, read and taken best %.1f ms, mean %.1f ms\n",
                    names, valid, duplicates, taken.best, taken.mean, whole.best, whole.mean);
    }
    return 0;
}
