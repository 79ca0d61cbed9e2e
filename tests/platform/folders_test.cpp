/*
 * Checks that the common and local application-data folders come from their environment overrides,
 * that a missing nested override folder is created, and that an override naming a plain file gives
 * an empty string. With the local override unset, XDG_DATA_HOME is returned as is.
 */
#include "platform/folders.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PlatformFolders, OverridesAreCreatedAndUnusableOnesGiveNothing) {
    QTemporaryDir dir;
    qputenv("RUNLINE_COMMON_APPDATA", dir.filePath("c/deep").toUtf8());
    qputenv("RUNLINE_LOCAL_APPDATA", dir.filePath("l").toUtf8());
    EXPECT_EQ(platform::commonAppDataFolder(), dir.filePath("c/deep"));
    EXPECT_EQ(platform::localAppDataFolder(), dir.filePath("l"));
    EXPECT_TRUE(QDir(dir.filePath("c/deep")).exists());

    // A plain file at the override path is not a folder, so the lookup below must refuse it.
    QFile(dir.filePath("file")).open(QIODevice::WriteOnly);
    qputenv("RUNLINE_COMMON_APPDATA", dir.filePath("file").toUtf8());
    EXPECT_EQ(platform::commonAppDataFolder(), QString());
    qunsetenv("RUNLINE_COMMON_APPDATA");
    qunsetenv("RUNLINE_LOCAL_APPDATA");

    qputenv("XDG_DATA_HOME", dir.filePath("xdg").toUtf8());
    EXPECT_EQ(platform::localAppDataFolder(), dir.filePath("xdg"));
    qunsetenv("XDG_DATA_HOME");
}
