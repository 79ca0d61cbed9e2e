// The Sites the wizard offers and the poll rate it hands on.

#include "admin/deploy/deploysites.h"

#include <gtest/gtest.h>

using namespace rl;

namespace {

// Sets only the name, download folder, status and download type from Latin-1 literals; every other
// Site field keeps its default.
Site site(const char* name, const char* folder, const char* status, const char* type) {
    Site s;
    s.Name = QString::fromLatin1(name);
    s.DownloadLocation = QString::fromLatin1(folder);
    s.Status = QString::fromLatin1(status);
    s.DownloadType = QString::fromLatin1(type);
    return s;
}

TEST(DeploySites, OffersActiveShareSitesAndKeepsEveryShareSite) {
    // Only download type "0" counts as a share site, so "1" and "00" are dropped. Status case and
    // an empty folder do not stop a site from being kept.
    const SiteChoices choices = siteChoicesFrom({
        site("S1", "/mnt/s1", "inactive", "0"),
        site("Web", "http://127.0.0.1/s", "active", "1"),
        site("S2", "/mnt/s2", "active", "0"),
        site("S3", "/mnt/s3", "Active", "0"),
        site("S4", "/mnt/s4", "ACTIVE", "0"),
        site("S5", "", "active", "0"),
        site("S6", "/mnt/s6", "active", "00"),
    });
    QStringList names;
    for (const DeploySite& s : choices.sites)
        names << s.name;
    EXPECT_EQ(names, (QStringList{"S1", "S2", "S3", "S4", "S5"}));
    // Offered holds indices into choices.sites: S2, S3 and S4 are active in any letter case and
    // have a folder. Inactive S1 and folderless S5 are kept but not offered.
    EXPECT_EQ(choices.offered, (QVector<int>{1, 2, 3}));
    // The download folder is carried over from DownloadLocation even for a site that is not
    // offered.
    EXPECT_EQ(choices.sites[0].downloadFolder, QStringLiteral("/mnt/s1"));
}

TEST(DeploySites, EntryAndSiteLine) {
    const QString entry =
        siteEntryText(DeploySite{QStringLiteral("London  -  North"), QStringLiteral("/mnt/l")});
    // The entry joins the site name and folder with "  -  ", so a name that itself holds the
    // separator appears twice over.
    EXPECT_EQ(entry, QStringLiteral("London  -  North  -  /mnt/l"));
    // Only the text before the first "  -  " is named, so "London  -  North" is reported as
    // 'London'.
    EXPECT_EQ(chosenSiteLine(entry), QStringLiteral("Selected computers will be associated with 'London'"));
}

TEST(DeploySites, PollRateIsHeldToOneToSixty) {
    struct Case {
        const char* text;
        const char* checked;
        int rate;
    };
    // Numbers are held to 1..60, and empty or negative text becomes "1". "5x" keeps its text yet
    // gives the rate 5, so the two functions do not treat trailing characters the same way.
    const Case cases[] = {{"0", "1", 1},    {"", "1", 1},  {"75", "60", 60}, {"5x", "5x", 5},
                          {"60", "60", 60}, {"1", "1", 1}, {"-3", "1", 1},   {"12", "12", 12}};
    for (const Case& c : cases) {
        EXPECT_EQ(checkedPollRateText(QString::fromLatin1(c.text)), QString::fromLatin1(c.checked)) << c.text;
        EXPECT_EQ(pollRateOf(QString::fromLatin1(c.text)), c.rate) << c.text;
    }
}

} // namespace
