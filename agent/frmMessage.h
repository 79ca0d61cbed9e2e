#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

#include <memory>

namespace Ui {
class frmMessage;
}

namespace rl::agent {

/// The message in a window of its own: the whole text, when it was delivered and the agent's
/// version, with buttons to close the window or to send the banner to the tray.
class frmMessage : public QDialog {
    Q_OBJECT
public:
    explicit frmMessage(QWidget* parent = nullptr);
    ~frmMessage() override;

    void Form_Load();
    /// The message (plain text) in the banner's font family, delivered at "hh:mm".
    void setMessage(const QString& text, const QString& fontFamily, const QString& deliveredAt);

    void butClose_Click();
    void butToTray_Click();

    // The controls by their names.
    QPlainTextEdit* txtMessage = nullptr;
    QLabel* labDeliveredAt = nullptr;
    QLabel* labVersion = nullptr;
    QPushButton* butClose = nullptr;
    QPushButton* butToTray = nullptr;
    QPushButton* butHide = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::frmMessage> ui;
};

} // namespace rl::agent
