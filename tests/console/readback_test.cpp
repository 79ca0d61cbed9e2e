#include "admin/console/readback.h"
#include "admin/console/statustext.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/mcf.h"
#include "common/textfile.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace rl;

namespace {

// The first 13 lines of a message file as the send writes them, and the profile lines after them.
QStringList mcfLines(const QString& kind, const QString& text, const QString& stamp, const QString& expiry,
                     const QString& fg, const QString& bg, const QString& alert) {
    QStringList lines = {kind, text, stamp, expiry, fg, bg, "130", "80", "Arial", "12", "0", "", alert};
    lines << QStringList{"1", "1", "20", "0", "", "", "0", "0", "0", "0", "0", "10", "0", "0", ""};
    lines << "157469363990000000";
    return lines;
}

QByteArray mcfBytes(const QStringList& lines) {
    return joinLinesCrlf(lines);
}

class ReadBackTest : public testing::Test {
protected:
    void SetUp() override {
        // The notices give dates in the user's format: the tables below are written for a British one.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        SetDataFolders();
        ASSERT_TRUE(QDir().mkpath(siteFolder()));
    }
    void TearDown() override { QLocale::setDefault(systemLocale); }
    QString siteFolder() const { return QDir(folders.common()).filePath("sites/london"); }
    QString sitePath() const { return QDir(siteFolder()).filePath("runlinemessage.rnl"); }
    Site shareSite(const QString& status = "ACTIVE") const {
        return Site::fromFields({"London", siteFolder(), status, "0", "", "", "", "AC000000.def"});
    }

    const QLocale systemLocale;
    rltest::TempDataFolders folders;
    // 03:04:05 UTC; the console's local clock runs an hour ahead.
    rltest::FakeClock clock{QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC), 3600};
};

} // namespace

TEST_F(ReadBackTest, EveryStateOfAShareSite) {
    const QString notFoundTip =
        "The specified agent file for this site '" + sitePath() + "' couldn't be found";
    const QString incompleteTip = "The agent file for this site '" + sitePath() +
                                  "' is incomplete, so its agents leave it unread and keep what they show";
    const struct {
        const char* name;
        QString status;
        std::optional<QStringList> lines; // nothing: no file
        QString fileName = "runlinemessage.rnl";
        SiteState state;
        std::optional<QString> output;
        std::optional<bool> alert;
        std::optional<QString> checkBoxTag;
        std::optional<QString> rowTag;
        QString caption;
        QColor captionColour;
        QString letter;
        bool coloured;
        QByteArray after = {}; // bytes after the last line end of lines
    } cases[] = {
        {"clear", "ACTIVE", mcfLines("CLEAR", "(none)", "TIME OFF", "TIMEOUT NEVER", "0", "0", "0"),
         "runlinemessage.rnl", SiteState::Cleared, "STATIC", false,
         "Agents within this site are not to display any message currently",
         "Agents within this site are not to display any message currently",
         "[ Runline Agents Instructed To Clear Messages ]", kNoticeRed, "C", false},
        {"terminate", "ACTIVE", mcfLines("TERMINATE", "(none)", "TIME OFF", "TIMEOUT NEVER", "0", "0", "0"),
         "runlinemessage.rnl", SiteState::Terminated, "STATIC", false,
         "Agents within this site have been told to stop running - they will no longer display any messages "
         "until they're restarted",
         "Agents within this site have been told to stop running - they will no longer display any messages "
         "until they're restarted",
         "[ Runline Agents Instructed To TERMINATE ]", kNoticeRed, "T", false},
        {"never expires", "ACTIVE",
         mcfLines("Warning", "Lift out of order", "TIME OFF", "TIMEOUT NEVER", "255", "65535", "0"),
         "runlinemessage.rnl", SiteState::LiveNoExpiry, "Lift out of order", false,
         "Agents within this Site are currently showing a 'Warning' message that isn't set to expire",
         std::nullopt, "", QColor(), "", true},
        {"expires later, time stamp, alert", "ACTIVE",
         mcfLines("Critical", "Fire drill", "TIME ON", "TIMEOUT 02/01/2026 05:09:05", "16777215", "255", "1"),
         "runlinemessage.rnl", SiteState::LiveExpiring, "[Message received at 04:04:05]>> Fire drill", true,
         "[TOEXPIRE]|Agents within this site are showing a 'Critical' alert|02/01/2026 05:09:05",
         "[TOEXPIRE]|Agents within this site are showing a 'Critical' alert|02/01/2026 05:09:05", "",
         QColor(), "", true},
        {"expired a second ago", "ACTIVE",
         mcfLines("Info", "Canteen open", "TIME OFF", "TIMEOUT 02/01/2026 03:04:04", "0", "16777215", "0"),
         "runlinemessage.rnl", SiteState::Expired, "STATIC", false, "[EXPIRED]|message|02/01/2026 03:04:04",
         "[EXPIRED]|message|02/01/2026 03:04:04",
         "[ Message Was Only Active In Site Until 02/01/2026 03:04:04 (UTC) ]", kNoticeBlue, "E", false},
        {"expiry equal to now", "ACTIVE",
         mcfLines("Info", "Canteen open", "TIME OFF", "TIMEOUT 02/01/2026 03:04:05", "0", "16777215", "1"),
         "runlinemessage.rnl", SiteState::Expired, "STATIC", true, "[EXPIRED]|alert|02/01/2026 03:04:05",
         "[EXPIRED]|alert|02/01/2026 03:04:05",
         "[ Alert Was Only Active In Site Until 02/01/2026 03:04:05 (UTC) ]", kNoticeBlue, "E", false},
        {"unknown kind", "ACTIVE", mcfLines("Notice", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0"),
         "runlinemessage.rnl", SiteState::LiveNoExpiry, "Hello", false,
         "Agents within this Site are currently showing message that isn't set to expire", std::nullopt, "",
         QColor(), "", false},
        {"lower-case kind on a share", "ACTIVE",
         mcfLines("info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0"), "runlinemessage.rnl",
         SiteState::LiveNoExpiry, "Hello", false,
         "Agents within this Site are currently showing an 'Informational' message that isn't set to expire",
         std::nullopt, "", QColor(), "", true},
        {"file name in other case", "ACTIVE",
         mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0"), "RunlineMessage.rnl",
         SiteState::LiveNoExpiry, "Hello", false,
         "Agents within this Site are currently showing an 'Informational' message that isn't set to expire",
         std::nullopt, "", QColor(), "", true},
        {"missing", "ACTIVE", std::nullopt, "runlinemessage.rnl", SiteState::NotFound, "STATICEMPTY",
         std::nullopt, notFoundTip, notFoundTip, "[ Site couldn't be contacted or Agent file not found ]",
         kNoticeRed, "", false},
        // A whole file of an older layout ends before the lines the pane reads.
        {"older layout of ten lines", "ACTIVE",
         mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0").mid(0, 10),
         "runlinemessage.rnl", SiteState::NotFound, "STATICEMPTY", std::nullopt, notFoundTip, notFoundTip,
         "[ Site couldn't be contacted or Agent file not found ]", kNoticeRed, "", false},
        // A file that is there but cut before the lines the pane reads is incomplete, not missing.
        {"cut after line 12", "ACTIVE",
         mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0").mid(0, 12),
         "runlinemessage.rnl", SiteState::NotFound, "STATICEMPTY", std::nullopt, incompleteTip, incompleteTip,
         "[ Agent file incomplete - not read by the Agents ]", kNoticeRed, "", false},
        {"cut after line 3", "ACTIVE",
         mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0").mid(0, 3),
         "runlinemessage.rnl", SiteState::NotFound, "STATICEMPTY", std::nullopt, incompleteTip, incompleteTip,
         "[ Agent file incomplete - not read by the Agents ]", kNoticeRed, "", false},
        // A file caught half-written reads like a message in its first lines; agents leave it unread.
        {"cut short", "ACTIVE", mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0").mid(0, 20),
         "runlinemessage.rnl", SiteState::NotFound, "STATICEMPTY", std::nullopt, incompleteTip, incompleteTip,
         "[ Agent file incomplete - not read by the Agents ]", kNoticeRed, "", false},
        // A 29th line of a byte-order mark and the first byte of a character: cut inside its last
        // line like any other, though its text ends with the line end of an older layout's last line.
        {"the last line a byte-order mark and a cut character", "ACTIVE",
         mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0").mid(0, 28), "runlinemessage.rnl",
         SiteState::NotFound, "STATICEMPTY", std::nullopt, incompleteTip, incompleteTip,
         "[ Agent file incomplete - not read by the Agents ]", kNoticeRed, "", false, "\xef\xbb\xbf\xc3"},
        {"colour not a number", "ACTIVE",
         mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "blue", "255", "0"), "runlinemessage.rnl",
         SiteState::NotFound, "STATICEMPTY", std::nullopt, notFoundTip, notFoundTip,
         "[ Site couldn't be contacted or Agent file not found ]", kNoticeRed, "", false},
        {"date that does not parse", "ACTIVE",
         mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT tomorrow", "0", "255", "0"), "runlinemessage.rnl",
         SiteState::NotFound, "STATICEMPTY", std::nullopt, notFoundTip, notFoundTip,
         "[ Site couldn't be contacted or Agent file not found ]", kNoticeRed, "", false},
        {"an HTML page", "ACTIVE",
         QStringList{"<html>", "<body>", "Not here", "</body>", "</html>", "", "", "", "", "", "", "", "",
                     ""},
         "runlinemessage.rnl", SiteState::NotFound, "STATICEMPTY", std::nullopt, notFoundTip, notFoundTip,
         "[ Site couldn't be contacted or Agent file not found ]", kNoticeRed, "", false},
        {"inactive", "INACTIVE", mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0"),
         "runlinemessage.rnl", SiteState::Inactive, std::nullopt, std::nullopt, "[ Not currently live ]",
         "This site is defined as not live currently", "[ Not currently live ]", kNoticeBlack, "", false},
        {"ignored", "IGNORED", mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0"),
         "runlinemessage.rnl", SiteState::Ignored, std::nullopt, std::nullopt,
         "[ Unable to contact location - ignoring for this session ]",
         "This site is not contactable and is to be ignored during this session",
         "[ Unable to contact location - ignoring for this session ]", kNoticeBlack, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(siteFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(siteFolder()));
        if (c.lines) {
            ASSERT_TRUE(rltest::putBytes(QDir(siteFolder()).filePath(c.fileName), mcfBytes(*c.lines) + c.after));
        }

        SiteMessageReader reader(shareSite(c.status), 0);
        const SiteReadBack r = reader.read();
        EXPECT_EQ(r.state, c.state);
        EXPECT_EQ(r.output, c.output);
        EXPECT_EQ(r.alert, c.alert);
        EXPECT_EQ(r.checkBoxTag, c.checkBoxTag);
        EXPECT_EQ(r.rowTag, c.rowTag);
        EXPECT_EQ(r.caption, c.caption);
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(r.captionColour, c.captionColour);
        }
        EXPECT_EQ(r.letter, c.letter);
        EXPECT_EQ(r.coloured, c.coloured);
    }
}

TEST_F(ReadBackTest, ExpiredNoticeGivesTheExpiryInTheUsersDateAndTimeFormat) {
    ASSERT_TRUE(rltest::putBytes(sitePath(), mcfBytes(mcfLines("Info", "Canteen open", "TIME OFF",
                                                               "TIMEOUT 02/01/2026 03:04:04", "0", "16777215", "0"))));
    const struct {
        QLocale locale;
        const char* expiry;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "02/01/2026 03:04:04"},
        {QLocale(QLocale::German, QLocale::Germany), "02.01.26 03:04:04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        QLocale::setDefault(c.locale);
        const SiteReadBack r = SiteMessageReader(shareSite(), 0).read();
        EXPECT_EQ(r.caption, "[ Message Was Only Active In Site Until " + QString::fromUtf8(c.expiry) + " (UTC) ]");
        // The tag stays in the fixed form that is read back from it.
        EXPECT_EQ(r.checkBoxTag, "[EXPIRED]|message|02/01/2026 03:04:04");
    }
}

TEST_F(ReadBackTest, LiveMessageTakesItsColoursAndShowsTheShape) {
    ASSERT_TRUE(rltest::putBytes(
        sitePath(), mcfBytes(mcfLines("Warning", "x", "TIME OFF", "TIMEOUT NEVER", "255", "65535", "0"))));
    const SiteReadBack r = SiteMessageReader(shareSite(), 3).read();
    EXPECT_EQ(r.foreground, QColor(255, 0, 0));
    EXPECT_EQ(r.background, QColor(255, 255, 0));
    EXPECT_EQ(r.shapeShown(), true);
    EXPECT_EQ(r.letterShown(), false);

    const SiteReadBack cleared = [&] {
        rltest::putBytes(sitePath(),
                         mcfBytes(mcfLines("CLEAR", "(none)", "TIME OFF", "TIMEOUT NEVER", "0", "0", "0")));
        return SiteMessageReader(shareSite(), 3).read();
    }();
    EXPECT_EQ(cleared.shapeShown(), false);
    EXPECT_EQ(cleared.letterShown(), true);
    EXPECT_FALSE(SiteMessageReader(shareSite("INACTIVE"), 3).read().shapeShown().has_value());
    EXPECT_TRUE(SiteMessageReader(shareSite("INACTIVE"), 3).read().shapeToButtonFace());
}

TEST_F(ReadBackTest, AnUnreachableStepIsTriedAgainWhereItFailed) {
    // A folder where the file should be: it exists, but cannot be read.
    ASSERT_TRUE(QDir().mkpath(sitePath()));
    SiteMessageReader reader(shareSite(), 0);
    try {
        reader.read();
        FAIL() << "a folder read as a message file";
    } catch (const RunlineError& e) {
        EXPECT_TRUE(isLocationError(e)) << e.number();
        EXPECT_EQ(reader.stage(), SiteMessageReader::Read);
    }
    ASSERT_TRUE(QDir(sitePath()).removeRecursively());
    ASSERT_TRUE(rltest::putBytes(
        sitePath(), mcfBytes(mcfLines("Info", "Back", "TIME OFF", "TIMEOUT NEVER", "0", "0", "0"))));
    EXPECT_EQ(reader.read().output, "Back");
}

TEST_F(ReadBackTest, ALocationThatCannotBeLookedIntoFailsTheExistenceTest) {
    // A link that points at itself: looking into it fails, which is not the same as "no file".
    const QString loop = QDir(folders.common()).filePath("loop");
    ASSERT_EQ(::symlink(loop.toLocal8Bit().constData(), loop.toLocal8Bit().constData()), 0);
    Site site = shareSite();
    site.DownloadLocation = loop;
    SiteMessageReader reader(site, 0);
    try {
        reader.read();
        FAIL() << "a looping link read as reachable";
    } catch (const RunlineError& e) {
        EXPECT_TRUE(isLocationError(e)) << e.number();
        EXPECT_EQ(reader.stage(), SiteMessageReader::Exists);
    }
}

TEST_F(ReadBackTest, WebAnswersAreAcceptedOnlyWhenTheyAreMessageFiles) {
    rltest::HttpServer web;
    const QByteArray good = mcfBytes(mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0"));
    QStringList longLines = mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0");
    longLines[27] = QString(2100, 'x');
    const QByteArray overLimit = mcfBytes(longLines);
    const struct {
        const char* name;
        std::optional<QByteArray> file;                   // nothing: no file (404)
        std::optional<rltest::HttpServer::Answer> answer; // in place of the usual answer
        SiteState state;
        bool incomplete = false;
        std::optional<QByteArray> accepted = std::nullopt; // what is read when not the whole file
    } cases[] = {
        {"message", good, std::nullopt, SiteState::LiveNoExpiry},
        // The agents drop one mark at a line's start and keep the second as the text's first character.
        {"a text that begins with a byte-order mark of its own",
         mcfBytes(mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0"))
             .replace("\r\nHello", "\r\n\xef\xbb\xbf\xef\xbb\xbfHello"),
         std::nullopt, SiteState::LiveNoExpiry},
        {"command", mcfBytes(mcfLines("CLEAR", "(none)", "TIME OFF", "TIMEOUT NEVER", "0", "0", "0")),
         std::nullopt, SiteState::Cleared},
        {"LF line ends", QByteArray(good).replace("\r\n", "\n"), std::nullopt, SiteState::LiveNoExpiry},
        {"blank line first", good, rltest::HttpServer::Answer{.blankLineFirst = true}, SiteState::NotFound},
        {"fragment of a kind",
         mcfBytes(mcfLines("Warn", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0")), std::nullopt,
         SiteState::NotFound},
        {"kind in lower case",
         mcfBytes(mcfLines("info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0")), std::nullopt,
         SiteState::NotFound},
        {"error page", good,
         rltest::HttpServer::Answer{.status = 500,
                                    .body = QByteArray("<html><body>Internal error</body></html>")},
         SiteState::NotFound},
        {"no file", std::nullopt, std::nullopt, SiteState::NotFound},
        // An upload broken off leaves the first part of the new file; agents refuse it.
        {"cut short", good.left(good.size() * 5 / 6), std::nullopt, SiteState::NotFound, true},
        {"last line cut", good.chopped(5), std::nullopt, SiteState::NotFound, true},
        {"the last line a byte-order mark and a cut character",
         mcfBytes(mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0").mid(0, 28)) + "\xef\xbb\xbf\xc3",
         std::nullopt, SiteState::NotFound, true},
        {"a byte-order mark and a cut character after a whole expiry", good + "\xef\xbb\xbf\xc3",
         std::nullopt, SiteState::NotFound, true},
        // The copy of a posted file: the form's delimiter took its last CR LF, its expiry is whole.
        {"no line end after the last line", good.chopped(2), std::nullopt, SiteState::LiveNoExpiry},
        // Thirteen lines whose last one is cut (an alert of "1" would be kept whole by its line end).
        {"last of 13 lines without its line end", joinLinesCrlf(mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0").mid(0, 13)).chopped(2),
         std::nullopt, SiteState::NotFound, true},
        // A reply that stops before its end: what the agents log as incomplete content.
        {"reply stopped before its length", good, rltest::HttpServer::Answer{.stopAfter = 100}, SiteState::NotFound, true},
        {"chunked reply cut short", good, rltest::HttpServer::Answer{.stopAfter = 100, .chunked = true}, SiteState::NotFound, true},
        // Over 2048 bytes, the limit inside line 28: read as far as the limit, like the agents.
        {"limit inside a line", overLimit, std::nullopt, SiteState::LiveNoExpiry, false, overLimit.left(overLimit.indexOf(QByteArray(10, 'x')))},
    };
    const Site site =
        Site::fromFields({"Paris", web.url("/paris"), "ACTIVE", "2", "", "", "", "AC000000.def"});
    const QString cache = QDir(PerUserDataFolder).filePath("runlineadmin-site041.cache");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(QDir(web.root()).filePath("paris/runlinemessage.rnl"));
        web.clearAnswers();
        if (c.file)
            web.putFile("/paris/runlinemessage.rnl", *c.file);
        if (c.answer)
            web.setAnswer("/paris/runlinemessage.rnl", *c.answer);

        SiteMessageReader reader(site, 41);
        const SiteReadBack r = reader.read();
        EXPECT_EQ(r.state, c.state);
        EXPECT_FALSE(r.isLive() && c.state == SiteState::NotFound);
        EXPECT_EQ(r.location, web.url("/paris/runlinemessage.rnl"));
        EXPECT_EQ(r.caption == "[ Agent file incomplete - not read by the Agents ]", c.incomplete) << r.caption.toStdString();
        EXPECT_EQ(reader.takeTraceLines().join("\n").contains("is incomplete (cut short)"), c.incomplete);
        // The pane shows the text the agents show.
        if (r.isLive()) {
            EXPECT_TRUE(r.output.value_or(QString()).contains(mcf::readBytes(c.accepted.value_or(*c.file)).lines.value(1)))
                << r.output.value_or(QString()).toStdString();
        }
        // The cache holds the accepted answer, or only a line end.
        const QByteArray cached = rltest::fileBytes(cache);
        EXPECT_EQ(cached, c.state == SiteState::NotFound ? QByteArray("\r\n") : c.accepted.value_or(*c.file) + "\r\n");
    }
}

TEST_F(ReadBackTest, AWebAddressEndingInASlashIsReadFromTheSameFile) {
    rltest::HttpServer web;
    web.putFile("/site/runlinemessage.rnl",
                mcfBytes(mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0")));
    const struct {
        const char* name;
        QString address;
    } cases[] = {
        {"the address as written", web.url("/site")},
        {"the address as copied, with its last slash", web.url("/site/")},
        {"two slashes", web.url("/site//")},
    };
    int asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Site site = Site::fromFields({"Oslo", c.address, "ACTIVE", "1", "", "", "", "AC000000.def"});
        const SiteReadBack r = SiteMessageReader(site, 0).read();
        ++asked;
        // The one file the agents of the Site ask for, and nothing else.
        EXPECT_EQ(web.requestCount("/site/runlinemessage.rnl"), asked);
        EXPECT_EQ(web.requests().size(), asked) << web.lastRequest().toStdString();
        EXPECT_EQ(r.location, web.url("/site/runlinemessage.rnl"));
        EXPECT_EQ(r.output, "Hello");
    }
}

TEST_F(ReadBackTest, AShareFileIsReadTo256KBAndALargerOneIsNoMessageFile) {
    const QByteArray message = mcfBytes(mcfLines("Info", "Hello", "TIME OFF", "TIMEOUT NEVER", "0", "255", "0"));
    const QString traced = "WARNING: PopulateCurrentOutput: the message file at '" + sitePath() +
                           "' is larger than 262144 bytes: too large to be a message file, so it was not read further";
    const struct {
        const char* name;
        qint64 size;
        SiteState state;
        QStringList trace;
    } cases[] = {
        {"exactly 256 KB", 256 * 1024, SiteState::LiveNoExpiry, {}},
        {"one byte more", 256 * 1024 + 1, SiteState::NotFound, {traced}},
        {"20 MB", 20 * 1024 * 1024, SiteState::NotFound, {traced}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message, then blank lines up to the size (as a half-written or hostile file might be).
        QByteArray bytes = message;
        bytes.append(c.size - bytes.size(), '\n');
        ASSERT_TRUE(rltest::putBytes(sitePath(), bytes));
        SiteMessageReader reader(shareSite(), 0);
        reader.setOffThread(true);
        const SiteReadBack r = reader.read();
        EXPECT_EQ(r.state, c.state);
        // The cut is told once.
        EXPECT_EQ(reader.takeTraceLines(), c.trace);
        EXPECT_TRUE(reader.takeTraceLines().isEmpty());
    }
}

TEST_F(ReadBackTest, CacheFileNamesCountSlotsFromZero) {
    EXPECT_EQ(readBackCacheFileName(0), "runlineadmin-site000.cache");
    EXPECT_EQ(readBackCacheFileName(41), "runlineadmin-site041.cache");

    rltest::HttpServer web;
    web.putFile("/rome/runlinemessage.rnl",
                mcfBytes(mcfLines("Info", "Ciao", "TIME OFF", "TIMEOUT NEVER", "0", "0", "0")));
    const Site site = Site::fromFields({"Rome", web.url("/rome"), "ACTIVE", "1", "", "", "", "AC000000.def"});
    EXPECT_EQ(SiteMessageReader(site, 0).read().output, "Ciao");
    EXPECT_TRUE(QFile::exists(QDir(PerUserDataFolder).filePath("runlineadmin-site000.cache")));
    EXPECT_EQ(web.requestCount("/rome/runlinemessage.rnl"), 1);
}

TEST(ReadBackTexts, FailureQuestionAndTrace) {
    const Site site = Site::fromFields({"Oslo", "/mnt/oslo", "ACTIVE", "0", "", "", "", ""});
    EXPECT_EQ(unreachableTraceText(site, 2),
              "PopulateCurrentOutput: Query of 'Oslo's message file at '/mnt/oslo' failed at stage 2");
    // The question is on screen, where a password in the address is as out of place as in the trace.
    const struct {
        QString location;
        QString shown;
    } questions[] = {
        {"/mnt/oslo", "/mnt/oslo"},
        {"http://reader:S3cret#x@127.0.0.1:8080/oslo", "http://reader@127.0.0.1:8080/oslo"},
    };
    for (const auto& c : questions) {
        const Site asked = Site::fromFields({"Oslo", c.location, "ACTIVE", "0", "", "", "", ""});
        EXPECT_EQ(unreachableQuestionText(asked),
                  "Unable to query Runline message file for 'Oslo' - this may be because its defined location ('" +
                      c.shown +
                      "') is not currently contactable.\n\nWould you like to retry querying the message file "
                      "or cancel attempting to poll it at all for this Runline session?")
            << c.location.toStdString();
    }
    EXPECT_EQ(unreachableReadBack(false).caption, "[ Unable to contact location on last try ]");
    EXPECT_EQ(unreachableReadBack(true).caption,
              "[ Unable to contact location - ignoring for this session ]");
    EXPECT_EQ(unreachableReadBack(true).output, "STATICEMPTY");
}

TEST(NicePeriodText, WordsTheSpanBetweenTwoMoments) {
    const QDateTime start(QDate(2026, 3, 1), QTime(10, 0, 30), Qt::UTC);
    const struct {
        qint64 minutes;
        const char* direction;
        QString text;
    } cases[] = {
        {45, "PAST", "45 minutes ago"},
        {90, "FUTURE", "in 1 hour & 30 minutes at "},
        {1445, "", "1 day & 5 minutes"},
        {3060, "", "2 days & 3 hours"},
        {1501, "", "1 day, 1 hour & 1 minute"},
        {60, "", "1 hour"},
        {1440, "", "1 day"},
        {1441, "", "1 day & 1 minute"},
        {1500, "", "1 day & 1 hour"},
        {1, "past", "1 minute ago"},
        {0, "PAST", "recently"},
        {0, "future", "shortly at "},
        {-30, "PAST", "recently"},
        {-30, "FUTURE", "shortly at "},
        {-30, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(NicePeriod(start, start.addSecs(c.minutes * 60), c.direction), c.text);
    }
    // Minute boundaries crossed, not whole minutes elapsed.
    EXPECT_EQ(NicePeriod(QDateTime(QDate(2026, 3, 1), QTime(10, 0, 59), Qt::UTC),
                         QDateTime(QDate(2026, 3, 1), QTime(10, 1, 0), Qt::UTC), ""),
              "1 minute");
}

TEST(TagText, WordsTheTwoTagFormsAtTheCurrentTime) {
    // 12:30 UTC; local time two hours ahead.
    rltest::FakeClock clock(QDateTime(QDate(2026, 6, 1), QTime(12, 30, 0), Qt::UTC), 7200);
    const QDateTime expiry(QDate(2026, 6, 1), QTime(14, 35, 0), Qt::UTC);
    const QString toExpire = toExpireTag("Agents within this site are showing a 'Warning' message", expiry);
    EXPECT_EQ(toExpire,
              "[TOEXPIRE]|Agents within this site are showing a 'Warning' message|01/06/2026 14:35:00");
    EXPECT_EQ(tagStateText(toExpire), "Agents within this site are showing a 'Warning' message until it "
                                      "expires in 2 hours & 5 minutes at 16:35");

    const QString expired = expiredTag("alert", QDateTime(QDate(2026, 6, 1), QTime(9, 30, 0), Qt::UTC));
    EXPECT_EQ(expired, "[EXPIRED]|alert|01/06/2026 09:30:00");
    EXPECT_EQ(tagStateText(expired), "The previous alert for this site expired 3 hours ago and agents will "
                                     "not currently be displaying anything");
    EXPECT_EQ(tagStateText("This site is defined as not live currently"),
              "This site is defined as not live currently");
}
