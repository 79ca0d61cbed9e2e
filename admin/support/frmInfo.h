#pragma once

#include "admin/support/formproportions.h"

#include <QDialog>

#include <memory>

namespace Ui {
class frmInfo;
}

namespace rl {

/// Shows the rich-text document InfoFileName names, from the program's folder (the program
/// history, "About_Runline.rtf"). The main window sets the caption.
class frmInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmInfo(QWidget* parent = nullptr);
    ~frmInfo() override;

    void Form_Load();
    void cmdOK_Click();

    std::unique_ptr<Ui::frmInfo> ui;
    FormProportions Proportions;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace rl
