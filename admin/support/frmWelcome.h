#pragma once

#include <QDialog>

#include <array>
#include <memory>

class QLabel;

namespace Ui {
class frmWelcome;
}

namespace rl {

/// "Welcome to Runline!": the getting-started paragraphs and the support address, shown at start-up
/// until the administrator ticks "Don't show this screen again...", which writes the welcome marker.
class frmWelcome : public QDialog {
    Q_OBJECT
public:
    explicit frmWelcome(QWidget* parent = nullptr);
    ~frmWelcome() override;

    void Form_Load();
    void butOk_Click();
    void labSupport_Click();
    void labSupport_MouseMove();
    void labMisc_MouseMove();

    /// The heading (0) and the four paragraphs (1 to 4).
    std::array<QLabel*, 5> labMisc{};

private:
    std::unique_ptr<Ui::frmWelcome> ui;
};

} // namespace rl
