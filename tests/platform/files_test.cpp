#include "platform/files.h"
#include "tests/support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <fcntl.h>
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

} // namespace
