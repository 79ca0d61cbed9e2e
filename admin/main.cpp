#include "admin/config/frmConfig.h"
#include "admin/console/formregistry.h"
#include "admin/console/frmRunlineAdmin.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The windows of the other parts of the console register here as they are built; the menu
    // items of those not registered stay disabled.
    rl::frmRunlineAdmin window;
    rl::registerForm(QStringLiteral("frmConfig"), [&window] { return new rl::frmConfig(&window); });
    window.Form_Load();
    return app.exec();
}
