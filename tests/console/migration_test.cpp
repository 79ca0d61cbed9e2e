#include "admin/console/migration.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace rl;
using rltest::fileBytes;

namespace {

class MigrateFilesTest : public testing::Test {
protected:
    void SetUp() override {
        SetDataFolders();
        AppTitle = QStringLiteral("Runline v1.0.0");
        for (const char* name : {"RunlineSites.ini", "MessageLog.txt", "SS000001.def", "ss000002.def",
                                 "RunlineUploadMessage.cache", "RunlineAgent.msi"})
            ASSERT_TRUE(rltest::putBytes(program.filePath(name), QByteArray("old ") + name));
        ASSERT_TRUE(rltest::putBytes(target("RunlineSites.ini"), "newer copy"));
    }
    QString target(const QString& name) const { return QDir(AllUsersDataFolder).filePath(name); }
    QString marker() const { return target("MigrateFiles.dat"); }

    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    QTemporaryDir program;
};

} // namespace

TEST_F(MigrateFilesTest, MovesTheListedFilesWhenTheMarkerIsThere) {
    EXPECT_FALSE(MigrationDue(program.path()));
    ASSERT_TRUE(rltest::putBytes(marker(), ""));
    EXPECT_TRUE(MigrationDue(program.path()));
    EXPECT_FALSE(MigrationDue(AllUsersDataFolder)) << "a program installed in the data folder never migrates";

    QStringList progress;
    EXPECT_TRUE(MigrateFiles(kMigrateFileList, program.path(), [&](const QString& t) { progress << t; }));
    for (const char* name :
         {"RunlineSites.ini", "MessageLog.txt", "SS000001.def", "ss000002.def", "RunlineUploadMessage.cache"})
        EXPECT_EQ(fileBytes(target(name)), QByteArray("old ") + name) << name;
    EXPECT_FALSE(QFile::exists(target("RunlineAgent.msi")));
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_FALSE(MigrationDue(program.path()));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(progress.first(), "Building file list...");
    EXPECT_TRUE(progress.contains("Checking 'RunlineMessages.ini' ..."));
    EXPECT_FALSE(progress.contains("Migrating 'RunlineMessages.ini' ..."));
    EXPECT_TRUE(progress.contains(" Copied 'MessageLog.txt' successfully..."));
    EXPECT_EQ(progress.last(), "Removing MigrateFiles.dat marker file...");
}

TEST_F(MigrateFilesTest, AFileThatCannotBeCopiedKeepsTheMarker) {
    ASSERT_TRUE(rltest::putBytes(marker(), ""));
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir("MessageLog.txt"));
    EXPECT_FALSE(MigrateFiles(kMigrateFileList, program.path()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              "Warning: An unexpected issue occurred attempting to migrate 'MessageLog.txt' "
              "from '" +
                  program.path() + "' to '" + AllUsersDataFolder +
                  "'\r\n\r\nError: 75 (Path/File access error)");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(QFile::exists(marker()));
    // The migration stops at the failing file (the first of the list); the next start repeats it all.
    EXPECT_EQ(fileBytes(target("RunlineSites.ini")), "newer copy");
}

TEST_F(MigrateFilesTest, AMarkerThatCannotBeRemovedIsReportedAfterTheCopies) {
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkpath("MigrateFiles.dat/held"));
    EXPECT_FALSE(MigrateFiles(kMigrateFileList, program.path()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              "Warning: An unexpected issue occurred attempting to remove 'MigrateFiles.dat' "
              "from '" +
                  AllUsersDataFolder + "'\r\n\r\nError: 75 (Path/File access error)");
    EXPECT_EQ(fileBytes(target("ss000002.def")), "old ss000002.def");
}
