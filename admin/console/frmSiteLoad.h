#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <memory>

namespace Ui {
class frmSiteLoad;
}

namespace rl {

class frmRunlineAdmin;

/// "Load Site choices": the six selections computed from the Sites' state and the saved ones;
/// Ok ticks the main window's Site boxes by the chosen one.
class frmSiteLoad : public QDialog {
    Q_OBJECT
public:
    explicit frmSiteLoad(frmRunlineAdmin& owner);
    ~frmSiteLoad() override;

    void PopulateList();
    void RefreshButtons();
    void lstSiteDefinitions_Click();
    void lstSiteDefinitions_DblClick();
    void butOk_Click();
    void butCancel_Click();
    void labDelete_Click();

    std::unique_ptr<Ui::frmSiteLoad> ui;
    /// The file of the saved selection at each list position (6 and above).
    std::array<QString, 100> SelectionFiles{};

private:
    /// The list position the administrator chose, -1 for none. The list's current row alone is no
    /// choice: the list makes its first row current, unselected, when it takes the focus.
    int chosenRow() const;

    frmRunlineAdmin& owner_;
};

} // namespace rl
