#pragma once

#include <QColor>
#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class QLabel;
class QTimer;

namespace Ui {
class frmConfirmSend;
}

namespace rl {

/// What the confirmation dialog sums up: the composer's choices and the preview as they stand
/// when the administrator presses the send button.
struct ConfirmationSummary {
    bool timeStamp = false;
    bool append = false;
    /// 0 Informational, 1 Warning, 2 Critical.
    int type = 0;
    bool isCommand = false;
    /// 0 CLEAR, 1 TERMINATE.
    int command = 0;
    bool alert = false;
    bool hasValidity = false;
    /// The validity box's text (minutes).
    QString validityText;
    /// The preview's text and colours.
    QString previewText;
    QColor foreground = Qt::black;
    QColor background = Qt::white;
    /// The preview's colours as they stand now (fore, back), read again every second so that an
    /// alert flashes in the dialog as it flashes in the preview; without it the colours above stay.
    std::function<std::pair<QColor, QColor>()> currentColours;
    /// The Site boxes' captions, slots 0 to 41; ticked: the send writes to the Site; skipped: its
    /// box is ticked but the send passes it by (a Site ignored for this session, or switched off).
    std::array<QString, 42> siteCaptions{};
    std::array<bool, 42> ticked{};
    std::array<bool, 42> skipped{};
};

/// The modal dialog between the send button and the send: every option of the message in words,
/// the Sites it will reach, and one more question before a TERMINATE, a send to every live Site
/// or an alert. SendConfirmed is true afterwards only when its send button was answered through.
class frmConfirmSend : public QDialog {
    Q_OBJECT
public:
    explicit frmConfirmSend(const ConfirmationSummary& summary, QWidget* parent = nullptr);
    ~frmConfirmSend() override;

    /// Fills every summary label from the summary.
    void RefreshFields();
    /// Once a second while a message is summarised: the message text and the expiry time again.
    void tmrUpdateMessage_Timer();
    void butSend_Click();
    void butCancel_Click();

    std::unique_ptr<Ui::frmConfirmSend> ui;
    /// labDetail(1) to labDetail(6); index 0 is unused.
    std::array<QLabel*, 7> labDetail{};
    QLabel* imgType = nullptr;
    std::array<QLabel*, 42> labState{};
    std::array<QLabel*, 42> labRegion{};
    QTimer* tmrUpdateMessage = nullptr;

private:
    void Form_Load();
    QString validityText() const;
    void showMessageColours();
    /// A Yes/No question before sending; true when the administrator goes on.
    bool askToProceed(const QString& traceText, const QString& question);

    ConfirmationSummary summary_;
};

} // namespace rl
