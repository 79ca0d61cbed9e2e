// The receiving script a web Site runs (admin/web/receive.php) under PHP's own web server: what it
// stores and answers for every kind of post, the live message replaced whole, the folder its
// setting names, a full disk, and the console's own upload against it.

#include "common/transfers.h"
#include "platform/inet.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace inet = platform::inet;
using rltest::fileBytes;

namespace {

const QByteArray kBoundary = "RunlineTestBoundary";
const QString kScript = QStringLiteral("/site/receive.php");
const QString kReceived = QStringLiteral("RECEIVED");
const QString kFailed = QStringLiteral("FAILED TO STORE FILE");
const QString kMessageName = QStringLiteral("runlinemessage.rnl");
const QString kTestFileName = QStringLiteral("$runline$.rnl");

// The message the Site's agents are showing before each post.
const QByteArray kLive = "Info\r\nThe live message\r\n";
const QByteArray kNewMessage = "Warning\r\nA new message \xe2\x80\x94 caf\xc3\xa9\r\n";

// A form post of one part, as a browser sends it: the part's bytes, CR LF, the closing delimiter.
// Without a file name the part is a plain field.
QByteArray form(const QByteArray& fileName, const QByteArray& bytes, const QByteArray& partName = "file",
                bool withFileName = true) {
    QByteArray body = "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"" + partName + "\"";
    if (withFileName)
        body += "; filename=\"" + fileName + "\"";
    body += "\r\nContent-Type: text/plain\r\n\r\n" + bytes + "\r\n--" + kBoundary + "--\r\n";
    return body;
}

const QByteArray kFormType = "Content-Type: multipart/form-data; boundary=" + kBoundary;

struct ScriptAnswer {
    int status = 0;
    QString text; ///< the body, blanks trimmed as the console trims it
};

ScriptAnswer post(const QString& url, const QByteArray& body, const QByteArray& contentType = kFormType) {
    const auto session = inet::Session::open({QStringLiteral("RunlineTest"), inet::ProxyMode::Direct, {}, 7000});
    if (!session)
        return {};
    const inet::HttpReply reply = inet::httpPost(*session, url, {contentType}, body, 4096);
    return {reply.statusCode, QString::fromUtf8(reply.body).trimmed()};
}

// Every name in a folder, dot files included.
QStringList listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class ReceivingScriptTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(php.port(), 0);
        php.putReceiveScript(kScript);
        script = fileBytes(site() + QStringLiteral("/receive.php"));
        putLive(kLive);
    }
    QString site() const { return php.root() + QStringLiteral("/site"); }
    QString live() const { return site() + QLatin1Char('/') + kMessageName; }
    void putLive(const QByteArray& bytes) { php.putFile(QStringLiteral("/site/") + kMessageName, bytes); }
    int refusalsLogged() const { return static_cast<int>(php.log().count("Runline receive.php: ")); }

    rltest::PhpServer php;
    QByteArray script;
};

} // namespace

TEST_F(ReceivingScriptTest, StoresOnlyTheTwoNamesTheConsoleSendsUpTo2048BytesAndAnswersEachPost) {
    const QByteArray testLine = "Runline Administrator HTTP access test file - can be safely deleted\r\n";
    const struct {
        const char* name;
        QByteArray body;
        QByteArray contentType = kFormType;
        QString stored = {}; ///< the name it is stored under; empty: nothing is stored
    } cases[] = {
        {"the message", form("runlinemessage.rnl", kNewMessage), kFormType, kMessageName},
        {"the upload test's file", form("$runline$.rnl", testLine), kFormType, kTestFileName},
        {"2048 bytes", form("runlinemessage.rnl", QByteArray(2048, 'm')), kFormType, kMessageName},
        {"2049 bytes", form("runlinemessage.rnl", QByteArray(2049, 'm'))},
        {"100 kB", form("runlinemessage.rnl", QByteArray(100 * 1024, 'm'))},
        {"the name in another case", form("RunlineMessage.rnl", kNewMessage)},
        {"another name", form("notes.txt", kNewMessage)},
        {"a folder below", form("sub/runlinemessage.rnl", kNewMessage)},
        {"the folder above", form("../runlinemessage.rnl", kNewMessage)},
        {"the folder above, Windows style", form("..\\runlinemessage.rnl", kNewMessage)},
        {"an absolute path", form(QFile::encodeName(php.root()) + "/runlinemessage.rnl", kNewMessage)},
        {"..", form("..", kNewMessage)},
        {"no name", form("", kNewMessage)},
        {"the script itself", form("receive.php", "<?php echo 'RECEIVED';")},
        {"a script of the message's name", form("runlinemessage.rnl.php", "<?php echo 'RECEIVED';")},
        {"a dot file", form(".htaccess", "Options +Indexes\r\n")},
        {"a dot file of the message's name", form(".runlinemessage.rnl", kNewMessage)},
        {"a part of another name", form("runlinemessage.rnl", kNewMessage, "upload")},
        {"a plain field named file", form("runlinemessage.rnl", kNewMessage, "file", false)},
        {"no form at all", kNewMessage, "Content-Type: text/plain"},
        {"an empty post", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        putLive(kLive);
        QFile::remove(site() + QLatin1Char('/') + kTestFileName);
        const int refusals = refusalsLogged();

        const ScriptAnswer answer = post(php.url(kScript), c.body, c.contentType);

        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.text, c.stored.isEmpty() ? kFailed : kReceived);
        QStringList expected{QStringLiteral("receive.php"), kMessageName};
        if (c.stored == kTestFileName)
            expected.prepend(kTestFileName);
        EXPECT_EQ(listing(site()), expected) << "a file stored, or left behind, where it should not be";
        EXPECT_EQ(listing(php.root()), QStringList{QStringLiteral("site")});
        EXPECT_EQ(fileBytes(site() + QStringLiteral("/receive.php")), script);
        if (c.stored == kMessageName) {
            const qsizetype start = c.body.indexOf("\r\n\r\n") + 4;
            const qsizetype end = c.body.lastIndexOf("\r\n--" + kBoundary);
            EXPECT_EQ(fileBytes(live()), c.body.mid(start, end - start));
        } else {
            EXPECT_EQ(fileBytes(live()), kLive) << "the live message was changed";
        }
        if (c.stored == kTestFileName) {
            EXPECT_EQ(php.file(QStringLiteral("/site/") + kTestFileName), testLine);
        }
        // A refusal says why in the web server's log.
        EXPECT_EQ(refusalsLogged() - refusals, c.stored.isEmpty() ? 1 : 0) << php.log().toStdString();
    }
}

TEST_F(ReceivingScriptTest, EachRefusalLogsOneShortLineThatShowsTheAnnouncedNameEscaped) {
    // The log is read by people, in a terminal as often as not: a name is shown byte for byte,
    // whatever it holds, and no post makes a line longer than a few hundred characters.
    constexpr qsizetype kMostChars = 300;
    const QByteArray prefix = "Runline receive.php: refused a file of another name: ";
    const struct {
        const char* name;
        QByteArray announced;
        QByteArray shown;      ///< what the line says after prefix; when cut, how one byte of the name shows
        qsizetype whole = 0;   ///< the characters of the line before its cut; 0: not cut
    } cases[] = {
        {"a plain name", "notes.txt", R"("notes.txt")"},
        {"a name that is not UTF-8", "\xff\xfe.rnl", R"("\xff\xfe.rnl")"},
        {"a name in UTF-8", "caf\xc3\xa9.rnl", R"("caf\xc3\xa9.rnl")"},
        {"a terminal's escape sequences", "\x1b[2J\x1b[31mred.rnl", R"("\x1b[2J\x1b[31mred.rnl")"},
        {"a backslash", R"(a\b.rnl)", R"("a\x5cb.rnl")"},
        {"a name of 200,000 characters", QByteArray(200000, 'n'), "n", prefix.size() + 200002},
        {"200,000 bytes, none of them ASCII", QByteArray(200000, '\xe9'), R"(\xe9)", prefix.size() + 800002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype logged = php.log().size();

        EXPECT_EQ(post(php.url(kScript), form(c.announced, kNewMessage)).text, kFailed);

        QList<QByteArray> lines;
        for (const QByteArray& line : php.log().mid(logged).split('\n'))
            if (const qsizetype at = line.indexOf("Runline receive.php: "); at >= 0)
                lines.append(line.mid(at));
        ASSERT_EQ(lines.size(), 1) << php.log().mid(logged, 2000).toStdString();
        const QByteArray& line = lines.first();
        EXPECT_LE(line.size(), kMostChars) << line.left(kMostChars * 2).toStdString();
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char byte) { return byte >= 0x20 && byte < 0x7f; }))
            << "a byte written as it stands: " << line.toStdString();
        if (c.whole == 0) {
            EXPECT_EQ(line, prefix + c.shown);
            continue;
        }
        // Cut between two bytes of the name, never inside the escape of one, and saying so.
        const QByteArray note = " ... (cut, " + QByteArray::number(c.whole) + " characters in all)";
        ASSERT_TRUE(line.startsWith(prefix + '"') && line.endsWith(note)) << line.toStdString();
        const QByteArray kept = line.mid(prefix.size() + 1, line.size() - prefix.size() - 1 - note.size());
        EXPECT_GT(kept.size(), 100);
        EXPECT_EQ(kept, c.shown.repeated(kept.size() / c.shown.size())) << line.toStdString();
    }
    EXPECT_EQ(listing(site()), (QStringList{QStringLiteral("receive.php"), kMessageName}));
}

TEST_F(ReceivingScriptTest, TheLiveMessageIsReplacedWholeNeverRewrittenInPlace) {
    // An agent that opened the message before the post still reads the old one whole: the post
    // put a new file in its place instead of writing into the old one.
    QFile held(live());
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(post(php.url(kScript), form("runlinemessage.rnl", kNewMessage)).text, kReceived);
    EXPECT_EQ(held.readAll(), kLive);
    EXPECT_EQ(fileBytes(live()), kNewMessage);
    held.close();

    // Agents reading while posts follow each other read one message or the other, never a part.
    const QByteArray longer(2048, 'L');
    const QByteArray shorter(700, 's');
    putLive(longer);
    std::atomic<bool> posting{true};
    std::atomic<int> reads{0};
    QList<QByteArray> seen;
    std::thread agent([&] {
        while (posting) {
            QFile file(live());
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
            if (bytes != longer && bytes != shorter && seen.size() < 5)
                seen.append(bytes.left(40) + " (" + QByteArray::number(bytes.size()) + " bytes)");
            ++reads;
        }
    });
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(post(php.url(kScript), form("runlinemessage.rnl", i % 2 ? longer : shorter)).text, kReceived) << i;
    posting = false;
    agent.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(seen, QList<QByteArray>{});
    // No temporary file stays behind.
    EXPECT_EQ(listing(site()), (QStringList{QStringLiteral("receive.php"), kMessageName}));
}

TEST_F(ReceivingScriptTest, TheSettingAtItsTopNamesTheFolderItStoresIn) {
    QTemporaryDir agents;
    php.putReceiveScript(QStringLiteral("/upload/receive.php"), agents.path());
    EXPECT_EQ(post(php.url(QStringLiteral("/upload/receive.php")), form("runlinemessage.rnl", kNewMessage)).text,
              kReceived);
    EXPECT_EQ(fileBytes(agents.filePath(kMessageName)), kNewMessage);
    EXPECT_EQ(listing(php.root() + QStringLiteral("/upload")), QStringList{QStringLiteral("receive.php")});

    // A folder that is not there stores nothing and says so.
    php.putReceiveScript(QStringLiteral("/gone/receive.php"), agents.filePath(QStringLiteral("missing")));
    EXPECT_EQ(post(php.url(QStringLiteral("/gone/receive.php")), form("runlinemessage.rnl", kNewMessage)).text, kFailed);
    EXPECT_FALSE(QFileInfo::exists(agents.filePath(QStringLiteral("missing"))));
    EXPECT_TRUE(php.log().contains("Runline receive.php: cannot create a file in \"" +
                                   QFile::encodeName(agents.filePath(QStringLiteral("missing"))) + '"'))
        << php.log().toStdString();
}

TEST_F(ReceivingScriptTest, AFullDiskIsAFailureAndKeepsTheLiveMessage) {
    // The agents' folder on a small file system of its own, filled up.
    QTemporaryDir agents;
    const QByteArray folder = QFile::encodeName(agents.path());
    if (::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "mounting a file system needs root";
    const auto unmount = qScopeGuard([&folder] { ::umount2(folder.constData(), MNT_DETACH); });
    ASSERT_TRUE(rltest::putBytes(agents.filePath(kMessageName), kLive));
    {
        QFile filler(agents.filePath(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    php.putReceiveScript(QStringLiteral("/full/receive.php"), agents.path());

    EXPECT_EQ(post(php.url(QStringLiteral("/full/receive.php")), form("runlinemessage.rnl", QByteArray(2000, 'm'))).text,
              kFailed);
    EXPECT_EQ(fileBytes(agents.filePath(kMessageName)), kLive);
    EXPECT_EQ(listing(agents.path()), (QStringList{QStringLiteral("filler"), kMessageName}));
    EXPECT_TRUE(php.log().contains("Runline receive.php: cannot write 2000 bytes")) << php.log().toStdString();
}

// The console's own upload, as the send and the upload test make it.
TEST_F(ReceivingScriptTest, TheConsolesUploadIsStoredAndAnsweredAsTheConsoleExpects) {
    QTemporaryDir local;
    const QString message = local.filePath(QStringLiteral("RunlineUploadMessage.cache"));
    ASSERT_TRUE(rltest::putBytes(message, kNewMessage));
    EXPECT_EQ(rl::UpdateHTTPSite(message, php.hostPort(), kScript, kMessageName, "admin", "secret"), "OK");
    // PHP's form parser, like every other, gives the file's last CR LF to the closing delimiter.
    EXPECT_EQ(fileBytes(live()), kNewMessage.chopped(2));

    // The largest file the console sends.
    const QByteArray largest = QByteArray(2046, 'm') + "\r\n";
    ASSERT_TRUE(rltest::putBytes(message, largest));
    EXPECT_EQ(rl::UpdateHTTPSite(message, php.hostPort(), kScript, kMessageName, "", ""), "OK");
    EXPECT_EQ(fileBytes(live()), largest.chopped(2));

    // A name the script does not store gives the console's own failure.
    putLive(kLive);
    EXPECT_EQ(rl::UpdateHTTPSite(message, php.hostPort(), kScript, "../runlinemessage.rnl", "", ""),
              "ERROR|FAILED TO STORE FILE");
    EXPECT_EQ(fileBytes(live()), kLive);
}
