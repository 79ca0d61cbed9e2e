// How a console start-up copes with hostile data files: for a Sites file, a settings file and a
// predefined-messages file of 100 MB each (well-formed records, over and over, and one line
// without a line end), the time the start-up takes and the bytes it writes to the trace log.
// The read-back is left out (no Site is polled) and the start-up's designed pauses take no time.

#include "admin/console/frmRunlineAdmin.h"
#include "bench/benchsupport.h"
#include "common/globals.h"
#include "common/seams.h"
#include "common/textfile.h"
#include "common/tracelog.h"
#include "common/transfers.h"
#include "tests/support/testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace rl;

namespace {

constexpr qint64 kFileBytes = 100LL * 1024 * 1024;

// The main window with its read-back pass left out: the figures are the data files'.
class StartOnlyWindow : public frmRunlineAdmin {
public:
    void PopulateCurrentOutput(int, int) override {}
};

// A file of kFileBytes made of block repeated (or, for an empty block, of one line of "x" with
// no line end).
bool writeHugeFile(const QString& path, const QByteArray& block) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray chunkSource = block.isEmpty() ? QByteArray(64 * 1024, 'x') : block;
    QByteArray chunk;
    while (chunk.size() < 1024 * 1024)
        chunk += chunkSource;
    qint64 written = 0;
    while (written < kFileBytes) {
        const qint64 n = std::min<qint64>(chunk.size(), kFileBytes - written);
        if (file.write(chunk.constData(), n) != n)
            return false;
        written += n;
    }
    return true;
}

struct Case {
    const char* title;
    const char* fileName;
    QByteArray block;
};

} // namespace

int main(int argc, char** argv) {
    const rlbench::Session session(argc, argv);
    rltest::FakeClock clock;
    seams().messageBox = [](const MessageBoxRequest&) { return MsgAnswer::Ok; };
    seams().random = [] { return 0.5; }; // no survey prompt
    seams().exitProgram = [](int) {};
    UpdateVersionFileUrl = QStringLiteral("http://127.0.0.1:9/downloads/runline/runline.version");

    const QString folder = session.folders().adminAllUsers();
    const Case cases[] = {
        {"Sites file, records", "RunlineSites.ini",
         "Leeds,\\\\fs01\\runline\\leeds,Active,0,,,\\\\fs01\\runline\\leeds,AC000000.def\r\n"},
        {"Sites file, one line", "RunlineSites.ini", {}},
        {"settings file, lines", "RunlineAdmin.ini", "AppendMessage=- Service Desk: extension 4444\r\n"},
        {"settings file, one line", "RunlineAdmin.ini", {}},
        {"messages file, messages", "RunlineMessages.ini",
         "Maintenance\r\nInfo\r\n60\r\nYes\r\nGlobal\r\nE-mail will be unavailable tonight.\r\n"},
        {"messages file, comments", "RunlineMessages.ini", ";\r\n"},
    };
    std::printf("%-26s %12s %16s\n", "100 MB file", "start-up ms", "trace bytes");
    for (const Case& c : cases) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        if (!writeHugeFile(QDir(folder).filePath(QString::fromLatin1(c.fileName)), c.block)) {
            std::printf("%-26s could not be written\n", c.title);
            continue;
        }
        const QString log = QDir(folder).filePath(QStringLiteral("Runline Administrator.log"));
        QElapsedTimer timer;
        timer.start();
        {
            StartOnlyWindow window;
            window.Form_Load();
            CloseLogFile();
        }
        const qint64 ms = timer.elapsed();
        std::printf("%-26s %12lld %16lld\n", c.title, static_cast<long long>(ms),
                    static_cast<long long>(QFileInfo(log).size()));
    }
    QDir(folder).removeRecursively();
    return 0;
}
