// The transfers against real servers on 127.0.0.1: a web server, an FTP server, a proxy, a
// listener that never answers and a port where nothing listens.

#include "common/globals.h"
#include "common/mcf.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/transfers.h"
#include "tests/support/servers.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <future>

using rl::GetHTTPFile;
using rl::UpdateFTPSite;
using rl::UpdateHTTPSite;
using rltest::HttpServer;

namespace {

// The console's trace log, opened in a temporary folder, read back as text.
class TraceCapture {
public:
    // Points rl::AllUsersDataFolder at the temporary folder before the log is opened, so that
    // text() can read the log back from dir_ under rl::kTraceLogName.
    TraceCapture() {
        rl::AllUsersDataFolder = dir_.path();
        rl::OpenLogFile();
    }
    // The log is closed in the destructor body, which runs before dir_ is destroyed, so the file
    // is closed before its folder is removed.
    ~TraceCapture() { rl::CloseLogFile(); }
    // Reads the whole file again on each call, so a test sees every line written up to that point.
    // If the file cannot be opened it gives an empty string, so a contains() check fails instead
    // of throwing.
    QString text() const {
        QFile file(dir_.filePath(rl::kTraceLogName));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    // Owns the folder that holds the log. The folder and its contents are removed when the capture
    // is destroyed.
    QTemporaryDir dir_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The destructor unsets the variable; it does not put back any value it had before.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name) { qputenv(name, value); }
    ~ScopedEnv() { qunsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object. Every caller here passes a
    // string literal.
    const char* name_;
};

// Opening with WriteOnly truncates, so writing to a name already used replaces that file's bytes.
// The QFile closes when the function returns, so the bytes are on disk before the caller uses the
// path.
QString writeTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A Message Control File's shape: text lines with CR LF, and a byte that is not ASCII.
const QByteArray kMessageBytes = "Info\r\nBack at 14:00 \xe2\x80\x94 caf\xc3\xa9\r\n1\r\n157469363990000000\r\n";

} // namespace

// ---- GetHTTPFile ---------------------------------------------------------------------------

TEST(GetHTTPFile, ReturnsTheFileWithBlanksTrimmedAtBothEndsOnly) {
    // The leading three blanks and the two after the last CR LF are removed, while the CR LF pairs
    // and the two blanks inside "Hello  " are kept. Only blanks at the two ends are trimmed, not
    // line ends.
    HttpServer web;
    web.putFile("/site/runlinemessage.rnl", "   Info\r\nHello  \r\n  ");
    EXPECT_EQ(GetHTTPFile(web.url("/site/runlinemessage.rnl")), "Info\r\nHello  \r\n");
    // A single request per fetch: the read is not repeated.
    EXPECT_EQ(web.requestCount("/site/runlinemessage.rnl"), 1);
}

TEST(GetHTTPFile, NamesAreMatchedWithCaseLikeARealServer) {
    // The file is stored under a lower-case name, and the request asks for a mixed-case one. The
    // test server matches names exactly, so the fetch gets the not-found text.
    HttpServer web;
    web.putFile("/site/runlinemessage.rnl", "Info");
    EXPECT_EQ(GetHTTPFile(web.url("/site/RunlineMessage.rnl")), "ERROR|PAGE NOT FOUND");
}

TEST(GetHTTPFile, ReadsTheFirst2048BytesEvenWhenTheyArriveInSmallPieces) {
    // 3000 bytes of the alphabet repeated, more than the 2048-byte limit.
    HttpServer web;
    QByteArray big;
    for (int i = 0; i < 3000; ++i)
        big += char('a' + i % 26);
    web.putFile("/big.txt", big);
    // The answer comes in 30 pieces of 100 bytes, 5 ms apart. The fetch must keep reading until it
    // holds 2048 bytes rather than stop at the first piece.
    web.setAnswer("/big.txt", {.chunkBytes = 100, .chunkDelayMs = 5});
    EXPECT_EQ(GetHTTPFile(web.url("/big.txt")), QString::fromLatin1(big.left(2048)));
}

// A fetch without an end to report (the update check, the download location test) reads the first
// 2048 bytes as they come: the 2048th byte the first half of a two-byte character, that half is no
// letter, whatever the line it ends holds before it.
TEST(GetHTTPFile, ACharacterCutInTwoAtTheLimitIsDroppedNotTheWholeTextMisread) {
    // Case one: "a" then 1100 two-byte sequences makes 2201 bytes. Pairs start at odd offsets, so
    // offset 2047 holds a first byte. Offsets 1 to 2046 hold 1023 whole pairs, hence "a" and 1023
    // characters.
    QByteArray accents = "a";
    for (int i = 0; i < 1100; ++i)
        accents += "\xc3\xa9";
    const struct {
        const char* name;
        QByteArray file;
        QString text;
    } cases[] = {
        {"two-byte characters after an a", accents, "a" + QString(1023, QChar(0xE9))},
        {"plain letters up to the divided character", QByteArray(2047, 'p') + "\xc3\xa9 and more", QString(2047, 'p')},
        {"a last line of plain letters after a UTF-8 line", "caf\xc3\xa9\r\n" + QByteArray(2040, 'p') + "\xc3\xa9 and more",
         QString::fromUtf8("caf\xc3\xa9\r\n") + QString(2040, 'p')},
    };
    // One server serves all cases; putFile replaces the bytes at the same path each time.
    HttpServer web;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards each case's layout: a case only tests the cut if the first half of a pair sits at
        // offset 2047, the last byte within the limit.
        ASSERT_EQ(c.file[2047], '\xc3');
        web.putFile("/accents.txt", c.file);
        EXPECT_EQ(GetHTTPFile(web.url("/accents.txt")), c.text);
    }
}

// A message file of every length around the limit, as the share holds it and as the web upload
// stores it (without its last CR LF): one of at most 2048 bytes reads whole; a longer one is cut to
// its whole lines within the first 2048 bytes, whichever byte the limit falls on.
TEST(GetHTTPFile, AMessageFileAtTheLimitReadsWholeAndALongerOneIsAlwaysCutTheSameWay) {
    // With "Info" and the filler line, these 27 tail lines make the 29 lines a whole file reads
    // as.
    HttpServer web;
    const QByteArray tail =
        "TIME OFF\r\nTIMEOUT NEVER\r\n0\r\n16777215\r\n130\r\n85\r\nArial\r\n10\r\n0\r\n\r\n0\r\n0\r\n1\r\n20\r\n0\r\n"
        "\r\n\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n\r\n157469363990000000\r\n";
    // Each length is tried twice: with its final CR LF, and without it as an upload stores it.
    for (const bool posted : {false, true}) {
        for (qsizetype length = 2030; length <= 2070; ++length) {
            const QByteArray head = "Info\r\n";
            // The filler is sized so that the total comes to length, plus 2 when posted. Chopping
            // the last CR LF then brings a posted file back to length too. For example, length
            // 2049 unposted has 2049 - 6 - 2 - tail.size() filler bytes.
            QByteArray file = head + QByteArray(length + (posted ? 2 : 0) - head.size() - 2 - tail.size(), 'm') + "\r\n" + tail;
            if (posted)
                file.chop(2);
            ASSERT_EQ(file.size(), length);
            SCOPED_TRACE(QStringLiteral("%1 bytes%2").arg(length).arg(posted ? ", posted" : "").toStdString());
            web.putFile("/m.rnl", file);
            rl::HttpFileEnd end;
            // The end record carries what readText needs: the last line, and whether the text was
            // cut at the limit. cutShort must stay false here, because every answer arrives whole.
            const QString text = GetHTTPFile(rl::InternetContext {}, web.url("/m.rnl"), &end);
            const rl::mcf::Reading reading = rl::mcf::readText(text, end.lastLine, rl::mcf::Source::Web, end.cutAtLimit);
            EXPECT_FALSE(end.cutShort);
            if (length <= 2048) {
                EXPECT_FALSE(end.cutAtLimit);
                EXPECT_EQ(text, QString::fromLatin1(file));
                EXPECT_TRUE(reading.whole);
                EXPECT_EQ(reading.lines.size(), 29);
            } else {
                EXPECT_TRUE(end.cutAtLimit);
                const QByteArray first = file.left(2048);
                // The kept text ends at the last CR or LF within the first 2048 bytes. If offset
                // 2047 is a CR whose LF lies past the limit, the text ends with that lone CR.
                const qsizetype lastEnd = std::max(first.lastIndexOf('\n'), first.lastIndexOf('\r'));
                EXPECT_EQ(text, QString::fromLatin1(first.left(lastEnd + 1)));
                // The lines it keeps are the file's, whole, and it reads as the layout they fill.
                EXPECT_TRUE(reading.whole);
                // The kept lines must match the full file's first lines one for one, so the cut
                // never yields a partial line that reads as a different value.
                EXPECT_EQ(reading.lines, rl::splitLines(QString::fromLatin1(file)).mid(0, reading.lines.size()));
                EXPECT_LE(reading.lines.size(), 29);
            }
        }
    }
    // "Info" and a first line end, then 3,000 characters without one: no layout's lines.
    web.putFile("/info.rnl", "Info\r\n" + QByteArray(3000, 'x'));
    rl::HttpFileEnd end;
    const QString text = GetHTTPFile(rl::InternetContext {}, web.url("/info.rnl"), &end);
    EXPECT_TRUE(end.cutAtLimit);
    EXPECT_FALSE(rl::mcf::readText(text, end.lastLine, rl::mcf::Source::Web, end.cutAtLimit).whole);
}

TEST(GetHTTPFile, StatusAnswers) {
    struct Case {
        const char* name;
        HttpServer::Answer answer;
        QString expected;
    };
    // A 404 always gives the fixed text, whatever body came with it. The other statuses here give
    // their body as the text. A leading CR LF survives, because only blanks are trimmed.
    const Case cases[] = {
        {"404 with an error page", {.status = 404, .body = QByteArray("<html>Not here</html>")}, "ERROR|PAGE NOT FOUND"},
        {"500 returns its body", {.status = 500, .body = QByteArray("Internal trouble")}, "Internal trouble"},
        {"403 returns its body", {.status = 403, .body = QByteArray("Go away")}, "Go away"},
        {"a blank line first is kept", {.blankLineFirst = true}, "\r\nInfo"},
        {"an over-long body is cut", {.length = 5000}, QString(2048, QLatin1Char('x'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server per case, so an answer set for one case cannot shape the next.
        HttpServer web;
        // When a case sets a length, the file is the single byte x. The expected text is 2048 x's,
        // so the 5000-byte answer is read only up to the limit.
        web.putFile("/m.rnl", c.answer.length ? "x" : "Info");
        web.setAnswer("/m.rnl", c.answer);
        EXPECT_EQ(GetHTTPFile(web.url("/m.rnl")), c.expected);
    }
}

TEST(GetHTTPFile, MissingFileIsPageNotFound) {
    HttpServer web;
    EXPECT_EQ(GetHTTPFile(web.url("/nothing/here.rnl")), "ERROR|PAGE NOT FOUND");
}

// The table in GetInternetErrorText.Table maps 12029 to this text. The trace line ends in CR LF,
// as every trace line checked here does.
TEST(GetHTTPFile, ClosedPortIsConnectFailedAndTraced) {
    TraceCapture trace;
    const QString url = QStringLiteral("http://127.0.0.1:%1/runlinemessage.rnl").arg(rltest::closedPort());
    EXPECT_EQ(GetHTTPFile(url), "ERROR|CONNECT FAILED");
    EXPECT_TRUE(trace.text().contains("WARNING: InternetOpenUrl failed, LastDLLError =12029\r\n")) << trace.text().toStdString();
}

TEST(GetHTTPFile, ServerThatNeverAnswersTimesOut) {
    // 800 ms keeps the wait short. The silent listener accepts the connection but never sends a
    // byte.
    rl::InternetTimeoutMs = 800;
    rltest::SilentListener silent;
    EXPECT_EQ(GetHTTPFile(silent.url("/runlinemessage.rnl")), "ERROR|REQUEST TIMED OUT");
}

TEST(GetHTTPFile, AnswerLaterThanTheTimeOutTimesOut) {
    rl::InternetTimeoutMs = 800;
    HttpServer web;
    web.putFile("/m.rnl", "Info");
    // The answer waits 3000 ms, well past the 800 ms time-out, so a server that answers too late
    // counts the same as one that never answers.
    web.setAnswer("/m.rnl", {.delayMs = 3000});
    EXPECT_EQ(GetHTTPFile(web.url("/m.rnl")), "ERROR|REQUEST TIMED OUT");
}

TEST(GetHTTPFile, TheTimeOutIsTheOneOfWhenTheContextWasMade) {
    // A transfer off the window's thread reads no global: a change after its context was made
    // does not reach it.
    rl::InternetTimeoutMs = 10000;
    // The context is made while the time-out is 10000 ms. Lowering the global to 300 ms afterwards
    // must not shorten it, so the answer delayed by 1500 ms still arrives.
    const rl::InternetContext context = rl::agentInternetContext("v1.0.0", {});
    rl::InternetTimeoutMs = 300;
    HttpServer web;
    web.putFile("/m.rnl", "Info");
    web.setAnswer("/m.rnl", {.delayMs = 1500});
    EXPECT_EQ(GetHTTPFile(context, web.url("/m.rnl")), "Info");
}

TEST(GetHTTPFile, AddressWithABlankIsEncoded) {
    HttpServer web;
    web.putFile("/my site/runlinemessage.rnl", "Info");
    EXPECT_EQ(GetHTTPFile(web.url("/my site/runlinemessage.rnl")), "Info");
    // The request is counted under the encoded path, which shows the blank was sent as %20.
    EXPECT_EQ(web.requestCount("/my%20site/runlinemessage.rnl"), 1);
}

TEST(GetHTTPFile, TextThatIsNotUtf8IsReadAsWindows1252) {
    HttpServer web;
    // The lone byte is not valid UTF-8, so it is read as Windows-1252. The result must equal the
    // UTF-8 form written in the expectation.
    web.putFile("/m.rnl", "caf\xe9");
    EXPECT_EQ(GetHTTPFile(web.url("/m.rnl")), QString::fromUtf8("caf\xc3\xa9"));
}

TEST(GetHTTPFile, ConsoleAndAgentSayWhoTheyAre) {
    HttpServer web;
    web.putFile("/m.rnl", "Info");
    // The console's User-Agent is built from rl::AppVersion at the time of the call. The agent's
    // is built from the version passed to agentInternetContext.
    rl::AppVersion = "v1.2.3";
    GetHTTPFile(web.url("/m.rnl"));
    EXPECT_TRUE(web.lastRequest().contains("\r\nUser-Agent: RunlineAdministrator-v1.2.3\r\n")) << web.lastRequest().toStdString();

    QStringList agentLog;
    const rl::InternetContext agent = rl::agentInternetContext("v4.5.6", [&](const QString& line) { agentLog << line; });
    EXPECT_EQ(GetHTTPFile(agent, web.url("/m.rnl")), "Info");
    EXPECT_TRUE(web.lastRequest().contains("\r\nUser-Agent: RunlineAgent-v4.5.6\r\n"));
    // A successful fetch writes nothing to the agent's log callback.
    EXPECT_TRUE(agentLog.isEmpty());
}

TEST(GetHTTPFile, AgentWarningsGoToItsOwnLog) {
    TraceCapture trace;
    QStringList agentLog;
    const rl::InternetContext agent = rl::agentInternetContext("v1.0.0", [&](const QString& line) { agentLog << line; });
    const QString url = QStringLiteral("http://127.0.0.1:%1/m.rnl").arg(rltest::closedPort());
    EXPECT_EQ(GetHTTPFile(agent, url), "ERROR|CONNECT FAILED");
    // The callback gets the warning without the CR LF that the console trace adds. The console
    // trace must not see the warning at all.
    EXPECT_EQ(agentLog, QStringList{"WARNING: InternetOpenUrl failed, LastDLLError =12029"});
    EXPECT_FALSE(trace.text().contains("InternetOpenUrl"));
}

// The two threads fail in different ways at the same time. removeDuplicates leaves one text per
// thread, so an error quoted from the other thread would show as a second entry.
TEST(GetHTTPFile, AgentFetchesOnWorkerThreadsKeepTheirErrorsApart) {
    // The agent fetches off its window's thread; the error its text quotes is that thread's own.
    const QString closed = QStringLiteral("http://127.0.0.1:%1/m.rnl").arg(rltest::closedPort());
    const auto fetchMany = [](const QString& url) {
        const rl::InternetContext agent = rl::agentInternetContext("v1.0.0", [](const QString&) {});
        QStringList texts;
        for (int i = 0; i < 40; ++i)
            texts << GetHTTPFile(agent, url);
        texts.removeDuplicates();
        return texts;
    };
    auto connectFailures = std::async(std::launch::async, fetchMany, closed);
    // With no scheme, the fetch fails with 12006, and that code is quoted in the text.
    auto schemeFailures = std::async(std::launch::async, fetchMany, QStringLiteral("127.0.0.1/m.rnl"));
    EXPECT_EQ(connectFailures.get(), QStringList{"ERROR|CONNECT FAILED"});
    EXPECT_EQ(schemeFailures.get(), QStringList{"ERROR|Result: 12006 ()"});
}

TEST(TestServers, TheClosedPortCannotBeTakenByAServerMeanwhile) {
    // Test programs run side by side: a port only found free could be a live server's by now.
    const quint16 port = rltest::closedPort();
    ASSERT_NE(port, 0);
    EXPECT_FALSE(rltest::loopbackPortFree(port));
    EXPECT_EQ(rltest::closedPort(), port);
}

TEST(GetHTTPFile, AddressWithoutAKnownSchemeFails) {
    // An empty address must also fail with an "ERROR|" text rather than fetch anything.
    EXPECT_TRUE(GetHTTPFile("127.0.0.1/m.rnl").startsWith("ERROR|Result: 12006"));
    EXPECT_TRUE(GetHTTPFile("").startsWith("ERROR|"));
}

// ---- UpdateHTTPSite ------------------------------------------------------------------------

class HttpUpload : public testing::Test {
protected:
    // Each call writes the same name in dir_, replacing what an earlier call staged.
    QString staging(const QByteArray& bytes) { return writeTemp(dir_, "RunlineUploadMessage.cache", bytes); }
    QString upload(const QString& file) {
        // Every upload goes to the same script and stored name, with the same user and password.
        // PasswordIsNeverSent relies on that password.
        return UpdateHTTPSite(file, web_.hostPort(), "/site/recv.php", "runlinemessage.rnl", "admin", "secret");
    }
    QTemporaryDir dir_;
    HttpServer web_;
};

TEST_F(HttpUpload, RequestIsByteExactAndTheScriptStoresTheFile) {
    rl::AppVersion = "v1.0.0";
    EXPECT_EQ(upload(staging(kMessageBytes)), "OK");
    const QByteArray body = "--6sYiGsPurKHjZhSYQ0JNNaTAh4GOe35m\r\n"
                            "Content-Disposition: form-data; name=\"file\"; filename=\"runlinemessage.rnl\"\r\n"
                            "Content-Type: text/plain\r\n"
                            "\r\n" +
                            kMessageBytes + "--6sYiGsPurKHjZhSYQ0JNNaTAh4GOe35m--";
    // The whole request must match byte for byte: an HTTP/1.0 POST, the fixed boundary, and a
    // Content-Length taken from the body built above. The file's own final CR LF is the only line
    // end before the closing delimiter.
    const QByteArray expected = "POST /site/recv.php HTTP/1.0\r\n"
                                "Host: " + web_.hostPort().toLatin1() + "\r\n"
                                "User-Agent: RunlineAdministrator-v1.0.0\r\n"
                                "Accept-Language: en\r\n"
                                "Connection: Keep-Alive\r\n"
                                "Content-Type: multipart/form-data; boundary=6sYiGsPurKHjZhSYQ0JNNaTAh4GOe35m\r\n"
                                "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
                                "\r\n" + body;
    EXPECT_EQ(web_.lastRequest(), expected);
    // A real multipart parser gives the CR LF before the delimiter to the delimiter.
    EXPECT_EQ(web_.file("/site/runlinemessage.rnl"), kMessageBytes.chopped(2));
}

TEST_F(HttpUpload, ScriptAnswers) {
    TraceCapture trace;
    struct Case {
        QByteArray answer;
        QString expected;
    };
    // "RECEIVED" counts only in capitals and after trimming. Any answer containing "FAILED TO
    // STORE FILE" gives that error. Any other answer is quoted after "Unexpected Script Response",
    // the empty one included.
    const Case cases[] = {
        {"RECEIVED", "OK"},
        {"  RECEIVED  ", "OK"},
        {"received", "ERROR|Unexpected Script Response|received"},
        {"Sorry: FAILED TO STORE FILE (disk full)", "ERROR|FAILED TO STORE FILE"},
        {"<html>Welcome</html>", "ERROR|Unexpected Script Response|<html>Welcome</html>"},
        {"", "ERROR|Unexpected Script Response|"},
    };
    const QString file = staging(kMessageBytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        web_.setAnswer("/site/recv.php", {.scriptAnswer = c.answer});
        EXPECT_EQ(upload(file), c.expected);
    }
    // Only the lower-case case is checked for its warning, which quotes the answer in single
    // quotes.
    EXPECT_TRUE(trace.text().contains("WARNING: Unexpected Response from PHP script 'received'\r\n"));
}

TEST_F(HttpUpload, StatusTextOtherThanOkGivesTheEmptyResult) {
    const QString file = staging(kMessageBytes);
    // A status of 500 or a reason phrase other than OK gives an empty result, even when the body
    // says RECEIVED.
    web_.setAnswer("/site/recv.php", {.status = 500, .scriptAnswer = QByteArray("RECEIVED")});
    EXPECT_EQ(upload(file), "");
    web_.setAnswer("/site/recv.php", {.reason = QByteArray("Fine"), .scriptAnswer = QByteArray("RECEIVED")});
    EXPECT_EQ(upload(file), "");
}

TEST_F(HttpUpload, SizeLimitIs2048BytesAndALargerFileIsNeverSent) {
    // 2046 bytes plus CR LF is exactly 2048, so it is sent. The store drops the CR LF, leaving
    // 2046 bytes.
    EXPECT_EQ(upload(staging(QByteArray(2046, 'a') + "\r\n")), "OK");
    EXPECT_EQ(web_.file("/site/runlinemessage.rnl"), QByteArray(2046, 'a'));
    // 2047 plus CR LF is 2049 bytes: the result is FILE TOO LARGE, and the count staying at 1
    // shows no second request was made.
    EXPECT_EQ(upload(staging(QByteArray(2047, 'a') + "\r\n")), "FILE TOO LARGE");
    EXPECT_EQ(web_.requestCount("/site/recv.php"), 1);
}

TEST_F(HttpUpload, MissingFileIsNotSent) {
    EXPECT_EQ(upload(dir_.filePath("none.cache")), "FILE NOT FOUND");
    // A path that exists but is a folder is refused the same way as a missing one.
    EXPECT_EQ(upload(dir_.path()), "FILE NOT FOUND"); // a folder is no file
    // Neither refusal reaches the server.
    EXPECT_TRUE(web_.requests().isEmpty());
}

TEST_F(HttpUpload, ClosedPortIsConnectFailedAndTraced) {
    TraceCapture trace;
    const QString host = QStringLiteral("127.0.0.1:%1").arg(rltest::closedPort());
    // For an upload, a refused connection is traced under HTTPSendRequest, not InternetOpenUrl,
    // with the same code 12029.
    EXPECT_EQ(UpdateHTTPSite(staging(kMessageBytes), host, "/recv.php", "runlinemessage.rnl", "", ""), "ERROR|CONNECT FAILED");
    EXPECT_TRUE(trace.text().contains("WARNING: HTTPSendRequest failed, LastDLLError =12029\r\n"));
}

TEST_F(HttpUpload, PasswordIsNeverSent) {
    EXPECT_EQ(upload(staging(kMessageBytes)), "OK");
    EXPECT_FALSE(web_.lastRequest().contains("secret"));
    EXPECT_FALSE(web_.lastRequest().contains("Authorization"));
}

TEST_F(HttpUpload, SiteAddressGivesHostWithPortAndScriptPath) {
    // splitSiteAddress keeps the explicit port in the host, so the upload reaches the test
    // server's port. The stored file must then read back by GET as the uploaded bytes less the
    // final CR LF.
    const rl::SiteAddress address = rl::splitSiteAddress(web_.url("/site/recv.php"));
    EXPECT_EQ(UpdateHTTPSite(staging(kMessageBytes), address.host, address.path, "runlinemessage.rnl", "", ""), "OK");
    EXPECT_EQ(GetHTTPFile(web_.url("/site/runlinemessage.rnl")), QString::fromUtf8(kMessageBytes.chopped(2)));
}

// ---- UpdateFTPSite -------------------------------------------------------------------------

TEST(UpdateFTPSite, UploadArrivesByteIdentical) {
    rltest::FtpServer ftp;
    QTemporaryDir dir;
    QByteArray bytes = kMessageBytes;
    // Appends every byte value from 0 to 255, so any change to line ends or high bytes in transit
    // would break the comparison.
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    const QString file = writeTemp(dir, "RunlineUploadMessage.cache", bytes);
    // Creates london and london/web under the server root. The cases store relative to that root
    // even when the folder starts with a slash, and the empty folder stores in the login folder.
    QDir(ftp.root()).mkpath("london/web");
    struct Case {
        QString folder;
        QString stored;
    };
    const Case cases[] = {
        {"london/web", "london/web/runlinemessage.rnl"},
        {"/london", "london/runlinemessage.rnl"},
        {"", "runlinemessage.rnl"}, // the login folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(UpdateFTPSite(file, ftp.hostPort(), c.folder, "runlinemessage.rnl", ftp.user(), ftp.password()), "OK");
        EXPECT_EQ(ftp.file(c.stored), bytes);
    }
}

TEST(UpdateFTPSite, FailuresGiveTheirTextAndTraceLine) {
    rltest::FtpServer ftp;
    QTemporaryDir dir;
    const QString file = writeTemp(dir, "RunlineUploadMessage.cache", kMessageBytes);
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(rltest::closedPort());
    struct Case {
        const char* name;
        QString host, folder, password;
        QString expected, trace;
        // Empty unless a case needs another local file; the loop then falls back to the shared
        // message file.
        QString localFile = {};
    };
    const Case cases[] = {
        {"wrong password", ftp.hostPort(), "", "wrong", "ERROR|INVALID CREDENTIALS",
         "WARNING: InternetConnect failed, LastDLLError =12014"},
        {"missing folder", ftp.hostPort(), "nowhere", ftp.password(), "ERROR|DIR NOT FOUND",
         "WARNING: FTPSetCurrentDirectory failed, LastDLLError =12003"},
        {"read-only folder", ftp.hostPort(), rltest::FtpServer::readOnlyFolder(), ftp.password(), "ERROR|PUT FILE FAILED",
         "WARNING: FTPPutFile failed, LastDLLError =12003"},
        {"closed port", closed, "", ftp.password(), "ERROR|CONNECT FAILED",
         "WARNING: InternetConnect failed, LastDLLError =12029"},
        {"no file to send", ftp.hostPort(), "", ftp.password(), "ERROR|PUT FILE FAILED",
         "WARNING: FTPPutFile failed, LastDLLError =2", dir.filePath("missing.cache")},
        {"a file larger than a message file may be", ftp.hostPort(), "", ftp.password(), "ERROR|PUT FILE FAILED",
         "WARNING: FTPPutFile failed, LastDLLError =223",
         writeTemp(dir, "Large.cache", QByteArray(256 * 1024 + 1, 'a'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture per case, so each trace check sees only that case's lines.
        TraceCapture trace;
        EXPECT_EQ(UpdateFTPSite(c.localFile.isEmpty() ? file : c.localFile, c.host, c.folder, "runlinemessage.rnl",
                                ftp.user(), c.password),
                  c.expected);
        EXPECT_TRUE(trace.text().contains(c.trace + "\r\n")) << trace.text().toStdString();
    }
    // No failed case left a file behind, either in the read-only folder or in the root that the
    // other cases target.
    EXPECT_FALSE(QFile::exists(ftp.root() + "/" + rltest::FtpServer::readOnlyFolder() + "/runlinemessage.rnl"));
    EXPECT_FALSE(QFile::exists(ftp.root() + "/runlinemessage.rnl"));
}

TEST(UpdateFTPSite, ServerRefusalIsQuotedInTheGeneralErrorText) {
    rltest::FtpServer ftp;
    QTemporaryDir dir;
    const QString file = writeTemp(dir, "RunlineUploadMessage.cache", kMessageBytes);
    // The missing folder gets a 550 reply. Its text is kept as the last response, and the general
    // text for 12003 quotes that response in the parentheses.
    EXPECT_EQ(UpdateFTPSite(file, ftp.hostPort(), "nowhere", "runlinemessage.rnl", ftp.user(), ftp.password()),
              "ERROR|DIR NOT FOUND");
    EXPECT_TRUE(rl::GetInternetLastResponse().startsWith("550 ")) << rl::GetInternetLastResponse().toStdString();
    EXPECT_EQ(rl::GetInternetErrorText(rl::consoleInternetContext(), 12003),
              "ERROR|Result: 12003 (" + rl::GetInternetLastResponse() + ")");
}

TEST(UpdateFTPSite, ValuesThatWouldSmuggleACommandAreRefused) {
    rltest::FtpServer ftp;
    QTemporaryDir dir;
    const QString file = writeTemp(dir, "RunlineUploadMessage.cache", kMessageBytes);
    ASSERT_TRUE(rltest::putBytes(QDir(ftp.root()).filePath("keep.txt"), "keep"));
    // A CR LF followed by a second command, appended to each value in turn.
    const QString smuggled = QStringLiteral("\r\nDELE keep.txt");
    struct Case {
        const char* name;
        QString folder, user, password, expected;
    };
    const Case cases[] = {
        {"folder", "x" + smuggled, ftp.user(), ftp.password(), "ERROR|DIR NOT FOUND"},
        {"user", "", ftp.user() + smuggled, ftp.password(), "ERROR|INVALID CREDENTIALS"},
        {"password", "", ftp.user(), ftp.password() + smuggled, "ERROR|INVALID CREDENTIALS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdateFTPSite(file, ftp.hostPort(), c.folder, "runlinemessage.rnl", c.user, c.password), c.expected);
        // The smuggled DELE never ran, and no message file was stored.
        EXPECT_EQ(ftp.file("keep.txt"), QByteArray("keep"));
        EXPECT_FALSE(ftp.file("runlinemessage.rnl"));
    }
}

// ---- Deadlines -----------------------------------------------------------------------------

// A server that answers at once and then trickles never falls silent for the time-out: only the
// transfer's deadline ends the wait, and the trace says that it did.
TEST(Deadline, ATricklingServerIsLeftAtTheDeadlineOfEveryTransfer) {
    // The 5000 ms time-out is longer than any silence here, since a byte comes every 200 ms. So
    // only the 1500 ms deadline can end these transfers.
    rl::InternetTimeoutMs = 5000;
    rl::InternetDeadlineMs = 1500;
    HttpServer web;
    // Each answer would take 12 s or more a byte at a time.
    web.putFile("/site/runlinemessage.rnl", QByteArray(60, 'x'));
    web.setAnswer("/site/runlinemessage.rnl", {.chunkBytes = 1, .chunkDelayMs = 200});
    // The script's answer is 60 bytes, also sent one byte every 200 ms, about 12 s in all.
    web.setAnswer("/site/recv.php", {.length = 60, .chunkBytes = 1, .chunkDelayMs = 200});
    web.putFile("/downloads/runline.version", "v9.9.9\r\n" + QByteArray(60, ' '));
    web.setAnswer("/downloads/runline.version", {.chunkBytes = 1, .chunkDelayMs = 200});
    // A message file's FTP upload is held to the same deadline, the wait for the final reply
    // included (a large file's upload may wait longer for it).
    rltest::FtpServer ftp("runline", "s3cret", {"226=6"});
    QTemporaryDir dir;
    const QString file = writeTemp(dir, "RunlineUploadMessage.cache", kMessageBytes);
    struct Case {
        const char* name;
        std::function<QString()> transfer;
        QString expected, call;
    };
    const Case cases[] = {
        {"GET of a message file", [&] { return GetHTTPFile(web.url("/site/runlinemessage.rnl")); },
         "ERROR|REQUEST TIMED OUT", "InternetReadFile"},
        {"HTTP upload, the script's answer trickled",
         [&] { return UpdateHTTPSite(file, web.hostPort(), "/site/recv.php", "runlinemessage.rnl", "admin", "secret"); },
         "ERROR|REQUEST TIMED OUT", "HTTPSendRequest"},
        {"FTP upload of a message file, the final reply held back",
         [&] { return UpdateFTPSite(file, ftp.hostPort(), "", "runlinemessage.rnl", "runline", "s3cret"); },
         "ERROR|PUT FILE FAILED", "FTPPutFile"},
        // No update is offered when the maker's server trickles its version file.
        {"the update check",
         [&] {
             // The version address is set inside the step, so only this case uses the trickling
             // version file. The empty result means no update is offered.
             rl::UpdateVersionFileUrl = web.url("/downloads/runline.version");
             return rl::UpdateAvailable();
         },
         "", "InternetReadFile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture trace;
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(c.transfer(), c.expected);
        // At least 1400 ms shows the transfer was not cut early. Under 4000 ms shows it stopped
        // near the 1.5 s deadline, far short of the 12 s the answer would take.
        EXPECT_GE(elapsed.elapsed(), 1400);
        EXPECT_LT(elapsed.elapsed(), 4000);
        // The deadline of 1500 ms appears as "1.5 s" in the trace, and the stopped call is named.
        EXPECT_TRUE(trace.text().contains("WARNING: " + c.call + " stopped: the transfer reached its deadline of 1.5 s\r\n"))
            << trace.text().toStdString();
    }
}

// Over HTTP only the bytes of a body count as progress: a server that trickles the head of its
// answer (the status line, then the headers) a byte at a time meets the time-out, long before the
// deadline, whether its status line has come whole or not.
TEST(Deadline, AnHttpServerThatTricklesTheHeadOfItsAnswerMeetsTheTimeOut) {
    // The 20000 ms deadline is out of reach, so only the 1500 ms time-out can end these fetches.
    rl::InternetTimeoutMs = 1500;
    rl::InternetDeadlineMs = 20000;
    QTemporaryDir dir;
    const QString file = writeTemp(dir, "RunlineUploadMessage.cache", kMessageBytes);
    const struct {
        const char* name;
        // At 200 ms a byte the 17-byte status line takes 3400 ms, so the time-out falls within it.
        // At 50 ms it takes 850 ms and is whole, and the time-out falls in the headers, about 4500
        // ms in all.
        int byteDelayMs; // the status line of 17 bytes takes 17 times this, the head about 90 times
        bool upload;
        QString trace;
    } cases[] = {
        {"GET, within the status line", 200, false, "WARNING: InternetOpenUrl failed, LastDLLError =12002\r\n"},
        {"GET, within the headers", 50, false, "WARNING: InternetOpenUrl failed, LastDLLError =12002\r\n"},
        {"HTTP upload, the script's answer", 50, true, "WARNING: HTTPSendRequest failed, LastDLLError =12002\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer web;
        web.putFile("/site/runlinemessage.rnl", kMessageBytes);
        // "*" applies the slow head to every path, the upload script included.
        web.setAnswer("*", {.headByteDelayMs = c.byteDelayMs});
        TraceCapture trace;
        QElapsedTimer elapsed;
        elapsed.start();
        const QString result = c.upload ? UpdateHTTPSite(file, web.hostPort(), "/site/recv.php", "runlinemessage.rnl", "admin", "secret")
                                        : GetHTTPFile(web.url("/site/runlinemessage.rnl"));
        EXPECT_EQ(result, "ERROR|REQUEST TIMED OUT");
        EXPECT_GE(elapsed.elapsed(), 1400);
        EXPECT_LT(elapsed.elapsed(), 3500);
        EXPECT_TRUE(trace.text().contains(c.trace)) << trace.text().toStdString();
        // The failure must come from the time-out, not the deadline, so no trace line may mention
        // the deadline.
        EXPECT_FALSE(trace.text().contains("deadline")) << trace.text().toStdString();
    }
}

// Over FTP only the file's bytes count as progress: a server that trickles its replies meets the
// time-out, not the upload's deadline (which allows a large file its time).
TEST(Deadline, AnFtpServerThatTricklesItsRepliesMeetsTheTimeOut) {
    // No deadline is set here. Each case trickles one reply of the login exchange, the greeting or
    // the login reply.
    rl::InternetTimeoutMs = 1000;
    QTemporaryDir dir;
    const QString file = writeTemp(dir, "RunlineUploadMessage.cache", kMessageBytes);
    const struct {
        const char* reply;
        QString expected, trace;
    } cases[] = {
        {"220=0.2", "ERROR|REQUEST TIMED OUT", "WARNING: InternetConnect failed, LastDLLError =12002"},
        {"230=0.2", "ERROR|REQUEST TIMED OUT", "WARNING: InternetConnect failed, LastDLLError =12002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // The fourth argument trickles the reply named in the case.
        rltest::FtpServer ftp("runline", "s3cret", {}, {c.reply});
        TraceCapture trace;
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(UpdateFTPSite(file, ftp.hostPort(), "", "runlinemessage.rnl", "runline", "s3cret"), c.expected);
        // Under 3000 ms: the 1000 ms time-out ends the wait, even though bytes keep coming.
        EXPECT_LT(elapsed.elapsed(), 3000);
        EXPECT_TRUE(trace.text().contains(c.trace)) << trace.text().toStdString();
    }
}

// ---- Proxy settings ------------------------------------------------------------------------

TEST(ProxySettings, UserDefinedProxyCarriesTheRequests) {
    HttpServer web;
    rltest::RecordingProxy proxy;
    web.putFile("/m.rnl", "Info");
    rl::INTERNETSETTINGSSOURCE = "User Defined";
    rl::INTERNETCONNECTIONTYPE = "Proxy";
    // With a user-defined proxy, the GET goes to the proxy with the absolute address as its
    // target.
    rl::INTERNETPROXYADDRESS = proxy.address();
    EXPECT_EQ(GetHTTPFile(web.url("/m.rnl")), "Info");
    ASSERT_EQ(proxy.requestCount(), 1);
    EXPECT_TRUE(proxy.requests()[0].startsWith("GET " + web.url("/m.rnl").toLatin1() + " HTTP/1.1\r\n"));
    // The proxy forwards the request on, so the web server still counts exactly one.
    EXPECT_EQ(web.requestCount("/m.rnl"), 1);

    QTemporaryDir dir;
    EXPECT_EQ(UpdateHTTPSite(writeTemp(dir, "u.cache", kMessageBytes), web.hostPort(), "/recv.php", "runlinemessage.rnl", "", ""), "OK");
    ASSERT_EQ(proxy.requestCount(), 2);
    // The upload goes through the same proxy, keeping its HTTP/1.0 request line.
    EXPECT_TRUE(proxy.requests()[1].startsWith("POST " + web.url("/recv.php").toLatin1() + " HTTP/1.0\r\n"));
}

TEST(ProxySettings, ChoiceOfConnection) {
    HttpServer web;
    rltest::RecordingProxy proxy;
    web.putFile("/m.rnl", "Info");
    // http_proxy points at the recording proxy for this test only, and the destructor unsets it.
    const ScopedEnv env("http_proxy", "http://" + proxy.address().toLatin1());
    struct Case {
        QString source, type;
        int throughProxy;
    };
    // Under "User Defined" with "Direct", the environment's proxy is skipped. Under "Use IE", the
    // environment's proxy carries the request whatever the connection type says.
    const Case cases[] = {
        {"User Defined", "Direct", 0}, // the environment's proxy is ignored
        {"Use IE", "Direct", 1},       // the system's settings are the environment's
        {"Use IE", "Proxy", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.source + "/" + c.type).toStdString());
        rl::INTERNETSETTINGSSOURCE = c.source;
        rl::INTERNETCONNECTIONTYPE = c.type;
        // The named proxy address is a closed port, so a case that used it could not return
        // "Info".
        rl::INTERNETPROXYADDRESS = "127.0.0.1:" + QString::number(rltest::closedPort());
        // Counts are compared with the count before each case, because one proxy records all three
        // cases.
        const int before = proxy.requestCount();
        EXPECT_EQ(GetHTTPFile(web.url("/m.rnl")), "Info");
        EXPECT_EQ(proxy.requestCount() - before, c.throughProxy);
    }
}

TEST(ProxySettings, AgentAlwaysUsesTheSystemSettings) {
    HttpServer web;
    rltest::RecordingProxy proxy;
    web.putFile("/m.rnl", "Info");
    const ScopedEnv env("http_proxy", "http://" + proxy.address().toLatin1());
    rl::INTERNETSETTINGSSOURCE = "User Defined";
    rl::INTERNETCONNECTIONTYPE = "Direct";
    // Even with "User Defined" and "Direct" set, the agent's context follows the environment's
    // proxy.
    EXPECT_EQ(GetHTTPFile(rl::agentInternetContext("v1.0.0", {}), web.url("/m.rnl")), "Info");
    EXPECT_EQ(proxy.requestCount(), 1);
}

// ---- Texts and address parts ---------------------------------------------------------------

TEST(GetInternetErrorText, Table) {
    HttpServer web;
    web.putFile("/m.rnl", "Info");
    // A successful fetch leaves the last response empty, so the generic texts below end in "()".
    ASSERT_EQ(GetHTTPFile(web.url("/m.rnl")), "Info"); // leaves no last response
    // Both 12014 and 12015 give the credentials text. 12152 is not in the table and gets the
    // generic form. Code 0 gives an empty number in the generic form.
    const std::pair<quint32, QString> cases[] = {
        {12002, "ERROR|REQUEST TIMED OUT"},
        {12007, "ERROR|SERVER NOT FOUND"},
        {12014, "ERROR|INVALID CREDENTIALS"},
        {12015, "ERROR|INVALID CREDENTIALS"},
        {12029, "ERROR|CONNECT FAILED"},
        {12152, "ERROR|Result: 12152 ()"},
        {0, "ERROR|Result:  ()"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(rl::GetInternetErrorText(code), text) << code;
}

TEST(GetInternetErrorText, AgentQuotesTheLastErrorNotTheCodeGiven) {
    const QString url = QStringLiteral("http://127.0.0.1:%1/m.rnl").arg(rltest::closedPort());
    const rl::InternetContext agent = rl::agentInternetContext("v1.0.0", {});
    // The agent's fetch records 12029 as its last error.
    ASSERT_EQ(GetHTTPFile(agent, url), "ERROR|CONNECT FAILED");
    // The agent's text quotes its last error, 12029, and ignores 12345. The console's text quotes
    // the code it is given.
    EXPECT_EQ(rl::GetInternetErrorText(agent, 12345), "ERROR|Result: 12029 ()");
    EXPECT_EQ(rl::GetInternetErrorText(rl::consoleInternetContext(), 12345), "ERROR|Result: 12345 ()");
}

TEST(UpdateAvailable, OnlyAVersionOtherThanOursIsAnUpdate) {
    HttpServer web;
    rl::AppVersion = "v1.0.0";
    rl::UpdateVersionFileUrl = web.url("/downloads/runline/runline.version");
    struct Case {
        QByteArray file;
        QString expected;
    };
    // The file is trimmed of blanks, tabs and line ends, and only its first line counts. A version
    // that differs from rl::AppVersion is returned, older ones too. Equal versions, two-part
    // versions, other text and an empty file all give "".
    const Case cases[] = {
        {"v1.0.1", "v1.0.1"},
        {"  v2.10.3  \r\n", "v2.10.3"},
        {"v0.9.0\r\nnotes\r\n", "v0.9.0"}, // any difference counts, older too
        {"v1.0.0\r\n", ""},
        {"\tv3.0.0\t", "v3.0.0"},
        {"v1.2", ""},
        {"version 2", ""},
        {"<html><body>Sign in to the network</body></html>", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        web.putFile("/downloads/runline/runline.version", c.file);
        EXPECT_EQ(rl::UpdateAvailable(), c.expected);
    }
    // A missing file and a closed port also give "", so a failed check offers no update.
    rl::UpdateVersionFileUrl = web.url("/downloads/missing.version");
    EXPECT_EQ(rl::UpdateAvailable(), "");
    rl::UpdateVersionFileUrl = QStringLiteral("http://127.0.0.1:%1/v").arg(rltest::closedPort());
    EXPECT_EQ(rl::UpdateAvailable(), "");
}

TEST(UpdateAvailable, TheWindowAnswersWhileTheMakersServerTakesItsTime) {
    HttpServer web;
    rl::AppVersion = "v1.0.0";
    rl::UpdateVersionFileUrl = web.url("/downloads/runline/runline.version");
    web.putFile("/downloads/runline/runline.version", "v1.0.1");
    // The answer waits 500 ms while the ticker fires every 10 ms.
    web.setAnswer("/downloads/runline/runline.version", {.delayMs = 500});
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    EXPECT_EQ(rl::UpdateAvailable(), "v1.0.1");
    // More than 10 ticks during the call shows the event loop ran while the check waited for the
    // answer.
    EXPECT_GT(ticks, 10);
    rl::resetTransferSettings();
}

TEST(GetURLPart, Table) {
    struct Case {
        QString url;
        quint32 part;
        bool keepScheme;
        QString expected;
    };
    // Part numbers as the table uses them: 1 scheme, 2 host, 3 user, 4 password, 5 port, 6 query.
    // With keepScheme, the host is given after the scheme and a colon. An empty address and a
    // share path both give "".
    const Case cases[] = {
        {"http://www.example.com/site/recv.php", 2, false, "www.example.com"},
        {"ftp://127.0.0.1:2121/london", 2, false, "127.0.0.1"},
        {"ftp://user:pw@files.example.com/x", 2, false, "files.example.com"},
        {"http://www.example.com/x", 2, true, "http:www.example.com"},
        {"http://www.example.com/x", 1, false, "http"},
        {"ftp://user:pw@h/x", 3, false, "user"},
        {"ftp://user:pw@h/x", 4, false, "pw"},
        {"http://h:8080/x", 5, false, "8080"},
        {"http://h/x?a=1", 6, false, "a=1"},
        {"", 2, false, ""},
        {"\\\\server\\share\\runline", 2, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rl::GetURLPart(c.url, c.part, c.keepScheme), c.expected) << c.url.toStdString() << " part " << c.part;
}

TEST(SiteAddress, HostKeepsAnExplicitPortAndDropsUserInformation) {
    struct Case {
        QString location, host, path;
    };
    // The host keeps an explicit port but drops "user@". The path is kept as written, blank
    // included. No path gives an empty path, and a lone slash gives "/".
    const Case cases[] = {
        {"http://www.example.com/site/recv.php", "www.example.com", "/site/recv.php"},
        {"http://127.0.0.1:8080/recv.php", "127.0.0.1:8080", "/recv.php"},
        {"ftp://127.0.0.1:2121/london/web", "127.0.0.1:2121", "/london/web"},
        {"ftp://admin@files.example.com/london", "files.example.com", "/london"},
        {"ftp://files.example.com", "files.example.com", ""},
        {"ftp://files.example.com/", "files.example.com", "/"},
        {"http://host/my site/recv.php", "host", "/my site/recv.php"},
    };
    for (const Case& c : cases) {
        const rl::SiteAddress a = rl::splitSiteAddress(c.location);
        EXPECT_EQ(a.host, c.host) << c.location.toStdString();
        EXPECT_EQ(a.path, c.path) << c.location.toStdString();
    }
}

TEST(NullTerminators, StripAndAdd) {
    const QString nul(QChar(0));
    // StripNull cuts at the first NUL after the first character. A NUL in first place is left
    // alone.
    EXPECT_EQ(rl::StripNull("200" + nul + "xyz"), "200");
    EXPECT_EQ(rl::StripNull("2" + nul), "2");
    EXPECT_EQ(rl::StripNull(nul + "abc"), nul + "abc"); // a NUL first is left alone
    EXPECT_EQ(rl::StripNull("OK"), "OK");
    EXPECT_EQ(rl::AddNullTerminator("abc"), "abc" + nul);
    // AddNullTerminator adds a NUL only when the text does not already end with one. The empty
    // text becomes a single NUL.
    EXPECT_EQ(rl::AddNullTerminator("abc" + nul), "abc" + nul);
    EXPECT_EQ(rl::AddNullTerminator(""), nul);
}

TEST(ProxySettings, FtpUploadIsTunnelledThroughANamedProxy) {
    rltest::FtpServer ftp;
    rltest::RecordingProxy proxy;
    QTemporaryDir dir;
    rl::INTERNETSETTINGSSOURCE = "User Defined";
    rl::INTERNETCONNECTIONTYPE = "Proxy";
    rl::INTERNETPROXYADDRESS = proxy.address();
    const QString file = writeTemp(dir, "RunlineUploadMessage.cache", kMessageBytes);
    EXPECT_EQ(UpdateFTPSite(file, ftp.hostPort(), "", "runlinemessage.rnl", ftp.user(), ftp.password()), "OK");
    EXPECT_EQ(ftp.file("runlinemessage.rnl"), kMessageBytes);
    // The first request to the proxy must be a CONNECT to the FTP server's host and port, which
    // tunnels the control connection.
    ASSERT_GE(proxy.requestCount(), 2); // the control connection and the data connection
    EXPECT_TRUE(proxy.requests()[0].startsWith("CONNECT " + ftp.hostPort().toLatin1() + " HTTP/1.1\r\n"));
}

TEST(ProxySettings, ProxyNamedWithoutAPortIsReachedOnPort80) {
    // The proxy needs port 80 on the loopback address. Where it is taken or cannot be opened, the
    // test is skipped rather than failed.
    if (!rltest::loopbackPortFree(80))
        GTEST_SKIP() << "port 80 of 127.0.0.1 is taken or may not be opened here";
    HttpServer web;
    rltest::RecordingProxy proxy(80);
    web.putFile("/m.rnl", "Info");
    rl::INTERNETSETTINGSSOURCE = "User Defined";
    rl::INTERNETCONNECTIONTYPE = "Proxy";
    // The proxy address has no port, so reaching the proxy on 80 shows that 80 is the port used
    // when none is given.
    rl::INTERNETPROXYADDRESS = "127.0.0.1";
    EXPECT_EQ(GetHTTPFile(web.url("/m.rnl")), "Info");
    EXPECT_EQ(proxy.requestCount(), 1);
}

// ---- Connections and descriptors -----------------------------------------------------------

// A send to hundreds of Sites, their read-back, the location tests, the update check and the
// agent's polls over hours each repeat one step many times: every repetition ends its
// connection, on both sides, whatever the server answered.
TEST(Transfers, ManyStepsLeaveNoDescriptorAndNoConnection) {
    // The 300 ms time-out is captured in this context before resetTransferSettings, so only the
    // silent-listener case waits that briefly.
    rl::InternetTimeoutMs = 300;
    const rl::InternetContext impatient = rl::consoleInternetContext();
    rl::resetTransferSettings();
    HttpServer web;
    web.putFile("/m.rnl", "Info");
    web.putFile("/cut.rnl", "x");
    // The answer promises 1000 bytes but stops after 10, so the fetch ends with an error. Only the
    // "ERROR|" prefix is compared.
    web.setAnswer("/cut.rnl", {.length = 1000, .stopAfter = 10});
    web.putFile("/runline.version", "v1.0.1");
    rltest::FtpServer ftp;
    rltest::SilentListener silent;
    rl::AppVersion = "v1.0.0";
    rl::UpdateVersionFileUrl = web.url("/runline.version");
    const QString closed = QStringLiteral("http://127.0.0.1:%1/m.rnl").arg(rltest::closedPort());
    const rl::InternetContext console = rl::consoleInternetContext();
    const rl::InternetContext agent = rl::agentInternetContext("v1.0.0", {});
    struct Case {
        const char* name;
        std::function<QString()> step;
        QString expected;
        quint16 serverPort;
        // 50 repeats by default. The silent listener's case does only 10, since each repeat waits
        // out the 300 ms time-out.
        int times = 50;
    };
    const Case cases[] = {
        {"a Site read back", [&] { return GetHTTPFile(console, web.url("/m.rnl")); }, "Info", web.port()},
        {"an agent's poll", [&] { return GetHTTPFile(agent, web.url("/m.rnl")); }, "Info", web.port()},
        {"a missing file", [&] { return GetHTTPFile(console, web.url("/none.rnl")); }, "ERROR|PAGE NOT FOUND", web.port()},
        {"an answer cut short", [&] { return GetHTTPFile(console, web.url("/cut.rnl")).left(6); }, "ERROR|", web.port()},
        {"a location test",
         [&] { return rl::waitForConsoleTransfer([&](const rl::InternetContext& c) { return GetHTTPFile(c, web.url("/m.rnl")); }); },
         "Info", web.port()},
        {"the update check", [] { return rl::UpdateAvailable(); }, "v1.0.1", web.port()},
        {"a send to a web Site",
         [&] { return rl::UpdateHTTPSiteBytes(console, kMessageBytes, web.hostPort(), "/site/recv.php", "runlinemessage.rnl", {}, {}); },
         "OK", web.port()},
        {"a send to an FTP Site",
         [&] { return rl::UpdateFTPSiteBytes(console, kMessageBytes, ftp.hostPort(), {}, "runlinemessage.rnl", ftp.user(), ftp.password()); },
         "OK", ftp.port()},
        {"an FTP Site that refuses the password",
         [&] { return rl::UpdateFTPSiteBytes(console, kMessageBytes, ftp.hostPort(), {}, "runlinemessage.rnl", ftp.user(), "wrong"); },
         "ERROR|INVALID CREDENTIALS", ftp.port()},
        {"an FTP folder that refuses the file",
         [&] { return rl::UpdateFTPSiteBytes(console, kMessageBytes, ftp.hostPort(), rltest::FtpServer::readOnlyFolder(),
                                             "runlinemessage.rnl", ftp.user(), ftp.password()); },
         "ERROR|PUT FILE FAILED", ftp.port()},
        {"a closed port", [&] { return GetHTTPFile(console, closed); }, "ERROR|CONNECT FAILED", 0},
        {"a server that never answers", [&] { return GetHTTPFile(impatient, silent.url("/m.rnl")); },
         "ERROR|REQUEST TIMED OUT", 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Once first, for what is opened once for the program's life.
        EXPECT_EQ(c.step(), c.expected);
        // Counted after the first call, so anything that call opens for the program's life is not
        // taken as left open.
        const int before = rltest::openDescriptorsBesidesThreads();
        for (int i = 0; i < c.times; ++i)
            ASSERT_EQ(c.step(), c.expected);
        // Descriptors must be back to the count from before the repeats, whatever the step's
        // result.
        EXPECT_EQ(rltest::openDescriptorsBesidesThreads(), before);
        // A port of 0 marks the closed-port and silent-listener cases, which have no server of
        // their own to check.
        if (c.serverPort) {
            EXPECT_EQ(rltest::connectionsLeftOnPort(c.serverPort), 0);
        }
    }
    // Resets the transfer settings at the end, after this test changed the time-out, the version
    // and the update address.
    rl::resetTransferSettings();
}
