#include "admin/console/formregistry.h"
#include "admin/console/frmRunlineAdmin.h"
#include "admin/deploy/frmDeploy.h"
#include "admin/deploy/wizarddirectory.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The windows of the other parts of the console register here as they are built
    // (rl::registerForm("frmConfig", ...)); until then their menu items stay disabled.
    rl::registerForm(QStringLiteral("frmDeploy"), [] { return new rl::frmDeploy; });
    rl::registerWizardDirectory();
    rl::frmRunlineAdmin window;
    window.Form_Load();
    return app.exec();
}
