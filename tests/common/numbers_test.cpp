/*
 * Tests the numeric helpers and the error texts. Val reads a leading number; CInt and CLng round
 * halves to even and raise error 6 on overflow; CIntText takes only text that is a number as a
 * whole; Str puts a blank before non-negative numbers; errno values map to numbered errors. Each
 * test runs a table of cases and tags any failure with its input.
 */
#include "common/errors.h"
#include "common/numbers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace rl;

TEST(Val, ReadsTheLeadingNumberOnly) {
    // Blanks inside a number are skipped ("1 2 3" gives 123), and reading stops at the first
    // character that cannot continue it: "1,000" gives 1 and "12.34.56" gives 12.34.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0},           {"abc", 0},       {"12abc", 12},       {"  42  ", 42},    {"1 2 3", 123},
        {"-7", -7},        {"+3", 3},        {"12.5", 12.5},      {".5", 0.5},       {"1e3", 1000},
        {"1e", 1},         {"2.5E-1x", 0.25}, {"&H1F", 31},       {"&HFFFF", -1},    {"&O17", 15},
        {"&Hxyz", 0},      {"1,000", 1},     {"$5", 0},           {"\t9\n", 9},      {"-", 0},
        {"12.34.56", 12.34}, {"80000005", 80000005},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(WholeNumbers, RoundHalvesToTheEvenNeighbour) {
    const struct {
        double value;
        int expected;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}};
    // CInt and CLng must round alike, so every case checks both.
    for (const auto& c : cases) {
        EXPECT_EQ(CInt(c.value), c.expected) << c.value;
        EXPECT_EQ(CLng(c.value), c.expected) << c.value;
    }
}

TEST(WholeNumbers, OverflowRaisesErrorSix) {
    EXPECT_EQ(CInt(32767.4), 32767);
    EXPECT_EQ(CInt(-32768.5), -32768); // halves to even: -32768
    // 32767.5 halves to the even 32768 and so overflows, though 32767.4 fits.
    for (double bad : {32767.5, 32768.0, -32769.0, 1e300}) {
        try {
            CInt(bad);
            ADD_FAILURE() << bad;
        } catch (const RunlineError& e) {
            EXPECT_EQ(e.number(), 6);
            EXPECT_EQ(e.description(), "Overflow");
        }
    }
    EXPECT_EQ(CLng(2147483647.0), 2147483647);
    // One past the 32-bit maximum must raise the same kind of error as CInt's overflow.
    EXPECT_THROW(CLng(2147483648.0), RunlineError);
}

TEST(WholeNumbers, TextMustBeANumberAsAWhole) {
    EXPECT_EQ(CIntText(" 12 "), 12);
    // Text rounds like a number: 12.5 goes down to 12 and 13.5 goes up to 14.
    EXPECT_EQ(CIntText("12.5"), 12);
    EXPECT_EQ(CIntText("13.5"), 14);
    EXPECT_EQ(CIntText("-1"), -1);
    EXPECT_EQ(CIntText("True"), -1);
    // Error 13 is for text that is not wholly a number; error 6 on "40000" below is kept apart for
    // a number out of range.
    for (const char* bad : {"", "12abc", "abc", "1 2"}) {
        try {
            CIntText(QString::fromUtf8(bad));
            ADD_FAILURE() << bad;
        } catch (const RunlineError& e) {
            EXPECT_EQ(e.number(), 13) << bad;
        }
    }
    try {
        CIntText("40000");
        ADD_FAILURE();
    } catch (const RunlineError& e) {
        EXPECT_EQ(e.number(), 6);
    }
}

TEST(Str, LeadingBlankForNonNegative) {
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(0), " 0");
    EXPECT_EQ(Str(-5), "-5");
    EXPECT_EQ(Str(2.5), " 2.5");
}

TEST(ErrorTexts, StandardForms) {
    const RunlineError e(76);
    EXPECT_EQ(e.description(), "Path not found");
    // The text for an error object takes its line from the object, so the expected text is built
    // with e.line().
    EXPECT_EQ(unexpectedErrorText(e, "SaveSites"),
              QString("ERROR: Unexpected error # 76 (Path not found) occurred at line %1 in SaveSites").arg(e.line()));
    EXPECT_EQ(unexpectedErrorText(6, "Overflow", 12, "ReadOptions"),
              "ERROR: Unexpected error # 6 (Overflow) occurred at line 12 in ReadOptions");
    EXPECT_EQ(errorOccurredText(53, "File not found", "LoadAgentConfigFile"),
              "Error 53 (File not found) occurred in LoadAgentConfigFile");
    // A description is quoted as it stands, even one that looks like a placeholder.
    EXPECT_EQ(errorOccurredText(5, "bad %1", "X"), "Error 5 (bad %1) occurred in X");
}

TEST(ErrorTexts, ErrnoMapping) {
    // The temporary folder exists, so the missing file differs from the missing folder only by
    // whether its parent is there.
    QTemporaryDir dir;
    const QString missingFile = dir.filePath("missing.ini");
    const QString missingFolder = dir.filePath("gone/missing.ini");
    const struct {
        int err;
        QString path;
        int number;
        const char* description;
    } cases[] = {
        {ENOENT, {}, 53, "File not found"},
        {ENOENT, missingFile, 53, "File not found"},
        {ENOENT, missingFolder, 76, "Path not found"},
        {ENOTDIR, {}, 76, "Path not found"},
        {EACCES, {}, 75, "Path/File access error"},
        {EISDIR, {}, 75, "Path/File access error"},
        {ENXIO, {}, 75, "Path/File access error"},
        {ELOOP, {}, 75, "a symbolic link, not followed"},
        {ENAMETOOLONG, {}, 52, "Bad file name or number"},
        {ENOSPC, {}, 61, "Disk full"},
        {EIO, {}, 57, "Device I/O error"},
        {0, {}, 57, "Device I/O error"},
    };
    for (const auto& c : cases) {
        // An ENOENT gives 53 when the path's folder exists, and 76 when it does not or when no
        // path is given.
        const RunlineError e = errorFromErrno(c.err, c.path);
        EXPECT_EQ(e.number(), c.number) << c.err << " " << c.path.toStdString();
        EXPECT_EQ(e.description(), c.description) << c.err << " " << c.path.toStdString();
        // Both the number-only mapping and the full error must give the same number for each case.
        EXPECT_EQ(errorNumberFromErrno(c.err, c.path), c.number) << c.err;
    }
}
