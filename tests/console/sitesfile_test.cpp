#include "admin/data/options.h"
#include "admin/data/sitesfile.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <random>
#include <vector>

#include <gtest/gtest.h>

using namespace rl;

namespace {

using rltest::fileBytes;

void putBytes(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(rltest::putBytes(path, bytes)) << path.toStdString();
}

class SitesFileTest : public testing::Test {
protected:
    void SetUp() override {
        SetDataFolders();
        AppTitle = QStringLiteral("Runline v1.0.0");
    }
    QString sitesPath() const { return QDir(AllUsersDataFolder).filePath("RunlineSites.ini"); }
    QString backupPath() const { return QDir(AllUsersDataFolder).filePath("RunlineSites.backup"); }
    QString logText() const {
        return QString::fromUtf8(fileBytes(QDir(AllUsersDataFolder).filePath("Runline Administrator.log")));
    }

    rltest::TempDataFolders folders;
    rltest::ScriptedMessageBoxes boxes;
};

} // namespace

TEST(SiteRecord, FileLineQuotesOnlyWhatTheReaderWouldSplit) {
    Site site = Site::vacantRecord();
    EXPECT_EQ(siteFileLine(site), "-,,INACTIVE,0,,,,AC000000.def");
    site.Name = "Berlin, Mitte";
    site.DownloadLocation = "\"odd";
    EXPECT_EQ(siteFileLine(site), "\"Berlin, Mitte\",\"\"odd\",INACTIVE,0,,,,AC000000.def");
    EXPECT_EQ(Site::fromFields(splitListFields(siteFileLine(site))).Name, "Berlin, Mitte");
}

TEST(SiteRecord, ListFieldsFollowTheListInputRules) {
    const struct {
        const char* line;
        QStringList fields;
    } cases[] = {
        {"", {""}},
        {"a,b,,c", {"a", "b", "", "c"}},
        {"a,", {"a", ""}},
        {"\"x, y\",z", {"x, y", "z"}},
        {"\"x\"tail,z", {"x", "z"}},
        {"\"open", {"open"}},
        {"in\"side,z", {"in\"side", "z"}},
        {" blank ,z", {" blank ", "z"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitListFields(c.line), c.fields) << c.line;
}

TEST(SiteRecord, AFileInALocationHasOneSlashBeforeItsName) {
    // The web addresses are asked for in the read-back, location and agent tests; these are the
    // folders, whose "\" the share readers take as a separator.
    const std::pair<const char*, const char*> cases[] = {
        {"/mnt/sites/london", "/mnt/sites/london/runlinemessage.rnl"},
        {"/mnt/sites/london//", "/mnt/sites/london/runlinemessage.rnl"},
        {"\\\\server\\runline\\", "\\\\server\\runline/runlinemessage.rnl"},
        {"\\\\server\\runline/\\", "\\\\server\\runline/runlinemessage.rnl"},
        {"/", "/runlinemessage.rnl"},
    };
    for (const auto& [location, file] : cases)
        EXPECT_EQ(fileInLocation(QString::fromLatin1(location), "runlinemessage.rnl"), QString::fromLatin1(file))
            << location;
}

TEST(SiteRecord, AddressesLoseTheirPasswordAndNothingElse) {
    const std::pair<const char*, const char*> cases[] = {
        {"ftp://user:secret@host/dir", "ftp://user@host/dir"},
        {"http://u:p@ss@host:8080/x", "http://u@host:8080/x"},
        {"ftp://:pw@host", "ftp://@host"},
        {"ftp://user@host/dir", "ftp://user@host/dir"},
        {"http://host/a:b@c", "http://host/a:b@c"},
        {"http://host:8080/x", "http://host:8080/x"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"/mnt/a:b@c", "/mnt/a:b@c"},
        {"", ""},
        // Split as the console splits an address to log on: the user part up to the last "@",
        // the password all of it after its first ":", with a scheme or without.
        {"ftp://bob@example.com:Secret42@host/london", "ftp://bob@example.com@host/london"},
        {"http://u:a#b?c d\t'e@h/x", "http://u@h/x"},
        {"user:secret@proxy:3128", "user@proxy:3128"},
        {"proxy:3128", "proxy:3128"},
        // A password may hold "/", which would end the authority before its "@": the password runs
        // to the last "@" whatever it holds.
        {"http://u:Site/Pass8@127.0.0.1:1/post.php", "http://u@127.0.0.1:1/post.php"},
        {"http://bob:Ab/9xQ@proxy:3128", "http://bob@proxy:3128"},
        {"bob:Ab/9@x/Q@proxy:3128", "bob@proxy:3128"},
        // Only letters, digits, "+", "-" and "." before "://" make a scheme.
        {"bob:Secret42@host/x://y", "bob@host/x://y"},
        {"svn+ssh://u:pw@host/r", "svn+ssh://u@host/r"},
        // A password that begins with "//" or holds "://", and an address without a scheme.
        {"http://bob://Secret42@host/x", "http://bob@host/x"},
        {"http://bob:a://b@host/x", "http://bob@host/x"},
        {"ftp://bob:pa://ss@ftp.example.com/d", "ftp://bob@ftp.example.com/d"},
        {"//bob:Sec44g@host/x", "//bob@host/x"},
        {"bob://Secret42@proxy:3128", "bob@proxy:3128"},
        {"bob:p!//x@proxy:3128", "bob@proxy:3128"},
        {"bob_://Secret42@proxy:3128", "bob_@proxy:3128"},
        // A further address inside the field, whose password holds a blank.
        {"http://a/x;ftp://bob:pa ss@h/post.php", "http://a/x;ftp://bob@h/post.php"},
        // A password that holds blanks, "/" and ":", also after "//".
        {"ftp://bob:my pass/2024:x@ftp.example.com/london", "ftp://bob@ftp.example.com/london"},
        {"//bob: a/b:c@host/x", "//bob@host/x"},
        // A word before "://" whose user part has no ":" is a user name ("a.b-c", password "//////b").
        {"a.b-c://////b@h/x", "a.b-c@h/x"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(withoutUrlPassword(in), out) << in;
}

TEST(SiteRecord, FreeTextLosesThePasswordOfEveryAddressInIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"Read 'InternetProxyAddress=http://bob:Ab/9xQ@proxy:3128'",
         "Read 'InternetProxyAddress=http://bob@proxy:3128'"},
        // A password after "//" may hold anything up to the text's last "@", what looks like
        // another address too: the text between goes with it.
        {"Sent to ftp://u:pw@h/dir and http://v:q/r@w/x, done", "Sent to ftp://u@w/x, done"},
        {"'http://a:b@h1','ftp://c:d@h2'", "'http://a@h2'"},
        {"Sent to ftp://u@h/dir and http://v:q/r@w/x, done", "Sent to ftp://u@h/dir and http://v@w/x, done"},
        {"ERROR at x ://u:p@h", "ERROR at x ://u@h"},
        // A port before a path that holds "@" looks like a password: taking it away is harmless.
        {"Fetched http://h:8080/x:y@z", "Fetched http://h@z"},
        // What holds no password stays as it is.
        {"Fetched http://h/x:y@z", "Fetched http://h/x:y@z"},
        {"Query of 'Paris' at 'http://h/p' failed", "Query of 'Paris' at 'http://h/p' failed"},
        {"no address: a:b@c", "no address: a@c"},
        {"", ""},
        // An address begins at the start, after a blank or after a quote, and every
        // "user:password@host" loses its password, however its password is made.
        {"http://bob://Secret42@host/x", "http://bob@host/x"},
        {"at 'http://bob:a://b@host/x' now", "at 'http://bob@host/x' now"},
        {"put ftp://bob:pa://ss@ftp.example.com/d", "put ftp://bob@ftp.example.com/d"},
        {"Read 'Download=//bob:Sec44g@host/x'", "Read 'Download=//bob@host/x'"},
        {"via bob:Secret42@proxy:3128 failed", "via bob@proxy:3128 failed"},
        {"via bob://Secret42@proxy:3128 failed", "via bob@proxy:3128 failed"},
        {"Proxy=http://bob:a b'c@proxy:3128 failed", "Proxy=http://bob@proxy:3128 failed"},
        // An address inside another's word: in its query, or after it in a list.
        {"Fetched http://host/go?to=ftp://bob:Secret42@h/x", "Fetched http://host/go?to=ftp://bob@h/x"},
        {"Sites http://x/a,ftp://bob:Secret42@host", "Sites http://x/a,ftp://bob@host"},
        // A schemeless address glued to the word before it, after a separator, and one after a
        // line break whose word before holds a "/".
        {"Read /etc/x;bob:Secret42@proxy", "Read /etc/x;bob@proxy"},
        {"Read see=/etc/x,bob:Secret42@proxy:3128", "Read see=/etc/x,bob@proxy:3128"},
        {"Proxy is (/etc/x;bob:Secret42@proxy)", "Proxy is (/etc/x;bob@proxy)"},
        {"see=//h/x;bob:Secret42@proxy", "see=//h/x;bob@proxy"},
        {"Using /etc/x\nbob:Secret42@proxy:3128", "Using /etc/x\nbob@proxy:3128"},
        {"Using /etc/x\r\nbob:Secret42@proxy:3128", "Using /etc/x\r\nbob@proxy:3128"},
        // A password holding a blank followed by ":" (a word of its own beginning with ":" is no
        // address of its own).
        {"via bob:a' :b@proxy failed", "via bob@proxy failed"},
        {"via bob:a :b@proxy failed", "via bob@proxy failed"},
        // An address inside another's word whose password holds a blank, also on the line after a
        // path; a schemeless address whose password holds "//" after punctuation; a user name no
        // scheme is made of before "://".
        {"Sites http://a/x,ftp://bob:pa ss@h/d", "Sites http://a/x,ftp://bob@h/d"},
        {"Using /etc/x\nhttp://a/x,ftp://bob:pa ss@h", "Using /etc/x\nhttp://a/x,ftp://bob@h"},
        {"InternetProxyAddress=bob:p!//x@proxy:3128", "InternetProxyAddress=bob@proxy:3128"},
        {"via bob_://Secret42@proxy:3128 failed", "via bob_@proxy:3128 failed"},
        // Passwords after "//" that hold blanks, tabs, quotes, "/" and ":", so that what follows a
        // blank looks like an address of its own or a path.
        {"Sites http://a/x;ftp://bob:pa ss@h/post.php", "Sites http://a/x;ftp://bob@h/post.php"},
        {"Sites http://a/x;//bob:pa ss@h/post.php", "Sites http://a/x;//bob@h/post.php"},
        {"-x ftp://bob:my pass/2024:x@ftp.example.com/london", "-x ftp://bob@ftp.example.com/london"},
        {"http://bob: /:/x@h/x", "http://bob@h/x"},
        {"at ftp://bob:my pass:word@h now", "at ftp://bob@h now"},
        {"at ftp://bob:a\t'b\" c:d@h now", "at ftp://bob@h now"},
        {"at ftp://bob:a@b c://d@h now", "at ftp://bob@h now"},
        // Found by fuzzing: a password that holds "@", a quote and "://" after no scheme; a word
        // before "://" with no ":" in its user part, glued to a further address.
        {"u%40:@Q00\";://@", "u%40@"},
        {" a.b-c://////bQ01@h/dirhttp://bob:;;;Q02////@h", " a.b-c@h"},
        // A word with ":" before an address whose user name holds "@" would take that "@" for its
        // own host's: the address's password, which runs on past it, goes too.
        {"note: '//bob@corp:my pass:word@h/x'", "note@corp@h/x'"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(textWithoutUrlPasswords(in), out) << in;
}

// Addresses made of every kind of user name, password and form, alone and inside a trace line:
// no password is left, in any of them.
TEST(SiteRecord, NoGeneratedAddressKeepsItsPassword) {
    const QStringList users = {"bob", "b.o-b", "bob@corp", "bob_"};
    const QStringList passwords = {"Secret42", "a://b", "//Sec44", "p/a:s@s", "pa ss", "x'y\"z", "Sec44g:", "p!//x",
                                   // Blanks, tabs and quotes before what looks like a path, a port or an address.
                                   "my pass/2024:x", " /:/x", "a\tb:c@d", "q\"u'o:/x", "@Q00\";://", "a@b c://d:e",
                                   "x' y\":8080/z", ";;;Q02////"};
    const QStringList forms = {"%1://%2:%3@host/x", "%1://%2:%3@host:8080", "//%2:%3@host/x", "%2:%3@proxy:3128",
                               "%2://%3@proxy:3128"};
    const QStringList lines = {"%1", "Read 'InternetProxyAddress=%1'", "via %1 failed", "\"%1\", then ftp://h/d",
                               "-x\t%1\tthen 'y:z@w'"};
    // An address glued to the word before it, or after a line break.
    const QStringList gluedLines = {"Read /etc/x;%1", "see=/x,%1", "(/etc/x;%1)", "Using /etc/x\n%1"};
    // An address inside the word of another, also on the line after a path.
    const QStringList nestedLines = {"Sites http://a/x,%1", "http://h/go?to=%1", "Using /etc/x\nhttp://a/x,%1"};
    int checked = 0;
    for (const QString scheme : {"http", "ftp", "svn+ssh"})
        for (const QString& user : users)
            for (const QString& password : passwords)
                for (const QString& form : forms) {
                    const QString address = QString(form).replace("%1", scheme).replace("%2", user).replace("%3", password);
                    // "bob://Sec44g:@proxy" is as well the user "Sec44g" of the scheme "bob".
                    if (form.startsWith("%2://") && password.contains(':') && !password.startsWith("//"))
                        continue;
                    EXPECT_FALSE(withoutUrlPassword(address).contains(password)) << address.toStdString();
                    // An address without "//" whose password holds a blank cannot be told from the
                    // text around it when it is glued to the word before it, nor when a ":" follows
                    // the blank ("bob:my pass/2024:x@proxy" reads as "bob:my" and "pass/2024:x@proxy").
                    const qsizetype blank = password.indexOf(QRegularExpression("[ \t]"));
                    const bool schemeless = form.startsWith("%2");
                    if (schemeless && blank >= 0 && password.indexOf(':', blank) >= 0)
                        continue;
                    const bool glueable = !(schemeless && blank >= 0);
                    const bool nestable = form.startsWith("%1") || blank < 0;
                    for (const QString& line : lines + (glueable ? gluedLines : QStringList()) +
                                                   (nestable ? nestedLines : QStringList())) {
                        const QString text = QString(line).replace("%1", address);
                        EXPECT_FALSE(textWithoutUrlPasswords(text).contains(password)) << text.toStdString();
                        ++checked;
                    }
                }
    EXPECT_GT(checked, 1000);
}

// A word of a million characters made of "://" again and again (a pasted or corrupt line) is
// masked in one pass: a pass that searched on from every "://" took a minute and a half.
TEST(SiteRecord, AWordOfManyAddressesIsMaskedInOnePass) {
    QString word;
    while (word.size() < 1024 * 1024)
        word += QStringLiteral("http://");
    for (const QString& text : {word, word + QStringLiteral("bob:Secret42@h"), QStringLiteral("ftp://bob:pw@h,") + word + "@x"}) {
        QElapsedTimer timer;
        timer.start();
        const QString shown = textWithoutUrlPasswords(text);
        EXPECT_LT(timer.elapsed(), 1000) << "ms for " << text.size() << " characters";
        EXPECT_FALSE(shown.contains(QStringLiteral("Secret42")));
        EXPECT_FALSE(shown.contains(QStringLiteral(":pw")));
    }
}

// At every start, in the trace and so in the log viewer's copy of it.
TEST_F(SitesFileTest, TheStartUpTracesNoPasswordNotEvenOneInAnAddress) {
    const struct {
        const char* line;
        const char* traced;
        const char* upload;
        std::vector<const char*> secrets;
    } cases[] = {
        {"P,http://dl:dlsecret@h/p,Active,1,u,0A0B0C,ftp://u:upsecret@h/p,AC000000.def\r\n",
         "Read office: 'P', MCF Path: 'http://dl@h/p', Upload Path: 'ftp://u@h/p'", "ftp://u:upsecret@h/p",
         {"dlsecret", "upsecret", "0A0B0C"}},
        // A second address in the upload field, whose password holds a blank.
        {"Q,http://a/x,Active,2,u,,http://a/x;ftp://bob:pa ss@h/post.php,AC000000.def\r\n",
         "Read office: 'Q', MCF Path: 'http://a/x', Upload Path: 'http://a/x;ftp://bob@h/post.php'",
         "http://a/x;ftp://bob:pa ss@h/post.php", {"pa ss", ":pa"}},
        // A comma typed by hand into a name pushes the scrambled password where the reading takes
        // the upload location; two commas, where it takes the profile.
        {"London, UK,/mnt/l,Active,0,alice,0A1B2C,/mnt/l,AC000000.def\r\n",
         "Read office: 'London', MCF Path: ' UK', Upload Path: '', Status: '/mnt/l'", "0A1B2C", {"0A1B2C"}},
        {"A, B, C,/mnt/l,Active,0,alice,0A1B2C,/mnt/l,AC000000.def\r\n",
         "UserID: 'Active', Agent Config: ''", "alice", {"0A1B2C"}},
    };
    const QString viewerCopy = QDir(PerUserDataFolder).filePath("viewer.log");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QFile::remove(QDir(AllUsersDataFolder).filePath("Runline Administrator.log"));
        putBytes(sitesPath(), c.line);
        OpenLogFile();
        for (int start = 0; start < 2; ++start)
            ReadSitesFile();
        EXPECT_EQ(logText().count(QLatin1String(c.traced)), 2) << logText().toStdString();
        CopyTraceLog(viewerCopy);
        CloseLogFile();
        const QString copied = QString::fromUtf8(fileBytes(viewerCopy));
        EXPECT_TRUE(copied.contains(QLatin1String(c.traced)));
        for (const char* secret : c.secrets) {
            EXPECT_FALSE(logText().contains(QLatin1String(secret))) << secret;
            EXPECT_FALSE(copied.contains(QLatin1String(secret))) << secret;
        }
        // The console itself works with the addresses as they stand.
        EXPECT_EQ(Sites[0].UploadLocation, c.upload);
    }
}

TEST(SiteRecord, LayoutIsTheFieldCountOfTheFirstLine) {
    EXPECT_EQ(sitesFileLayout("a,b,c"), SitesLayout::Pre150);
    EXPECT_EQ(sitesFileLayout("\"a,1\",b,c"), SitesLayout::Pre150);
    EXPECT_EQ(sitesFileLayout("a,b,c,d,e,f,g"), SitesLayout::V150);
    EXPECT_EQ(sitesFileLayout("a,b,c,d,e,f,g,h"), SitesLayout::Current);
    EXPECT_EQ(sitesFileLayout("a,b,c,d,e"), SitesLayout::Current);
    EXPECT_EQ(sitesFileLayout(""), SitesLayout::Current);
}

TEST_F(SitesFileTest, OlderLayoutsAreConvertedWithABackup) {
    const struct {
        const char* fixture;
        const char* golden;
        const char* trace;
        int lastSite;
    } cases[] = {
        {"sites/pre150.ini", "sites/pre150.converted.ini",
         "We're using an older (pre-v1.5.0) format Sites file, converting...", 2},
        {"sites/v150.ini", "sites/v150.converted.ini",
         "We're using a v1.5.0 format Sites file, converting...", 2},
    };
    OpenLogFile();
    QList<QByteArray> originals;
    for (const auto& c : cases) {
        const QByteArray original = fileBytes(rltest::fixturePath(c.fixture));
        ASSERT_FALSE(original.isEmpty()) << c.fixture;
        originals << original;
        putBytes(sitesPath(), original);
        ReadSitesFile();
        EXPECT_EQ(fileBytes(sitesPath()), fileBytes(rltest::fixturePath(c.golden))) << c.fixture;
        EXPECT_EQ(SiteCount, c.lastSite) << c.fixture;
        EXPECT_TRUE(logText().contains(c.trace)) << c.fixture;
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The first conversion's backup is never overwritten: the second one is numbered.
    EXPECT_EQ(fileBytes(backupPath()), originals[0]);
    EXPECT_EQ(fileBytes(backupPath() + ".1"), originals[1]);
    EXPECT_TRUE(logText().contains(" The old Sites file is kept as '" + backupPath() + ".1'"));
    // The last case read: every Site of the 7-field file now names the default profile.
    EXPECT_EQ(Sites[0], (Site{"Leeds", "http://web.example/leeds", "ACTIVE", "2", "upload", "A1B2C3",
                              "http://web.example/recv.php", "AC000000.def"}));
    EXPECT_EQ(Sites[2].AgentProfile, "AC000000.def");
    EXPECT_FALSE(QFile::exists(QDir(PerUserDataFolder).filePath("RunlineSites.new")));
    EXPECT_TRUE(logText().contains(" Converting data for: 'York'"));
}

TEST_F(SitesFileTest, ConvertedPre150SitesAreReadAsTheCurrentLayout) {
    putBytes(sitesPath(), fileBytes(rltest::fixturePath("sites/pre150.ini")));
    ReadSitesFile();
    ASSERT_EQ(SiteCount, 2);
    EXPECT_EQ(Sites[1], (Site{"Paris", "\\\\parfs01\\runline", "INACTIVE", "0", "", "",
                              "\\\\parfs01\\runline", "AC000000.def"}));
    EXPECT_EQ(Sites[2].Name, "Berlin, Mitte");
    EXPECT_EQ(Sites[3], Site::vacant());
}

TEST_F(SitesFileTest, CurrentLayoutIsReadWithoutConversion) {
    const QByteArray bytes = "A,\\\\fs\\a,Active,0,,,\\\\fs\\a,AC000001.def\r\n"
                             "\"B, two\",http://h/b,inactive,2,u,0A0B,http://h/r.php,AC000002.def,extra\r\n"
                             "Short,\\\\fs\\s\r\n"
                             "\r\n"
                             "C,\\\\fs\\c,Active,0,,,\\\\fs\\c,AC000000.def\r\n";
    putBytes(sitesPath(), bytes);
    OpenLogFile();
    ReadSitesFile();
    EXPECT_EQ(fileBytes(sitesPath()), bytes);
    EXPECT_FALSE(QFile::exists(backupPath()));
    EXPECT_TRUE(logText().contains("    We're using a newer format Sites file..\r\n"));
    // The password is never traced.
    EXPECT_TRUE(logText().contains(
        "    Read office: 'B, two', MCF Path: 'http://h/b', Upload Path: 'http://h/r.php', "
        "Status: 'inactive', type: '2', UserID: 'u', Agent Config: 'AC000002.def'\r\n"));
    EXPECT_FALSE(logText().contains("0A0B"));
    ASSERT_EQ(SiteCount, 3);
    EXPECT_EQ(Sites[0], (Site{"A", "\\\\fs\\a", "ACTIVE", "0", "", "", "\\\\fs\\a", "AC000001.def"}));
    EXPECT_EQ(Sites[1],
              (Site{"B, two", "http://h/b", "INACTIVE", "2", "u", "0A0B", "http://h/r.php", "AC000002.def"}));
    // A short line does not take its missing fields from the next record.
    EXPECT_EQ(Sites[2], (Site{"Short", "\\\\fs\\s", "", "", "", "", "", ""}));
    EXPECT_EQ(Sites[3].Name, "C");
}

TEST_F(SitesFileTest, AFileOf43RecordsKeeps42) {
    QStringList lines;
    for (int i = 1; i <= 43; ++i)
        lines << QStringLiteral("Site%1,\\\\fs\\s%1,Active,0,,,\\\\fs\\s%1,AC000000.def").arg(i);
    writeTextLines(sitesPath(), lines);
    OpenLogFile();
    ReadSitesFile();
    EXPECT_EQ(SiteCount, 41);
    EXPECT_EQ(Sites[41].Name, "Site42");
    EXPECT_EQ(Sites[42], Site::vacant());
    // The records past the 42nd Site are not even traced; the cut is, once.
    EXPECT_TRUE(logText().contains("Read office: 'Site42'"));
    EXPECT_FALSE(logText().contains("Site43"));
    EXPECT_EQ(logText().count("the rest are ignored"), 1);
}

TEST_F(SitesFileTest, AHugeFileIsReadOnlyAsFarAs42RecordsCanFill) {
    // A few Sites, then a line without end far longer than 42 records could ever fill.
    const QByteArray head = "A,\\\\fs\\a,Active,0,,,,AC000000.def\r\nB,\\\\fs\\b,Active,0,,,,AC000000.def\r\n";
    putBytes(sitesPath(), head + "C,\\\\fs\\c," + QByteArray(4 * 1024 * 1024, 'x') + "\r\nD,\\\\fs\\d\r\n");
    OpenLogFile();
    ReadSitesFile();
    EXPECT_EQ(SiteCount, 1);
    EXPECT_EQ(Sites[1].Name, "B");
    // The divided record is neither stored nor traced; the cut is traced once.
    EXPECT_FALSE(logText().contains("'C'"));
    EXPECT_EQ(logText().count("WARNING: The Sites file is larger than 256 KB, the rest of it is ignored"), 1);
    EXPECT_LT(logText().size(), 4096);
}

TEST_F(SitesFileTest, EditorFileWithVacantSlotsStoresEverySlot) {
    QStringList lines{"London,\\\\fs\\l,Active,0,,,\\\\fs\\l,AC000000.def"};
    for (int i = 1; i < 42; ++i)
        lines << siteFileLine(Site::vacantRecord());
    writeTextLines(sitesPath(), lines);
    ReadSitesFile();
    EXPECT_EQ(SiteCount, 41);
    EXPECT_EQ(Sites[5].Name, "-");
    EXPECT_FALSE(Sites[5].isLive());
    EXPECT_TRUE(Sites[0].isLive());
}

TEST_F(SitesFileTest, MissingOrEmptyFileHoldsNoSites) {
    SiteCount = 7;
    ReadSitesFile();
    EXPECT_EQ(SiteCount, -1);
    putBytes(sitesPath(), "");
    ReadSitesFile();
    EXPECT_EQ(SiteCount, -1);
    EXPECT_EQ(Sites[0], Site::vacant());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(fileBytes(sitesPath()), QByteArray());
}

TEST_F(SitesFileTest, TestSitesExpandUnderTheAllUsersDataFolderInMemoryOnly) {
    const QByteArray bytes = "T,TestSites\\TestSiteB,Active,0,,,TestSites\\TestSiteB,AC000000.def\r\n"
                             "U,testsites\\testsitea,Active,0,,,x,AC000000.def\r\n";
    putBytes(sitesPath(), bytes);
    ReadSitesFile();
    const QString expanded = folders.adminAllUsers() + "/TestSites/TestSiteB";
    EXPECT_EQ(Sites[0].DownloadLocation, expanded);
    EXPECT_EQ(Sites[0].UploadLocation, expanded);
    EXPECT_EQ(Sites[1].DownloadLocation, "testsites\\testsitea");
    EXPECT_EQ(Sites[1].UploadLocation, "x");
    EXPECT_EQ(fileBytes(sitesPath()), bytes);
}

TEST_F(SitesFileTest, FailedConversionIsReportedAndLeavesTheFileAsItWas) {
    const QByteArray original = fileBytes(rltest::fixturePath("sites/pre150.ini"));
    putBytes(sitesPath(), original);
    // Every name a backup may take is in use (the first one by a folder): rather than overwrite
    // one, the conversion gives up.
    ASSERT_TRUE(QDir(AllUsersDataFolder).mkdir("RunlineSites.backup"));
    for (int n = 1; n <= 9; ++n)
        putBytes(backupPath() + "." + QString::number(n), "earlier backup " + QByteArray::number(n));
    OpenLogFile();
    ReadSitesFile();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, "Runline v1.0.0");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(
        QRegularExpression("^ERROR: Unexpected error # 58 \\(File already exists\\) occurred at line \\d+ "
                           "in ReformatPre150Sites$")
            .match(boxes.shown()[0].text)
            .hasMatch())
        << boxes.shown()[0].text.toStdString();
    EXPECT_TRUE(logText().contains("ERROR: Unexpected error # 58"));
    EXPECT_EQ(fileBytes(backupPath() + ".9"), "earlier backup 9");
    EXPECT_EQ(fileBytes(sitesPath()), original);
    // The start-up goes on with the file as it stands.
    EXPECT_EQ(SiteCount, 2);
    EXPECT_EQ(Sites[0].Name, "London");
    EXPECT_EQ(Sites[0].AgentProfile, "");
}

TEST_F(SitesFileTest, OnlyAFileWholeInTheOlderLayoutIsConverted) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        // A 7-field first line over current records: converting would drop every Site's profile.
        {"7 then 8 fields",
         "A,\\\\fs\\a,Active,0,,,\\\\fs\\a\r\nB,\\\\fs\\b,Active,0,,,\\\\fs\\b,AC000002.def\r\n",
         "line 2 holds 8 fields rather than 7"},
        // Damaged bytes whose first line happens to hold three fields.
        {"3 fields then noise", QByteArray("x,y,z\r\n") + QByteArray("\x8f\x01,\xfe\r\n\x07\x02\r\n"),
         "line 2 holds 2 fields rather than 3"},
    };
    OpenLogFile();
    for (const auto& c : cases) {
        boxes.clear();
        putBytes(sitesPath(), c.bytes);
        ReadSitesFile();
        EXPECT_EQ(fileBytes(sitesPath()), c.bytes) << c.name;
        EXPECT_FALSE(QFile::exists(backupPath())) << c.name;
        ASSERT_EQ(boxes.shown().size(), 1) << c.name;
        EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
        EXPECT_EQ(boxes.shown()[0].text, "WARNING: The Sites file '" + sitesPath() +
                                             "' was not converted to the current layout, as " + c.reason +
                                             "; it is read as it stands.")
            << c.name;
        EXPECT_TRUE(logText().contains(c.reason)) << c.name;
    }
    // The file is read as it stands.
    EXPECT_EQ(SiteCount, 2);
    EXPECT_EQ(Sites[0].Name, "x");
}

TEST_F(SitesFileTest, AnOlderLayoutFileLargerThanTheReaderTakesIsNotConverted) {
    QByteArray bytes;
    while (bytes.size() <= 256 * 1024)
        bytes += "Site,\\\\fs\\site,Active\r\n";
    putBytes(sitesPath(), bytes);
    ReadSitesFile();
    EXPECT_EQ(fileBytes(sitesPath()), bytes);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.contains("as it is larger than 256 KB")) << boxes.shown()[0].text.toStdString();
    EXPECT_EQ(SiteCount, 41);
}

// A file of an older layout with a proper first line and gigabytes after it (sparse: no disk
// spent): the conversion reads no more of it than the reader takes, refuses it with its box and
// leaves it as it was.
TEST_F(SitesFileTest, AnOlderLayoutFileOfGigabytesIsRefusedWithoutBeingReadWhole) {
    constexpr qint64 kSize = 2LL * 1024 * 1024 * 1024;
    const struct {
        const char* name;
        QByteArray firstLine;
        bool (*reformat)();
    } cases[] = {
        {"3 fields", "London,\\\\lonfs01\\runline\\london,Active\r\n", ReformatPre150Sites},
        {"7 fields", "Leeds,http://web.example/leeds,Active,2,upload,A1B2C3,http://web.example/recv.php\r\n",
         Reformat150Sites},
    };
    OpenLogFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        ASSERT_TRUE(rltest::putSparseFile(sitesPath(), c.firstLine, kSize));
        EXPECT_FALSE(c.reformat());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
        EXPECT_TRUE(boxes.shown()[0].text.contains("as it is larger than 256 KB")) << boxes.shown()[0].text.toStdString();
        EXPECT_EQ(QFileInfo(sitesPath()).size(), kSize);
        QFile file(sitesPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(c.firstLine.size() + 4), c.firstLine + QByteArray(4, '\0'));
        EXPECT_FALSE(QFile::exists(backupPath()));
        EXPECT_LT(rltest::peakMemoryKb(), 512L * 1024) << "KB at the peak";
    }
}

TEST_F(SitesFileTest, ReadersThatOnlyLookNeverWriteNorWarnNorTrace) {
    const QByteArray pre150 = fileBytes(rltest::fixturePath("sites/pre150.ini"));
    const QByteArray v150 = fileBytes(rltest::fixturePath("sites/v150.ini"));
    const QByteArray mixed = "A,\\\\fs\\a,Active,0,,,\\\\fs\\a\r\nB,\\\\fs\\b,Active,0,,,\\\\fs\\b,AC000002.def\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        // What the start-up would work with: the converted file's first record, or the record as
        // it stands when the start-up would not convert.
        Site first;
    } cases[] = {
        {"3 fields", pre150,
         Site{"London", "\\\\lonfs01\\runline\\london", "Active", "0", "", "", "\\\\lonfs01\\runline\\london",
              "AC000000.def"}},
        {"7 fields", v150,
         Site{"Leeds", "http://web.example/leeds", "Active", "2", "upload", "A1B2C3", "http://web.example/recv.php",
              "AC000000.def"}},
        {"7 then 8 fields, not converted", mixed, Site{"A", "\\\\fs\\a", "Active", "0", "", "", "\\\\fs\\a", ""}},
    };
    OpenLogFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putBytes(sitesPath(), c.bytes);
        const qint64 logSize = logText().size();

        // The configuration dialog's reading and the one of the deployment wizard and the bundle.
        std::array<Site, 43> table;
        qint16 last = -1;
        ReadSitesFile(table, last, SitesReading::Editor);
        const QList<Site> records = ReadSitesRecords();

        EXPECT_EQ(fileBytes(sitesPath()), c.bytes);
        EXPECT_FALSE(QFile::exists(backupPath()));
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_EQ(logText().size(), logSize) << logText().mid(logSize).toStdString();
        ASSERT_GE(last, 1);
        EXPECT_EQ(table[0], c.first);
        ASSERT_FALSE(records.isEmpty());
        Site upper = c.first;
        upper.Status = upper.Status.toUpper();
        EXPECT_EQ(records[0], upper);
    }
    // The start-up alone converts, and reads what the looking readers took.
    putBytes(sitesPath(), pre150);
    ReadSitesFile();
    EXPECT_NE(fileBytes(sitesPath()), pre150);
    EXPECT_EQ(fileBytes(backupPath()), pre150);
    EXPECT_EQ(Sites[0].DownloadLocation, "\\\\lonfs01\\runline\\london");
    EXPECT_EQ(Sites[0].UploadLocation, "\\\\lonfs01\\runline\\london");
}

// Passwords drawn at random from an alphabet of blanks, tabs, quotes, the characters that
// separate an address's parts and words that look like a scheme, with marks at their start, middle
// and end: no mark is left, in a field or in a line, except in an address without "//" whose
// password holds a blank, which a text cannot tell apart. A password after "u%40://" or "//" alone
// would make the user part another.
TEST(SiteRecord, RandomPasswordsOfAWideAlphabetAreNeverLeft) {
    QStringList alphabet = {"://", "http://", "ftp:", "https", "//"};
    for (const QChar c : QStringLiteral("ab:/@ \t'\";,=.x-_%?#"))
        alphabet << c;
    std::mt19937 random(52);
    const auto draw = [&](int most) {
        QString text;
        for (int length = int(random() % (most + 1)); length > 0; --length)
            text += alphabet[int(random() % alphabet.size())];
        return text;
    };
    const auto any = [&](const QStringList& list) { return list[int(random() % list.size())]; };
    const QStringList schemes = {"http://", "ftp://", "svn+ssh://", "//", "a.b-c://", ""};
    const QStringList users = {"bob", "u%40", "bob@corp", "b.o-b", ""};
    const QStringList hosts = {"h/x", "h:21", "h", ""};
    const QStringList lines = {"%1", "x %1 y", "Read '%1'", "-x\t%1\t-y", "Sites http://a/x;%1",
                               "Using /etc/x\n%1", "\"%1\", then ftp://h/d", "Read office: '%1'"};
    int checked = 0;
    for (int round = 0; round < 20000; ++round) {
        const QString password = "Q0" + draw(4) + "Q1" + draw(4) + "Q2" + draw(4) + "Q3";
        const QString scheme = any(schemes);
        const QString user = any(users);
        if (scheme.isEmpty() && (user.isEmpty() || password.startsWith('/')))
            continue;
        const QString address = scheme + user + ':' + password + '@' + any(hosts);
        const QString text = QString(any(lines)).replace("%1", address) + (random() % 2 ? QString(" then ") + QString(any(lines)).replace("%1", "ftp://z:Q0z y@h") : QString());
        const bool told = !scheme.isEmpty() || !password.contains(QRegularExpression("[ \t]"));
        for (const QString& shown : {withoutUrlPassword(address), told ? textWithoutUrlPasswords(text) : QString()})
            EXPECT_FALSE(shown.contains(QRegularExpression("Q[0-3]"))) << text.toStdString() << " -> " << shown.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 15000);
}

// Lines that hold no password survive whole: after "//" or a user name's "@" a "[" begins a host
// in brackets, never a user name, so neither the ":" in it nor its port begins a password that runs
// on to a later "@"; a Site's line as the start-up traces it keeps a user ID that is an e-mail
// address. A user before such a host, or a "[" that begins no such host, still loses the password.
TEST(SiteRecord, AHostInBracketsOrAnEmailUserIdHoldsNoPassword) {
    const char* const wholeTexts[] = {
        "Command line parameters: http://[::1]:1/x bob@corp.com",
        "WARNING: ... at http://[2001:db8::5]:8080/mcf for ann@corp",
        "WARNING: No answer from http://[2001:db8::5]/mcf for ann@corp",
        "Fetched //[fe80::1%25eth0]:21/x;ann@corp",
        "Fetched ftp://[::1]:21/in@box",
        "Read 'InternetProxyAddress=http://[::ffff:10.0.0.1]:3128' for bob@corp",
        "WARNING: No answer from ftp://bob@[2001:db8::5]:21/mcf for ann@corp",
        "Sites ftp://bob@[::1]:21/x,ann@corp",
    };
    for (const char* text : wholeTexts)
        EXPECT_EQ(textWithoutUrlPasswords(text), QString(text));
    const char* const wholeFields[] = {"http://[::1]:1/x", "http://[2001:db8::5]/mcf", "ftp://[2001:db8::5]:21/in@box",
                                       "//[::1]/x@y", "ftp://bob@[2001:db8::5]:21/in@box"};
    for (const char* field : wholeFields)
        EXPECT_EQ(withoutUrlPassword(field), QString(field));
    // In the bundle's copy of the trace log.
    const QByteArray site = "01/02/2026 03:04:05    Read office: 'London', MCF Path: 'ftp://h/x', Upload Path: "
                            "'ftp://h/y', Status: 'ACTIVE', type: '1', UserID: 'ftpuser@corp.com', Agent Config: "
                            "'AC000000.def'\r\n";
    EXPECT_EQ(traceLogWithoutPasswords(site), site);

    const std::pair<const char*, const char*> fields[] = {
        {"ftp://bob:pw@[::1]:21/x", "ftp://bob@[::1]:21/x"},
        {"http://bob:pw@[2001:db8::5]/mcf", "http://bob@[2001:db8::5]/mcf"},
        {"ftp://ann@corp:pw@[::1]:21/x", "ftp://ann@corp@[::1]:21/x"},
        {"http://[::1]:1/x;ftp://bob:pw@h", "http://[::1]:1/x;ftp://bob@h"},
        {"//[bob:pw@h/x", "//[bob@h/x"},
        {"http://[bob:pw]@h/x", "http://[bob@h/x"},
    };
    for (const auto& [in, out] : fields) {
        EXPECT_EQ(withoutUrlPassword(in), out) << in;
        EXPECT_EQ(textWithoutUrlPasswords(QString("Sent to ") + in + " now"), QString("Sent to ") + out + " now") << in;
    }
    EXPECT_EQ(textWithoutUrlPasswords("Read //[::1]/x;bob:pw@proxy"), "Read //[::1]/x;bob@proxy");
    EXPECT_EQ(textWithoutUrlPasswords("Read http://[::1]:8080/x,bob:pw@proxy"), "Read http://[::1]:8080/x,bob@proxy");
}
