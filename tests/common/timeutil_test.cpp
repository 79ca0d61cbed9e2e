/*
 * Tests the time, colour, shell-open and sleep helpers through fakes. A FakeClock fixes the moment
 * and the local offset, and the openDocument and sleepMs seams record what would be opened or
 * slept instead of doing it. One test swaps in openWithDesktopProgram and puts a scripted xdg-open
 * first on PATH. That way the real opener's exit status is exercised without a desktop.
 */
#include "common/colour.h"
#include "common/shellproc.h"
#include "common/timeutil.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace rl;

// File times count 100-nanosecond ticks: the first case is 11644473600 seconds times 10,000,000
// ticks a second. Each case is checked both ways, as text read from the clock and parsed back to a
// QDateTime.
TEST(FileTime, DecimalTicksSince1601) {
    const struct {
        QDateTime utc;
        const char* expected;
    } cases[] = {
        {QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0), Qt::UTC), "116444736000000000"},
        {QDateTime(QDate(2100, 1, 1), QTime(4, 59, 59), Qt::UTC), "157469363990000000"},
        // 2^53 ticks and more: a double would lose the last digits.
        {QDateTime(QDate(2026, 12, 12), QTime(13, 30, 16, 123), Qt::UTC), "134415558161230000"},
    };
    for (const auto& c : cases) {
        rltest::FakeClock clock(c.utc);
        EXPECT_EQ(GetCurrentFileTime(), c.expected);
        EXPECT_EQ(dateTimeFromFileTime(QString(c.expected).toLongLong()), c.utc);
    }
    // The test expects the second case's moment to map to kFileTimeNever.
    EXPECT_EQ(fileTimeFromDateTime(QDateTime(QDate(2100, 1, 1), QTime(4, 59, 59), Qt::UTC)), kFileTimeNever);
}

TEST(FileTime, UtcDateTimeHasWholeSecondsAndFormats) {
    // The second argument acts as the local offset in seconds: 23:59:58 plus 7200 gives 01:59:58
    // the next day, while GetUTCDateTime drops the 999 milliseconds.
    rltest::FakeClock clock(QDateTime(QDate(2026, 7, 4), QTime(23, 59, 58, 999), Qt::UTC), 7200);
    const QDateTime utc = GetUTCDateTime();
    EXPECT_EQ(utc, QDateTime(QDate(2026, 7, 4), QTime(23, 59, 58), Qt::UTC));
    EXPECT_EQ(formatDateTime(utc), "04/07/2026 23:59:58");
    EXPECT_EQ(formatDateTime(localNow()), "05/07/2026 01:59:58");
}

TEST(Colour, InverseDropsTheSystemFlag) {
    const struct {
        quint32 colour, inverse;
    } cases[] = {{0, 0xFFFFFF}, {0xFFFFFF, 0}, {0x123456, 0xEDCBA9}, {0x80000005, 0xFFFFFA}, {RGB(255, 0, 0), RGB(0, 255, 255)}};
    for (const auto& c : cases)
        EXPECT_EQ(InverseColor(c.colour), c.inverse) << std::hex << c.colour;
}

TEST(Colour, ColourReferencesHaveRedInTheLowByte) {
    EXPECT_EQ(colorFromColorRef(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(colorFromColorRef(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(colorRefFromColor(QColor(1, 2, 3)), 0x030201);
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    // A reference with the high bit set is resolved through the given palette; here 0x8000000F is
    // expected to give the Button colour.
    EXPECT_EQ(colorFromColorRef(0x8000000F, palette), QColor(10, 20, 30));
}

TEST(ShellOpen, MissingLocalTargetsOpenNothing) {
    QTemporaryDir dir;
    QFile(dir.filePath("there.txt")).open(QIODevice::WriteOnly);
    QStringList opened;
    seams().openDocument = [&](const QString& target) {
        opened << target;
        return true;
    };
    const struct {
        QString target;
        bool result;
    } cases[] = {
        {dir.filePath("missing.txt"), false},
        {"", false},
        {dir.filePath("there.txt"), true},
        {dir.path(), true},
        {"https://example.invalid/survey", true},
        {"file://" + dir.filePath("missing.txt"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShellOpen(c.target), c.result) << c.target.toStdString();
    EXPECT_EQ(opened, (QStringList{dir.filePath("there.txt"), dir.path(), "https://example.invalid/survey"}));
    seams().openDocument = [](const QString&) { return false; };
    EXPECT_FALSE(ShellOpen(dir.filePath("there.txt"))) << "a refusal of the desktop is passed on";
}

TEST(ShellOpen, TheOpenersExitStatusTellsWhetherAProgramTookTheDocument) {
    // The desktop's opener, as a desktop without a program for the document has it, and as one
    // that hands the document on or stays with the program it started.
    QTemporaryDir bin;
    QTemporaryDir dir;
    const QString document = dir.filePath("Runline Message Log File.html");
    ASSERT_TRUE(rltest::putBytes(document, "<html></html>"));
    const QString asked = dir.filePath("asked");
    const QByteArray oldPath = qgetenv("PATH");
    // Putting the temporary bin folder first on PATH makes the script below the xdg-open that
    // openWithDesktopProgram runs.
    qputenv("PATH", QFile::encodeName(bin.path()) + ":" + oldPath);
    seams().openDocument = openWithDesktopProgram;
    const struct {
        const char* name;
        QByteArray script;
        bool opened;
    } cases[] = {
        {"no program", "echo 'xdg-open: no method available for opening' >&2\nexit 3\n", false},
        {"handed on", "exit 0\n", true},
        {"still with its program", "exec sleep 4\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(asked);
        // The script writes its first argument to the asked file before running the case's own
        // lines. Each case therefore also checks that the document path, spaces included, was
        // passed as one argument.
        ASSERT_TRUE(rltest::putBytes(bin.filePath("xdg-open"),
                                     "#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(asked) + "'\n" + c.script));
        // Owner execute permission lets the script be run through its #! line.
        QFile::setPermissions(bin.filePath("xdg-open"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(ShellOpen(document), c.opened);
        EXPECT_EQ(rltest::fileBytes(asked), QFile::encodeName(document));
    }
    qputenv("PATH", oldPath);
    seams().openDocument = [](const QString&) { return true; };
}

TEST(SleepSeconds, RoundsToWholeMillisecondsHalvesToEven) {
    QList<int> slept;
    seams().sleepMs = [&](int ms) { slept << ms; };
    // Seconds become milliseconds rounded half to even: 0.0025 is 2.5 ms and gives 2, while 0.0035
    // is 3.5 ms and gives 4.
    for (float s : {0.5f, 0.0f, 0.0025f, 0.0035f, 1.0f})
        SleepSeconds(s);
    EXPECT_EQ(slept, (QList<int>{500, 0, 2, 4, 1000}));
}
