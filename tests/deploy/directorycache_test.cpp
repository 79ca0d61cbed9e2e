/*
 * Checks the directory cache files end to end. A small model is written as tree and computer cache
 * lines, compared byte for byte with golden fixtures, and read back field by field. Damaged,
 * truncated or over-announced files, and files past the size limit, must throw RunlineError. The
 * reservation helper must never make room for more records than the remaining text can hold. Each
 * test runs in its own temporary folder with the default locale pinned to UK English and reset to
 * the system locale afterwards.
 */
#include "admin/deploy/directorycache.h"

#include "common/errors.h"
#include "common/textfile.h"
#include "tests/support/testsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace rl;

// A small walk: the root, one OU, and one whose name holds "|", quotes and a comma.
DirectoryModel smallModel() {
    const QString root = QStringLiteral("LDAP://dc=runline,dc=test");
    const QString sales = QStringLiteral("LDAP://ou=Sales,dc=runline,dc=test");
    const QString lab = QStringLiteral("LDAP://ou=Lab|North \\22West\\22\\2C Annex,dc=runline,dc=test");
    DirectoryModel model;
    // The root OU has an empty parent key, and its key doubles as its name. The third name holds
    // "|", quotes and a comma in plain form, while its LDAP key holds them escaped.
    model.OUList << OURecord{QString(), root, root, 0, QStringLiteral("0"), 2, 3}
                 << OURecord{root, sales, QStringLiteral("Sales"), 2, QStringLiteral("0"), 0, 0}
                 << OURecord{root, lab, QStringLiteral("Lab|North \"West\", Annex"), 1, QStringLiteral("0"), 0, 0};
    // The first computer is selected and the third has no operating system. Reading back must drop
    // the selection and keep the empty field.
    model.ComputerList << ComputerRecord{sales, QStringLiteral("SAL-0001"), QStringLiteral("Windows 7 Professional"), true}
                       << ComputerRecord{sales, QStringLiteral("SAL-0002"), QStringLiteral("Windows Server 2008 R2"), false}
                       << ComputerRecord{lab, QStringLiteral("LAB \"one\", |x|"), QString(), false};
    return model;
}

class DirectoryCacheTest : public testing::Test {
protected:
    // Pinning the locale keeps the day-first date text in the files, such as 02/01/2026 for 2
    // January 2026, independent of the machine running the tests.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    QTemporaryDir folder_;
};

TEST_F(DirectoryCacheTest, WritesTheGoldenFilesAndReadsThemBack) {
    const DirectoryModel model = smallModel();
    const QString tree = treeCachePath(folder_.path(), QStringLiteral("RUNLINELAB"));
    const QString computers = computerCachePath(folder_.path(), QStringLiteral("RUNLINELAB"));
    // The golden fixtures were written with system OUs included and dated 2 January 2026. Any
    // change to quoting, spacing or the \r\n line ends breaks the byte comparison.
    writeTextLines(tree, treeCacheLines(model, true, QDate(2026, 1, 2)));
    writeTextLines(computers, computerCacheLines(model, QDate(2026, 1, 2)));
    EXPECT_EQ(rltest::fileBytes(tree), rltest::fileBytes(rltest::fixturePath(QStringLiteral("directory/RUNLINELAB.TreeCache"))));
    EXPECT_EQ(rltest::fileBytes(computers),
              rltest::fileBytes(rltest::fixturePath(QStringLiteral("directory/RUNLINELAB.ComputerCache"))));

    const TreeCache readTree = readTreeCache(tree);
    EXPECT_EQ(readTree.date, QDate(2026, 1, 2));
    EXPECT_TRUE(readTree.includeSystemOUs);
    ASSERT_EQ(readTree.ous.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const OURecord& a = readTree.ous[i];
        const OURecord& b = model.OUList[i + 1];
        EXPECT_EQ(a.key, b.key);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.parentKey, b.parentKey);
        EXPECT_EQ(a.computerCount, b.computerCount);
        EXPECT_EQ(a.countText, b.countText);
        EXPECT_EQ(a.childOUCount, b.childOUCount);
        EXPECT_EQ(a.childComputerCount, b.childComputerCount);
    }
    const ComputerCache readComputers = readComputerCache(computers);
    ASSERT_EQ(readComputers.computers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readComputers.computers[i].name, model.ComputerList[i + 1].name);
        EXPECT_EQ(readComputers.computers[i].ouKey, model.ComputerList[i + 1].ouKey);
        EXPECT_EQ(readComputers.computers[i].operatingSystem, model.ComputerList[i + 1].operatingSystem);
        EXPECT_FALSE(readComputers.computers[i].selected); // never cached
    }
}

TEST_F(DirectoryCacheTest, DamagedFilesAreRefusedAndOddDatesCountAsUnknown) {
    // Tree cache layout: a header line, then a line with the date and announced record count, then
    // " 0 ", then one line per OU record.
    const QByteArray head = "Runline Administrator Tree Cache - Do not modify!\r\n";
    const QByteArray root = " 0,\"LDAP://dc=x\",\"0\",\"\",\"LDAP://dc=x\", 0, 0\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
    } damaged[] = {
        {"empty", ""},
        {"header only", head},
        {"fewer lines than announced", head + "02/01/2026, 2\r\n 0 \r\n" + root},
        {"more lines than announced", head + "02/01/2026, 1\r\n 0 \r\n" + root + root},
        {"cut inside a quote", head + "02/01/2026, 1\r\n 0 \r\n 0,\"LDAP://dc=x\",\"0\",\"\",\"LDAP://d"},
        {"a word for a number", head + "02/01/2026, 1\r\n 0 \r\n many,\"LDAP://dc=x\",\"0\",\"\",\"LDAP://dc=x\", 0, 0\r\n"},
        {"no root", head + "02/01/2026, 0\r\n 0 \r\n"},
        {"count far beyond the file", head + "02/01/2026, 2147483647\r\n 0 \r\n" + root},
    };
    const QString path = folder_.filePath(QStringLiteral("X.TreeCache"));
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(rltest::putBytes(path, c.bytes));
        EXPECT_THROW(readTreeCache(path), RunlineError);
    }
    // A date that does not parse is not an error: the cache loads with an invalid QDate.
    ASSERT_TRUE(rltest::putBytes(path, head + "yesterday, 1\r\n 0 \r\n" + root));
    EXPECT_FALSE(readTreeCache(path).date.isValid());
    EXPECT_THROW(readComputerCache(folder_.filePath(QStringLiteral("missing.ComputerCache"))), RunlineError);

    // A file of a hundred bytes that announces thirty million records has nothing reserved for them
    // (gigabytes, which a build with the address sanitizer refuses outright).
    const QString computers = folder_.filePath(QStringLiteral("X.ComputerCache"));
    // These hundred-byte files announce thirty million records. They must fail on content, not on
    // a reservation sized from the announced count.
    ASSERT_TRUE(rltest::putBytes(path, head + "02/01/2026, 30000000\r\n 0 \r\n" + root));
    ASSERT_TRUE(rltest::putBytes(computers, "Runline Administrator Computer Cache - Do not modify!\r\n"
                                            "02/01/2026, 30000000\r\n\"PC1\",\"LDAP://dc=x\",\"\"\r\n"));
    EXPECT_THROW(readTreeCache(path), RunlineError);
    EXPECT_THROW(readComputerCache(computers), RunlineError);

    // What the readers make room for is what the file can hold, whatever line 2 announces.
    const struct {
        qint32 announced;
        qsizetype charsLeft, minimumChars, reserved;
    } reservations[] = {
        {3, 1000, 9, 3},        // as announced when the file can hold it
        {30000000, 100, 9, 12}, // a hundred characters hold no more than twelve records
        {2147483647, 0, 2, 1},  // nothing left: room for the one a cut record would be
        {30000000, 3000000000LL, 2, 30000000},
        {0, 1000, 9, 0},
        {-5, 1000, 9, 0},
    };
    for (const auto& r : reservations)
        EXPECT_EQ(cacheRecordsToReserve(r.announced, r.charsLeft, r.minimumChars), r.reserved)
            << r.announced << " announced, " << r.charsLeft << " characters left";

    // A domain name cannot lead the files out of the folder.
    EXPECT_EQ(treeCachePath(QStringLiteral("/data"), QStringLiteral("../x/y")), QStringLiteral("/data/.._x_y.TreeCache"));
    EXPECT_EQ(cacheDate(QStringLiteral("02/01/26")), QDate(2026, 1, 2)); // a two-digit year is this century's
}

// A cache file of gigabytes (sparse: no disk spent) under a good header is refused after reading no
// more than a cache may hold: promptly, with a message that says why, and without the memory the
// whole file would take.
TEST_F(DirectoryCacheTest, OverLargeFilesAreRefusedWithoutBeingReadWhole) {
    // The wrappers drop each reader's return value so that both fit one function type in the case
    // table.
    const std::function<void(const QString&)> readTree = [](const QString& p) { readTreeCache(p); };
    const std::function<void(const QString&)> readComputers = [](const QString& p) { readComputerCache(p); };
    const struct {
        const char* what;
        QString path;
        QByteArray head;
        std::function<void(const QString&)> read;
        qint64 size;
    } cases[] = {
        {"tree cache a byte past the limit", treeCachePath(folder_.path(), QStringLiteral("A")),
         "Runline Administrator Tree Cache - Do not modify!\r\n02/01/2026, 1\r\n 0 \r\n", readTree,
         kMaxDirectoryCacheBytes + 1},
        {"tree cache of 2 GB", treeCachePath(folder_.path(), QStringLiteral("B")),
         "Runline Administrator Tree Cache - Do not modify!\r\n02/01/2026, 1\r\n 0 \r\n", readTree,
         2LL * 1024 * 1024 * 1024},
        {"computer cache of 2 GB", computerCachePath(folder_.path(), QStringLiteral("B")),
         "Runline Administrator Computer Cache - Do not modify!\r\n02/01/2026, 1\r\n", readComputers,
         2LL * 1024 * 1024 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The sparse file holds the header and then zeros up to the given size, so the refusal
        // must come from the size and not from bad content.
        ASSERT_TRUE(rltest::putSparseFile(c.path, c.head, c.size));
        QElapsedTimer clock;
        clock.start();
        try {
            c.read(c.path);
            ADD_FAILURE() << "read as a cache";
        } catch (const RunlineError& e) {
            // The message must say why the file was refused, naming the 64 MB limit.
            EXPECT_TRUE(e.description().contains(QStringLiteral("larger than 64 MB"))) << e.description().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 5000);
        // The limit is 1024 × 1024 KB, which is 1 GB, far below the 2 GB file.
        EXPECT_LT(rltest::peakMemoryKb(), 1024L * 1024) << "KB at the peak"; // the whole file would be several GB
        // Removing the file stops the next case from sharing the folder with a multi-gigabyte
        // file.
        QFile::remove(c.path);
    }
}

} // namespace
