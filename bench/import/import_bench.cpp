// The import of a computer list (page 2 of the wizard) without its widgets: the file classified,
// read and its names taken with the duplicate test, for 50,000 to 200,000 names of which one in
// ten repeats an earlier one. Goal: 100,000 names in well under a second. Then 32 MB as one line
// against 32 MB of 80-byte lines, read a piece at a time as the wizard reads a list: a line longer
// than a piece must cost what its bytes cost, not their square. Last, a names file that is one line
// of 128 MB (a wrongly picked file), imported through the wizard's page: the memory above the empty
// wizard at the import's peak (goal: under 16 MB; a line needs only its first field).

#include "admin/deploy/frmDeploy.h"
#include "admin/deploy/importlist.h"
#include "bench/benchsupport.h"
#include "common/seams.h"
#include "common/textfile.h"

#include "ui_frmDeploy.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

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
    // One line of 32 MB, and the same bytes as 80-byte lines: classified and read in pieces.
    constexpr qsizetype kLongBytes = 32 * 1024 * 1024;
    QByteArray lines80;
    lines80.reserve(kLongBytes);
    while (lines80.size() + 80 <= kLongBytes)
        lines80 += QByteArray(78, 'p') + "\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
    } shapes[] = {{"one line of 32 MB", QByteArray(kLongBytes, 'p') + "\r\n"}, {"32 MB of 80-byte lines", lines80}};
    for (const auto& shape : shapes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(shape.bytes) < 0)
            return 1;
        file.close();
        std::vector<double> piecesMs, classifyMs, readMs;
        for (int round = 0; round < kRounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            // The line-piece reader alone, without decoding or names.
            rl::LinePieceReader reader(path, 0, rl::LinkRule::Followed);
            QByteArray piece;
            qint64 bytes = 0;
            while (reader.next(piece))
                bytes += piece.size();
            if (bytes != shape.bytes.size())
                return 1;
            piecesMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            const QString format = rl::CheckImportFile(path);
            classifyMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            const rl::ImportedNames imported = rl::readComputerNames(path, format);
            readMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            if (imported.linesRead == 0)
                return 1;
        }
        const auto pieces = rlbench::bestAndMean(piecesMs);
        const auto classified = rlbench::bestAndMean(classifyMs);
        const auto read = rlbench::bestAndMean(readMs);
        std::printf("%s: line pieces alone best %.1f ms, mean %.1f ms; classified best %.1f ms, mean %.1f ms; "
                    "names read in pieces best %.1f ms, mean %.1f ms\n",
                    shape.name, pieces.best, pieces.mean, classified.best, classified.mean, read.best, read.mean);
    }

    // One line of 128 MB: a name, a comma, and then no line end for 128 MB.
    constexpr qint64 kOneLineBytes = 128 * 1024 * 1024;
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("pc-1,") < 0)
            return 1;
        const QByteArray block(1024 * 1024, 'x');
        for (qint64 written = 5; written < kOneLineBytes; written += block.size())
            if (file.write(block.first(std::min<qint64>(block.size(), kOneLineBytes - written))) < 0)
                return 1;
    }
    rlbench::printMessageBoxes();
    rl::seams().openFileName = [path](const rl::FileDialogRequest&) { return path; };
    {
        rl::frmDeploy wizard;
        wizard.show();
        wizard.optionOperation[1]->setChecked(true);
        wizard.optionMode[1]->setChecked(true);
        wizard.butNext[0]->click();
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        const long emptyKb = rlbench::statusKb("VmRSS");
        rlbench::resetPeakMemory();
        QElapsedTimer clock;
        clock.start();
        wizard.ui->butSelect->click();
        const qint64 ms = clock.elapsed();
        const double peakMb = static_cast<double>(rlbench::statusKb("VmHWM") - emptyKb) / 1024.0;
        std::printf(
            "one line of 128 MB imported through the wizard: %lld ms, %s line(s) read, %s valid; peak "
            "memory %.1f MB above the empty wizard (goal: under 16 MB)\n",
            static_cast<long long>(ms), qPrintable(wizard.ui->labLinesRead->text()),
            qPrintable(wizard.ui->labValidLines->text()), peakMb);
    }
    QFile::remove(path);
    return 0;
}
