#include "common/datafolders.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "platform/files.h"
#include "tests/support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>


using namespace rl;

namespace {

QString logPath() {
    return QDir(AllUsersDataFolder).filePath("Runline Administrator.log");
}

QByteArray logBytes() {
    QFile f(logPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(TraceLog, IndentsAllButWarningsAndErrors) {
    const struct {
        const char* message;
        const char* line;
    } cases[] = {
        {"", "02/01/2026 03:04:05    "},
        {"Info", "02/01/2026 03:04:05    Info"},
        {"WARNING: x", "02/01/2026 03:04:05 WARNING: x"},
        {"warning", "02/01/2026 03:04:05 warning"},
        {"Warn x", "02/01/2026 03:04:05    Warn x"},
        {"ERRORS", "02/01/2026 03:04:05 ERRORS"},
        {"error", "02/01/2026 03:04:05 error"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(traceLine("02/01/2026 03:04:05", c.message), QString::fromUtf8(c.line)) << c.message;
}

TEST(TraceLog, WritesTimeStampedCrlfLinesOnlyWhileOpen) {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock(QDateTime(QDate(2026, 3, 9), QTime(21, 5, 7), Qt::UTC), 3600);
    rltest::ScriptedMessageBoxes boxes;
    SetDataFolders();

    WriteTrace("before open");
    EXPECT_FALSE(QFile::exists(logPath()));

    OpenLogFile();
    OpenLogFile(); // a second open keeps the first
    WriteTrace("Started");
    clock.advanceMs(61000);
    WriteTrace("WARNING: late");
    EXPECT_EQ(logBytes(), QByteArray("09/03/2026 22:05:07    Started\r\n09/03/2026 22:06:08 WARNING: late\r\n"));

    CloseLogFile();
    WriteTrace("after close");
    OpenLogFile();
    WriteTrace("again");
    EXPECT_TRUE(logBytes().endsWith("WARNING: late\r\n09/03/2026 22:06:08    again\r\n"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(TraceLog, FailedOpenWarnsOnceAndTracingStaysOffUntilALaterOpen) {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    SetDataFolders();
    AppTitle = "Runline v1.0.0";
    // A folder where the log file should be: CI runs as root, so permissions cannot make it fail.
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir("Runline Administrator.log"));

    OpenLogFile();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, "Runline v1.0.0");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(boxes.shown()[0].text,
              "Warning, the Runline Log file could not be written to - Please ensure that you have appropriate "
              "'Modify' permissions within the directory that the log file is stored ('" +
                  AllUsersDataFolder + "')\r\n\r\nLogging will be disabled for this Runline session");
    EXPECT_EQ(TraceLogFileNumber, 0);
    WriteTrace("lost");
    EXPECT_EQ(boxes.shown().size(), 1) << "writing while closed is silent";

    ASSERT_TRUE(QDir(AllUsersDataFolder).rmdir("Runline Administrator.log"));
    OpenLogFile();
    WriteTrace("back");
    EXPECT_TRUE(logBytes().endsWith("   back\r\n"));
    EXPECT_FALSE(logBytes().contains("lost"));
}

TEST(TraceLog, WriteFailureBoxDoesNotTraceAgain) {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    SetDataFolders();
    OpenLogFile();
    // A file-size limit makes the write itself fail after the log was opened.
    WriteTrace("fits");
    rltest::withFileSizeLimit(QFileInfo(logPath()).size(), [] { WriteTrace("does not fit"); });

    ASSERT_EQ(boxes.shown().size(), 1);
    // The number and its description agree, as the system's other error texts quote them.
    EXPECT_EQ(boxes.shown()[0].text,
              "An unexpected error '61' (Disk full) occurred in WriteTrace while attemping to update the log "
              "file.\r\n\r\nThe error occurred while attempting to write the message 'does not fit'");
    WriteTrace("after");
    EXPECT_TRUE(logBytes().endsWith("   after\r\n")) << "the log stays open";
}

TEST(TraceLog, AFullDiskIsToldOnceUntilAWriteSucceedsAgain) {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    SetDataFolders();
    OpenLogFile();
    WriteTrace("fits");
    // A send on a full disk traces line after line.
    rltest::withFileSizeLimit(QFileInfo(logPath()).size(), [] {
        for (int i = 0; i < 33; ++i)
            WriteTrace(QString("line %1").arg(i));
    });
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.endsWith("'line 0'"));
    WriteTrace("room again");
    // After a write that succeeded, the next failure is told again.
    rltest::withFileSizeLimit(QFileInfo(logPath()).size(), [] {
        WriteTrace("full again");
        WriteTrace("still full");
    });
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].text.endsWith("'full again'"));
}

TEST(TraceLog, ALineThatDoesNotFitLeavesNoPartOfItselfForTheNextToJoin) {
    rltest::TempDataFolders folders;
    rltest::FakeClock clock(QDateTime(QDate(2026, 3, 9), QTime(21, 5, 7), Qt::UTC), 3600);
    rltest::ScriptedMessageBoxes boxes;
    SetDataFolders();
    OpenLogFile();
    WriteTrace("fits");
    // Room for a part of the next line only, as a disk that fills up part-way through the write.
    rltest::withFileSizeLimit(QFileInfo(logPath()).size() + 10, [] { WriteTrace("E-mail will be unavailable"); });
    EXPECT_EQ(boxes.shown().size(), 1);
    WriteTrace("after");
    EXPECT_EQ(logBytes(), QByteArray("09/03/2026 22:05:07    fits\r\n09/03/2026 22:05:07    after\r\n"));
}

TEST(TraceLog, ANamedPipeInTheLogsPlaceIsRefusedNotWaitedOn) {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    SetDataFolders();
    EXPECT_TRUE(rltest::returnsPromptlyOnPipe(logPath(), [] { OpenLogFile(); }));
    EXPECT_EQ(TraceLogFileNumber, 0);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Warning, the Runline Log file could not be written to"));
}

TEST(TraceLog, ALinkInTheLogsPlaceIsRefusedAndWhatItPointsAtIsLeftAlone) {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    SetDataFolders();
    // Someone who may write the all-users folder points the log's name at a file of the system's.
    QTemporaryDir elsewhere;
    const QString shadow = elsewhere.filePath("shadow");
    ASSERT_TRUE(rltest::putBytes(shadow, "root:$6$secret:19000:0:99999:7:::\n"));
    ASSERT_TRUE(QFile::link(shadow, logPath()));

    OpenLogFile();
    EXPECT_EQ(TraceLogFileNumber, 0);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Warning, the Runline Log file could not be written to"));
    WriteTrace("Started");
    EXPECT_EQ(rltest::fileBytes(shadow), QByteArray("root:$6$secret:19000:0:99999:7:::\n"));

    // Nor does a copy of the log (the viewer's, the bundle's) take the file it points at.
    QTemporaryDir copies;
    try {
        CopyTraceLog(copies.filePath("copy"));
        ADD_FAILURE() << "the link was followed";
    } catch (const RunlineError& e) {
        EXPECT_EQ(e.number(), 75);
    }
    EXPECT_FALSE(QFile::exists(copies.filePath("copy")));
    EXPECT_TRUE(QFileInfo(logPath()).isSymLink());
}

TEST(TraceLog, ACopyMadeWhileAnotherRunsKeepsEveryLineTheOuterOneKept) {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    SetDataFolders();
    OpenLogFile();
    WriteTrace("before the copies");
    QTemporaryDir copies;
    // Runs while the outer copy waits for its worker (the window's events run meanwhile).
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&copies] {
            WriteTrace("kept by the outer copy");
            CopyTraceLog(copies.filePath("inner"));
            WriteTrace("after the inner copy");
        },
        Qt::QueuedConnection);
    CopyTraceLog(copies.filePath("outer"));
    WriteTrace("after both");
    const QString log = QString::fromUtf8(logBytes());
    for (const char* line : {"before the copies", "kept by the outer copy", "after the inner copy", "after both"})
        EXPECT_EQ(log.count(QLatin1String(line)), 1) << line << "\n" << log.toStdString();
    EXPECT_LT(log.indexOf("kept by the outer copy"), log.indexOf("after the inner copy"));
    EXPECT_LT(log.indexOf("after the inner copy"), log.indexOf("after both"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(TraceLog, ALockAnotherConsoleKeepsIsAWriteThatFailedNotAWaitWithoutEnd) {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    SetDataFolders();
    OpenLogFile();
    WriteTrace("fits");
    // A second console stopped while it holds the append lock.
    const int other = ::open(QFile::encodeName(logPath()).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    WriteTrace("while locked");
    ::flock(other, LOCK_UN);
    ::close(other);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("An unexpected error '75' (")) << boxes.texts()[0].toStdString();
    WriteTrace("after");
    EXPECT_FALSE(logBytes().contains("while locked"));
    EXPECT_TRUE(logBytes().endsWith("   after\r\n"));
}

// A console that stays stopped with the lock costs one wait, not one at every line of a send; once
// a line is written again, the next lock held that way is waited for again. The waits go through
// the clock's sleep, so they are counted and take no time.
TEST(TraceLog, AfterOneLockWaitGaveUpTheNextLinesDoNotWaitAgainUntilOneIsWritten) {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    rltest::FakeClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    SetDataFolders();
    OpenLogFile();
    WriteTrace("fits");
    const int other = ::open(QFile::encodeName(logPath()).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(other, 0);
    for (int stop = 1; stop <= 2; ++stop) {
        ASSERT_EQ(::flock(other, LOCK_EX), 0);
        for (int line = 0; line < 5; ++line)
            WriteTrace("while locked");
        EXPECT_EQ(clock.sleptMs(), stop * platform::kAppendLockWaitMs) << "stop " << stop;
        ::flock(other, LOCK_UN);
        WriteTrace("written again");
    }
    ::close(other);
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_FALSE(logBytes().contains("while locked"));
    EXPECT_EQ(logBytes().count("written again"), 2);
}

TEST(UnloadOtherForms, ClosesEveryOtherFormAndOnlyForms) {
    QWidget main, config, configCase, helper;
    main.setObjectName("frmRunlineAdmin");
    config.setObjectName("frmConfig");
    configCase.setObjectName("frmrunlineadmin"); // the name compares with case
    helper.setObjectName("qt_helper");
    for (QWidget* w : {&main, &config, &configCase, &helper})
        w->show();
    UnloadOtherForms("frmRunlineAdmin");
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(config.isVisible());
    EXPECT_FALSE(configCase.isVisible());
    EXPECT_TRUE(helper.isVisible());
}

TEST(DataFolders, CreatedUnderTheOverrides) {
    rltest::TempDataFolders folders;
    SetDataFolders();
    EXPECT_EQ(AllUsersDataFolder, folders.adminAllUsers());
    EXPECT_EQ(PerUserDataFolder, folders.adminPerUser());
    EXPECT_TRUE(QFileInfo(AllUsersDataFolder).isDir());
    EXPECT_TRUE(QFileInfo(PerUserDataFolder).isDir());
    const DataFolders agent = resolveDataFolders(kAgentFolder);
    EXPECT_EQ(agent.allUsers, folders.common() + "/Quillmere/Runline Agent");
    EXPECT_EQ(agent.perUser, folders.local() + "/Quillmere/Runline Agent");
}

TEST(DataFolders, FallBackToTheProgramFolder) {
    QTemporaryDir dir;
    // Files where the base folders should be: neither can be used.
    QFile(dir.filePath("common")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("local")).open(QIODevice::WriteOnly);
    qputenv("RUNLINE_COMMON_APPDATA", dir.filePath("common").toUtf8());
    qputenv("RUNLINE_LOCAL_APPDATA", dir.filePath("local").toUtf8());
    SetDataFolders();
    qunsetenv("RUNLINE_COMMON_APPDATA");
    qunsetenv("RUNLINE_LOCAL_APPDATA");
    EXPECT_EQ(AllUsersDataFolder, QCoreApplication::applicationDirPath());
    EXPECT_EQ(PerUserDataFolder, QCoreApplication::applicationDirPath());
}

// The console traces and logs every message sent for years, and the agent logs every poll: each
// line, copy and append ends with the descriptors it started with, whether it was written or not.
TEST(TraceLog, ManyAppendsLeaveNoDescriptor) {
    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    SetDataFolders();
    OpenLogFile();
    QTemporaryDir dir;
    const QString rows = dir.filePath("MessageLog.txt");
    const QString agentLog = dir.filePath("RunlineAgent.log");
    platform::ExclusiveLogFile agent;
    ASSERT_TRUE(agent.open(agentLog));
    struct Case {
        const char* name;
        std::function<bool()> step; ///< true when the step came out as it should
    };
    const Case cases[] = {
        {"a trace line", [] { WriteTrace("Sent"); return true; }},
        {"the trace log opened again", [] { OpenLogFile(); return true; }},
        {"the trace log copied for the viewer", [&] { return CopyTraceLog(dir.filePath("copy")) == 0; }},
        {"a message log row", [&] { appendTextLines(rows, {"row"}); return true; }},
        {"a message log row that cannot be written",
         [&] {
             try {
                 appendTextLines(dir.path(), {"row"});
             } catch (const RunlineError&) {
                 return true;
             }
             return false;
         }},
        {"an agent log line", [&] { return agent.write("poll\r\n"); }},
        {"an agent log another agent holds",
         [&] {
             platform::ExclusiveLogFile second;
             return !second.open(agentLog) && errno == EWOULDBLOCK;
         }},
        {"an agent log made anew", [&] {
             platform::ExclusiveLogFile own;
             return own.open(dir.filePath("RunlineAgent_1.log")) && own.write("poll\r\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Once first, for what is opened once for the program's life.
        EXPECT_TRUE(c.step());
        const int before = rltest::openDescriptorsBesidesThreads();
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(c.step()) << "step " << i;
        EXPECT_EQ(rltest::openDescriptorsBesidesThreads(), before);
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
    CloseLogFile();
}
