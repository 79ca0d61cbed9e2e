#include "admin/console/readback.h"
#include "admin/data/messagelog.h"
#include "admin/data/options.h"
#include "admin/data/sitesfile.h"
#include "admin/support/frmUpload.h"
#include "admin/support/frmUploadBundle.h"
#include "common/datafolders.h"
#include "common/globals.h"
#include "common/makerweb.h"
#include "common/site.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/transfers.h"
#include "platform/zip.h"
#include "tests/console/consoletestwindow.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <unistd.h>

using namespace rl;

namespace {

const QByteArray kShareMessage = "Info\r\n0\r\nTIMEOUT NEVER\r\nLunch is served\r\n";
const QByteArray kWebMessage = "Warning\r\n0\r\nTIMEOUT NEVER\r\nFire drill at noon\r\n";
const QByteArray kSettings =
    "Version=2.0\r\nINTERNETPROXYUSERNAME=alice\r\nInternetProxyPassword=41B2C3D4E5\r\n"
    "APPENDMESSAGE=-- IT\r\n";
const QByteArray kSettingsBlanked = "Version=2.0\r\nINTERNETPROXYUSERNAME=alice\r\nInternetProxyPassword=\r\n"
                                    "APPENDMESSAGE=-- IT\r\n";
const QString kArchiveName = QStringLiteral("20260102-030405.ZIP");

class UploadTest : public testing::Test {
protected:
    void SetUp() override {
        SetDataFolders();
        AppTitle = QStringLiteral("Runline v1.2.3");
        OpenLogFile();
        seams().openDocument = [this](const QString& target) {
            opened << target;
            return true;
        };
        share.mkpath(QStringLiteral("."));
        rltest::putBytes(share.filePath(QStringLiteral("runlinemessage.rnl")), kShareMessage);
        web.putFile(QStringLiteral("/web/runlinemessage.rnl"), kWebMessage);
        // Record 1 a share Site, 2 inactive, 3 a web Site (its address copied with its last "/"), 4 a
        // web Site whose file is missing.
        const QByteArray sites = "London," + QDir(shareFolder.path()).path().toUtf8() +
                                 ",ACTIVE,0,alice,0A1B2C3D,/mnt/london,AC000000.def\r\n"
                                 "Paris,/mnt/nowhere,INACTIVE,0,,,/mnt/nowhere,AC000000.def\r\n"
                                 "Web," +
                                 web.url("/web/").toUtf8() +
                                 ",active,2,bob,99AA88BB,http://127.0.0.1/recv.php,AC000000.def\r\n"
                                 "Gone," +
                                 web.url("/gone").toUtf8() +
                                 ",ACTIVE,1,carol,77CC,ftp://127.0.0.1/gone,AC000000.def\r\n";
        put(AllUsersDataFolder, kSitesFileName, sites);
        put(AllUsersDataFolder, kAdminSettingsFileName, kSettings);
        put(AllUsersDataFolder, QStringLiteral("RunlineMessages.ini"), "; messages\r\n");
        put(AllUsersDataFolder, QStringLiteral("MessageLog.txt"), "Date\tUser\r\n");
        put(AllUsersDataFolder, QStringLiteral("CORP.TreeCache"), "tree");
        put(AllUsersDataFolder, QStringLiteral("CORP.ComputerCache"), "computers");
        // Left by an earlier sending, for a Site since deleted.
        put(PerUserDataFolder, QStringLiteral("runlinemessage_site042.rnl"), "old copy\r\n");
    }
    void TearDown() override {
        CloseLogFile();
        resetMakerSupportSettings();
        resetTransferSettings();
    }

    static void put(const QString& folder, const QString& name, const QByteArray& bytes) {
        ASSERT_TRUE(rltest::putBytes(QDir(folder).filePath(name), bytes)) << name.toStdString();
    }
    QString perUser(const QString& name) const { return QDir(PerUserDataFolder).filePath(name); }
    QString archivePath() const { return perUser(kArchiveName); }

    /// The archive's members by name.
    static QMap<QString, QByteArray> members(const QString& path) {
        QMap<QString, QByteArray> out;
        QString error;
        const auto archive = platform::zip::Archive::open(path, &error);
        EXPECT_TRUE(archive) << error.toStdString();
        if (!archive)
            return out;
        for (int i = 0; i < archive->count(); ++i)
            out.insert(archive->name(i), archive->data(i, &error).value_or(QByteArray("(unreadable)")));
        return out;
    }

    struct Form {
        frmUpload dialog;
        QListWidget* list = dialog.findChild<QListWidget*>(QStringLiteral("lstUpload"));
        QPushButton* upload = dialog.findChild<QPushButton*>(QStringLiteral("butUpload"));
        QPushButton* exit = dialog.findChild<QPushButton*>(QStringLiteral("butExit"));
        QStringList statuses;
        Form() {
            QObject::connect(&dialog, &frmUpload::statusShown,
                             [this](const QString& text) { statuses << text; });
            dialog.show();
        }
        void tick(int index, bool on) { list->item(index)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
    };

    QMap<QString, QByteArray> sendByMail();

    rltest::TempDataFolders folders;
    rltest::FakeClock clock;
    rltest::ScriptedMessageBoxes boxes;
    rltest::HttpServer web;
    QTemporaryDir shareFolder;
    QDir share{shareFolder.path()};
    QStringList opened;
};

TEST(UploadBundleTexts, NumbersNamesAndCacheItems) {
    const std::pair<qint64, const char*> numbers[] = {
        {0, ""}, {7, "7"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-45678, "-45,678"}};
    for (const auto& [value, text] : numbers)
        EXPECT_EQ(groupedNumber(value), QString::fromLatin1(text)) << value;
    const std::pair<const char*, const char*> caches[] = {
        {"CORP.TreeCache", "AD-related Tree cache file for 'CORP' domain"},
        {"corp.example.ComputerCache", "AD-related Computer cache file for 'corp' domain"},
        {"NODOTCACHE", "AD-related Tree cache file"},
    };
    for (const auto& [name, text] : caches)
        EXPECT_EQ(cacheItemText(QString::fromLatin1(name)), QString::fromLatin1(text)) << name;
    EXPECT_EQ(siteCopyName(3), QStringLiteral("runlinemessage_site003.rnl"));
    EXPECT_EQ(siteCopyName(42), QStringLiteral("runlinemessage_site042.rnl"));
    EXPECT_EQ(archiveName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("20260102-030405.ZIP"));
}

TEST(UploadBundleTexts, PasswordsAreBlankedAndEverythingElseKept) {
    const std::pair<QByteArray, QByteArray> sites[] = {
        {"London,/mnt/l,ACTIVE,0,alice,0A1B2C,/mnt/l,AC000000.def\r\n",
         "London,/mnt/l,ACTIVE,0,alice,,/mnt/l,AC000000.def\r\n"},
        // A field with a comma keeps its quotes; fields past the eighth stay.
        {"\"A, B\",/mnt/a,ACTIVE,0,u,FFEE,/mnt/a,AC000000.def,extra\n",
         "\"A, B\",/mnt/a,ACTIVE,0,u,,/mnt/a,AC000000.def,extra\n"},
        // No password, or a record of an older layout: as it was.
        {"Paris,/mnt/p,ACTIVE,0,,,/mnt/p,AC000000.def\r\n",
         "Paris,/mnt/p,ACTIVE,0,,,/mnt/p,AC000000.def\r\n"},
        {"Old,\\\\server\\share,ACTIVE\r\n\r\n", "Old,\\\\server\\share,ACTIVE\r\n\r\n"},
    };
    for (const auto& [in, out] : sites)
        EXPECT_EQ(sitesFileWithoutPasswords(in), out) << in.toStdString();
    EXPECT_EQ(settingsFileWithoutPasswords(kSettings), kSettingsBlanked);
    EXPECT_EQ(settingsFileWithoutPasswords("PASSWORDHINT=x=y\nOTHER=PASSWORD\n"),
              "PASSWORDHINT=\nOTHER=PASSWORD\n");
}

TEST(UploadBundleTexts, PasswordsAreBlankedOnEveryLineTheReadersSee) {
    // A lone CR ends a line for the readers, so it must for the blankers: line ends of every kind
    // stay as they were, byte for byte.
    const std::pair<QByteArray, QByteArray> sites[] = {
        {"London,/mnt/l,ACTIVE,0,alice,0A1B2C,/mnt/l,AC000000.def\rParis,/mnt/p,ACTIVE,1,bob,FFEE,/mnt/p,AC000000.def\r",
         "London,/mnt/l,ACTIVE,0,alice,,/mnt/l,AC000000.def\rParis,/mnt/p,ACTIVE,1,bob,,/mnt/p,AC000000.def\r"},
        {"A,/a,ACTIVE,0,u,0A0B,/a,AC000000.def\r\rB,/b,ACTIVE,0,v,0C0D,/b,AC000000.def\r\nC,/c,ACTIVE,0,w,0E0F,/c,AC000000.def",
         "A,/a,ACTIVE,0,u,,/a,AC000000.def\r\rB,/b,ACTIVE,0,v,,/b,AC000000.def\r\nC,/c,ACTIVE,0,w,,/c,AC000000.def"},
        // A password that an address carries goes too.
        {"W,http://d:dsecret@h/w,ACTIVE,1,u,,ftp://u:usecret@h/w,AC000000.def\r",
         "W,http://d@h/w,ACTIVE,1,u,,ftp://u@h/w,AC000000.def\r"},
        // Also that of a second address in a field, when it holds a blank.
        {"Q,http://a/x,ACTIVE,2,u,,http://a/x;ftp://bob:pa ss@h/post.php,AC000000.def\r\n",
         "Q,http://a/x,ACTIVE,2,u,,http://a/x;ftp://bob@h/post.php,AC000000.def\r\n"},
        // A comma typed by hand into a name pushes the scrambled password a field on, and one in
        // a location divides its address: neither password stays.
        {"London, UK,/mnt/l,ACTIVE,0,alice,0A1B2C,/mnt/l,AC000000.def\r\n",
         "London, UK,/mnt/l,ACTIVE,0,,,/mnt/l,AC000000.def\r\n"},
        {"W,ftp://u:pa,ss@h/w,ACTIVE,1,u,,ftp://u@h/w,AC000000.def\r", "W,ftp://u@h/w,AC000000.def\r"},
    };
    for (const auto& [in, out] : sites)
        EXPECT_EQ(sitesFileWithoutPasswords(in), out) << in.toStdString();
    EXPECT_EQ(settingsFileWithoutPasswords("InternetProxyUsername=alice\rInternetProxyPassword=K!x#9\rVersion=1\r"),
              "InternetProxyUsername=alice\rInternetProxyPassword=\rVersion=1\r");
    EXPECT_EQ(settingsFileWithoutPasswords("a=1\r\n\rinternetproxypassword=x\n\rB=2"),
              "a=1\r\n\rinternetproxypassword=\n\rB=2");
}

TEST(UploadBundleTexts, TheTraceLogCopyLosesThePasswordsOlderReleasesTraced) {
    const std::pair<QByteArray, QByteArray> lines[] = {
        {"01/02/2026 03:04:05    Read 'InternetProxyPassword=41B2C3D4E5'\r\n",
         "01/02/2026 03:04:05    Read 'InternetProxyPassword=********'\r\n"},
        {"01/02/2026 03:04:05    Read 'internetproxypassword=it's=odd'\r",
         "01/02/2026 03:04:05    Read 'internetproxypassword=********'\r"},
        {"01/02/2026 03:04:05    Read office: 'W', MCF Path: 'http://d:dsecret@h/w', Upload Path: 'ftp://u@h/w'\n",
         "01/02/2026 03:04:05    Read office: 'W', MCF Path: 'http://d@h/w', Upload Path: 'ftp://u@h/w'\n"},
        {"01/02/2026 03:04:05    Read office: 'Q', MCF Path: 'http://a/x', Upload Path: "
         "'http://a/x;ftp://bob:pa ss@h/post.php', Status: 'ACTIVE'\n",
         "01/02/2026 03:04:05    Read office: 'Q', MCF Path: 'http://a/x', Upload Path: "
         "'http://a/x;ftp://bob@h/post.php', Status: 'ACTIVE'\n"},
        // Each field is one address: a port in one takes nothing from the next.
        {"01/02/2026 03:04:05    Read office: 'R', MCF Path: 'http://h:8080/r', Upload Path: 'ftp://u@h/r', "
         "Status: 'ACTIVE'\n",
         "01/02/2026 03:04:05    Read office: 'R', MCF Path: 'http://h:8080/r', Upload Path: 'ftp://u@h/r', "
         "Status: 'ACTIVE'\n"},
        // A comma typed by hand into a Site's name put its scrambled password where the upload
        // path or the profile was traced.
        {"01/02/2026 03:04:05    Read office: 'London', MCF Path: ' UK', Upload Path: '0A1B2C', Status: '/mnt/l'\n",
         "01/02/2026 03:04:05    Read office: 'London', MCF Path: ' UK', Upload Path: '', Status: '/mnt/l'\n"},
        {"01/02/2026 03:04:05    Read office: 'A', MCF Path: ' B', Upload Path: 'alice', Status: ' C', type: '/mnt/l', "
         "UserID: 'Active', Agent Config: '0a1b2c'\r\n",
         "01/02/2026 03:04:05    Read office: 'A', MCF Path: ' B', Upload Path: 'alice', Status: ' C', type: '/mnt/l', "
         "UserID: 'Active', Agent Config: ''\r\n"},
        {"01/02/2026 03:04:05    Command line parameters: ftp://bob:my pass/2024:x@ftp.example.com/london\r\n",
         "01/02/2026 03:04:05    Command line parameters: ftp://bob@ftp.example.com/london\r\n"},
        // Everything else stays byte for byte, a line end of any kind included.
        {"01/02/2026 03:04:05    Read 'InternetProxyPassword='\r\n", "01/02/2026 03:04:05    Read 'InternetProxyPassword='\r\n"},
        {"01/02/2026 03:04:05    Read 'InternetProxyUsername=alice'\r\r\n",
         "01/02/2026 03:04:05    Read 'InternetProxyUsername=alice'\r\r\n"},
        {"01/02/2026 03:04:05 WARNING: the password box was empty\n", "01/02/2026 03:04:05 WARNING: the password box was empty\n"},
        {"\xe9t\xe9 http://h/x\r\n", "\xe9t\xe9 http://h/x\r\n"},
    };
    for (const auto& [in, out] : lines)
        EXPECT_EQ(traceLogWithoutPasswords(in), out) << in.toStdString();
}

TEST(UploadBundleTexts, PasswordsInEveryAddressAndKeyFormReachNoTraceLineNorBundleMember) {
    // Passwords of every kind, in addresses with a scheme and without, after a user name that
    // holds "@" and after none: each is found as the console finds it to log on.
    const QStringList secrets = {QStringLiteral("S3cr3t#1"), QStringLiteral("S3cr3t?2"),
                                 QStringLiteral("S3cr3t 3"), QStringLiteral("S3cr3t\t4"),
                                 QStringLiteral("S3cr3t'5"), QStringLiteral("S3cr3t@6"),
                                 QStringLiteral("S3cr3t:7"), QStringLiteral("S3cr3t/8"),
                                 QStringLiteral("S3cr3t!//9")};
    QStringList addresses;
    for (const QString& scheme : {QStringLiteral("ftp://"), QStringLiteral("http://"), QString()})
        for (const QString& user : {QStringLiteral("bob"), QStringLiteral("bob@example.com"), QString()})
            for (const QString& secret : secrets)
                for (const QString& host :
                     {QStringLiteral("host/london"), QStringLiteral("proxy:3128"), QStringLiteral("host/x://y")})
                    addresses << scheme + user + QLatin1Char(':') + secret + QLatin1Char('@') + host;
    // Every form of the password key that the reading takes as the proxy's password.
    const QStringList keys = {
        QStringLiteral("InternetProxyPassword"), QStringLiteral("internetproxypassword"),
        QStringLiteral("INTERNETPROXYPASSWORD"), QStringLiteral("InternetProxyPa\u017f\u017fword")};
    const auto leaks = [&secrets](const QByteArray& bytes) {
        QStringList found;
        const QString text = decodeText(bytes);
        for (const QString& secret : secrets)
            if (text.contains(secret))
                found << secret;
        return found.join(QLatin1Char('|')).toStdString();
    };

    for (qsizetype first = 0; first < addresses.size(); first += kMaxSites) {
        rltest::TempDataFolders folders;
        rltest::ScriptedMessageBoxes boxes;
        SetDataFolders();
        OpenLogFile();
        const QStringList round = addresses.mid(first, kMaxSites);
        SCOPED_TRACE(round.first().toStdString());
        // What older releases traced of the same files, for the bundle's copy of the trace log.
        QStringList oldTrace;
        QStringList settings;
        for (const QString& key : keys)
            settings << key + QLatin1Char('=') + secrets[settings.size() % secrets.size()];
        for (const QString& address : round)
            settings << QStringLiteral("InternetProxyAddress=") + address;
        QStringList sites;
        for (const QString& address : round) {
            const Site site{QStringLiteral("Site %1").arg(sites.size() + 1),
                            address,
                            QStringLiteral("Active"),
                            QStringLiteral("1"),
                            QStringLiteral("u"),
                            QStringLiteral("0A0B0C"),
                            address,
                            QStringLiteral("AC000000.def")};
            sites << siteFileLine(site);
            oldTrace << traceLine(
                            QStringLiteral("01/02/2026 03:04:05"),
                            QStringLiteral(" Read office: '") + site.Name + QStringLiteral("', MCF Path: '") +
                                address + QStringLiteral("', Upload Path: '") + address +
                                QStringLiteral("', Status: 'Active', type: '1', UserID: 'u', Agent Config: "
                                               "'AC000000.def'"))
                     << traceLine(QStringLiteral("01/02/2026 03:04:05"),
                                  QStringLiteral("PopulateCurrentOutput: Query of '") + site.Name +
                                      QStringLiteral("'s message file at '") + address +
                                      QStringLiteral("' failed at stage 2"));
            // An address with a scheme anywhere in a line, outside the fields known to hold one.
            if (address.startsWith(QLatin1String("ftp://")) || address.startsWith(QLatin1String("http://")))
                oldTrace << traceLine(QStringLiteral("01/02/2026 03:04:05"),
                                      QStringLiteral("WARNING: no answer from ") + address + QStringLiteral(" in time"));
        }
        for (const QString& line : settings)
            oldTrace << traceLine(QStringLiteral("01/02/2026 03:04:05"),
                                  QStringLiteral(" Read '") + line + QLatin1Char('\''));
        const QString settingsPath = QDir(AllUsersDataFolder).filePath(kAdminSettingsFileName);
        for (const QString& key : keys) {
            writeTextLines(settingsPath, {key + QLatin1Char('=') + secrets[0]});
            AdminOptions admin;
            AgentSettingsRecord agent;
            ReadOptions(admin, agent);
            EXPECT_EQ(admin.INTERNETPROXYPASSWORD, secrets[0]) << "the reading takes " << key.toStdString();
        }
        writeTextLines(settingsPath, settings);
        writeTextLines(QDir(AllUsersDataFolder).filePath(kSitesFileName), sites);

        // The start-up reads both files and traces them; a read-back traces each address it fails on.
        ReadOptions();
        EXPECT_EQ(INTERNETPROXYADDRESS, round.last());
        ReadSitesFile();
        for (int i = 0; i <= SiteCount; ++i)
            WriteTrace(unreachableTraceText(Sites[i], 2));
        CloseLogFile();
        const QByteArray trace = rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName));
        ASSERT_TRUE(trace.contains("Read office: 'Site 1'"));
        EXPECT_EQ(leaks(trace), "") << "in the trace log";

        // The bundle's copies: the settings, the Sites, and a trace log older releases wrote.
        ASSERT_TRUE(rltest::putBytes(QDir(PerUserDataFolder).filePath(kTraceLogCopyName),
                                     joinLinesCrlf(oldTrace) + trace));
        const QList<UploadItem> items = uploadItems();
        for (const int index : {int(kItemTraceLog), int(kItemSettings), int(kItemSites)}) {
            SCOPED_TRACE(items[index].text.toStdString());
            const auto member = archiveMember(index, items[index],
                                              items[index].perUser ? PerUserDataFolder : AllUsersDataFolder);
            ASSERT_TRUE(member.has_value() && member->bytes.has_value());
            EXPECT_EQ(leaks(*member->bytes), "");
        }
    }
}

// Lines of the Sites file as a hand edits them: a comma typed into a field shifts every later
// field, a quote never closed joins them, a field left out pulls the next ones forward, and a
// password may hold a comma or a quote. Through the console's start-up, then the bundle's copies
// of its trace log (beside the same lines as older releases traced them, every field as read) and
// of the Sites file: no password is left, scrambled or in an address, and a user ID that is an
// e-mail address stays whole.
TEST(UploadBundleTexts, HandEditedSitesLinesLeaveNoPasswordInTheTraceNorTheBundle) {
    const struct {
        QByteArray sites;
        std::vector<const char*> secrets;
        const char* traced; // the start-up's trace of the last record, which its copy keeps as it is
        const char* copied; // the last record in the bundle's copy of the Sites file
        // Whether the bundle's copy also finds every password in the line as an older release
        // traced it, every field as read: not where a piece of one stood in the password's place or
        // was dropped by the reading after a quote, which that trace never showed beside the rest.
        bool olderTrace;
    } cases[] = {
        // The passwords of two addresses pushed into Status and Agent Config.
        {"London, UK,ftp://bob:Secret42@h/x,Active,1,alice,0A1B2C3D,ftp://up:Upsecret9@h/y,AC000000.def\r\n",
         {"Secret42", "Upsecret9", "0A1B2C3D"},
         " Read office: 'London', MCF Path: ' UK', Upload Path: '', Status: 'ftp://bob', type: '', UserID: '', "
         "Agent Config: '@h/y'",
         "London, UK,ftp://bob@h/y,AC000000.def", true},
        // A quote never closed keeps the scrambled password in the name.
        {"\"London,/mnt/l,Active,0,alice,0A1B2C3D4E5F,/mnt/l,AC000000.def\r\n",
         {"0A1B2C3D4E5F"},
         " Read office: 'London,/mnt/l,Active,0,alice,,/mnt/l,AC000000.def', MCF Path: '', Upload Path: '', "
         "Status: '', type: '', UserID: '', Agent Config: ''",
         "\"London,/mnt/l,Active,0,alice,,/mnt/l,AC000000.def", true},
        // Seven fields put it in the user ID: alone in the file, the start-up converts it as a record
        // of the older layout; after a record of eight, it is read as it stands.
        {"London,/mnt/l,Active,0,0A1B2C3D4E5F,/mnt/l,AC000000.def\r\n",
         {"0A1B2C3D4E5F"},
         " Read office: 'London', MCF Path: '/mnt/l', Upload Path: 'AC000000.def', Status: 'Active', type: '0', "
         "UserID: '', Agent Config: 'AC000000.def'",
         "London,/mnt/l,Active,0,,,AC000000.def,AC000000.def", true},
        {"Paris,/mnt/p,Active,0,bob,0F1E2D3C,/mnt/p,AC000000.def\r\n"
         "London,/mnt/l,Active,0,0A1B2C3D4E5F,/mnt/l,AC000000.def\r\n",
         {"0A1B2C3D4E5F", "0F1E2D3C"},
         " Read office: 'London', MCF Path: '/mnt/l', Upload Path: 'AC000000.def', Status: 'Active', type: '0', "
         "UserID: '', Agent Config: ''",
         "London,/mnt/l,Active,0,,,AC000000.def", true},
        // A password that holds a comma: the address is divided between two fields.
        {"London,ftp://bob:p@ss,word@h/x,Active,1,alice,0A1B2C3D,/mnt/l,AC000000.def\r\n",
         {"p@ss", "ss,word", "word@", "0A1B2C3D"},
         " Read office: 'London', MCF Path: 'ftp://bob', Upload Path: '', Status: '@h/x', type: 'Active', "
         "UserID: '1', Agent Config: '/mnt/l'",
         "London,ftp://bob@h/x,Active,1,,,/mnt/l,AC000000.def", true},
        // A password that holds a comma, with a field left out: eight fields again, the scrambled
        // password in its place, and the address still divided.
        {"London,ftp://bob:Qx7,Zr9k@h/x,1,alice,0A1B2C3D,/mnt/l,AC000000.def\r\n",
         {"Qx7", "Zr9k", "0A1B2C3D"},
         " Read office: 'London', MCF Path: 'ftp://bob', Upload Path: '/mnt/l', Status: '@h/x', type: '1', "
         "UserID: 'alice', Agent Config: 'AC000000.def'",
         "London,ftp://bob@h/x,1,alice,,/mnt/l,AC000000.def", true},
        // The same with an "@" in the password: the password's place holds the user ID.
        {"London,ftp://bob:p@ss,word@h/x,Active,1,alice,0A1B2C3D,AC000000.def\r\n",
         {"p@ss", "ss,word", "word@", "0A1B2C3D"},
         " Read office: 'London', MCF Path: 'ftp://bob', Upload Path: '', Status: '@h/x', type: 'Active', "
         "UserID: '1', Agent Config: 'AC000000.def'",
         "London,ftp://bob@h/x,Active,1,,,AC000000.def", true},
        // The user ID left out and the upload location's password divided: the password's place
        // holds a piece of an address.
        {"London,ftp://h/x,Active,1,0A1B2C3D,ftp://up:Q@xy,Zr9k@h/y,AC000000.def\r\n",
         {"Q@xy", "Zr9k", "0A1B2C3D"},
         " Read office: 'London', MCF Path: 'ftp://h/x', Upload Path: '@h/y', Status: 'Active', type: '1', "
         "UserID: '', Agent Config: 'AC000000.def'",
         "London,ftp://h/x,Active,1,,@h/y,AC000000.def", false},
        // A password that holds a comma and a quote, in a field quoted for its comma: the reading
        // ends the field at that quote and drops the rest of the address up to the next comma.
        {"London,/mnt/l,Active,0,alice,0A1B2C3D,\"ftp://up:Qx7,Zr\"9k@h/y\",AC000000.def\r\n",
         {"Qx7", "Zr\"9k", "9k@h", "0A1B2C3D"},
         " Read office: 'London', MCF Path: '/mnt/l', Upload Path: 'ftp://up', Status: 'Active', type: '0', "
         "UserID: 'alice', Agent Config: 'AC000000.def'",
         "London,/mnt/l,Active,0,alice,,\"ftp://up@h/y\",AC000000.def", true},
        {"London,/mnt/l,Active,0,alice,0A1B2C3D,\"ftp://up:Q,x7@Zr5\"9k@h/y\",AC000000.def\r\n",
         {"x7@", "Zr5", "9k@h", "0A1B2C3D"},
         " Read office: 'London', MCF Path: '/mnt/l', Upload Path: 'ftp://up', Status: 'Active', type: '0', "
         "UserID: 'alice', Agent Config: 'AC000000.def'",
         "London,/mnt/l,Active,0,alice,,\"ftp://up@h/y\",AC000000.def", false},
        // The name left out: alone in the file, the line is converted as one of the older layout,
        // and the conversion traces its download location as the name.
        {"ftp://bob:Qx7Zr9k@h/x,Active,1,alice,0A1B2C3D,/mnt/l,AC000000.def\r\n",
         {"Qx7Zr9k", "0A1B2C3D"},
         " Converting data for: 'ftp://bob@h/x'",
         "ftp://bob@h/x,Active,1,alice,,,AC000000.def,AC000000.def", true},
        // A quote that joins six fields: three alone in the file, converted as the oldest layout,
        // with the scrambled password in the name.
        {"\"London,/mnt/l,Active,0,alice,0A1B2C3D\",/mnt/l,AC000000.def\r\n",
         {"0A1B2C3D"},
         " Converting data for: 'London,/mnt/l,Active,0,alice,'",
         "\"London,/mnt/l,Active,0,alice,\",/mnt/l,AC000000.def,0,,,/mnt/l,AC000000.def", true},
        // A password that holds a quote, pushed into Agent Config.
        {"London, UK,/mnt/l,Active,0,alice,0A1B2C3D,ftp://up:Up'secret9@h/y,AC000000.def\r\n",
         {"Up'secret9", "secret9", "0A1B2C3D"},
         " Read office: 'London', MCF Path: ' UK', Upload Path: '', Status: '/mnt/l', type: 'Active', UserID: '0', "
         "Agent Config: 'ftp://up@h/y'",
         "London, UK,/mnt/l,Active,0,,,ftp://up@h/y,AC000000.def", true},
        // An FTP account named by an e-mail address.
        {"London,ftp://h/x,Active,1,ftpuser@corp.com,0A1B2C3D,ftp://h/y,AC000000.def\r\n",
         {"0A1B2C3D"},
         " Read office: 'London', MCF Path: 'ftp://h/x', Upload Path: 'ftp://h/y', Status: 'Active', type: '1', "
         "UserID: 'ftpuser@corp.com', Agent Config: 'AC000000.def'",
         "London,ftp://h/x,Active,1,ftpuser@corp.com,,ftp://h/y,AC000000.def", true},
        // A comma typed into the scrambled value and the user ID left out: eight fields, a scrambled
        // value in the password's place, and the value's first piece in the user ID's.
        {"London,/mnt/l,Active,0,0A1B,2C3D4E5F,/mnt/l,AC000000.def\r\n",
         {"0A1B", "2C3D4E5F"},
         " Read office: 'London', MCF Path: '/mnt/l', Upload Path: '/mnt/l', Status: 'Active', type: '0', "
         "UserID: '', Agent Config: 'AC000000.def'",
         "London,/mnt/l,Active,0,,,/mnt/l,AC000000.def", true},
    };
    const auto olderTraceLine = [](const QString& line) {
        const Site site = Site::fromFields(splitListFields(line));
        return traceLine(QStringLiteral("01/02/2026 03:04:05"),
                         QStringLiteral(" Read office: '") + site.Name + QStringLiteral("', MCF Path: '") +
                             site.DownloadLocation + QStringLiteral("', Upload Path: '") + site.UploadLocation +
                             QStringLiteral("', Status: '") + site.Status + QStringLiteral("', type: '") +
                             site.DownloadType + QStringLiteral("', UserID: '") + site.UserID +
                             QStringLiteral("', Agent Config: '") + site.AgentProfile + QLatin1Char('\''));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sites.toStdString());
        rltest::TempDataFolders folders;
        rltest::FakeClock clock;
        rltest::ScriptedMessageBoxes boxes;
        seams().random = [] { return 0.5; }; // no survey prompt this start
        QDir().mkpath(folders.adminAllUsers());
        writeTextLines(folders.adminAllUsers() + QLatin1Char('/') + kAdminSettingsFileName,
                       {QStringLiteral("UpdateCheckFrequency=0")});
        ASSERT_TRUE(rltest::putBytes(folders.adminAllUsers() + QLatin1Char('/') + kSitesFileName, c.sites));
        {
            RecordingWindow console;
            console.Form_Load();
        }
        CloseLogFile();
        const QString sitesPath = QDir(AllUsersDataFolder).filePath(kSitesFileName);
        const QByteArray trace = rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName));
        EXPECT_TRUE(trace.contains(c.traced)) << trace.toStdString();

        QStringList olderTrace;
        if (c.olderTrace)
            for (const QString& line : readTextLines(sitesPath))
                olderTrace << olderTraceLine(line);
        ASSERT_TRUE(rltest::putBytes(QDir(PerUserDataFolder).filePath(kTraceLogCopyName),
                                     joinLinesCrlf(olderTrace) + trace));
        const QList<UploadItem> items = uploadItems();
        const auto copy = [&items](int index) {
            const auto member = archiveMember(index, items[index],
                                              items[index].perUser ? PerUserDataFolder : AllUsersDataFolder);
            return member && member->bytes ? *member->bytes : QByteArray();
        };
        const QByteArray traceCopy = copy(kItemTraceLog);
        const QByteArray sitesCopy = copy(kItemSites);
        EXPECT_TRUE(traceCopy.contains(c.traced)) << traceCopy.toStdString();
        EXPECT_TRUE(sitesCopy.contains(c.copied)) << sitesCopy.toStdString();
        for (const char* secret : c.secrets) {
            EXPECT_FALSE(trace.contains(secret)) << secret << " in the trace log";
            EXPECT_FALSE(traceCopy.contains(secret)) << secret << " in the bundle's trace log";
            EXPECT_FALSE(sitesCopy.contains(secret)) << secret << " in the bundle's Sites file";
        }
        resetConsoleGlobals();
    }
}

TEST_F(UploadTest, ListHoldsTheFixedItemsAndEveryCacheFileAllTicked) {
    for (int i = 0; i < 120; ++i)
        put(AllUsersDataFolder, QStringLiteral("D%1.TreeCache").arg(i, 3, 10, QLatin1Char('0')), "t");
    Form form;
    ASSERT_EQ(form.list->count(), 6 + 2 + 120);
    const QStringList fixed = {"Runline Log File",
                               "Existing Message Control Files from remote Sites",
                               "Runline Settings File",
                               "Runline Message Configuration File",
                               "Runline Site Configuration File",
                               "Runline Message Log"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(form.list->item(i)->text(), fixed[i]);
    EXPECT_EQ(form.list->item(6)->text(), QStringLiteral("AD-related Computer cache file for 'CORP' domain"));
    EXPECT_EQ(form.list->item(7)->text(), QStringLiteral("AD-related Tree cache file for 'CORP' domain"));
    EXPECT_EQ(form.list->item(127)->text(), QStringLiteral("AD-related Tree cache file for 'D119' domain"));
    for (int i = 0; i < form.list->count(); ++i)
        EXPECT_EQ(form.list->item(i)->checkState(), Qt::Checked) << i;
    EXPECT_EQ(form.dialog.windowTitle(), QStringLiteral("Send data to Quillmere"));
    EXPECT_EQ(form.list->currentRow(), 0);
    EXPECT_EQ(form.upload->text(), QStringLiteral("EMail Data..."));
    EXPECT_FALSE(form.dialog.findChild<QLineEdit*>(QStringLiteral("txtEMail"))->isEnabled());

    // Unticking every item disables the button; ticking one enables it.
    for (int i = 0; i < form.list->count(); ++i)
        form.tick(i, false);
    EXPECT_FALSE(form.upload->isEnabled());
    form.tick(3, true);
    EXPECT_TRUE(form.upload->isEnabled());

    form.dialog.OptionMethod[1]->setChecked(true);
    EXPECT_EQ(form.upload->text(), QStringLiteral("FTP Data..."));
    EXPECT_TRUE(form.dialog.findChild<QLineEdit*>(QStringLiteral("txtEMail"))->isEnabled());
    EXPECT_TRUE(form.dialog.findChild<QPlainTextEdit*>(QStringLiteral("txtMessage"))->isEnabled());
}

TEST_F(UploadTest, BundleHoldsTheTickedItemsWithPasswordsBlankedAndIsMailed) {
    // An older log copy: zipped only when the log is ticked, and then replaced by a fresh one.
    put(PerUserDataFolder, QStringLiteral("Runline Administrator.$$$"), "stale copy");
    // A trace line as an older release wrote it at its start-up.
    WriteTrace(QStringLiteral(" Read 'InternetProxyPassword=41B2C3D4E5'"));
    const QByteArray sitesBefore = rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kSitesFileName));
    struct Case {
        const char* name;
        QList<int> unticked;
        QStringList expected;
    };
    const QStringList everything = {"RunlineUploadComments.txt",  "Runline Administrator.$$$",
                                    "RunlineAdmin.ini",           "RunlineMessages.ini",
                                    "RunlineSites.ini",           "MessageLog.txt",
                                    "CORP.ComputerCache",         "CORP.TreeCache",
                                    "runlinemessage_site001.rnl", "runlinemessage_site003.rnl",
                                    "runlinemessage_site004.rnl", "runlinemessage_site042.rnl"};
    const Case cases[] = {
        {"log and Sites' files unticked",
         {0, 1, 6},
         {"RunlineUploadComments.txt", "RunlineAdmin.ini", "RunlineMessages.ini", "RunlineSites.ini",
          "MessageLog.txt", "CORP.TreeCache"}},
        {"everything ticked", {}, everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.set(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        Form form;
        for (int i : c.unticked)
            form.tick(i, false);
        form.dialog.findChild<QLineEdit*>(QStringLiteral("txtEMail"))
            ->setText(QStringLiteral("admin@example.org"));
        boxes.clear();
        opened.clear();
        boxes.answer(MsgAnswer::Yes);
        QTest::mouseClick(form.upload, Qt::LeftButton);
        EXPECT_FALSE(form.dialog.isSending());

        const auto zipped = members(archivePath());
        EXPECT_EQ(QStringList(zipped.keys()), [&] {
            QStringList sorted = c.expected;
            sorted.sort();
            return sorted;
        }());
        EXPECT_EQ(zipped.value("RunlineUploadComments.txt"), "admin@example.org\r\n\r\n");
        EXPECT_EQ(zipped.value("RunlineAdmin.ini"), kSettingsBlanked);
        EXPECT_FALSE(zipped.value("RunlineSites.ini").contains("0A1B2C3D"));
        EXPECT_TRUE(
            zipped.value("RunlineSites.ini").contains(",ACTIVE,0,alice,,/mnt/london,AC000000.def\r\n"));
        EXPECT_EQ(zipped.value("CORP.TreeCache"), "tree");
        if (c.unticked.isEmpty()) {
            EXPECT_EQ(zipped.value("runlinemessage_site001.rnl"), kShareMessage);
            EXPECT_EQ(zipped.value("runlinemessage_site003.rnl"), kWebMessage + "\r\n");
            EXPECT_EQ(web.requestCount("/web/runlinemessage.rnl"), 1);
            EXPECT_EQ(zipped.value("runlinemessage_site004.rnl"),
                      "Failed to retrieve remote MCF; returned: ERROR|PAGE NOT FOUND\r\n");
            EXPECT_EQ(zipped.value("runlinemessage_site042.rnl"), "old copy\r\n");
            const QByteArray log = zipped.value("Runline Administrator.$$$");
            EXPECT_TRUE(log.contains("Committing current Runline log file in preparation to upload\r\n"));
            EXPECT_FALSE(log.contains("Copy of log file taken successfully"));
            EXPECT_FALSE(log.contains("41B2C3D4E5"));
            EXPECT_TRUE(log.contains(" Read 'InternetProxyPassword=********'\r\n"));
            // The inactive Site is read but not fetched; its number stays its own.
            EXPECT_FALSE(QFile::exists(perUser("runlinemessage_site002.rnl")));
            for (const char* text :
                 {"Retrieving remote MCF for 'London' ...", "Retrieving remote MCF for 'Gone' ...",
                  "Compressing 'RunlineSites.ini'...", "Compressing MCF file 4"})
                EXPECT_TRUE(form.statuses.contains(QString::fromLatin1(text))) << text;
            EXPECT_FALSE(form.statuses.contains(QStringLiteral("Retrieving remote MCF for 'Paris' ...")));
        } else {
            EXPECT_FALSE(QFile::exists(perUser("runlinemessage_site001.rnl")));
        }

        // The size is asked about, then the mail client gets the link with its query encoded.
        ASSERT_EQ(boxes.shown().size(), 1);
        const qint64 size = QFileInfo(archivePath()).size();
        EXPECT_EQ(boxes.shown()[0].text,
                  QStringLiteral("Total size of compressed data to mail to Quillmere is ") +
                      groupedNumber(size) +
                      QStringLiteral(" bytes\n\nIs it ok to continue and create a new email?"));
        EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Question);
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Runline v1.2.3"));
        ASSERT_EQ(opened.size(), 1);
        const QString link = opened[0];
        EXPECT_TRUE(link.startsWith(
            QStringLiteral("mailto:support@quillmere.com?subject=Runline%20configuration%20data&body=")))
            << link.toStdString();
        EXPECT_FALSE(link.contains(QLatin1Char(' ')));
        const QUrlQuery query(QUrl(link).query(QUrl::FullyEncoded));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                  QStringLiteral("Before sending, please ensure you attach the compressed data file '") +
                      archivePath() + QLatin1Char('\''));
        EXPECT_EQ(form.statuses.last(), QStringLiteral("EMail client launched..."));
        EXPECT_TRUE(form.upload->isEnabled());
    }
    // The data files themselves never change.
    EXPECT_EQ(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kSitesFileName)), sitesBefore);
    EXPECT_EQ(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kAdminSettingsFileName)), kSettings);
    const QString trace =
        QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    EXPECT_TRUE(trace.contains(QStringLiteral("   Copy of log file taken successfully\r\n")));
    EXPECT_TRUE(trace.contains(QStringLiteral("    Read detail for office: 'Paris'\r\n")));
}

TEST_F(UploadTest, MailRouteDeclinedSendsNothing) {
    Form form;
    boxes.answer(MsgAnswer::No);
    QTest::mouseClick(form.upload, Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(form.statuses.last(), QStringLiteral("EMailing of compressed data was cancelled"));
}

TEST_F(UploadTest, FtpUploadArrivesWholeWithItsProgressAndCannotBeClosedMeanwhile) {
    rltest::FtpServer ftp(QStringLiteral("uploads"), QStringLiteral("tEstPass"));
    QDir(ftp.root()).mkpath(QStringLiteral("httpdocs/incoming"));
    MakerUploadServer = ftp.hostPort();
    MakerUploadPassword = ftp.password();
    // A cache file large enough for the transfer to report its way.
    QByteArray big;
    QRandomGenerator random(7);
    for (int i = 0; i < 400000; ++i)
        big += static_cast<char>(random.bounded(256));
    put(AllUsersDataFolder, QStringLiteral("BIG.ComputerCache"), big);

    Form form;
    form.dialog.OptionMethod[1]->setChecked(true);
    bool closeRefused = false;
    QObject::connect(&form.dialog, &frmUpload::statusShown, [&](const QString& text) {
        if (text == QLatin1String("Connecting to Quillmere...")) {
            form.dialog.close();
            QMetaObject::invokeMethod(&form.dialog, "reject", Qt::DirectConnection);
            closeRefused = form.dialog.isVisible() && !form.upload->isEnabled() && !form.exit->isEnabled();
        }
    });
    boxes.answer(MsgAnswer::Yes);
    QTest::mouseClick(form.upload, Qt::LeftButton);
    EXPECT_TRUE(closeRefused);

    const auto stored = ftp.file(QStringLiteral("httpdocs/incoming/") + kArchiveName);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(*stored, rltest::fileBytes(archivePath()));
    const QString total = groupedNumber(stored->size());
    const qsizetype connecting = form.statuses.indexOf(QStringLiteral("Connecting to Quillmere..."));
    const qsizetype folder = form.statuses.indexOf(QStringLiteral("Changing to uploads directory..."));
    const qsizetype uploading = form.statuses.indexOf(QStringLiteral("Uploading compressed data ..."));
    const qsizetype done = form.statuses.indexOf(QStringLiteral("Uploading - ") + total +
                                                 QStringLiteral(" of ") + total + QStringLiteral(" bytes"));
    EXPECT_TRUE(connecting >= 0 && connecting < folder && folder < uploading && uploading < done)
        << form.statuses.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form.statuses.last(), QStringLiteral("Upload complete - thank you!"));
    EXPECT_EQ(form.dialog.findChild<QProgressBar*>(QStringLiteral("ProgressBar1"))->value(), 100);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(
        boxes.shown()[0].text.endsWith(QStringLiteral(" bytes\r\n\r\nIs it ok to start the upload?")));
    EXPECT_EQ(boxes.shown()[1].text, QStringLiteral("Upload of data is complete - thank you!"));
    EXPECT_EQ(boxes.shown()[1].icon, MsgIcon::Information);
    EXPECT_TRUE(form.upload->isEnabled());
    EXPECT_TRUE(form.exit->isEnabled());
    form.dialog.close();
    EXPECT_FALSE(form.dialog.isVisible());
}

TEST_F(UploadTest, FailedUploadSaysWhichStepFailedAndOffersTheMailRoute) {
    rltest::FtpServer ftp(QStringLiteral("uploads"), QStringLiteral("tEstPass"));
    struct Case {
        const char* name;
        QString server;
        QString status;
        QString question;
        QString trace;
    };
    const Case cases[] = {
        // No uploads folder on the server: the folder change is refused and nothing is sent.
        {"folder refused", ftp.hostPort(), "Failed to change to the uploads directory on Quillmere !",
         "Changing to the uploads directory on Quillmere failed!\r\n\r\nThe Quillmere web site refused the "
         "directory; "
         "nothing was uploaded.",
         "WARNING: FTPSetCurrentDirectory failed"},
        {"server unreachable", QStringLiteral("127.0.0.1:%1").arg(rltest::closedPort()),
         "Failed to connect to Quillmere !",
         "Connection to Quillmere failed!\r\n\r\nThis may be due to Firewall restrictions, incorrect Proxy "
         "settings or "
         "a problem with the Quillmere web site itself.",
         "WARNING: InternetConnect failed, LastDLLError =12029"},
    };
    MakerUploadPassword = ftp.password();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakerUploadServer = c.server;
        Form form;
        form.dialog.OptionMethod[1]->setChecked(true);
        boxes.clear();
        opened.clear();
        boxes.answer(MsgAnswer::Yes);
        boxes.answer(MsgAnswer::Yes);
        QTest::mouseClick(form.upload, Qt::LeftButton);
        EXPECT_TRUE(form.statuses.contains(c.status)) << form.statuses.join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(boxes.shown()[1].text,
                  c.question + QStringLiteral("\r\n\r\nWould you like to try EMailing the data instead?"));
        EXPECT_EQ(boxes.shown()[1].icon, MsgIcon::Exclamation);
        EXPECT_EQ(boxes.shown()[1].buttons, MsgButtons::YesNo);
        for (const auto& box : boxes.shown())
            EXPECT_NE(box.text, QStringLiteral("Upload of data is complete - thank you!"));
        ASSERT_EQ(opened.size(), 1);
        EXPECT_TRUE(opened[0].startsWith(QStringLiteral("mailto:support@quillmere.com?subject=")));
        EXPECT_EQ(form.statuses.last(), QStringLiteral("EMail client launched..."));
        EXPECT_TRUE(QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)))
                        .contains(c.trace));
    }
    EXPECT_FALSE(QDir(ftp.root()).exists(QStringLiteral("httpdocs")));
}

TEST_F(UploadTest, AnArchiveThatCannotBeWrittenIsReportedTracingGoesOnAndTheButtonComesBack) {
    // A folder, or a link to someone else's file, where the archive should be.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    ASSERT_TRUE(rltest::putBytes(target, "not an archive"));
    const auto blockers = {
        std::function<bool()>([this] { return QDir(PerUserDataFolder).mkpath(kArchiveName + QStringLiteral("/inside")); }),
        std::function<bool()>([this, target] { return QFile::link(target, archivePath()); }),
    };
    for (const auto& block : blockers) {
        // The archive's name is the time, and the pauses between its members move the clock on.
        clock.set(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        boxes.clear();
        ASSERT_TRUE(block());
        Form form;
        QTest::mouseClick(form.upload, Qt::LeftButton);
        ASSERT_EQ(boxes.shown().size(), 1);
        const QString text = boxes.shown()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("ERROR: Unexpected error # 75 ("))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral(" in butUpload")));
        EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
        EXPECT_TRUE(form.upload->isEnabled());
        EXPECT_FALSE(form.dialog.isSending());
        const QString unique = QStringLiteral("still tracing after ") + text;
        WriteTrace(unique);
        const QString trace =
            QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
        EXPECT_TRUE(trace.contains(text));
        EXPECT_TRUE(trace.contains(unique));
        EXPECT_EQ(rltest::fileBytes(target), "not an archive");
        if (QFileInfo(archivePath()).isSymLink())
            ASSERT_TRUE(QFile::remove(archivePath()));
        else
            ASSERT_TRUE(QDir(archivePath()).removeRecursively());
    }
}

// Sends by mail (answering the size question) and returns the archive's members.
QMap<QString, QByteArray> UploadTest::sendByMail() {
    clock.set(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    Form form;
    form.dialog.findChild<QLineEdit*>(QStringLiteral("txtEMail"))->setText(QStringLiteral("admin@example.org"));
    boxes.clear();
    opened.clear();
    boxes.answer(MsgAnswer::Yes);
    QTest::mouseClick(form.upload, Qt::LeftButton);
    EXPECT_EQ(boxes.shown().size(), 1) << "only the size question";
    if (!boxes.shown().isEmpty()) {
        EXPECT_TRUE(boxes.shown()[0].text.startsWith(QStringLiteral("Total size of compressed data")))
            << boxes.shown()[0].text.toStdString();
    }
    EXPECT_EQ(opened.size(), 1) << "the mail is opened";
    EXPECT_TRUE(form.upload->isEnabled());
    return members(archivePath());
}

TEST_F(UploadTest, TheBundlesMembersUnpackAsFilesOnlyTheirOwnerMayRead) {
    const QMap<QString, QByteArray> zipped = sendByMail();
    ASSERT_FALSE(zipped.isEmpty());
    // Python's unpacker gives each member the Unix mode the archive records for it.
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile\n"
                        "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                        "    print(i.filename, i.create_system, oct(i.external_attr >> 16), sep='|')"),
         archivePath()});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), zipped.size());
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral("|3|0o100600"))) << line.toStdString();
}

TEST_F(UploadTest, ALongStatusLineWrapsRatherThanWideningTheWindow) {
    // Without a mail client the status line names the archive's whole path.
    seams().openDocument = [](const QString&) { return false; };
    clock.set(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    Form form;
    QTest::qWait(100);
    const int width = form.dialog.width();
    boxes.answer(MsgAnswer::Yes);
    QTest::mouseClick(form.upload, Qt::LeftButton);
    QLabel* status = form.dialog.findChild<QLabel*>(QStringLiteral("labStatus"));
    ASSERT_TRUE(status->text().startsWith(QStringLiteral("No EMail client could be launched")))
        << status->text().toStdString();
    // The window takes its new size from its layout when that next runs.
    QTest::qWait(100);
    EXPECT_EQ(form.dialog.width(), width);
    EXPECT_LE(status->width(), width);
    EXPECT_GT(status->height(), status->fontMetrics().height() * 3 / 2);
}

TEST_F(UploadTest, LinksAreNotFollowedAndAreNamedAsNotCopied) {
    // The share and the all-users folder are written by many people: a link there could point
    // at any file of the machine, which the bundle would then carry out.
    QTemporaryDir elsewhere;
    const QByteArray secret = "root:$6$secret:19000:0:99999:7:::\n";
    const QString shadow = elsewhere.filePath(QStringLiteral("shadow"));
    ASSERT_TRUE(rltest::putBytes(shadow, secret));
    ASSERT_TRUE(QFile::remove(share.filePath(QStringLiteral("runlinemessage.rnl"))));
    ASSERT_TRUE(QFile::link(shadow, share.filePath(QStringLiteral("runlinemessage.rnl"))));
    ASSERT_TRUE(QFile::remove(QDir(AllUsersDataFolder).filePath(QStringLiteral("CORP.TreeCache"))));
    ASSERT_TRUE(QFile::link(shadow, QDir(AllUsersDataFolder).filePath(QStringLiteral("CORP.TreeCache"))));
    ASSERT_TRUE(QFile::link(shadow, perUser(QStringLiteral("runlinemessage_site077.rnl"))));
    // London's copy from an earlier sending is not what London shows now.
    put(PerUserDataFolder, QStringLiteral("runlinemessage_site001.rnl"), "earlier copy\r\n");

    const auto zipped = sendByMail();
    for (auto it = zipped.begin(); it != zipped.end(); ++it)
        EXPECT_FALSE(it.value().contains("$6$secret")) << it.key().toStdString();
    EXPECT_EQ(QStringList(zipped.keys()),
              (QStringList{"CORP.ComputerCache", "MessageLog.txt", "Runline Administrator.$$$", "RunlineAdmin.ini",
                           "RunlineMessages.ini", "RunlineSites.ini", "RunlineUploadComments.txt",
                           "runlinemessage_site003.rnl", "runlinemessage_site004.rnl", "runlinemessage_site042.rnl"}));
    const QString comments = QString::fromUtf8(zipped.value(QStringLiteral("RunlineUploadComments.txt")));
    EXPECT_EQ(comments, QStringLiteral("admin@example.org\r\n\r\n"
                                       "Not copied: runlinemessage.rnl of Site 'London' (a symbolic link, not followed)\r\n"
                                       "Not copied: CORP.TreeCache (a symbolic link, not followed)\r\n"
                                       "Not copied: runlinemessage_site077.rnl (a symbolic link, not followed)\r\n"));
    EXPECT_EQ(rltest::fileBytes(perUser(kUploadCommentsFile)), comments.toUtf8());
    EXPECT_EQ(rltest::fileBytes(shadow), secret);
    EXPECT_TRUE(QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)))
                    .contains(QStringLiteral("WARNING: Not copied: CORP.TreeCache (a symbolic link, not followed)")));
}

TEST_F(UploadTest, ASiteWhoseMessageFileIsAFolderIsNotCopiedAndNoUnexpectedErrorIsTraced) {
    ASSERT_TRUE(QFile::remove(share.filePath(QStringLiteral("runlinemessage.rnl"))));
    ASSERT_TRUE(QDir(share.path()).mkdir(QStringLiteral("runlinemessage.rnl")));
    const auto zipped = sendByMail();
    EXPECT_FALSE(zipped.contains(QStringLiteral("runlinemessage_site001.rnl")));
    const QString trace = QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
    EXPECT_TRUE(trace.contains(QStringLiteral("WARNING: Not copied: runlinemessage.rnl of Site 'London' (")))
        << trace.toStdString();
    EXPECT_FALSE(trace.contains(QStringLiteral("Unexpected error"))) << trace.toStdString();
}

TEST_F(UploadTest, AnItemThatCannotBeReadIsLeftOutNamedAndTheRestIsSent) {
    struct Case {
        const char* name;
        std::function<bool()> block;
        QString missing;
        QString line;
    };
    QList<Case> cases = {
        {"a folder in the log copy's place",
         [this] { return QDir(PerUserDataFolder).mkpath(kTraceLogCopyName + QStringLiteral("/inside")); },
         kTraceLogCopyName, QStringLiteral("Not copied: Runline Administrator.log (Path/File access error)")},
        {"a folder in the message log's place",
         [] {
             return QFile::remove(QDir(AllUsersDataFolder).filePath(kMessageLogFileName)) &&
                    QDir(AllUsersDataFolder).mkpath(kMessageLogFileName + QStringLiteral("/inside"));
         },
         kMessageLogFileName, QStringLiteral("Not copied: MessageLog.txt (Path/File access error)")},
    };
    // Another administrator's file that this one may not read (root reads everything).
    if (::geteuid() != 0)
        cases.append({"a file that may not be read",
                      [] {
                          return QFile::setPermissions(QDir(AllUsersDataFolder).filePath(QStringLiteral("CORP.TreeCache")),
                                                       QFileDevice::Permissions());
                      },
                      QStringLiteral("CORP.TreeCache"),
                      QStringLiteral("Not copied: CORP.TreeCache (Path/File access error)")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rltest::TempDataFolders caseFolders;
        SetUp();
        ASSERT_TRUE(c.block());
        const auto zipped = sendByMail();
        EXPECT_FALSE(zipped.contains(c.missing));
        EXPECT_EQ(zipped.size(), 11) << QStringList(zipped.keys()).join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(zipped.value(QStringLiteral("RunlineUploadComments.txt")),
                  QByteArray("admin@example.org\r\n\r\n") + c.line.toUtf8() + "\r\n");
        TearDown();
    }
}

TEST_F(UploadTest, AServerSlowWithItsFinalReplyHasTheUploadButADeadOneFails) {
    // The stall limit is short here; the server takes longer than that to confirm the whole file.
    InternetTimeoutMs = 1000;
    struct Case {
        const char* name;
        QString delay;
        bool arrives;
    };
    const Case cases[] = {
        {"final reply late", QStringLiteral("226=3"), true},
        {"final reply never", QStringLiteral("226=3600"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rltest::FtpServer ftp(QStringLiteral("uploads"), QStringLiteral("tEstPass"), {c.delay});
        QDir(ftp.root()).mkpath(QStringLiteral("httpdocs/incoming"));
        MakerUploadServer = ftp.hostPort();
        MakerUploadPassword = ftp.password();
        clock.set(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        Form form;
        form.dialog.OptionMethod[1]->setChecked(true);
        boxes.clear();
        boxes.answer(MsgAnswer::Yes);
        boxes.answer(MsgAnswer::No);
        QTest::mouseClick(form.upload, Qt::LeftButton);
        ASSERT_EQ(boxes.shown().size(), 2);
        const QString trace =
            QString::fromUtf8(rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName)));
        if (c.arrives) {
            EXPECT_EQ(form.statuses.last(), QStringLiteral("Upload complete - thank you!"));
            EXPECT_EQ(boxes.shown()[1].text, QStringLiteral("Upload of data is complete - thank you!"));
            EXPECT_EQ(ftp.file(QStringLiteral("httpdocs/incoming/") + kArchiveName), rltest::fileBytes(archivePath()));
            EXPECT_FALSE(trace.contains(QStringLiteral("FTPPutFile failed")));
        } else {
            // The server has the file but never said so: the box says that no final reply came.
            EXPECT_TRUE(
                form.statuses.contains(QStringLiteral("No confirmation of the upload came from Quillmere !")))
                << form.statuses.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(
                boxes.shown()[1].text,
                QStringLiteral("Quillmere did not confirm the upload!\r\n\r\nThe whole file was sent, but no "
                               "final reply came from the Quillmere web site in the time allowed, so whether "
                               "it stored the file is not known.\r\n\r\nWould you like to try EMailing the "
                               "data instead?"));
            EXPECT_EQ(ftp.file(QStringLiteral("httpdocs/incoming/") + kArchiveName),
                      rltest::fileBytes(archivePath()));
            EXPECT_TRUE(trace.contains(QStringLiteral("WARNING: FTPPutFile failed, LastDLLError =12002")));
        }
    }
}

} // namespace

TEST_F(UploadTest, LinesTracedWhileTheLogIsCopiedFollowItAndTheSiteRefreshWaitsForTheCopy) {
    // Enough log that its copy is a wait of its own, in which the console's timers run.
    QByteArray older;
    while (older.size() < 8 * 1024 * 1024)
        older += "01/01/2026 00:00:00    An older line of the log, padded to some length ..........\r\n";
    CloseLogFile();
    put(AllUsersDataFolder, kTraceLogName, older);
    OpenLogFile();
    RecordingWindow console;
    console.RefreshCountdown = 1;
    struct During {
        bool logClosed = false;
        bool refreshed = false;
    };
    std::optional<During> during;
    // The first tick of the console's timers after the copy began: a line is traced and the
    // refresh falls due.
    QTimer timers;
    QObject::connect(&timers, &QTimer::timeout, [&] {
        if (during || TraceLogFileNumber != 0)
            return;
        WriteTrace(QStringLiteral("Traced while the log is copied"));
        console.tmrUpdate_Timer();
        during = During{true, !console.polls.isEmpty()};
    });
    timers.start(0);
    Form form;
    boxes.answer(MsgAnswer::No);
    QTest::mouseClick(form.upload, Qt::LeftButton);
    timers.stop();
    QCoreApplication::processEvents();

    ASSERT_TRUE(during) << "no tick came while the log was closed for its copy";
    EXPECT_FALSE(during->refreshed);
    EXPECT_EQ(console.polls.size(), 1);
    const QByteArray log = rltest::fileBytes(QDir(AllUsersDataFolder).filePath(kTraceLogName));
    const qsizetype committing = log.indexOf("Committing current Runline log file in preparation to upload");
    const qsizetype traced = log.indexOf("Traced while the log is copied\r\n");
    const qsizetype copied = log.indexOf("Copy of log file taken successfully");
    EXPECT_LT(committing, traced);
    EXPECT_LT(traced, copied);
    // The copy is of the log as it was when the copy began.
    EXPECT_FALSE(rltest::fileBytes(perUser(kTraceLogCopyName)).contains("Traced while the log is copied"));
}
