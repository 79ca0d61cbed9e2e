#include "common/mcf.h"
#include "common/textfile.h"

#include <gtest/gtest.h>

using namespace rl;

namespace {

// A message file as the send writes it: 29 lines, each ended by CR LF.
const QStringList kLines = {"Info", "Lunch is served in the canteen", "TIME OFF", "TIMEOUT NEVER", "0", "16777215", "130",
                            "80", "Arial", "12", "0", "10.0.0.1-10.0.0.9", "0", "1", "1", "20", "1", "Service desk",
                            "http://intranet/help", "0", "0", "0", "0", "0", "50", "0", "1", "/srv/logo.png",
                            "157469363990000000"};

// A message file's bytes as the readers of its source take them: a share's file as it stands, a
// web answer as its text and how its bytes end.
mcf::Reading readAs(mcf::Source source, const QByteArray& bytes, bool cutAtLimit = false) {
    if (source == mcf::Source::Share)
        return mcf::readBytes(bytes);
    return mcf::readText(decodeText(bytes), lastLineEnd(bytes), source, cutAtLimit);
}

} // namespace

// Every cut of a real file: a prefix that reads whole holds only whole values, and only the cuts
// that fall right after the line end of an older layout's last line (or, on the web, the posted
// copy that lacks its last CR LF) read whole.
TEST(MessageFileReader, NoCutOfAFileReadsWholeWithACutValue) {
    const QByteArray file = joinLinesCrlf(kLines);
    ASSERT_TRUE(readAs(mcf::Source::Share, file).whole);
    ASSERT_TRUE(readAs(mcf::Source::Web, file).whole);
    for (const mcf::Source source : {mcf::Source::Share, mcf::Source::Web}) {
        SCOPED_TRACE(source == mcf::Source::Share ? "share" : "web");
        QList<qsizetype> wholeCuts;
        for (qsizetype n = 0; n < file.size(); ++n) {
            const mcf::Reading reading = readAs(source, file.left(n));
            if (!reading.whole)
                continue;
            wholeCuts << reading.lines.size();
            EXPECT_EQ(reading.lines, kLines.mid(0, reading.lines.size())) << "cut after " << n << " characters";
        }
        QList<qsizetype> expected = {7, 10, 13, 19, 25, 28};
        if (source == mcf::Source::Web)
            expected << 29;
        EXPECT_EQ(wholeCuts, expected);
    }
}

TEST(MessageFileReader, LineEndsAndTheWebLimit) {
    const QByteArray crlf = joinLinesCrlf(kLines);
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    const QByteArray thirteen = joinLinesCrlf(kLines.mid(0, 13));
    // Twenty lines, as a web answer cut at the byte limit leaves them once its unfinished line is out.
    const QByteArray twenty = joinLinesCrlf(kLines.mid(0, 20));
    // 28 whole lines (an older layout's) and a 29th of a byte-order mark and the first byte of a
    // character: its text ends with the 28th line's end, its bytes inside the 29th line.
    const QByteArray markThenCut = joinLinesCrlf(kLines.mid(0, 28)) + "\xef\xbb\xbf\xc3";
    // The same after all 29 lines: the line before the cut one is a whole expiry.
    const QByteArray markThenCutAfterExpiry = crlf + "\xef\xbb\xbf\xc3";
    const struct {
        const char* name;
        QByteArray bytes;
        mcf::Source source;
        bool cutAtLimit;
        bool whole;
    } cases[] = {
        {"CR LF", crlf, mcf::Source::Share, false, true},
        {"LF alone", lf, mcf::Source::Share, false, true},
        {"CR without its LF", crlf.chopped(1), mcf::Source::Share, false, false},
        {"no line end", crlf.chopped(2), mcf::Source::Share, false, false},
        {"web copy without its last line end", crlf.chopped(2), mcf::Source::Web, false, true},
        {"web copy cut inside the expiry", crlf.chopped(3), mcf::Source::Web, false, false},
        {"web copy, CR without its LF", crlf.chopped(1), mcf::Source::Web, false, false},
        {"older layout of 13 lines", thirteen, mcf::Source::Share, false, true},
        {"13 lines, the last without its line end", thirteen.chopped(2), mcf::Source::Web, false, false},
        {"20 lines", twenty, mcf::Source::Web, false, false},
        {"20 lines left by the byte limit", twenty, mcf::Source::Web, true, true},
        // An answer whose first line alone stands within the limit is no layout's.
        {"one line left by the byte limit", "Info\r\n", mcf::Source::Web, true, false},
        {"six lines left by the byte limit", joinLinesCrlf(kLines.mid(0, 6)), mcf::Source::Web, true, false},
        {"seven lines left by the byte limit", joinLinesCrlf(kLines.mid(0, 7)), mcf::Source::Web, true, true},
        {"six lines", joinLinesCrlf(kLines.mid(0, 6)), mcf::Source::Share, false, false},
        {"empty", QByteArray(), mcf::Source::Share, false, false},
        {"a last line of a byte-order mark and a cut character", markThenCut, mcf::Source::Share, false, false},
        {"the same on the web", markThenCut, mcf::Source::Web, false, false},
        {"the same after a whole expiry, on the web", markThenCutAfterExpiry, mcf::Source::Web, false, false},
        {"a last line of only a byte-order mark after a whole expiry, on the web", crlf + "\xef\xbb\xbf",
         mcf::Source::Web, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAs(c.source, c.bytes, c.cutAtLimit).whole, c.whole);
    }
}
