#include "common/datafolders.h"
#include "common/globals.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const rl::DataFolders folders = rl::resolveDataFolders(rl::kAgentFolder);
    Q_UNUSED(folders);
    return 0;
}
