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

void frmStart::showEvent(QShowEvent* event) {
    // In front of the middle of the main window, which is on screen while the files are read.
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - rect().center());
    QWidget::showEvent(event);
}

} // namespace rl
