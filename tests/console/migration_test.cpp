/*
 * Tests the move of data files from the program folder to the all-users data folder. MigrationDue
 * says whether a MigrateFiles.dat marker asks for it. MigrateFiles copies each listed file that
 * exists, reports progress through an optional callback, removes the marker last, and shows a
 * warning box when a step fails. CopyFilesNotThere copies into a shared folder only names that are
 * absent there, sorting each name into copied, already there or failed. The fixture fills a
 * temporary program folder with old files and puts a newer RunlineSites.ini in the data folder.
 */
#include "admin/console/migration.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

using namespace rl;
using rltest::fileBytes;

namespace {

class MigrateFilesTest : public testing::Test {
protected:
    void SetUp() override {
        SetDataFolders();
        AppTitle = QStringLiteral("Runline v1.0.0");
        // RunlineAgent.msi is among the program files but is not expected in the data folder
        // afterwards, unlike the other five.
        for (const char* name : {"RunlineSites.ini", "MessageLog.txt", "SS000001.def", "ss000002.def",
                                 "RunlineUploadMessage.cache", "RunlineAgent.msi"})
            ASSERT_TRUE(rltest::putBytes(program.filePath(name), QByteArray("old ") + name));
        // A newer copy already in the data folder shows whether the migration overwrites an
        // existing target.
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
    // No marker exists yet, so nothing is due.
    EXPECT_FALSE(MigrationDue(program.path()));
    ASSERT_TRUE(rltest::putBytes(marker(), ""));
    EXPECT_TRUE(MigrationDue(program.path()));
    EXPECT_FALSE(MigrationDue(AllUsersDataFolder)) << "a program installed in the data folder never migrates";

    QStringList progress;
    // The old RunlineSites.ini replaces the newer copy, so an existing target is overwritten
    // rather than kept.
    EXPECT_TRUE(MigrateFiles(kMigrateFileList, program.path(), [&](const QString& t) { progress << t; }));
    for (const char* name :
         {"RunlineSites.ini", "MessageLog.txt", "SS000001.def", "ss000002.def", "RunlineUploadMessage.cache"})
        EXPECT_EQ(fileBytes(target(name)), QByteArray("old ") + name) << name;
    EXPECT_FALSE(QFile::exists(target("RunlineAgent.msi")));
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_FALSE(MigrationDue(program.path()));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(progress.first(), "Building file list...");
    // A listed name with no source file is checked but not migrated.
    EXPECT_TRUE(progress.contains("Checking 'RunlineMessages.ini' ..."));
    EXPECT_FALSE(progress.contains("Migrating 'RunlineMessages.ini' ..."));
    EXPECT_TRUE(progress.contains(" Copied 'MessageLog.txt' successfully..."));
    EXPECT_EQ(progress.last(), "Removing MigrateFiles.dat marker file...");
}

TEST_F(MigrateFilesTest, AFileThatCannotBeCopiedKeepsTheMarker) {
    ASSERT_TRUE(rltest::putBytes(marker(), ""));
    // A directory bearing the file's name stands where the copy must go, so the copy fails with
    // error 75.
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir("MessageLog.txt"));
    EXPECT_FALSE(MigrateFiles(kMigrateFileList, program.path()));
    ASSERT_EQ(boxes.shown().size(), 1);
    // The box names the file, both folders and the error, separated by CRLF pairs.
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
    // A non-empty directory named as the marker cannot be removed. The copies are still made, as
    // ss000002.def shows, and the single box is for the removal.
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkpath("MigrateFiles.dat/held"));
    EXPECT_FALSE(MigrateFiles(kMigrateFileList, program.path()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              "Warning: An unexpected issue occurred attempting to remove 'MigrateFiles.dat' "
              "from '" +
                  AllUsersDataFolder + "'\r\n\r\nError: 75 (Path/File access error)");
    EXPECT_EQ(fileBytes(target("ss000002.def")), "old ss000002.def");
}

// Another administrator's console may store a file in the shared folder after this one looked for
// that name and before it stores its own copy: theirs is kept, and counted as already there. The
// copy's opening of its own file is held (a fanotify permission event) until theirs is stored.
TEST(SharedFolderCopy, AFileStoredBetweenTheLookAndTheStoreIsKept) {
    QTemporaryDir own, shared;
    const QString name = QStringLiteral("RunlineSites.ini");
    const QString source = own.filePath(name), theirs = shared.filePath(name);
    ASSERT_TRUE(rltest::putBytes(source, "own\r\n"));
    // Permission events need FAN_CLASS_CONTENT, and fanotify_init fails without administrative
    // rights, in which case the test is skipped.
    const int watch = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (watch < 0)
        GTEST_SKIP() << "no fanotify permission events here (root only)";
    const auto closeWatch = qScopeGuard([watch] { ::close(watch); });
    // Only opens of the source file are held, so the copy blocks on opening it until this thread
    // answers.
    ASSERT_EQ(::fanotify_mark(watch, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, QFile::encodeName(source).constData()), 0);

    SharedFolderCopy result;
    // The copy runs on its own thread because its open of the source blocks until it is answered
    // here.
    std::thread copy([&] { result = CopyFilesNotThere({name}, own.path(), shared.path()); });
    // The copy has looked (the name was free) and opens its file: theirs comes now.
    pollfd ready{watch, POLLIN, 0};
    bool held = false;
    // Waits up to 30 seconds for the held open; if none comes, held stays false and the test fails
    // after the join.
    if (::poll(&ready, 1, 30000) == 1) {
        // The buffer is aligned for the event header it is read as.
        alignas(fanotify_event_metadata) char buffer[4096];
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        const auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer);
        if (got > 0 && FAN_EVENT_OK(event, got) && (event->mask & FAN_OPEN_PERM)) {
            held = true;
            // The name must still be free when the copy opens its source, or the race would not be
            // exercised.
            EXPECT_FALSE(QFile::exists(theirs));
            EXPECT_TRUE(rltest::putBytes(theirs, "theirs\r\n"));
            // Allowing the open lets the copy go on after theirs is stored, and the event's own
            // file descriptor is closed afterwards.
            const fanotify_response allow{event->fd, FAN_ALLOW};
            EXPECT_EQ(::write(watch, &allow, sizeof allow), static_cast<ssize_t>(sizeof allow));
            ::close(event->fd);
        }
    }
    ::fanotify_mark(watch, FAN_MARK_REMOVE, FAN_OPEN_PERM, AT_FDCWD, QFile::encodeName(source).constData());
    copy.join();
    ASSERT_TRUE(held) << "the copy never opened its file";
    // Their content survives, and the name counts as already there rather than copied or failed.
    EXPECT_EQ(fileBytes(theirs), "theirs\r\n");
    EXPECT_EQ(result.alreadyThere, QStringList{name});
    EXPECT_TRUE(result.copied.isEmpty());
    EXPECT_TRUE(result.failed.isEmpty()) << result.failed.join(QLatin1Char(' ')).toStdString();
    // Nothing of the copy is left beside it.
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{name});
}
