#include "admin/console/frmStart.h"

#include "ui_frmStart.h"

#include "common/globals.h"

namespace rl {

frmStart::frmStart(QWidget* owner) : QWidget(owner, Qt::Dialog), ui(std::make_unique<Ui::frmStart>()) {
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmStart"));
    setWindowTitle(AppTitle);
    setFixedSize(size());
}

frmStart::~frmStart() = default;

} // namespace rl
