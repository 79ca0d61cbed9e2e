/*
 * Checks the site-selection file and its folder handling. The file is 198 bytes: a 99-byte
 * description padded with blanks, then 99 one-byte tick flags. The tests cover parsing it back,
 * listing and loading only files of that exact size, saving under a random SS name that is not
 * already taken, and the dynamic rules that match a Site's indicator colour and letter against a
 * profile's background colours.
 */
#include "admin/data/siteselection.h"
#include "common/colour.h"
#include "common/errors.h"
#include "common/seams.h"
#include "tests/support/testsupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace rl;

namespace {

TEST(SiteSelectionFile, BytesAreTheTwoFixedRecords) {
    SlotFlags ticked{};
    // Slot 41's flag lands at byte 99 + 41 of the file.
    ticked[0] = ticked[2] = ticked[41] = true;
    const QByteArray bytes = siteSelectionBytes(QStringLiteral("All Asia offices"), ticked);

    QByteArray expected = QByteArray("All Asia offices").leftJustified(99, ' ');
    QByteArray flags(99, '\0');
    flags[0] = flags[2] = flags[41] = '\x01';
    expected += flags;
    EXPECT_EQ(bytes, expected);

    const auto back = parseSiteSelection(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->description, QStringLiteral("All Asia offices"));
    EXPECT_EQ(back->ticked, ticked);
}

TEST(SiteSelectionFile, DescriptionsFillOrAreCutToTheRecord) {
    const QString full(99, QLatin1Char('d'));
    EXPECT_EQ(siteSelectionBytes(full, {}).left(99), full.toLatin1());
    // A 102-character description is cut back to the 99 bytes of the record.
    EXPECT_EQ(parseSiteSelection(siteSelectionBytes(full + QStringLiteral("xyz"), {}))->description, full);
    // Trailing blanks are lost on the way back; a pound sign is never cut in half.
    EXPECT_EQ(parseSiteSelection(siteSelectionBytes(QStringLiteral("ends in blanks   "), {}))->description,
              QStringLiteral("ends in blanks"));
    // £ takes two UTF-8 bytes but only one byte of the record is left, so it is dropped whole and
    // the 98 'a' characters come back.
    const QString pounds = QString(98, QLatin1Char('a')) + QStringLiteral("£");
    EXPECT_EQ(parseSiteSelection(siteSelectionBytes(pounds, {}))->description, QString(98, QLatin1Char('a')));
    // A file written on Windows in its code page still reads.
    QByteArray windows = QByteArray("Price \xA3").leftJustified(198, '\0');
    // "Price " plus the single code-page byte makes 7 bytes. Bytes 7 to 98 become blanks, and
    // bytes 99 to 197 stay zero, so no slot is ticked.
    windows.replace(7, 92, QByteArray(92, ' '));
    EXPECT_EQ(parseSiteSelection(windows)->description, QStringLiteral("Price £"));
}

TEST(SiteSelectionFile, OnlyFilesOf198BytesAreListedOrRead) {
    rltest::TempDataFolders folders;
    const QString dir = folders.common();
    SlotFlags ticked{};
    ticked[5] = true;
    ASSERT_TRUE(rltest::putBytes(dir + "/SS000001.def", siteSelectionBytes(QStringLiteral("First"), ticked)));
    ASSERT_TRUE(rltest::putBytes(dir + "/ss000002.DEF", siteSelectionBytes(QStringLiteral("Second"), {})));
    ASSERT_TRUE(
        rltest::putBytes(dir + "/SS000003.def", siteSelectionBytes(QStringLiteral("Short"), {}).left(197)));
    ASSERT_TRUE(
        rltest::putBytes(dir + "/SS000004.def", siteSelectionBytes(QStringLiteral("Long"), {}) + "\r\n"));
    ASSERT_TRUE(rltest::putBytes(dir + "/AC000000.def", siteSelectionBytes(QStringLiteral("Profile"), {})));
    ASSERT_TRUE(QDir(dir).mkdir("SS000005.def"));

    // Only the two SS files of 198 bytes are listed, whatever the letter case of the name or
    // extension. The 197- and 200-byte files, the AC file (though it is 198 bytes) and the folder
    // named like a selection are all left out.
    const QList<SavedSelectionEntry> list = listSavedSelections(dir);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].fileName, QStringLiteral("SS000001.def"));
    EXPECT_EQ(list[0].description, QStringLiteral("First"));
    EXPECT_EQ(list[1].fileName, QStringLiteral("ss000002.DEF"));

    EXPECT_EQ(loadSiteSelection(dir + "/SS000001.def").ticked, ticked);
    EXPECT_THROW(loadSiteSelection(dir + "/SS000003.def"), RunlineError);
    // A file that is missing throws as well.
    EXPECT_THROW(loadSiteSelection(dir + "/SS999999.def"), RunlineError);

    // A file of 2 GB (sparse) is refused after the bytes a selection has, not read whole.
    const QString huge = dir + "/SS000006.def";
    // The sparse file takes almost no disk. A peak under 512 MB shows the loader refused it
    // without reading it whole.
    ASSERT_TRUE(rltest::putSparseFile(huge, {}, 2LL * 1024 * 1024 * 1024));
    EXPECT_THROW(loadSiteSelection(huge), RunlineError);
    EXPECT_LT(rltest::peakMemoryKb(), 512L * 1024) << "KB at the peak";
}

TEST(SiteSelectionFile, SaveRoundTripsUnderAFreshName) {
    rltest::TempDataFolders folders;
    const QString dir = folders.common();
    // The first name drawn is taken already, so a second one is drawn.
    ASSERT_TRUE(rltest::putBytes(dir + "/SS999999.def", QByteArray("x")));
    // The first six draws of 0.99 each give the digit 9, which makes SS999999, a name already
    // taken. The next six draws give the name checked below.
    QList<double> draws{0.99, 0.99, 0.99, 0.99, 0.99, 0.99, 0.0, 0.06, 0.5, 0.95, 0.3, 0.2};
    seams().random = [&draws] { return draws.takeFirst(); };

    SlotFlags ticked{};
    ticked[1] = ticked[40] = true;
    const QString name = saveSiteSelection(dir, QStringLiteral("Non-UK offices"), ticked);
    // 48 + 9 r, halves to even: 0 -> 0, 0.54 -> 1, 4.5 -> 4, 8.55 -> 9, 2.7 -> 3, 1.8 -> 2.
    EXPECT_EQ(name, QStringLiteral("SS014932.def"));
    EXPECT_EQ(rltest::fileBytes(dir + "/" + name),
              siteSelectionBytes(QStringLiteral("Non-UK offices"), ticked));
    const SiteSelection back = loadSiteSelection(dir + "/" + name);
    EXPECT_EQ(back.description, QStringLiteral("Non-UK offices"));
    EXPECT_EQ(back.ticked, ticked);
}

TEST(SiteSelectionFile, SavingIntoAFolderThatIsNotThereFails) {
    rltest::TempDataFolders folders;
    seams().random = [] { return 0.1; };
    // A missing folder makes the save throw; the folder is not created.
    EXPECT_THROW(saveSiteSelection(folders.common() + "/missing", QStringLiteral("x"), {}), RunlineError);
}

TEST(DynamicSelections, RulesCompareTheIndicatorWithTheProfileColours) {
    AgentSettingsRecord s;
    s.INFORMATIONALBACKGROUND = static_cast<qint32>(RGB(0, 128, 0));
    s.WARNINGBACKGROUND = static_cast<qint32>(RGB(255, 255, 0));
    s.CRITICALBACKGROUND = static_cast<qint32>(RGB(255, 255, 0)); // shared with Warning
    const QColor info(0, 128, 0), amber(255, 255, 0), none(Qt::black);
    struct Case {
        QColor fill;
        const char* letter;
        std::array<bool, 6> picked;
    };
    // The info fill picks entries 0 and 3. Amber picks 0, 4 and 5, because Warning and Critical
    // share that colour. Black with the letter E picks 1 and 2, and black with no letter picks
    // only 1.
    const Case cases[] = {
        {info, "", {true, false, false, true, false, false}},
        {amber, "", {true, false, false, false, true, true}},
        {none, "E", {false, true, true, false, false, false}},
        {none, "", {false, true, false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(dynamicSelectionRule(k, c.fill, QString::fromLatin1(c.letter), s), c.picked[k])
                << c.fill.name().toStdString() << " entry " << k;
    EXPECT_EQ(dynamicSelectionEntries().size(), kDynamicSelectionCount);
    EXPECT_EQ(dynamicSelectionEntries()[2],
              QStringLiteral("[Dynamic generated] All Sites with expired messages"));
}

} // namespace
