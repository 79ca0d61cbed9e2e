#include "admin/console/configbackup.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/userinputhold.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "platform/zip.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <functional>
#include <tuple>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace rl;

namespace {

// The end record of a ZIP archive that holds nothing (no ZIP writer leaves such a file behind).
const QByteArray kEmptyZip = QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');

class ConfigBackupTest : public testing::Test {
protected:
    void TearDown() override { CloseLogFile(); }
    void SetUp() override {
        SetDataFolders();
        OpenLogFile();
        AppVersion = "v1.0.0";
        AppTitle = "Runline v1.0.0";
    }
    QString dataFile(const QString& name) const { return QDir(AllUsersDataFolder).filePath(name); }
    void put(const QString& name, const QByteArray& bytes) const {
        ASSERT_TRUE(rltest::putBytes(dataFile(name), bytes)) << name.toStdString();
    }
    // An archive in the temporary folder with members of the given names and bytes.
    QString archive(const QString& fileName, const QList<QPair<QString, QByteArray>>& members) const {
        const QString sources = QDir(folders.local()).filePath("sources");
        QDir().mkpath(sources);
        QList<platform::zip::NewMember> list;
        int n = 0;
        for (const auto& [name, bytes] : members) {
            const QString source = QDir(sources).filePath(QString::number(n++));
            rltest::putBytes(source, bytes);
            list << platform::zip::NewMember{name, source};
        }
        const QString path = QDir(folders.local()).filePath(fileName);
        EXPECT_FALSE(platform::zip::writeArchive(path, list).has_value());
        return path;
    }
    // The file dialog answers with these paths, then cancels.
    void choose(QStringList paths) {
        chosen = std::deque<QString>(paths.begin(), paths.end());
        seams().openFileName = [this](const FileDialogRequest& request) {
            dialogs << request;
            if (chosen.empty())
                return QString();
            const QString next = chosen.front();
            chosen.pop_front();
            return next;
        };
    }
    // One import of this archive, with no box or file dialog left over from an earlier one.
    void importAfresh(const QString& path) {
        boxes.clear();
        dialogs.clear();
        choose({path});
        ImportConfig();
    }

    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
    rltest::FakeClock clock{QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC), 3600};
    std::deque<QString> chosen;
    QList<FileDialogRequest> dialogs;
};

} // namespace

TEST_F(ConfigBackupTest, ExportWritesEveryConfigurationFileInOrderOnTheDesktop) {
    put("RunlineAdmin.ini", "APPENDMESSAGE=\r\n");
    put("RunlineSites.ini", "London,/mnt/london,ACTIVE,0,,,,AC000000.def\r\n");
    put("RunlineMessages.ini", "Fire\r\nCritical\r\n10\r\n0\r\n0\r\nFire drill\r\n");
    put("SS000001.def", "selection");
    put("AC000001.def", "profile one");
    put("AC000000.def", "default profile");
    put("notes.txt", "not configuration");

    ExportConfig();

    const QString name = "RunlineAdminConfig-v1.0.0-20260102-040405.ZIP";
    ASSERT_EQ(boxes.texts(),
              QStringList{"The Runline Administrator configuration has been saved into a file called '" +
                          name +
                          "' on your desktop.\r\n\r\nCopy this file into a location accessible by "
                          "the Administrator installation you wish to use the same configuration for "
                          "and use the 'Tools / Import Configuration...' menu choice to import it"});
    EXPECT_EQ(boxes.shown().first().icon, MsgIcon::Information);

    QString error;
    const auto zip = platform::zip::Archive::open(QDir(folders.desktop()).filePath(name), &error);
    ASSERT_TRUE(zip) << error.toStdString();
    const QStringList expected = {"RunlineAdmin.ini", "RunlineSites.ini", "RunlineMessages.ini",
                                  "AC000000.def",     "AC000001.def",     "SS000001.def"};
    ASSERT_EQ(zip->count(), expected.size());
    for (int i = 0; i < zip->count(); ++i) {
        EXPECT_EQ(zip->name(i), expected[i]);
        EXPECT_EQ(zip->data(i, &error), rltest::fileBytes(dataFile(expected[i]))) << i;
    }
}

TEST_F(ConfigBackupTest, ExportWithoutProfilesHoldsTheThreeSettingsFiles) {
    put("RunlineAdmin.ini", "a");
    put("RunlineSites.ini", "b");
    put("RunlineMessages.ini", "c");
    EXPECT_EQ(configMemberNames(AllUsersDataFolder),
              (QStringList{"RunlineAdmin.ini", "RunlineSites.ini", "RunlineMessages.ini"}));
}

TEST_F(ConfigBackupTest, ExportThatCannotWriteReportsAndLeavesNothing) {
    put("RunlineAdmin.ini", "a");
    // A folder in the archive's place: the archive cannot be written.
    ASSERT_TRUE(
        QDir().mkpath(QDir(folders.desktop()).filePath("RunlineAdminConfig-v1.0.0-20260102-040405.ZIP")));
    ExportConfig();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.texts().first().startsWith("ERROR: Unexpected error # "))
        << boxes.texts().first().toStdString();
    EXPECT_TRUE(boxes.texts().first().endsWith(" in ExportConfig"));
}

TEST_F(ConfigBackupTest, MemberNamesThatMayBeRestored) {
    const struct {
        const char* name;
        bool passes;
    } cases[] = {
        {"RunlineAdmin.ini", true},
        {"runlinesites.ini", true},
        {"RUNLINEMESSAGES.INI", true},
        {"sites.ini", false},
        {"ini", false},
        {"a", false},
        {"RunlineSites", false},
        {"xRunlineSites.ini", false},
        {"RunlineSites.ini ", false},
        {"runlineadmin.ini|runlinesites.ini", false},
        {".def", false},
        {".DEF", false},
        {"AC000123.def", true},
        {"SS000001.DEF", true},
        {"notes.txt", false},
        {"", false},
        {"sub/AC000001.def", false},
        {"sub\\AC000001.def", false},
        {"../evil.def", false},
        {"/etc/evil.def", false},
        {"..def", false},
        {"C:evil.def", false},
        {"sub/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isConfigMemberName(c.name), c.passes) << c.name;
}

TEST_F(ConfigBackupTest, ImportRefusesWhatIsNotABackupAndAsksAgain) {
    const QString notZip = QDir(folders.local()).filePath("RunlineAdminConfig-text.zip");
    ASSERT_TRUE(rltest::putBytes(notZip, "just some text\r\n"));
    const QString empty = QDir(folders.local()).filePath("RunlineAdminConfig-empty.zip");
    ASSERT_TRUE(rltest::putBytes(empty, kEmptyZip));
    const struct {
        const char* name;
        QString path;
        QString text;
        bool traced;
    } cases[] = {
        {"not a zip", notZip,
         "Sorry - the file '" + notZip +
             "' doesn't appear to be a valid archive or it may be damaged - please choose a different file.",
         true},
        {"empty", empty,
         "Sorry - the archive '" + empty +
             "' doesn't appear to contain any files or may be damaged - please choose a different file.",
         false},
        {"member in a sub-folder",
         archive("sub.zip", {{"RunlineSites.ini", "x"}, {"profiles/AC000001.def", "y"}}),
         "Sorry - the archive '" + QDir(folders.local()).filePath("sub.zip") +
             "' doesn't appear to be a valid Runline Configuration backup - please choose a different file.",
         false},
        {"member outside the folder", archive("evil.zip", {{"../evil.def", "z"}}),
         "Sorry - the archive '" + QDir(folders.local()).filePath("evil.zip") +
             "' doesn't appear to be a valid Runline Configuration backup - please choose a different file.",
         false},
    };
    put("RunlineSites.ini", "kept");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        importAfresh(c.path);
        EXPECT_EQ(boxes.texts(), QStringList{c.text});
        EXPECT_EQ(boxes.shown().first().icon, MsgIcon::Exclamation);
        const QString log = QString::fromUtf8(rltest::fileBytes(dataFile("Runline Administrator.log")));
        EXPECT_EQ(log.contains(c.text), c.traced);
        if (c.traced) {
            // With the reason the archive could not be opened.
            EXPECT_TRUE(
                log.contains("WARNING: The archive '" + c.path + "' cannot be read: Not a zip archive"))
                << log.toStdString();
        }
        // The dialog opened again after the refusal, and its cancel ended the import quietly.
        EXPECT_EQ(dialogs.size(), 2);
    }
    EXPECT_EQ(rltest::fileBytes(dataFile("RunlineSites.ini")), "kept");
    EXPECT_FALSE(QFile::exists(QDir(folders.common()).filePath("evil.def")));
    EXPECT_FALSE(QFile::exists(QDir(AllUsersDataFolder).filePath("../evil.def")));
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_EQ(dialogs.first().title,
              "Please select a previously exported Runline Administrator configuration file");
    EXPECT_EQ(dialogs.first().folder, folders.desktop());
}

TEST_F(ConfigBackupTest, ImportRestoresAfterYesAndChangesNothingAfterNo) {
    put("RunlineSites.ini", "old sites");
    put("RunlineAdmin.ini", "old admin");
    put("AC000005.def", "unrelated profile");
    const QString path =
        archive("RunlineAdminConfig-v1.0.0-20260101-120000.ZIP",
                {{"runlinesites.ini", "new sites"}, {"AC000000.def", "new default"}});

    choose({path});
    boxes.answer(MsgAnswer::No);
    ImportConfig();
    EXPECT_EQ(boxes.texts(),
              (QStringList{"You are just about to overwrite your current Runline Administrator "
                           "configuration with that stored in '" +
                               path + "'\r\n\r\nAre you sure you wish to continue?",
                           "Configuration update has been cancelled"}));
    EXPECT_EQ(boxes.shown().first().buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.shown().first().icon, MsgIcon::Question);
    EXPECT_EQ(rltest::fileBytes(dataFile("RunlineSites.ini")), "old sites");
    EXPECT_FALSE(QFile::exists(dataFile("AC000000.def")));

    boxes.clear();
    choose({path});
    boxes.answer(MsgAnswer::Yes);
    ImportConfig();
    EXPECT_EQ(boxes.texts().value(1),
              "Runline Administrator configuration has been updated.\r\n\r\nPlease note that "
              "you'll need to restart Runline before the new configuration is active.");
    // The member in other case replaced the file the console reads, and made no second one.
    EXPECT_EQ(rltest::fileBytes(dataFile("RunlineSites.ini")), "new sites");
    EXPECT_FALSE(QFile::exists(dataFile("runlinesites.ini")));
    EXPECT_EQ(rltest::fileBytes(dataFile("AC000000.def")), "new default");
    EXPECT_EQ(rltest::fileBytes(dataFile("RunlineAdmin.ini")), "old admin");
    EXPECT_EQ(rltest::fileBytes(dataFile("AC000005.def")), "unrelated profile");
}

TEST_F(ConfigBackupTest, ExportedArchiveImportsBack) {
    put("RunlineAdmin.ini", "admin");
    put("RunlineSites.ini", "sites");
    put("RunlineMessages.ini", "messages");
    put("AC000000.def", "default");
    ExportConfig();
    const QString exported =
        QDir(folders.desktop()).filePath("RunlineAdminConfig-v1.0.0-20260102-040405.ZIP");
    ASSERT_TRUE(QFile::exists(exported));
    put("RunlineSites.ini", "changed");
    put("AC000000.def", "changed");

    boxes.clear();
    choose({exported});
    ImportConfig(); // the scripted boxes answer the question with Yes
    EXPECT_EQ(rltest::fileBytes(dataFile("RunlineSites.ini")), "sites");
    EXPECT_EQ(rltest::fileBytes(dataFile("AC000000.def")), "default");
}

namespace {

// Sets the size that the archive's directory and the member's own header give for every member
// named name: a forged archive that says less than it holds.
void understate(const QString& archivePath, const QByteArray& name, quint32 size) {
    QByteArray bytes = rltest::fileBytes(archivePath);
    const auto put32 = [&bytes](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const auto get16 = [&bytes](qsizetype at) {
        return static_cast<quint8>(bytes[at]) | (static_cast<quint8>(bytes[at + 1]) << 8);
    };
    int patched = 0;
    for (const auto& [signature, sizeAt, nameLengthAt, nameAt] :
         {std::tuple{QByteArray("PK\x03\x04", 4), 22, 26, 30}, std::tuple{QByteArray("PK\x01\x02", 4), 24, 28, 46}}) {
        for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            if (bytes.mid(at + nameAt, get16(at + nameLengthAt)) != name)
                continue;
            put32(at + sizeAt, size);
            ++patched;
        }
    }
    ASSERT_EQ(patched, 2) << name.toStdString();
    ASSERT_TRUE(rltest::putBytes(archivePath, bytes));
}

} // namespace

TEST_F(ConfigBackupTest, ImportRefusesMembersLargerThanTheConsoleEverReads) {
    const struct {
        const char* name;
        qsizetype limit;
    } files[] = {
        {"RunlineAdmin.ini", 64 * 1024},
        {"RunlineSites.ini", 256 * 1024},
        {"runlinemessages.ini", 256 * 1024},
        {"AC000001.def", 64 * 1024},
        {"SS000001.def", 64 * 1024},
    };
    put("RunlineAdmin.ini", "old admin");
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // One byte over the limit: refused before the question, and nothing is written.
        const QString tooLarge = archive("large.zip", {{"AC000002.def", "small"}, {f.name, QByteArray(f.limit + 1, ';')}});
        importAfresh(tooLarge);
        EXPECT_EQ(boxes.texts(), QStringList{"Sorry - the archive '" + tooLarge +
                                             "' doesn't appear to be a valid Runline Configuration backup - please "
                                             "choose a different file."});
        EXPECT_EQ(dialogs.size(), 2);
        EXPECT_FALSE(QFile::exists(dataFile("AC000002.def")));
        EXPECT_EQ(rltest::fileBytes(dataFile("RunlineAdmin.ini")), "old admin");

        // At the limit it is restored.
        const QString atLimit = archive("limit.zip", {{f.name, QByteArray(f.limit, ';')}});
        boxes.clear();
        choose({atLimit});
        ImportConfig();
        EXPECT_EQ(boxes.texts().size(), 2);
        EXPECT_EQ(rltest::fileBytes(findFileNoCase(AllUsersDataFolder, f.name)).size(), f.limit);
        put("RunlineAdmin.ini", "old admin");
    }
}

TEST_F(ConfigBackupTest, ImportOfAnArchiveThatHoldsMoreThanItSaysWritesNothing) {
    put("RunlineSites.ini", "old sites");
    put("RunlineAdmin.ini", "old admin");
    // A small member that is fine, then one that says 100 bytes and holds 2 MB.
    const QString forged = archive("RunlineAdminConfig-forged.zip",
                                   {{"RunlineAdmin.ini", "new admin"}, {"RunlineSites.ini", QByteArray(2 * 1024 * 1024, 'x')}});
    understate(forged, "RunlineSites.ini", 100);
    choose({forged});
    ImportConfig(); // the question is answered Yes
    const QString damaged = "Sorry - the file '" + forged +
                            "' doesn't appear to be a valid archive or it may be damaged - please choose a different "
                            "file.";
    ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join("\n").toStdString();
    EXPECT_EQ(boxes.texts()[1], damaged);
    EXPECT_EQ(dialogs.size(), 2);
    const QString log = QString::fromUtf8(rltest::fileBytes(dataFile("Runline Administrator.log")));
    EXPECT_TRUE(log.contains(damaged));
    // The trace says which member gave the archive away, and how.
    EXPECT_TRUE(
        log.contains("WARNING: The archive '" + forged +
                     "' cannot be read: member 'RunlineSites.ini': the member is larger than 262144 bytes"))
        << log.toStdString();
    // Whole or nothing: the member that was fine is not written either.
    EXPECT_EQ(rltest::fileBytes(dataFile("RunlineSites.ini")), "old sites");
    EXPECT_EQ(rltest::fileBytes(dataFile("RunlineAdmin.ini")), "old admin");
}

TEST_F(ConfigBackupTest, TheWindowKeepsAnsweringWhileTheArchiveIsExtracted) {
    put("RunlineSites.ini", "old sites");
    const QString path = archive("RunlineAdminConfig-v1.0.0-20260101-120000.ZIP", {{"RunlineSites.ini", "new sites"}});
    // An event the window's thread would handle as soon as it runs its event loop: the file
    // dialog and the boxes are scripted, so only the extraction's wait can let it through.
    bool answered = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&answered] { answered = true; }, Qt::QueuedConnection);
    choose({path});
    ImportConfig();
    EXPECT_TRUE(answered);
    EXPECT_EQ(rltest::fileBytes(dataFile("RunlineSites.ini")), "new sites");
    QCoreApplication::processEvents();
}

namespace {

// Stores into the member named name the system that made it and its attributes (the high half a
// Unix file mode, the low half MS-DOS attributes), as a ZIP tool of that system keeps them.
void markMember(const QString& archivePath, const QByteArray& name, quint8 madeBy, quint32 attributes) {
    QByteArray bytes = rltest::fileBytes(archivePath);
    const QByteArray central("PK\x01\x02", 4);
    const auto get16 = [&bytes](qsizetype at) {
        return static_cast<quint8>(bytes[at]) | (static_cast<quint8>(bytes[at + 1]) << 8);
    };
    int patched = 0;
    for (qsizetype at = bytes.indexOf(central); at >= 0; at = bytes.indexOf(central, at + 4)) {
        if (bytes.mid(at + 46, get16(at + 28)) != name)
            continue;
        bytes[at + 5] = static_cast<char>(madeBy);
        for (int i = 0; i < 4; ++i)
            bytes[at + 38 + i] = static_cast<char>((attributes >> (8 * i)) & 0xFF);
        ++patched;
    }
    ASSERT_EQ(patched, 1) << name.toStdString();
    ASSERT_TRUE(rltest::putBytes(archivePath, bytes));
}

// A symbolic link made on a Unix system: its data is the text of the link's target.
void markAsLink(const QString& archivePath, const QByteArray& name) {
    markMember(archivePath, name, 3, quint32(0120777) << 16);
}

} // namespace

TEST_F(ConfigBackupTest, ImportRefusesLinksAndNamesGivenTwice) {
    const QString linked =
        archive("linked.zip", {{"AC000001.def", "profile"}, {"RunlineSites.ini", "/etc/passwd"}});
    markAsLink(linked, "RunlineSites.ini");
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"a member that is a symbolic link", linked},
        {"one name twice in different letter case",
         archive("twice.zip",
                 {{"RunlineSites.ini", "first"}, {"AC000001.def", "profile"}, {"runlinesites.INI", "last"}})},
        {"one profile twice", archive("profile.zip", {{"AC000001.def", "first"}, {"ac000001.def", "last"}})},
    };
    put("RunlineSites.ini", "kept");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        importAfresh(c.path);
        EXPECT_EQ(boxes.texts(),
                  QStringList{"Sorry - the archive '" + c.path +
                              "' doesn't appear to be a valid Runline Configuration backup - please "
                              "choose a different file."});
        EXPECT_EQ(dialogs.size(), 2);
        EXPECT_EQ(rltest::fileBytes(dataFile("RunlineSites.ini")), "kept");
        EXPECT_FALSE(QFile::exists(dataFile("AC000001.def")));
        // Nor does the restore itself take such an archive, whoever calls it.
        QString error;
        const auto zip = platform::zip::Archive::open(c.path, &error);
        ASSERT_TRUE(zip) << error.toStdString();
        EXPECT_THROW(extractConfigArchive(*zip, AllUsersDataFolder), DamagedConfigArchive);
        EXPECT_EQ(rltest::fileBytes(dataFile("RunlineSites.ini")), "kept");
    }
}

// Whatever system an archive says made a member, a stored mode that says link, folder or special
// file is believed (as unzip believes it), and so are the MS-DOS folder and reparse-point marks;
// an ordinary file's marks pass.
TEST_F(ConfigBackupTest, ImportRefusesMembersMarkedAsLinkFolderOrSpecialByAnySystem) {
    constexpr quint32 link = quint32(0120777) << 16;
    const struct {
        const char* name;
        quint8 madeBy;
        quint32 attributes;
        bool refused;
    } cases[] = {
        {"a link made on an Amiga", 1, link, true},
        {"a link made on OpenVMS", 2, link, true},
        {"a link made on an Atari ST", 5, link, true},
        {"a link made on BeOS", 16, link, true},
        {"a link made on OS X", 19, link, true},
        {"a link made by a system the format does not name", 30, link, true},
        {"a folder made on Unix", 3, quint32(040755) << 16, true},
        {"a named pipe made on VFAT", 14, quint32(010644) << 16, true},
        {"a device made on BeOS", 16, quint32(020644) << 16, true},
        {"an MS-DOS folder", 0, 0x10, true},
        {"a Windows reparse point", 10, 0x400 | 0x20, true},
        {"an ordinary file made on BeOS", 16, (quint32(0100644) << 16) | 0x20, false},
        {"an ordinary MS-DOS file, read-only and archived", 0, 0x21, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = archive("marked.zip", {{"AC000001.def", "profile"}, {"RunlineSites.ini", "sites"}});
        markMember(path, "RunlineSites.ini", c.madeBy, c.attributes);
        QString error;
        const auto zip = platform::zip::Archive::open(path, &error);
        ASSERT_TRUE(zip) << error.toStdString();
        EXPECT_EQ(checkConfigArchive(*zip),
                  c.refused ? ConfigArchiveCheck::NotABackup : ConfigArchiveCheck::Valid);
    }
}

namespace {

// Makes a file immutable (not even root may replace it) or ordinary again; false when the file
// system or the account cannot.
bool setImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

} // namespace

TEST_F(ConfigBackupTest, ImportThatCannotWriteTheSecondFileLeavesTheFirstUnchanged) {
    // The second member cannot be written: a folder stands in its place, or the file grows past
    // what this process may write.
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> undo;
    } cases[] = {
        {"a folder in the second file's place",
         [this] { ASSERT_TRUE(QDir().mkpath(dataFile("RunlineMessages.ini"))); },
         [this] { ASSERT_TRUE(QDir(dataFile("RunlineMessages.ini")).removeRecursively()); }},
        {"the second file cannot be written whole",
         [] {
             std::signal(SIGXFSZ, SIG_IGN);
             rlimit limit{};
             ::getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = 64 * 1024;
             ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
         },
         [] {
             rlimit limit{};
             ::getrlimit(RLIMIT_FSIZE, &limit);
             limit.rlim_cur = limit.rlim_max;
             ::setrlimit(RLIMIT_FSIZE, &limit);
             std::signal(SIGXFSZ, SIG_DFL);
         }},
    };
    const QString path =
        archive("RunlineAdminConfig-v1.0.0-20260101-120000.ZIP",
                {{"RunlineSites.ini", "new sites"}, {"RunlineMessages.ini", QByteArray(200 * 1024, ';')}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("RunlineSites.ini", "old sites");
        boxes.clear();
        choose({path});
        c.prepare();
        ImportConfig(); // the question is answered Yes
        c.undo();
        ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join("\n").toStdString();
        // The box names the file that could not be written.
        EXPECT_TRUE(boxes.texts()[1].startsWith(
            "WARNING: The configuration could not be imported, as the file '" +
            QDir::toNativeSeparators(dataFile("RunlineMessages.ini")) + "' could not be written ("))
            << boxes.texts()[1].toStdString();
        EXPECT_EQ(boxes.shown()[1].icon, MsgIcon::Exclamation);
        // All or none: the first file is as it was, and no new content is left beside it.
        EXPECT_EQ(rltest::fileBytes(dataFile("RunlineSites.ini")), "old sites");
        EXPECT_EQ(
            QDir(AllUsersDataFolder).entryList({"RunlineSites.ini.*", "RunlineMessages.ini.*"}, QDir::Files),
            QStringList{});
    }
}

// Every member was written out beside its file, but one cannot take its file's place (an
// immutable file, which not even root may replace): the box names that file, not the last one
// written out, and no file changes. When it is the second, the first has already taken its new
// content: it is put back as it was, or taken away again when it was not there before.
TEST_F(ConfigBackupTest, ImportThatCannotReplaceAFileNamesItAndChangesNoFile) {
    const QString path = archive("RunlineAdminConfig-v1.0.0-20260101-120000.ZIP",
                                 {{"RunlineSites.ini", "new sites"}, {"RunlineMessages.ini", "new messages"}});
    const struct {
        const char* name;
        const char* refused;
        bool firstThere;
    } cases[] = {
        {"the first file refused", "RunlineSites.ini", true},
        {"the second file refused", "RunlineMessages.ini", true},
        {"the second file refused, the first new", "RunlineMessages.ini", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dataFile("RunlineSites.ini"));
        if (c.firstThere)
            put("RunlineSites.ini", "old sites");
        put("RunlineMessages.ini", "old messages");
        const QString refused = dataFile(QString::fromLatin1(c.refused));
        if (!setImmutable(refused, true))
            GTEST_SKIP() << "the file system or this account cannot make a file immutable";
        boxes.clear();
        choose({path});
        ImportConfig(); // the question is answered Yes
        setImmutable(refused, false);
        ASSERT_EQ(boxes.texts().size(), 2) << boxes.texts().join("\n").toStdString();
        EXPECT_TRUE(boxes.texts()[1].startsWith("WARNING: The configuration could not be imported, as the file '" +
                                                QDir::toNativeSeparators(refused) + "' could not be written ("))
            << boxes.texts()[1].toStdString();
        EXPECT_FALSE(boxes.texts()[1].contains("not put back")) << boxes.texts()[1].toStdString();
        EXPECT_EQ(QFileInfo::exists(dataFile("RunlineSites.ini")), c.firstThere);
        if (c.firstThere) {
            EXPECT_EQ(rltest::fileBytes(dataFile("RunlineSites.ini")), "old sites");
        }
        EXPECT_EQ(rltest::fileBytes(dataFile("RunlineMessages.ini")), "old messages");
        EXPECT_EQ(QDir(AllUsersDataFolder).entryList({"RunlineSites.ini.*", "RunlineMessages.ini.*"}, QDir::Files),
                  QStringList{});
    }
}

TEST_F(ConfigBackupTest, TheConsoleTakesNoInputWhileTheArchiveIsOpenedOrExtracted) {
    put("RunlineSites.ini", "old sites");
    const QString path =
        archive("RunlineAdminConfig-v1.0.0-20260101-120000.ZIP", {{"RunlineSites.ini", "new sites"}});
    // A box of the console's window; a key typed at it while the import works must not arrive.
    QLineEdit console;
    console.show();
    RecordingWindow window;
    QStringList ranWhile;
    const auto typeLater = [&console, &window, &ranWhile](const QString& when) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&console, &window, &ranWhile, when] {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                QApplication::sendEvent(&console, &key);
                // The Site refresh, whose read-back may ask a question, waits too.
                window.RefreshCountdown = 1;
                window.tmrUpdate_Timer();
                ranWhile << when + ": " + console.text() + (window.polls.isEmpty() ? " (refresh waits)" : "");
                // A box some other part of the console raises meanwhile is kept until the input
                // flows again, and shown then.
                showMessageBox(messageBoxRequest("Raised while " + when, AppTitle, 48));
            },
            Qt::QueuedConnection);
    };
    // The first runs while the archive is opened and checked; the second, posted when the
    // question is answered, while it is extracted.
    typeLater("opening");
    // Every box, the import's own between the waits and the kept ones from the event loop once
    // nothing stands any more, is shown while the input flows, so it can be answered.
    QLineEdit box;
    const auto scripted = seams().messageBox;
    seams().messageBox = [&typeLater, &box, scripted](const MessageBoxRequest& request) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("z"));
        QApplication::sendEvent(&box, &key);
        if (request.buttons == MsgButtons::YesNo)
            typeLater("extracting");
        return scripted(request);
    };
    choose({path});
    ImportConfig();
    // Both ran with the window answering, in the waits, and neither key reached the box.
    EXPECT_EQ(ranWhile, (QStringList{"opening:  (refresh waits)", "extracting:  (refresh waits)"}));
    EXPECT_EQ(MessageBoxOpen::count(), 0);
    // What fell due in both waits runs once, after the last.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.polls.size(), 1);
    EXPECT_EQ(rltest::fileBytes(dataFile("RunlineSites.ini")), "new sites");
    EXPECT_EQ(boxes.texts(),
              (QStringList{"You are just about to overwrite your current Runline Administrator configuration "
                           "with that stored in '" +
                               path + "'\r\n\r\nAre you sure you wish to continue?",
                           "Runline Administrator configuration has been updated.\r\n\r\nPlease note that "
                           "you'll need to restart Runline before the new configuration is active.",
                           "Raised while opening", "Raised while extracting"}));
    EXPECT_EQ(box.text(), "zzzz");
    // Afterwards the console takes its input again.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QApplication::sendEvent(&console, &key);
    EXPECT_EQ(console.text(), "y");
}
