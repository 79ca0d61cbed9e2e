#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace rl {

class frmConfig;

/// "Load Agent configuration profile": lists the saved profiles, loads one into the configuration
/// dialog's agent tabs, and deletes one that no Site uses.
class frmAgentProfileLoad : public QDialog {
    Q_OBJECT
public:
    explicit frmAgentProfileLoad(frmConfig& config);

    void PopulateList();
    void RefreshButtons();
    void butOk_Click();
    void butCancel_Click();
    void labDelete_Click();

    QLabel* Label1 = nullptr;
    QListWidget* lstSiteDefinitions = nullptr;
    QPushButton* butOk = nullptr;
    QPushButton* butCancel = nullptr;
    QLabel* labDelete = nullptr;
    /// The file name of each row of the list.
    QStringList ProfileFiles;

private:
    frmConfig& config_;
};

} // namespace rl
