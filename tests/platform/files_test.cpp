#include "platform/files.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <sys/stat.h>

namespace {

void setModified(const QString& path, time_t seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST(PlatformFiles, StampsTellVersionsWithinTheSameSecondApart) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("runlinemessage.rnl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Info\r\n");
    file.close();
    setModified(path, 1700000000, 100);
    const auto first = platform::fileStamp(path);
    setModified(path, 1700000000, 200);
    const auto second = platform::fileStamp(path);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(second->modifiedNs, 1700000000LL * 1000000000LL + 200);
    EXPECT_EQ(second->size, 6);
    EXPECT_FALSE(platform::fileStamp(dir.filePath(QStringLiteral("missing"))).has_value());
}

TEST(PlatformFiles, AnExclusiveLogIsEmptiedOnlyOnceLocked) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("agent.log"));
    platform::ExclusiveLogFile first;
    ASSERT_TRUE(first.open(path));
    ASSERT_TRUE(first.write("first\r\n"));
    platform::ExclusiveLogFile second;
    EXPECT_FALSE(second.open(path));
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_EQ(reader.readAll(), QByteArray("first\r\n"));
    first.close();
    EXPECT_TRUE(second.open(path));
    EXPECT_EQ(QFile(path).size(), 0);
}

TEST(PlatformFiles, AnAppendWaitsForAnotherLockOnlySoLongAndThenWritesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MessageLog.txt"));
    const int fd = platform::openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(platform::appendWhole(fd, "row one\r\n"), 0);
    // Another program of ours, stopped while it holds the lock.
    const int other = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    bool partLeft = true;
    EXPECT_EQ(platform::appendWhole(fd, "row two\r\n", &partLeft, 50), EWOULDBLOCK);
    EXPECT_FALSE(partLeft);
    ::flock(other, LOCK_UN);
    ::close(other);
    ASSERT_EQ(platform::appendWhole(fd, "row three\r\n"), 0);
    ::close(fd);
    EXPECT_EQ(rltest::fileBytes(path), QByteArray("row one\r\nrow three\r\n"));
}

TEST(PlatformFiles, AnAppendThatDoesNotFitLeavesNoPartOfItself) {
    // A file-size limit stands in for a full disk: the write stops part-way, as on a full disk.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MessageLog.txt"));
    const int fd = platform::openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(platform::appendWhole(fd, "row one\r\n"), 0);
    int error = 0;
    rltest::withFileSizeLimit(14, [&] { error = platform::appendWhole(fd, "row two, too long\r\n"); });
    EXPECT_EQ(error, EFBIG);
    ASSERT_EQ(platform::appendWhole(fd, "row three\r\n"), 0);
    ::close(fd);
    EXPECT_EQ(rltest::fileBytes(path), QByteArray("row one\r\nrow three\r\n"));

    // The agent's own log, written at its offset rather than appended, keeps its lines whole too.
    const QString logPath = dir.filePath(QStringLiteral("agent.log"));
    platform::ExclusiveLogFile log;
    ASSERT_TRUE(log.open(logPath));
    ASSERT_TRUE(log.write("line one\r\n"));
    bool written = true;
    rltest::withFileSizeLimit(15, [&] { written = log.write("line two, too long\r\n"); });
    EXPECT_FALSE(written);
    ASSERT_TRUE(log.write("line three\r\n"));
    log.close();
    EXPECT_EQ(rltest::fileBytes(logPath), QByteArray("line one\r\nline three\r\n"));
}

TEST(PlatformFiles, AnExclusiveLogIsNeverAFolderOrALink) {
    QTemporaryDir dir;
    platform::ExclusiveLogFile log;
    EXPECT_FALSE(log.open(dir.path()));
    const QString target = dir.filePath(QStringLiteral("target"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("link.log"))));
    EXPECT_FALSE(log.open(dir.filePath(QStringLiteral("link.log"))));
    EXPECT_EQ(QFile(target).size(), 4);

    // Another user's named pipe in the shared folder must not hold the agent's start-up.
    bool opened = true;
    EXPECT_TRUE(rltest::returnsPromptlyOnPipe(dir.filePath(QStringLiteral("pipe.log")),
                                              [&] { opened = log.open(dir.filePath(QStringLiteral("pipe.log"))); }));
    EXPECT_FALSE(opened);
}

// The administrators' folder shared through its group (set-group-id): what the programs make or
// rewrite there is the group's to write, and gives every other account no more than the folder
// itself does: in a folder kept for its group the Sites' passwords are read by no one else, whatever
// the umask; a share that others read (a Site's, 2775) keeps its files readable by them. A folder
// without the set-group-id bit keeps what the umask gives.
TEST(PlatformFiles, WhatIsMadeInAGroupsFolderGivesOthersNoMoreThanTheFolder) {
    const mode_t umaskBefore = ::umask(022);
    const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
    struct Case {
        mode_t folder;
        mode_t file;      // a new file, and one rewritten over an older 0664 one
        mode_t subfolder; // without the set-group-id bit that Linux adds to it
    } const cases[] = {
        {02770, 0660, 0770},
        {02750, 0660, 0770},
        {02775, 0664, 0775},
        {02771, 0660, 0771},
        {00775, 0644, 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.folder));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), c.folder), 0);
        const auto modeOf = [](const QString& path) {
            struct stat info {};
            return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 07777;
        };
        const QString appended = dir.filePath(QStringLiteral("Runline Administrator.log"));
        const int fd = platform::openRegularFile(appended, O_WRONLY | O_APPEND | O_CREAT);
        ASSERT_GE(fd, 0);
        ::close(fd);
        EXPECT_EQ(modeOf(appended), c.file) << "a file opened to append";

        const QString sites = dir.filePath(QStringLiteral("RunlineSites.ini"));
        for (const bool older : {false, true}) {
            if (older) {
                // As an earlier version made it.
                ASSERT_EQ(::chmod(QFile::encodeName(sites).constData(), 0664), 0);
            }
            platform::SaveFile file(sites);
            ASSERT_TRUE(file.open());
            ASSERT_TRUE(file.write("Head Office,ftp://ftp.example.com/,ACTIVE\r\n"));
            ASSERT_TRUE(file.commit());
            EXPECT_EQ(modeOf(sites), older && !(c.folder & S_ISGID) ? 0664 : c.file) << (older ? "rewritten" : "new");
        }

        const QString styles = dir.filePath(QStringLiteral("styles"));
        ASSERT_TRUE(platform::makeSharedFolder(styles));
        EXPECT_EQ(modeOf(styles), c.subfolder) << "a folder";
    }
}

} // namespace
