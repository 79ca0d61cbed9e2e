#include "common/datafolders.h"
#include "common/globals.h"
#include "common/tracelog.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    rl::AppVersion = rl::versionText();
    rl::AppTitle = QStringLiteral("Runline ") + rl::AppVersion;
    rl::SetDataFolders();
    rl::OpenLogFile();
    rl::WriteTrace(QStringLiteral("Runline Administrator ") + rl::AppVersion + QStringLiteral(" started"));

    QMainWindow window;
    window.setObjectName(QStringLiteral("frmRunlineAdmin"));
    window.setWindowTitle(rl::AppTitle);
    window.resize(800, 600);
    window.show();
    const int code = app.exec();
    rl::WriteTrace(QStringLiteral("Runline Administrator exiting"));
    rl::CloseLogFile();
    return code;
}
