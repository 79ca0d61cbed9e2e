/*
 * Tests ReadPredefinedMessages, which reads RunlineMessages.ini from the all-users data folder as
 * six lines per message: caption, type, three settings and text. Lines starting with ';' are
 * passed over, and the function reports which of Info, Warning and Critical it found. The
 * no-argument form fills the global PredefinedMessages and MessageCount and traces each line it
 * reads to the trace log. The form taking a table and a count fills those instead, leaves both
 * globals alone and traces nothing. Both forms keep the same messages, stopping at the table's
 * slots and at a size limit on the file.
 */
#include "admin/data/messagesfile.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <array>
#include <functional>

#include <gtest/gtest.h>

using namespace rl;

namespace {

// The three middle parts are fixed, and the text is the caption plus " text", so a test can check
// the caption and text of any slot.
QStringList message(const QString& caption, const QString& type) {
    return {caption, type, "0", "No", "Global", caption + " text"};
}

// The lines of count messages "m0", "m1", ..., each of the type that type(i) names.
QStringList messages(int count, const std::function<QString(int)>& type) {
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << message("m" + QString::number(i), type(i));
    return lines;
}

// Temporary data folders with the trace log open.
class MessagesFileTest : public testing::Test {
protected:
    // SetDataFolders runs after the folders member has made its temporary folders, so the data
    // folder and the trace log land inside them.
    void SetUp() override {
        SetDataFolders();
        OpenLogFile();
    }
    void TearDown() override { CloseLogFile(); }

    static QString path() { return QDir(AllUsersDataFolder).filePath("RunlineMessages.ini"); }
    static QString logPath() { return QDir(AllUsersDataFolder).filePath(kTraceLogName); }

    rltest::TempDataFolders folders;
};

} // namespace

TEST(PredefinedMessages, ReadSixLinesAMessage) {
    rltest::TempDataFolders folders;
    SetDataFolders();
    const QString path = QDir(AllUsersDataFolder).filePath("RunlineMessages.ini");
    // 103 messages, two more than the table holds, each named by its index so slot 100 can be
    // checked afterwards.
    QStringList many;
    for (int i = 0; i < 103; ++i)
        many << message(QString::number(i), "Warning");

    // Type names match only in their exact case, so info counts for nothing. A partial last
    // message adds neither to the count nor to the types found.
    const struct {
        const char* name;
        QStringList lines;
        int count;
        MessageTypesFound types;
    } cases[] = {
        {"comments only", {";one", "; two", ";"}, 0, {false, false, false}},
        {"comments between parts",
         {"; head", "A", "Info", ";mid", "5", "Yes", "Regional", "Text A"},
         1,
         {true, false, false}},
        {"type case matters", message("a", "info") + message("b", "Critical"), 2, {false, false, true}},
        {"partial last message",
         message("a", "Warning") + QStringList{"b", "Info", "0"},
         1,
         {false, true, false}},
        {"past the table's 101 slots", many, 101, {false, true, false}},
    };
    // Each case rewrites the same file and reads it again, so the count and types come from that
    // file's content.
    for (const auto& c : cases) {
        writeTextLines(path, c.lines);
        EXPECT_EQ(ReadPredefinedMessages(), c.types) << c.name;
        EXPECT_EQ(MessageCount, c.count) << c.name;
    }
    // The last case filled every slot in file order.
    EXPECT_EQ(PredefinedMessages[100][MsgPartCaption], "100");
    EXPECT_EQ(PredefinedMessages[100][MsgPartText], "100 text");
}

TEST(PredefinedMessages, PartsAndTraceLines) {
    rltest::TempDataFolders folders;
    SetDataFolders();
    OpenLogFile();
    // A comment line before the first message, then one full message and only two parts of the
    // next.
    writeTextLines(QDir(AllUsersDataFolder).filePath("RunlineMessages.ini"),
                   QStringList{"; c"} + message("Fire drill", "Critical") + QStringList{"Next", "Info"});
    ReadPredefinedMessages();
    EXPECT_EQ(MessageCount, 1);
    EXPECT_EQ(PredefinedMessages[0],
              (PredefinedMessage{"Fire drill", "Critical", "0", "No", "Global", "Fire drill text"}));
    // An incomplete last message stays stored but is not counted.
    EXPECT_EQ(PredefinedMessages[1][MsgPartType], "Info");
    const QString log =
        QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    // The comment line is traced as a part of message 1 even though it is not stored. Each trace
    // line is indented four blanks and ends in CRLF.
    EXPECT_TRUE(log.contains("    Read message 1 part '; c'\r\n"));
    EXPECT_TRUE(log.contains("    Read message 2 part 'Next'\r\n"));
}

TEST(PredefinedMessages, MissingFileHoldsNone) {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    SetDataFolders();
    // A stale count of 3 shows that a missing file resets the count to 0. No message box is shown
    // for the missing file.
    MessageCount = 3;
    EXPECT_EQ(ReadPredefinedMessages(), (MessageTypesFound{false, false, false}));
    EXPECT_EQ(MessageCount, 0);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Each line of the file reads in its own encoding, whatever the lines after it hold, and a last line
// saved on Windows keeps its last letter though it has no line end.
TEST_F(MessagesFileTest, EachLineReadsInItsOwnEncodingToItsLastLetter) {
    // A complete message whose lines are all UTF-8; the second case follows it with a 0xff byte
    // that is not valid UTF-8.
    const QByteArray hello = "Hello\r\nInfo\r\n0\r\nNo\r\nGlobal\r\nHello w\xc3\xb6rld\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList texts;
    } cases[] = {
        {"a Windows-1252 last letter", "Moved\r\nInfo\r\n0\r\nNo\r\nGlobal\r\nMeeting moved to the caf\xe9",
         {"Meeting moved to the café"}},
        {"UTF-8 before a Windows-1252 line", hello + "\xff\r\nWarning\r\n0\r\nNo\r\nGlobal\r\nCaf\xe9",
         {"Hello wörld", "Café"}},
        {"the same file cut before that line", hello, {"Hello wörld"}},
    };
    // The first case shows a Windows-1252 last letter survives without a line end. The second
    // shows a UTF-8 line stays UTF-8 though a later line is not. The third shows the same UTF-8
    // line reads alike with nothing after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(rltest::putBytes(path(), c.bytes));
        ReadPredefinedMessages();
        QStringList texts;
        for (int i = 0; i < MessageCount; ++i)
            texts << PredefinedMessages[i][MsgPartText];
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(MessagesFileTest, ReadingStopsWhereTheTableOrTheFormatEndsAndTracesTheCutOnce) {
    // 103 messages: the lines of the 103rd are never read, and the cut is traced once.
    writeTextLines(path(), messages(103, [](int) { return QStringLiteral("Info"); }));
    ReadPredefinedMessages();
    QString log = QString::fromUtf8(rltest::fileBytes(logPath()));
    EXPECT_EQ(MessageCount, 101);
    // The 102nd message's caption is read and traced before the cut is noticed. Its text and every
    // line of the 103rd never reach the log.
    EXPECT_TRUE(log.contains("    Read message 102 part 'm101'\r\n"));
    EXPECT_FALSE(log.contains("m101 text"));
    EXPECT_FALSE(log.contains("m102"));
    EXPECT_EQ(log.count("WARNING: More than 101 predefined messages, the rest are ignored"), 1);

    // Two messages, then more comment than the file's 101 messages could ever need.
    const qsizetype logBefore = rltest::fileBytes(logPath()).size();
    // Messages a and b come before the 300 KB comment line, which crosses the 256 KB limit. So c
    // is never read, and Critical is reported as not found.
    QByteArray bytes = joinLinesCrlf(message("a", "Info") + message("b", "Warning"));
    bytes += ";" + QByteArray(300 * 1024, 'x') + "\r\n" + joinLinesCrlf(message("c", "Critical"));
    ASSERT_TRUE(rltest::putBytes(path(), bytes));
    EXPECT_EQ(ReadPredefinedMessages(), (MessageTypesFound{true, true, false}));
    log = QString::fromUtf8(rltest::fileBytes(logPath()).mid(logBefore));
    EXPECT_EQ(MessageCount, 2);
    EXPECT_EQ(log.count("WARNING: The predefined messages file is larger than 256 KB, the rest of it is ignored"), 1);
    // A log under 4 KB shows the oversized comment line is not traced in full.
    EXPECT_LT(log.size(), 4096);
}

TEST(PredefinedMessages, AnotherTableIsReadAloneAndQuietly) {
    rltest::TempDataFolders folders;
    SetDataFolders();
    OpenLogFile();
    writeTextLines(QDir(AllUsersDataFolder).filePath("RunlineMessages.ini"),
                   message("Fire drill", "Critical") + message("Lunch", "Info"));
    const QString logPath = QDir(AllUsersDataFolder).filePath(kTraceLogName);
    const qsizetype logBefore = rltest::fileBytes(logPath).size();
    // The console's own table holds other messages, which the reading must not look at.
    PredefinedMessages.fill(PredefinedMessage{});
    PredefinedMessages[0] = PredefinedMessage{"Old", "Warning", "0", "No", "Global", "Old text"};
    MessageCount = 1;

    // A separate table and count, as the dialog's reading uses.
    std::array<PredefinedMessage, 100> table{};
    qint16 count = 0;
    // Only Info and Critical are in the file, so Warning is reported false even though the global
    // table holds a Warning message.
    EXPECT_EQ(ReadPredefinedMessages(table, count), (MessageTypesFound{true, false, true}));

    EXPECT_EQ(count, 2);
    EXPECT_EQ(table[1][MsgPartCaption], "Lunch");
    EXPECT_EQ(PredefinedMessages[0][MsgPartCaption], "Old");
    EXPECT_EQ(MessageCount, 1);
    // The start-up traced the lines; the dialog's reading traces none of them.
    EXPECT_EQ(rltest::fileBytes(logPath).size(), logBefore);
    CloseLogFile();
}

// One reader for both: the dialog's reading keeps what the start-up keeps, and only the start-up
// traces what it found (a missing file, a table overflow, a file cut short).
TEST_F(MessagesFileTest, TheQuietReadingTakesWhatTheStartUpTakesAndTracesNothing) {
    // 103 messages alternating Warning and Info, so the quiet reading is compared across the
    // overflow cut as well.
    const QStringList many = messages(103, [](int i) { return QString(i % 2 ? "Info" : "Warning"); });
    const struct {
        const char* name;
        QByteArray bytes; // empty: no file at all
        const char* startUpTrace;
    } cases[] = {
        {"no file", {}, "WARNING: No predefined messages file '"},
        {"more than the table holds", joinLinesCrlf(many), "WARNING: More than 101 predefined messages"},
        {"more than the messages can fill",
         joinLinesCrlf(message("a", "Critical")) + ";" + QByteArray(300 * 1024, 'x') + "\r\n",
         "WARNING: The predefined messages file is larger than 256 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed first, so the no file case cannot read the previous case's file.
        QFile::remove(path());
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(rltest::putBytes(path(), c.bytes));
        }
        const qsizetype before = rltest::fileBytes(logPath()).size();
        std::array<PredefinedMessage, kMessageTableSlots> table{};
        // -1 can never be a message count, so matching MessageCount later proves the quiet reading
        // set it.
        qint16 count = -1;
        const MessageTypesFound quiet = ReadPredefinedMessages(table, count);
        // The log size is checked before the start-up reading runs, so only the quiet reading is
        // measured. Any bytes it added are printed on failure.
        EXPECT_EQ(rltest::fileBytes(logPath()).size(), before)
            << rltest::fileBytes(logPath()).mid(before).toStdString();

        EXPECT_EQ(ReadPredefinedMessages(), quiet);
        EXPECT_EQ(MessageCount, count);
        // Every slot is compared, including unused slots and a partial last message, not only the
        // counted ones.
        EXPECT_TRUE(std::equal(table.begin(), table.end(), PredefinedMessages.begin()));
        EXPECT_TRUE(QString::fromUtf8(rltest::fileBytes(logPath()).mid(before)).contains(c.startUpTrace));
    }
}
