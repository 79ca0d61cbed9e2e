// The agent profile list of the configuration dialog on 999 profiles besides the default one, with
// ordinary descriptions and with descriptions of nearly 64 KB (as large as an import accepts a
// profile): the time to open the dialog and to show Profile... > Load, and the longest gap between
// processed events meanwhile (how long the window is frozen).

#include "admin/config/frmAgentProfileLoad.h"
#include "admin/config/frmConfig.h"
#include "bench/benchsupport.h"
#include "admin/data/options.h"
#include "common/agentprofile.h"
#include "common/textfile.h"
#include "common/tracelog.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>

#include <cstdio>

using namespace rl;

namespace {

constexpr int kProfiles = 999;

// The profiles of one case: the default one and kProfiles others, each description descriptionBytes
// long, every file within the 64 KB an import accepts.
void writeProfiles(int descriptionBytes) {
    QDir folder(AllUsersDataFolder);
    for (const QString& name : folder.entryList({QStringLiteral("AC*.def")}, QDir::Files))
        folder.remove(name);
    SaveAgentConfigFile(kDefaultProfileFile, QStringLiteral("Default"), builtInAgentSettings());
    for (int i = 0; i < kProfiles; ++i) {
        QString description = QStringLiteral("Profile %1 ").arg(i);
        description += QString(descriptionBytes - description.size(), QLatin1Char('x'));
        SaveAgentConfigFile(QStringLiteral("AC%1.def").arg(100000 + i), description, builtInAgentSettings());
    }
}

struct Figures {
    qint64 openMs = 0;
    qint64 openGap = 0;
    qint64 loadMs = 0;
    qint64 loadGap = 0;
    int listed = 0;
};

Figures measure() {
    Figures f;
    QElapsedTimer clock;
    frmConfig* dialog = nullptr;
    f.openGap = rltest::longestEventGapWhile([&] {
        clock.start();
        dialog = new frmConfig;
        dialog->show();
        QApplication::processEvents();
        f.openMs = clock.elapsed();
    });
    f.loadGap = rltest::longestEventGapWhile([&] {
        // The load dialog closes as soon as it is up and its list is counted.
        QTimer::singleShot(0, [&f] {
            auto* load = qobject_cast<frmAgentProfileLoad*>(QApplication::activeModalWidget());
            if (!load)
                return;
            f.listed = load->lstSiteDefinitions->count();
            load->reject();
        });
        clock.start();
        dialog->mnuAgentSettings[1]->trigger();
        f.loadMs = clock.elapsed();
    });
    delete dialog;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    rlbench::Session session(argc, argv);
    rlbench::printMessageBoxes();
    AppVersion = QStringLiteral("v1.0.0");
    OpenLogFile();
    const struct {
        const char* name;
        int descriptionBytes;
    } cases[] = {{"ordinary descriptions", 20}, {"descriptions of nearly 64 KB", 64 * 1024 - 700}};
    qint64 longest = 0;
    for (const auto& c : cases) {
        writeProfiles(c.descriptionBytes);
        const Figures f = measure();
        longest = std::max({longest, f.openGap, f.loadGap});
        std::printf("%d profiles, %s: dialog open %lld ms (longest gap %lld ms); Profile... > Load up and "
                    "closed %lld ms (longest gap %lld ms), %d rows listed\n",
                    kProfiles + 1, c.name, static_cast<long long>(f.openMs), static_cast<long long>(f.openGap),
                    static_cast<long long>(f.loadMs), static_cast<long long>(f.loadGap), f.listed);
    }
    std::printf("longest block of the window: %lld ms\n", static_cast<long long>(longest));
    CloseLogFile();
    return 0;
}
