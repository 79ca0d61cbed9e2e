#pragma once

#include <QDialog>

#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

namespace rl {

class frmConfig;

/// "Save current Agent configuration options as new profile": asks for a description and saves
/// the agent tabs' values under a new file name, which becomes the dialog's active profile.
class frmAgentProfileSave : public QDialog {
    Q_OBJECT
public:
    explicit frmAgentProfileSave(frmConfig& config);

    void RefreshButtons();
    void butOk_Click();
    void butCancel_Click();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtSiteDescription = nullptr;
    QPushButton* butOk = nullptr;
    QPushButton* butCancel = nullptr;

private:
    frmConfig& config_;
};

/// A file name "AC" + six digits that no file of the all-users data folder has (compared without
/// regard to case), with ".def"; empty when none was found in many tries.
QString newAgentProfileFileName();

/// The "&Ok" (default) and "&Close" buttons of the two profile dialogs.
std::pair<QPushButton*, QPushButton*> okCloseButtons(QDialog* dialog);

/// Whether a description key may be typed.
bool descriptionKeyAllowed(QChar key);

} // namespace rl
