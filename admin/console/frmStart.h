#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class frmStart;
}

namespace rl {

/// The small progress window shown while the console reads its files and during long work; its
/// label is written through the main window's status().
class frmStart : public QWidget {
    Q_OBJECT
public:
    explicit frmStart(QWidget* owner = nullptr);
    ~frmStart() override;

    std::unique_ptr<Ui::frmStart> ui;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace rl
