#include "common/errors.h"
#include "common/textfile.h"
#include "platform/files.h"
#include "platform/zip.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace rl;

using rltest::fileBytes;

TEST(TextFile, LinesSplitAtAnyLineEnd) {
    const struct {
        const char* text;
        QStringList lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\rb\n", {"a", "b"}},
        {"\r\n", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(TextFile, DecodesUtf8ElseWindows1252) {
    EXPECT_EQ(decodeText("caf\xc3\xa9"), QString::fromUtf8("café"));
    EXPECT_EQ(decodeText("\xef\xbb\xbfhi"), "hi");
    // "café €5" as Windows would have saved it.
    EXPECT_EQ(decodeText("caf\xe9 \x80"
                         "5"),
              QString::fromUtf8("café €5"));
}

namespace {

bool isUtf8(QByteArrayView bytes) {
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

bool isAscii(QByteArrayView bytes) {
    return QString::fromUtf8(bytes) == QString::fromLatin1(bytes);
}

// A file's lines as the piece readers hand them out, every piece's lines in turn.
QStringList pieceLines(const QString& path, qint64 from = 0) {
    TextLinePieces pieces(path, from);
    QStringList lines, piece;
    while (pieces.next(piece))
        lines += piece;
    return lines;
}

} // namespace

// A last line that stops inside a UTF-8 character loses it only where the text was evidently UTF-8
// and cut; a whole Windows-1252 text ending in a letter that could begin a UTF-8 character keeps it.
// Every reader takes a text alike: decoded from bytes in memory, and a whole file read at once, by
// its head or a piece at a time.
TEST(TextFile, ATailIsDroppedOnlyWhereTheTextIsEvidentlyUtf8AndCut) {
    const struct {
        const char* name;
        QByteArray bytes;
        TextEnd end;
        QStringList lines;
    } cases[] = {
        {"a whole Windows-1252 text ending in e acute", "Info\r\nMeeting moved to the caf\xe9", TextEnd::Whole,
         {"Info", "Meeting moved to the café"}},
        {"ending in a capital E acute", "CAF\xc9", TextEnd::Whole, {"CAFÉ"}},
        {"ending in o circumflex", "H\xf4", TextEnd::Whole, {"Hô"}},
        {"every line Windows-1252", "Gr\xfc\xdf" "e\r\ncaf\xe9", TextEnd::Whole, {"Grüße", "café"}},
        {"nothing before the tail shows UTF-8", "B\xc3", TextEnd::Whole, {"BÃ"}},
        {"UTF-8 lines before show nothing of the last", "Gr\xc3\xbc\xc3\x9f" "e\r\nMeeting moved to the caf\xe9",
         TextEnd::Whole, {"Grüße", "Meeting moved to the café"}},
        {"an ended last line is whole", "B\xc3\xbcro\r\ncaf\xe9\r\n", TextEnd::Whole, {"Büro", "café"}},
        {"a UTF-8 line cut inside a character", "Gr\xfc\xdf" "e\r\ncaf\xc3\xa9 cr\xc3\xa8" "me \xc3", TextEnd::Whole,
         {"Grüße", "café crème "}},
        {"cut inside a character of three bytes", "\xe2\x82\xac 5\n\xe2\x82\xac 10 \xe2\x82", TextEnd::Whole,
         {"€ 5", "€ 10 "}},
        {"cut inside a character of four bytes", "\xf0\x9d\x84\x9e \xf0\x9d\x84", TextEnd::Whole, {"\U0001D11E "}},
        {"a byte-order mark shows UTF-8", "\xef\xbb\xbf" "caf\xc3", TextEnd::Whole, {"caf"}},
        {"no character begins with C0", "\xc3\xa9 x\xc0", TextEnd::Whole, {"Ã© xÀ"}},
        {"E0 80 begins no character", "\xc3\xa9 x\xe0\x80", TextEnd::Whole, {"Ã© xà€"}},
        {"a read stopped at a limit inside a character", "aaa caf\xc3", TextEnd::AtLimit, {"aaa caf"}},
        {"a read stopped at a limit in a Windows-1252 line", "cr\xe8me caf\xe9", TextEnd::AtLimit, {"crème café"}},
        {"a limit after a whole line", "caf\xe9\r\n", TextEnd::AtLimit, {"café"}},
        {"a last line of plain letters after a UTF-8 one, cut", "\xc3\xa9 abc\xc3", TextEnd::Whole, {"é abc"}},
        // Only the one mark at a line's start is dropped: a second is a character of the value.
        {"a second byte-order mark", "\xef\xbb\xbf\xef\xbb\xbf" "A", TextEnd::Whole, {QStringLiteral("\uFEFFA")}},
        {"a second byte-order mark on a later line", "x\r\n\xef\xbb\xbf\xef\xbb\xbf" "caf\xc3\xa9\r\n", TextEnd::Whole,
         {"x", QStringLiteral("\uFEFFcafé")}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeLines(c.bytes, c.end), c.lines);
        EXPECT_EQ(splitLines(decodeText(c.bytes, c.end)), c.lines);
        if (c.end == TextEnd::Whole) {
            ASSERT_TRUE(rltest::putBytes(path, c.bytes));
            EXPECT_EQ(readTextLines(path), c.lines);
            EXPECT_EQ(readTextHead(path, 1024).lines, c.lines);
            EXPECT_EQ(pieceLines(path), c.lines);
        }
    }
}

// Texts of UTF-8 lines, Windows-1252 lines and plain ones, cut at every byte and followed by other
// bytes: every line that ends before the cut reads as in the whole text, whatever comes after it or
// wherever a read stops; a last line of a UTF-8 text cut inside a character reads as far as it goes.
TEST(TextFile, NoLineDependsOnTheBytesAfterItNorOnWhereAReadStopped) {
    const QByteArray kinds[] = {
        "Hello w\xc3\xb6rld",     "Meeting moved to the caf\xe9", "plain",  "\xe2\x82\xac 5 \xf0\x9d\x84\x9e",
        "Gr\xfc\xdf" "e \x80",    "caf\xc3\xa9",                  "",       "\xc3\xa9t\xc3\xa9 \xc3",
        "na\xefve",               "\xef\xbb\xbf" "bom",
    };
    const QByteArray lineEnds[] = {"\r\n", "\n", "\r"};
    const QByteArray later[] = {"", "\xff", "\r\n\xff", "\xe9", "\xc3", "\xa9\r\n", "x\r\n\xc3\xb6"};
    std::mt19937 random(52);
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    for (int text = 0; text < 60; ++text) {
        QByteArray bytes;
        const int lineCount = 1 + static_cast<int>(random() % 5);
        for (int i = 0; i < lineCount; ++i) {
            bytes += kinds[random() % std::size(kinds)];
            bytes += lineEnds[random() % std::size(lineEnds)];
        }
        const QStringList whole = decodeLines(bytes);
        for (qsizetype n = 0; n <= bytes.size(); ++n) {
            const QByteArray head = bytes.left(n);
            // The lines the cut leaves whole: those whose line end it keeps (a CR it keeps ends its
            // line whatever follows).
            const QList<LineSpan> spans = lineSpans(QByteArrayView(head));
            qsizetype ended = spans.size();
            if (!spans.isEmpty() && spans.last().start + spans.last().length == head.size())
                --ended;
            for (const QByteArray& more : later) {
                SCOPED_TRACE(bytes.toHex(' ').toStdString() + " cut at " + std::to_string(n) + " then " +
                             more.toHex(' ').toStdString());
                if (head.endsWith('\r') && more.startsWith('\n'))
                    continue;
                for (const TextEnd end : {TextEnd::Whole, TextEnd::AtLimit}) {
                    const QStringList lines = decodeLines(head + more, end);
                    ASSERT_GE(lines.size(), ended);
                    EXPECT_EQ(lines.mid(0, ended), whole.mid(0, ended));
                }
            }
            // Where the cut divides a line that is valid UTF-8, what the cut leaves of it reads as
            // UTF-8 less at most the character the cut divided, when the read stopped at a limit and
            // in a whole text when the line's own characters show it to be UTF-8.
            if (ended < spans.size()) {
                const QByteArrayView rest = QByteArrayView(bytes).sliced(spans[ended].start);
                const QByteArrayView part = QByteArrayView(head).sliced(spans[ended].start);
                if (isUtf8(rest.first(lineSpans(rest).first().length))) {
                    qsizetype divided = 0;
                    while (!isUtf8(part.chopped(divided)))
                        ++divided;
                    ASSERT_LE(divided, 3);
                    const QString expected = decodeLine(part.chopped(divided));
                    EXPECT_TRUE(whole[ended].startsWith(expected));
                    EXPECT_EQ(decodeLines(head, TextEnd::AtLimit).value(ended), expected);
                    if (!isAscii(part.chopped(divided))) {
                        EXPECT_EQ(decodeLines(head).value(ended), expected);
                    }
                }
            }
        }
        // The head of a file within a limit: the lines it reads whole read as in the whole file,
        // whatever the file holds past the limit.
        for (qsizetype limit = 1; limit <= bytes.size(); limit += 3) {
            for (const QByteArray& more : {QByteArray(), QByteArray("\xff\r\n"), QByteArray("\xc3\xb6\r\n")}) {
                SCOPED_TRACE(bytes.toHex(' ').toStdString() + " limit " + std::to_string(limit));
                ASSERT_TRUE(rltest::putBytes(path, bytes + more));
                const TextFileHead head = readTextHead(path, limit);
                EXPECT_EQ(head.lines, whole.mid(0, head.lines.size()));
            }
        }
    }
}

TEST(TextFile, WritesCrlfAndReadsItBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeTextLines(path, {"one", QString::fromUtf8("twö"), ""});
    EXPECT_EQ(fileBytes(path), QByteArray("one\r\ntw\xc3\xb6\r\n\r\n"));
    EXPECT_EQ(readTextLines(path), (QStringList{"one", QString::fromUtf8("twö"), ""}));
    ASSERT_TRUE(rltest::putBytes(path, "x\ny\n"));
    EXPECT_EQ(readTextLines(path), (QStringList{"x", "y"}));
}

TEST(TextFile, FailedWriteLeavesTheOldFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.ini");
    writeTextLines(path, {"old"});

    // A file-size limit stands in for a full disk (CI runs as root, so permissions cannot fail it).
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    bool threw = false;
    try {
        writeTextLines(path, {QString(500, QLatin1Char('n'))});
    } catch (const RunlineError& e) {
        threw = true;
        EXPECT_EQ(e.number(), 61);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(threw);
    EXPECT_EQ(fileBytes(path), QByteArray("old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.ini"}) << "no temporary file left";

    // Where the file or its folder cannot be: a folder in the file's place, a file in the folder's.
    QDir(dir.path()).mkdir("target.ini");
    ASSERT_TRUE(rltest::putBytes(dir.filePath("blocker"), "I am a file"));
    const struct {
        QString path;
        int number;
    } cases[] = {{dir.filePath("target.ini"), 75}, {dir.filePath("blocker/x.ini"), 76}};
    for (const auto& c : cases) {
        try {
            writeTextLines(c.path, {"a"});
            ADD_FAILURE() << c.path.toStdString();
        } catch (const RunlineError& e) {
            EXPECT_EQ(e.number(), c.number) << c.path.toStdString();
        }
    }
}

TEST(TextFile, ALinkInAFilesPlaceIsRefusedAndWhatItPointsAtIsLeftAlone) {
    // In a folder others can write, a name may be a link to a file of the system's: writing or
    // copying through it would change that file or carry it out.
    QTemporaryDir dir, elsewhere;
    const QByteArray secret = "root:$6$secret:19000:0:99999:7:::\n";
    const QString shadow = elsewhere.filePath("shadow");
    const QString link = dir.filePath("runlinemessage_site001.rnl");
    const QString other = dir.filePath("other.ini");
    const struct {
        const char* name;
        std::function<void()> use;
    } cases[] = {
        {"whole file", [&] { writeFileBytes(link, "Info\r\n"); }},
        {"lines", [&] { writeTextLines(link, {"Info"}); }},
        {"files together", [&] { writeTextFilesTogether({{other, {"new"}}, {link, {"Info"}}}); }},
        {"append", [&] { appendTextLines(link, {"row"}); }},
        {"read for a copy", [&] { readFileBytesNoLink(link); }},
        {"archive", [&] { writeZipArchive(link, {{"a.txt", QString(), QByteArray("a")}}); }},
        {"archive member", [&] { writeZipArchive(dir.filePath("x.zip"), {{"shadow", link}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rltest::putBytes(shadow, secret));
        ASSERT_TRUE(rltest::putBytes(other, "old\r\n"));
        ASSERT_TRUE(QFile::link(shadow, link));
        try {
            c.use();
            ADD_FAILURE() << "the link was followed";
        } catch (const RunlineError& e) {
            // Named alike whether the link was met on reading or on writing.
            EXPECT_EQ(e.number(), 75);
            EXPECT_EQ(e.description(), "a symbolic link, not followed");
        }
        EXPECT_EQ(fileBytes(shadow), secret);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(fileBytes(other), "old\r\n") << "one refused file leaves the others as they were";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
                  (QStringList{"other.ini", "runlinemessage_site001.rnl"}))
            << "nothing left beside them";
        ASSERT_TRUE(QFile::remove(link));
    }
}

TEST(TextFile, AnArchiveThatCannotBeWrittenNamesTheFileInTheWayAsReadingOrWritingItWould) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder.zip");
    const struct {
        const char* name;
        QString archive;
        QString member; // a member's file the archive cannot read, or empty
        int number;
    } cases[] = {
        {"missing member", dir.filePath("a.zip"), dir.filePath("missing.ini"), 53},
        {"member in a missing folder", dir.filePath("b.zip"), dir.filePath("gone/missing.ini"), 76},
        {"archive in a missing folder", dir.filePath("gone/c.zip"), {}, 76},
        {"folder in the archive's place", dir.filePath("folder.zip"), {}, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<platform::zip::NewMember> members{{"a.txt", QString(), QByteArray("a")}};
        if (!c.member.isEmpty())
            members.append({"b.txt", c.member});
        try {
            writeZipArchive(c.archive, members);
            ADD_FAILURE() << "written";
        } catch (const RunlineError& e) {
            EXPECT_EQ(e.number(), c.number) << e.description().toStdString();
            const auto same = [&e](const std::function<void()>& use) {
                try {
                    use();
                    ADD_FAILURE() << "no error";
                } catch (const RunlineError& other) {
                    EXPECT_EQ(other.number(), e.number());
                    EXPECT_EQ(other.description(), e.description());
                }
            };
            if (!c.member.isEmpty())
                same([&] { readFileBytesNoLink(c.member); });
            else
                same([&] { writeFileBytes(c.archive, "a"); });
        }
        EXPECT_FALSE(QFileInfo(c.archive).isFile());
    }
}

TEST(TextFile, ReadErrorsCarryTheirNumbers) {
    QTemporaryDir dir;
    const struct {
        QString path;
        int number;
    } cases[] = {
        {dir.filePath("missing.txt"), 53},
        {dir.filePath("nofolder/missing.txt"), 76},
        {dir.path(), 75},
        {dir.filePath("device"), 75}, // a device in a file's place
    };
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("device")));
    for (const auto& c : cases) {
        try {
            readTextLines(c.path);
            ADD_FAILURE() << c.path.toStdString();
        } catch (const RunlineError& e) {
            EXPECT_EQ(e.number(), c.number) << c.path.toStdString();
        }
    }
}

// The message log is opened anew for each row: a lock another console keeps is waited for once,
// not at every row, until a row is written again.
TEST(TextFile, AnAppendWaitsOnceForALockKeptAndAgainOnlyAfterOneWasWritten) {
    QTemporaryDir dir;
    rltest::FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    const QString path = dir.filePath("MessageLog.txt");
    appendTextLines(path, {"first"});
    const int other = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(other, 0);
    for (int stop = 1; stop <= 2; ++stop) {
        ASSERT_EQ(::flock(other, LOCK_EX), 0);
        for (int row = 0; row < 3; ++row) {
            try {
                appendTextLines(path, {"while locked"});
                ADD_FAILURE() << "written under another's lock";
            } catch (const RunlineError& e) {
                EXPECT_EQ(e.number(), 75);
            }
        }
        EXPECT_EQ(clock.sleptMs(), stop * platform::kAppendLockWaitMs) << "stop " << stop;
        ::flock(other, LOCK_UN);
        appendTextLines(path, {"written again"});
    }
    ::close(other);
    EXPECT_EQ(rltest::fileBytes(path), QByteArray("first\r\nwritten again\r\nwritten again\r\n"));
}

TEST(TextFile, ANamedPipeIsRefusedNotWaitedOn) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::function<void(const QString&)> use;
    } cases[] = {
        {"read", [](const QString& path) { readTextLines(path); }},
        {"append", [](const QString& path) { appendTextLines(path, {"row"}); }},
        {"head", [](const QString& path) { readTextHead(path, 1024); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        int number = 0;
        EXPECT_TRUE(rltest::returnsPromptlyOnPipe(path, [&] {
            try {
                c.use(path);
            } catch (const RunlineError& e) {
                number = e.number();
            }
        }));
        EXPECT_EQ(number, 75);
    }
}

TEST(TextFile, AHeadIsTheWholeLinesWithinTheLimit) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    const struct {
        const char* bytes;
        qint64 limit;
        QStringList lines;
        bool cut;
    } cases[] = {
        {"ab\r\ncd\r\n", 8, {"ab", "cd"}, false},
        {"ab\r\ncd\r\n", 100, {"ab", "cd"}, false},
        {"ab\r\ncd\r\nef", 8, {"ab", "cd"}, true},   // the divided line is left out
        {"ab\r\ncdef\r\n", 6, {"ab"}, true},
        {"ab\r\ncd", 3, {"ab"}, true},                 // cut between CR and LF
        {"abcdefgh", 4, {}, true},                      // one line longer than the limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_TRUE(rltest::putBytes(path, c.bytes));
        const TextFileHead head = readTextHead(path, c.limit);
        EXPECT_EQ(head.lines, c.lines);
        EXPECT_EQ(head.cut, c.cut);
    }
}

TEST(TextFile, PiecesAreWholeLinesFromTheFirstLineThatBeginsAtTheStart) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    // Lines around the piece size: a CR LF divided by a read, a line longer than a read.
    const QByteArray big =
        QByteArray(kFilePieceBytes - 1, 'a') + "\r\n" + QByteArray(2 * kFilePieceBytes, 'b') + "\r\nc\rd\ne";
    const struct {
        QByteArray bytes;
        qint64 from;
        qint64 start;
    } cases[] = {
        {"ab\r\ncd\r\n", 0, 0},
        {"ab\r\ncd\r\n", 1, 4}, // inside a line: the next one
        {"ab\r\ncd\r\n", 3, 4}, // between CR and LF
        {"ab\r\ncd\r\n", 4, 4}, // at a line's start
        {"ab\rcd\nef", 3, 3},   // after a lone CR
        {"ab\r\ncd", 5, 6},     // in the last line: nothing
        {"ab\r\ncd", 99, 6},
        {"", 0, 0},
        {big, 0, 0},
        {big, 10, kFilePieceBytes + 1},
        {big, kFilePieceBytes + 2, 3 * kFilePieceBytes + 3},
        // A line over several reads whose CR ends a read, before its LF and as a lone CR.
        {QByteArray(3 * kFilePieceBytes - 1, 'x') + "\r\ny", 0, 0},
        {QByteArray(2 * kFilePieceBytes - 1, 'x') + "\rz\n" + QByteArray(kFilePieceBytes, 'w'), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.left(20).toStdString() + " from " + std::to_string(c.from));
        ASSERT_TRUE(rltest::putBytes(path, c.bytes));
        LinePieceReader reader(path, c.from);
        EXPECT_EQ(reader.start(), c.start);
        QByteArray joined, piece;
        while (reader.next(piece)) {
            joined += piece;
            if (joined.size() < c.bytes.size() - c.start) {
                EXPECT_TRUE(piece.endsWith('\n') ||
                            (piece.endsWith('\r') && c.bytes[c.start + joined.size()] != '\n'));
            }
        }
        EXPECT_EQ(joined, c.bytes.mid(c.start));
        EXPECT_EQ(pieceLines(path, c.from), splitLines(QString::fromLatin1(c.bytes.mid(c.start))));
    }
}

// Each byte is looked at once in the search for line ends, however long its line: one line over
// many reads costs what many short lines of the same bytes cost, not the square of its pieces.
TEST(TextFile, PiecesLookAtEveryByteOnceHoweverLongItsLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    constexpr qsizetype kBytes = 16 * kFilePieceBytes;
    QByteArray shortLines;
    while (shortLines.size() + 80 <= kBytes)
        shortLines += QByteArray(78, 's') + "\r\n";
    for (const auto& bytes : {QByteArray(kBytes, 'l') + "\r\n", shortLines}) {
        SCOPED_TRACE(bytes.size());
        ASSERT_TRUE(rltest::putBytes(path, bytes));
        for (const qsizetype kept : {qsizetype(0), qsizetype(64)}) {
            LinePieceReader reader(path, 0, LinkRule::Refused, kept);
            QByteArray piece;
            while (reader.next(piece)) {
            }
            EXPECT_LE(reader.bytesLookedAt(), bytes.size() + kFilePieceBytes) << "keeping " << kept;
        }
    }
}

// A reader that keeps only the start of each line: at most that many bytes of a line (never half
// a UTF-8 character), its line end as it stands, and which lines were cut; the rest of a line is
// skipped as it is read, so a line many reads long is never held.
TEST(TextFile, PiecesThatKeepOnlyTheStartOfEachLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    const QByteArray huge(3 * kFilePieceBytes + 5, 'h');
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray kept;
        QStringList cutLines;
    } cases[] = {
        {"short lines stay whole", "ab\r\ncd\nef\rgh", "ab\r\ncd\nef\rgh", {}},
        {"a line of exactly the kept length", "abcd\r\nx", "abcd\r\nx", {}},
        {"longer lines are cut, their ends kept", "abcdef\r\nxy\nlonger line\rz", "abcd\r\nxy\nlong\rz",
         {"abcd", "long"}},
        {"the last line cut without an end", "ab\nabcdefgh", "ab\nabcd", {"abcd"}},
        {"never half a character", "abc\xc3\xa9\n", "abc\n", {"abc"}},
        {"a character that fits whole", "ab\xc3\xa9z\n", "ab\xc3\xa9\n", {"ab\xc3\xa9"}},
        {"a line many reads long", "ab\r\n" + huge + "\r\nc\n" + huge, "ab\r\nhhhh\r\nc\nhhhh", {"hhhh", "hhhh"}},
        // A CR LF divided between two reads is one line end.
        {"CR LF across reads", QByteArray(kFilePieceBytes - 1, 'w') + "\r\nq", "wwww\r\nq", {"wwww"}},
        {"CR LF across reads where a piece is full", QByteArray("abc\r\n").repeated(60000),
         QByteArray("abc\r\n").repeated(60000), {}},
        {"empty lines and an empty file", "\n\r\n\r", "\n\r\n\r", {}},
        {"", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rltest::putBytes(path, c.bytes));
        LinePieceReader reader(path, 0, LinkRule::Refused, 4);
        QByteArray joined, piece;
        while (reader.next(piece)) {
            EXPECT_LE(piece.size(), 3 * kFilePieceBytes);
            joined += piece;
        }
        EXPECT_EQ(joined, c.kept);
        TextLinePieces lines(path, 0, LinkRule::Refused, 4);
        QStringList all, some, cut;
        while (lines.next(some)) {
            for (const qsizetype line : lines.cutLines())
                cut << some.at(line);
            all += some;
        }
        EXPECT_EQ(all, splitLines(decodeText(c.kept)));
        QStringList expectedCut;
        for (const QString& line : c.cutLines)
            expectedCut << line;
        EXPECT_EQ(cut, expectedCut);
    }
}

TEST(TextFile, EachLineOfAPieceIsDecodedOnItsOwn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("log.txt");
    // A line saved by an older Windows program before one written as UTF-8, in one piece.
    ASSERT_TRUE(rltest::putBytes(path, "Caf\xe9 \x80"
                                       "5\r\nCaf\xc3\xa9\r\n\xef\xbb\xbf"
                                       "Caf\xc3\xa9"));
    EXPECT_EQ(pieceLines(path), (QStringList{QString::fromUtf8("Café €5"), QString::fromUtf8("Café"),
                                  QString::fromUtf8("Café")}));
}

TEST(TextFile, ACopyOfTheNewestBytesBeginsAtALine) {
    QTemporaryDir dir;
    const QString from = dir.filePath("log.txt"), to = dir.filePath("copy.txt");
    const QByteArray log = "line one\r\nline two\r\nline three\r\n";
    const struct {
        qint64 newest;
        qint64 start;
    } cases[] = {{-1, 0},  {1000, 0}, {static_cast<qint64>(log.size()), 0}, {14, 20}, {12, 20},
                 {11, 32}, {0, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newest);
        ASSERT_TRUE(rltest::putBytes(from, log));
        EXPECT_EQ(copyFileWhole(from, to, c.newest), c.start);
        EXPECT_EQ(fileBytes(to), log.mid(c.start));
    }
}

// A copy into a folder others write never replaces what stands in its place, also when it comes
// there after a look: the file, a link to a file elsewhere or a dangling link stays as it was, and
// nothing of the copy is left behind.
TEST(TextFile, ACopyThatKeepsWhatIsThereStoresOnlyWhereTheNameIsFree) {
    QTemporaryDir dir, elsewhere;
    const QString from = dir.filePath("mine.ini"), to = dir.filePath("theirs.ini");
    const QString target = elsewhere.filePath("target");
    ASSERT_TRUE(rltest::putBytes(from, "mine\r\n"));
    ASSERT_TRUE(rltest::putBytes(target, "someone else's\r\n"));
    const struct {
        const char* name;
        std::function<bool()> place;
    } cases[] = {
        {"a file", [&] { return rltest::putBytes(to, "theirs\r\n"); }},
        {"a link", [&] { return QFile::link(target, to); }},
        {"a dangling link", [&] { return QFile::link(elsewhere.filePath("gone"), to); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(to);
        ASSERT_TRUE(c.place());
        const QFileInfo before(to);
        const QByteArray bytes = before.isSymLink() ? QByteArray() : fileBytes(to);
        EXPECT_THROW(copyFileWhole(from, to, -1, platform::IfThere::Keep), RunlineError);
        const QFileInfo after(to);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        if (!after.isSymLink()) {
            EXPECT_EQ(fileBytes(to), bytes);
        }
        EXPECT_EQ(fileBytes(target), "someone else's\r\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2);
    }
    QFile::remove(to);
    EXPECT_EQ(copyFileWhole(from, to, -1, platform::IfThere::Keep), 0);
    EXPECT_EQ(fileBytes(to), "mine\r\n");
}

TEST(TextFile, LineSafeBlanksControlCharacters) {
    EXPECT_EQ(lineSafe(QString("a\r\nb\tc") + QChar(0) + "d"), "a  b c d");
}

TEST(TextFile, FindsNamesWithoutRegardToCase) {
    QTemporaryDir dir;
    ASSERT_TRUE(rltest::putBytes(dir.filePath("runlinemessage.rnl"), "x"));
    EXPECT_EQ(findFileNoCase(dir.path(), "RunlineMessage.rnl"), dir.filePath("runlinemessage.rnl"));
    EXPECT_EQ(findFileNoCase(dir.path(), "Other.txt"), dir.filePath("Other.txt"));
    EXPECT_FALSE(existingFileNoCase(dir.path(), "welcome.rl").has_value());
    // The exact name wins over a case variant.
    ASSERT_TRUE(rltest::putBytes(dir.filePath("RunlineMessage.rnl"), "y"));
    EXPECT_EQ(findFileNoCase(dir.path(), "RunlineMessage.rnl"), dir.filePath("RunlineMessage.rnl"));
}

TEST(TextFile, StoredPathsBecomeLocal) {
    EXPECT_EQ(localPath("TestSites\\TestSiteA", "/opt/runline"), "/opt/runline/TestSites/TestSiteA");
    EXPECT_EQ(localPath("/mnt/sites/london"), "/mnt/sites/london");
    EXPECT_EQ(localPath("", "/base"), "");
}
