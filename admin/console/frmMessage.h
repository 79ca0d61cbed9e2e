#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmMessage;
}

namespace rl {

/// The preview's sample of the agent's message window. It lives as long as the console: closing
/// it only hides it, so it shows the last text until the preview fills it again.
class frmMessage : public QDialog {
    Q_OBJECT
public:
    explicit frmMessage(QWidget* parent = nullptr);
    ~frmMessage() override;

    void Form_Load();
    void butClose_Click();

    std::unique_ptr<Ui::frmMessage> ui;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace rl
