// The import's classification of a file and its cleaning of names.

#include "admin/deploy/importlist.h"
#include "common/errors.h"
#include "common/textfile.h"

#include "tests/support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace rl;

namespace {

TEST(ImportFileFormat, ClassifiesByTheDelimitersOutsideQuotes) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* format;
    };
    QByteArray commaAfterFifty;
    for (int i = 0; i < 50; ++i)
        commaAfterFifty += "pc" + QByteArray::number(i) + "\r\n";
    commaAfterFifty += "late,comma\r\n";
    const Case cases[] = {
        {"plain names", "pc1\r\npc2\r\n", ""},
        {"LF line ends", "pc1\npc2\n", ""},
        {"tab", "pc1\tWindows\r\n", "tab"},
        {"comma", "pc1,Windows\r\n", "comma"},
        {"semicolon", "pc1;Windows\r\n", "semicolon"},
        {"tab wins over comma", "pc1,a\r\npc2\tb\r\n", "tab"},
        {"comma wins over semicolon", "pc1;a\r\npc2,b\r\n", "comma"},
        {"quoted comma does not count", "\"pc1,x\";Windows\r\n", "semicolon"},
        {"delimiter after line 50 unseen", commaAfterFifty, ""},
        {"control character", "pc1\x01\r\n", "binary"},
        {"accented letter", "pc\xe9\r\n", "binary"},
        {"UTF-8 letter", "pc\xc3\xa9\r\n", "binary"},
        {"empty file", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(importFileFormat(c.bytes), QString::fromLatin1(c.format)) << c.what;
}

TEST(ImportFileFormat, CheckImportFileFindsOnlyRegularFiles) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.txt"));
    ASSERT_TRUE(rltest::putBytes(file, "pc1;a\r\n"));
    EXPECT_EQ(CheckImportFile(file), QStringLiteral("semicolon"));
    // Only the first 50 lines are looked at, however large the rest.
    QByteArray fifty;
    for (int i = 0; i < 50; ++i)
        fifty += "pc" + QByteArray::number(i) + (i % 2 ? "\r\n" : "\n");
    ASSERT_TRUE(rltest::putBytes(file, fifty + QByteArray(300000, '\x01')));
    EXPECT_EQ(CheckImportFile(file), QString());
    EXPECT_EQ(CheckImportFile(dir.filePath(QStringLiteral("missing.txt"))), QStringLiteral("notfound"));
    EXPECT_EQ(CheckImportFile(dir.path()), QStringLiteral("notfound"));
    EXPECT_EQ(CheckImportFile(QString()), QStringLiteral("notfound"));
    // A pipe would hold the window until someone wrote to it.
    const QString pipe = dir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(CheckImportFile(pipe), QStringLiteral("notfound"));
}

// A file of a few endless lines is classified from its start only: the head stops at its room,
// wherever the lines end.
TEST(ImportFileFormat, TheClassifiedHeadIsCapped) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.txt"));
    ASSERT_TRUE(rltest::putBytes(file, QByteArray(3 * kMaxImportHeadBytes, 'a') + ",b\r\n"));
    EXPECT_EQ(importFileHead(file).size(), kMaxImportHeadBytes);
    EXPECT_EQ(CheckImportFile(file), QString()) << "the comma lies beyond the head";
    ASSERT_TRUE(rltest::putBytes(file, "pc1,a\r\npc2,b"));
    EXPECT_EQ(importFileHead(file), QByteArray("pc1,a\r\npc2,b"));
    EXPECT_EQ(CheckImportFile(file), QStringLiteral("comma"));
}

// The administrator may pick a link to the list (current.txt pointing at this week's): it is
// classified and read as chosen. A link to a pipe is still no file to import.
TEST(ImportNames, AChosenFileThatIsALinkIsReadAsChosen) {
    QTemporaryDir dir;
    const QString week = dir.filePath(QStringLiteral("week50.txt"));
    ASSERT_TRUE(rltest::putBytes(week, "pc1,desk\r\npc2,lab\r\n"));
    const QString current = dir.filePath(QStringLiteral("current.txt"));
    ASSERT_TRUE(QFile::link(week, current));
    EXPECT_EQ(CheckImportFile(current), QStringLiteral("comma"));
    const ImportedNames read = readComputerNames(current, QStringLiteral("comma"));
    EXPECT_EQ(read.names.toStringList(), (QStringList{QStringLiteral("pc1"), QStringLiteral("pc2")}));

    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString toPipe = dir.filePath(QStringLiteral("pipe.txt"));
    ASSERT_TRUE(QFile::link(pipe, toPipe));
    EXPECT_EQ(CheckImportFile(toPipe), QStringLiteral("notfound"));
    EXPECT_THROW(readComputerNames(toPipe, QString()), RunlineError);
}

TEST(ImportNames, TakesTheCleanedFirstFieldOfEveryLine) {
    struct Case {
        const char* what;
        QStringList lines;
        const char* format;
        QStringList names;
        int linesRead, ignored, duplicates;
    };
    const Case cases[] = {
        {"plain, blank lines not counted", {"pc1", "", "   ", "pc2"}, "", {"pc1", "pc2"}, 2, 0, 0},
        {"tab", {"pc1\tWindows 7", "pc2\tUbuntu"}, "tab", {"pc1", "pc2"}, 2, 0, 0},
        {"comma, quotes dropped", {"\"pc1\",x", "pc2,y"}, "comma", {"pc1", "pc2"}, 2, 0, 0},
        {"semicolon", {"pc1;x;y"}, "semicolon", {"pc1"}, 1, 0, 0},
        {"leading blanks and words", {"   pc1 is here"}, "", {"pc1"}, 1, 0, 0},
        {"backslash first gives nothing", {"\\\\pc1"}, "", {}, 1, 1, 0},
        {"cut at refused characters",
         {"pc1:80", "pc2/x", "pc3*", "pc4?", "pc5<", "pc6>", "pc7|"},
         "",
         {"pc1", "pc2", "pc3", "pc4", "pc5", "pc6", "pc7"},
         7,
         0,
         0},
        {"without delimiter a comma stays", {"pc1,x y"}, "", {"pc1,x"}, 1, 0, 0},
        {"duplicates counted", {"pc1", "pc1", "pc1", "pc2"}, "", {"pc1", "pc2"}, 4, 2, 2},
        {"case differs: both kept", {"PC1", "pc1"}, "", {"PC1", "pc1"}, 2, 0, 0},
        {"repeats among others: first copies kept in order",
         {"pc2", "pc1", "pc2", "pc3", "pc1", "pc1", "", "\\x"},
         "",
         {"pc2", "pc1", "pc3"},
         7,
         4,
         3},
        {"empty first field", {"\tpc1"}, "tab", {}, 1, 1, 0},
        {"header line is a name", {"Name,OS", "pc1,Windows"}, "comma", {"Name", "pc1"}, 2, 0, 0},
    };
    for (const Case& c : cases) {
        const ImportedNames got = importComputerNames(c.lines, QString::fromLatin1(c.format));
        EXPECT_EQ(got.names.toStringList(), c.names) << c.what;
        EXPECT_EQ(got.linesRead, c.linesRead) << c.what;
        EXPECT_EQ(got.valid, c.names.size()) << c.what;
        EXPECT_EQ(got.ignored, c.ignored) << c.what;
        EXPECT_EQ(got.duplicates, c.duplicates) << c.what;
    }
}

TEST(ImportNames, AFileReadAPieceAtATimeGivesWhatItsLinesGive) {
    // Several pieces' worth, every kind of line end, repeats and refused lines among them.
    QByteArray bytes;
    const char* ends[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 120000; ++i)
        bytes += (i % 7 == 0 ? "\\\\x" : "  pc" + QByteArray::number(i % 50000) + " is;here") + ends[i % 3];
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    ASSERT_TRUE(rltest::putBytes(path, bytes));
    qint64 lastDone = 0, lastSize = 0;
    int calls = 0;
    const ImportedNames read =
        readComputerNames(path, QStringLiteral("semicolon"), [&](qint64 done, qint64 size) {
            EXPECT_GE(done, lastDone);
            lastDone = done;
            lastSize = size;
            ++calls;
        });
    const ImportedNames whole = importComputerNames(readTextLines(path), QStringLiteral("semicolon"));
    EXPECT_EQ(read.names.toStringList(), whole.names.toStringList());
    EXPECT_EQ(read.linesRead, whole.linesRead);
    EXPECT_EQ(read.valid, whole.valid);
    EXPECT_EQ(read.ignored, whole.ignored);
    EXPECT_EQ(read.duplicates, whole.duplicates);
    EXPECT_EQ(read.valid, 50000);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(lastDone, bytes.size());
    EXPECT_EQ(lastSize, bytes.size());
}

// Of a line only its start is kept, and a name must end there: a line whose name goes on past the
// kept bytes is read and ignored as too long; a name that ends there is taken as from a short line,
// whatever follows it (more fields, words, or a megabyte of anything).
TEST(ImportNames, OverLongLinesAreIgnoredAndOnlyTheirStartIsRead) {
    const QByteArray endless(3 * 1024 * 1024, 'x');
    const QByteArray blanks(kKeptImportLineBytes, ' ');
    const struct {
        const char* what;
        QString format;
        QByteArray line;
        QString name; // empty: ignored
    } cases[] = {
        {"a name that never ends", QString(), endless, {}},
        {"a name just too long", QString(), QByteArray(kKeptImportLineBytes + 1, 'n'), {}},
        {"a name that fills the kept bytes", QString(), QByteArray(kKeptImportLineBytes, 'n'),
         QString(kKeptImportLineBytes, QLatin1Char('n'))},
        {"a name, then a blank and more", QString(), "pc-7 " + endless, QStringLiteral("pc-7")},
        {"a name, then its delimiter and more", QStringLiteral("comma"), "\"pc-8\"," + endless,
         QStringLiteral("pc-8")},
        {"blanks up to the kept bytes, then a name", QString(), blanks + "pc-9 " + endless, {}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(rltest::putBytes(path, "pc-1\r\n" + c.line + "\r\npc-2\r\n"));
        const ImportedNames read = readComputerNames(path, c.format);
        QStringList names{QStringLiteral("pc-1"), QStringLiteral("pc-2")};
        if (!c.name.isEmpty())
            names.insert(1, c.name);
        EXPECT_EQ(read.names.toStringList(), names);
        EXPECT_EQ(read.linesRead, 3);
        EXPECT_EQ(read.ignored, c.name.isEmpty() ? 1 : 0);
        EXPECT_EQ(read.duplicates, 0);
    }
}

// A long line is cut to its kept bytes before a character that would not fit whole, wherever the
// file's reads happen to end: at the cut, just before it or just after it.
TEST(ImportNames, TheSameFileGivesTheSameNamesHoweverItsReadsFall) {
    const struct {
        const char* what;
        QByteArray rest; // what follows the name on its long line
    } lines[] = {
        {"two-byte characters, the cut inside one", QByteArray("\xc3\xbc").repeated(1000)},
        {"two-byte characters, the cut between two", "x" + QByteArray("\xc3\xbc").repeated(1000)},
        {"three-byte characters", QByteArray("\xe2\x82\xac").repeated(700)},
    };
    const QByteArray name = "PC-Z\xc3\xbcrich,";
    QByteArray filler;
    QStringList fillerNames;
    for (int i = 1; i <= 26100; ++i) {
        const QByteArray pc = "pc-" + QByteArray::number(i).rightJustified(5, '0');
        filler += pc + "\r\n";
        fillerNames << QString::fromLatin1(pc);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    for (const auto& line : lines) {
        // The first read ends `before` bytes into the long line (its kept bytes end at 1,024).
        for (qsizetype before = kKeptImportLineBytes - 4; before <= kKeptImportLineBytes + 4; ++before) {
            SCOPED_TRACE(QStringLiteral("%1, a read ending %2 bytes into the line").arg(QLatin1String(line.what)).arg(before).toStdString());
            const qsizetype lineStart = kFilePieceBytes - before;
            const QByteArray first = "first," + QByteArray(lineStart - filler.size() - 8, 'z') + "\r\n";
            const QByteArray bytes = first + filler + name + line.rest + "\r\nPC-Genf\r\n";
            ASSERT_EQ(bytes.indexOf(name), lineStart);
            ASSERT_TRUE(rltest::putBytes(path, bytes));
            const ImportedNames read = readComputerNames(path, QStringLiteral("comma"));
            // Every name is read, the long line's whole, and the names around it as they stand.
            const QStringList names = read.names.toStringList();
            ASSERT_EQ(names.size(), fillerNames.size() + 3);
            EXPECT_EQ(names.mid(1, fillerNames.size()), fillerNames);
            EXPECT_EQ(names.last(2), (QStringList {QStringLiteral("PC-Z\u00fcrich"), QStringLiteral("PC-Genf")}));
        }
    }
}

TEST(ImportNames, ImportedNamesTakeLessMemoryThanTheirFile) {
    // Names as a list of texts would take three times the file and more.
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += "ws" + QByteArray::number(i).rightJustified(8, '0') + ",Floor 2,Linux\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    ASSERT_TRUE(rltest::putBytes(path, bytes));
    const ImportedNames read = readComputerNames(path, QStringLiteral("comma"));
    ASSERT_EQ(read.valid, 200000);
    EXPECT_EQ(read.names.at(199999), QStringLiteral("ws00199999"));
    EXPECT_LT(read.names.bytesHeld(), bytes.size());
}

TEST(ImportNames, IgnoredTextNamesTheDuplicates) {
    EXPECT_EQ(ignoredCountText(0, 0), QStringLiteral("0"));
    EXPECT_EQ(ignoredCountText(3, 1), QStringLiteral("3 (1 duplicate)"));
    EXPECT_EQ(ignoredCountText(4, 2), QStringLiteral("4 (2 duplicates)"));
}

} // namespace
