/*
 * Tests the trace-log RTF writer `traceLogRtf` and the RTF reader `readRtf` that loads such bytes
 * into a `QTextDocument`. The writer is checked byte for byte against the hand-written golden,
 * with an empty log, and through its progress callback. The reader tests mostly read back
 * `traceLogRtf` output and compare blocks, highlights and formats. Reading is also checked when
 * bytes are fed piecewise through a callback, when a log line holds separators, and on escapes,
 * groups and the shipped program history file.
 */
#include "admin/support/richtext.h"

#include "common/textfile.h"
#include "tests/support/testsupport.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace rl;

namespace {

// A trace log as the console writes it: ordinary messages indented, warnings and errors not.
const QStringList kLog = {
    QStringLiteral("12/12/2026 09:00:01    Runline Administrator started"),
    QStringLiteral(
        "12/12/2026 09:00:02 ERROR: Unexpected error # 53 (File not found) occurred at line 12 in X"),
    QStringLiteral("12/12/2026 09:00:03 WARNING: Site 'Paris' could not be read"),
    QStringLiteral("12/12/2026 09:00:04 warning in lower case"),
    QStringLiteral("12/12/2026 09:00:05    ERROR inside an ordinary message"),
    QStringLiteral("ERROR short line"),
    QStringLiteral("12/12/2026 09:00:06    Copied C:\\Runline\\{new} to D:\\"),
    QStringLiteral("12/12/2026 09:00:07    Caf\u00e9 \u65e5\u672c \U0001F600 done"),
};

// The rendering written out by hand: header, colour table, one paragraph a line, the closing brace.
const char* const kGolden =
    "{\\rtf1\\ansi\\deff0\\deftab720\r\n"
    "{\\fonttbl\r\n"
    "{\\f0\\fnil\\fcharset0 Verdata;}}\r\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
    "\\red0\\green255\\blue0;"
    "\\red255\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;\\red255\\green255\\blue255;"
    "\\red0\\green0\\blue128;\\red0\\green128\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue128;"
    "\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;"
    "\\red192\\green192\\blue192;}\r\n"
    "\\deflang2057\\pard\r\n"
    "\\plain\\f0\\fs20 12/12/2026 09:00:01    Runline Administrator started\\par\r\n"
    "\\plain\\f0\\fs20\\highlight6\\cf1 12/12/2026 09:00:02 ERROR: Unexpected error # 53 (File not found) "
    "occurred "
    "at line 12 in X\\par\r\n"
    "\\plain\\f0\\fs20\\highlight7\\cf1 12/12/2026 09:00:03 WARNING: Site 'Paris' could not be read\\par\r\n"
    "\\plain\\f0\\fs20\\highlight7\\cf1 12/12/2026 09:00:04 warning in lower case\\par\r\n"
    "\\plain\\f0\\fs20 12/12/2026 09:00:05    ERROR inside an ordinary message\\par\r\n"
    "\\plain\\f0\\fs20 ERROR short line\\par\r\n"
    "\\plain\\f0\\fs20 12/12/2026 09:00:06    Copied C:\\\\Runline\\\\\\{new\\} to D:\\\\\\par\r\n"
    "\\plain\\f0\\fs20 12/12/2026 09:00:07    Caf\\u233? \\u26085?\\u26412? \\u-10179?\\u-8704? done\\par\r\n"
    "}\r\n";

// Returns the document on the heap so tests can read small hand-written snippets in one expression
// and keep the result.
std::unique_ptr<QTextDocument> readBack(const QByteArray& rtf) {
    auto document = std::make_unique<QTextDocument>();
    readRtf(rtf, *document);
    return document;
}

} // namespace

TEST(TraceLogRtf, RendersTheLogByteForByte) {
    EXPECT_EQ(traceLogRtf(kLog), QByteArray(kGolden));
}

TEST(TraceLogRtf, AnEmptyLogGivesTheHeaderAndTheClosingBrace) {
    const QByteArray rtf = traceLogRtf({});
    // The golden cut before its first "\plain" is the header through "\deflang2057\pard\r\n"; with
    // no log lines only "}\r\n" follows, so the header's five lines plus the brace give the six
    // counted lines.
    EXPECT_EQ(rtf, QByteArray(kGolden).left(QByteArray(kGolden).indexOf("\\plain")) + "}\r\n");
    EXPECT_EQ(splitLines(QString::fromLatin1(rtf)).size(), 6);
}

TEST(TraceLogRtf, CountsCharactersReadWithoutLineEnds) {
    QList<qsizetype> counts;
    // The callback receives a running total, not a per-line count: "abc" gives 3, the empty line
    // adds nothing and gives 3 again, and "de" brings it to 5.
    traceLogRtf({QStringLiteral("abc"), QString(), QStringLiteral("de")},
                [&](qsizetype read) { counts << read; });
    EXPECT_EQ(counts, (QList<qsizetype>{3, 3, 5}));
}

TEST(RtfReader, ShowsTheLogWithItsHighlightsAndTextAsWritten) {
    QTextDocument document;
    readRtf(traceLogRtf(kLog), document);
    // One block a line, and the empty one the last paragraph mark opens.
    ASSERT_EQ(document.blockCount(), kLog.size() + 1);
    // Backgrounds follow the golden's colour table: \highlight6 is (255,0,0) and \highlight7 is
    // (255,255,0), with \cf1 black text. "ERROR" inside an indented message, or at the start of a
    // line without a timestamp, gets no highlight.
    const struct {
        int line;
        QColor background; // invalid: no highlight
    } cases[] = {
        {0, QColor()},
        {1, QColor(255, 0, 0)},
        {2, QColor(255, 255, 0)},
        {3, QColor(255, 255, 0)},
        {4, QColor()},
        {5, QColor()},
        {6, QColor()},
        {7, QColor()},
    };
    for (const auto& c : cases) {
        const QTextBlock block = document.findBlockByNumber(c.line);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(block.text(), kLog[c.line]);
        const QTextCharFormat format = block.begin().fragment().charFormat();
        // \fs20 is in half-points, so every line reads back at 10 points.
        EXPECT_DOUBLE_EQ(format.fontPointSize(), 10.0);
        if (c.background.isValid()) {
            EXPECT_EQ(format.background().color(), c.background);
            EXPECT_EQ(format.foreground().color(), QColor(0, 0, 0));
        } else {
            EXPECT_EQ(format.background().style(), Qt::NoBrush);
        }
    }
}

TEST(RtfReader, ReadingInPiecesGivesTheDocumentReadWhole) {
    const QByteArray rtf = traceLogRtf(kLog);
    QTextDocument whole;
    readRtf(rtf, whole);
    // Splitting on '\n' leaves each '\r' in place, and the loop below restores every '\n' except
    // after the last element. The rejoined pieces therefore equal the original bytes, whatever the
    // piece size.
    const QList<QByteArray> lines = rtf.split('\n');
    // A piece of one line, of a few lines, and the whole at once.
    for (const int linesPerPiece : {1, 3, static_cast<int>(lines.size())}) {
        SCOPED_TRACE(linesPerPiece);
        qsizetype next = 0;
        QTextDocument pieces;
        readRtf(
            [&](QByteArray& piece) {
                piece.clear();
                for (int i = 0; i < linesPerPiece && next < lines.size(); ++i, ++next)
                    piece += lines[next] + (next + 1 < lines.size() ? "\n" : "");
                // An empty piece ends the input, so the reader stops once every line has been
                // handed over.
                return !piece.isEmpty();
            },
            pieces);
        // Comparing HTML makes formats as well as text match, so a group or control word split
        // across pieces must still apply.
        EXPECT_EQ(pieces.toHtml(), whole.toHtml());
    }
}

TEST(RtfReader, ALogLineHoldingASeparatorShowsAsOneLine) {
    // Each of these would otherwise start a paragraph or a line of its own in the text engine.
    const char16_t separators[] = {u'\u2029', u'\u2028', u'\u0085', u'\u000b',
                                   u'\u000c', u'\ufdd0', u'\ufdd1'};
    for (const char16_t separator : separators) {
        SCOPED_TRACE(static_cast<int>(separator));
        const QString line = QStringLiteral("12/12/2026 09:00:01    before") + QChar(separator) +
                             QStringLiteral("after");
        QTextDocument document;
        readRtf(traceLogRtf({line, QStringLiteral("12/12/2026 09:00:02    next")}), document);
        // Forces layout so the block's `lineCount()` below reflects real line breaking rather than
        // an unlaid-out block.
        document.documentLayout()->documentSize(); // lays the whole document out
        ASSERT_EQ(document.blockCount(), 3);
        const QTextBlock first = document.firstBlock();
        // Each separator reads back as a plain space, so the log line stays one block on one
        // laid-out line.
        EXPECT_EQ(first.text(), QStringLiteral("12/12/2026 09:00:01    before after"));
        EXPECT_EQ(first.layout()->lineCount(), 1);
        EXPECT_EQ(first.next().text(), QStringLiteral("12/12/2026 09:00:02    next"));
    }
    // The document's own line break still breaks the line.
    const auto document = readBack("{\\rtf1 one\\line two\\par}");
    // An explicit \line, unlike a separator inside the text, becomes U+2028 within the same block.
    EXPECT_EQ(document->firstBlock().text(), QStringLiteral("one\u2028two"));
}

TEST(RtfReader, ReadsTheSubsetsEscapesAndGroups) {
    const struct {
        const char* rtf;
        const char16_t* text;
    } cases[] = {
        {"{\\rtf1 a\\'e9b}", u"a\u00e9b"},              // a Windows-1252 byte
        {"{\\rtf1 \\uc0\\u8364 x}", u"\u20acx"},        // no replacement character to skip
        {"{\\rtf1 \\u8364?\\'80x}", u"\u20ac\u20acx"},  // the replacement is skipped, not the next one
        {"{\\rtf1 a{\\*\\generator Writer;}b}", u"ab"}, // an ignorable destination
        {"{\\rtf1 a\\tab b\\~c}", u"a\tb\u00a0c"},
        {"{\\rtf1 \\\\\\{\\}}", u"\\{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(readBack(c.rtf)->toRawText(), QString::fromUtf16(c.text));
    }
}

TEST(RtfReader, BoldAndColoursEndWithTheirGroup) {
    // Bold and \cf1 (blue from the colour table) are set inside an inner group and must end with
    // it.
    const auto document = readBack("{\\rtf1{\\colortbl;\\red0\\green0\\blue255;}{\\b\\cf1 Bold} plain\\par}");
    const QTextBlock block = document->firstBlock();
    ASSERT_EQ(block.text(), QStringLiteral("Bold plain"));
    auto it = block.begin();
    EXPECT_EQ(it.fragment().text(), QStringLiteral("Bold"));
    EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(it.fragment().charFormat().foreground().color(), QColor(0, 0, 255));
    ++it;
    // The text after the group forms its own fragment at normal weight, showing the group's
    // formatting was restored on close.
    EXPECT_EQ(it.fragment().text(), QStringLiteral(" plain"));
    EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Normal);
}

TEST(RtfReader, TheShippedProgramHistoryReadsAsText) {
    // `RUNLINE_ABOUT_DOCUMENT` is expected to name the program history file; an empty read fails
    // the test before any parsing.
    const QByteArray rtf = rltest::fileBytes(QStringLiteral(RUNLINE_ABOUT_DOCUMENT));
    ASSERT_FALSE(rtf.isEmpty());
    const auto document = readBack(rtf);
    const QString text = document->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Runline \u2013 Program History")));
    EXPECT_TRUE(text.contains(QStringLiteral("Version 1.0.0")));
    // Nothing of the markup shows through.
    EXPECT_FALSE(text.contains(QLatin1Char('\\')));
    EXPECT_FALSE(text.contains(QLatin1Char('{')));
    // The document's first fragment is bold, so formatting from the real file is applied, not just
    // its text.
    EXPECT_EQ(document->firstBlock().begin().fragment().charFormat().fontWeight(), QFont::Bold);
}
