#pragma once

#include "admin/support/documentwindow.h"

#include <memory>

namespace Ui {
class frmInfo;
}

namespace rl {

/// Shows the rich-text document InfoFileName names, from the program's folder (the program
/// history, "About_Runline.rtf"). The main window sets the caption.
class frmInfo : public DocumentWindow {
    Q_OBJECT
public:
    explicit frmInfo(QWidget* parent = nullptr);
    ~frmInfo() override;

    void Form_Load();

    std::unique_ptr<Ui::frmInfo> ui;
};

} // namespace rl
