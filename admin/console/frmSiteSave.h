#pragma once

#include <QChar>
#include <QDialog>

#include <memory>

namespace Ui {
class frmSiteSave;
}

namespace rl {

class frmRunlineAdmin;

/// Whether the selection description takes a typed character: letters, digits, blank, the double
/// quote and a few signs (never the apostrophe).
bool siteDescriptionCharAllowed(QChar typed);

/// The description box's preset text, which cannot be saved as a description.
inline const QString kSiteDescriptionPrompt =
    QStringLiteral("(Please enter description of current Site selection)");

/// "Save current Site choices": saves the main window's ticked Site boxes under a description.
class frmSiteSave : public QDialog {
    Q_OBJECT
public:
    explicit frmSiteSave(frmRunlineAdmin& owner);
    ~frmSiteSave() override;

    void RefreshButtons();
    void butOk_Click();
    void butCancel_Click();

    std::unique_ptr<Ui::frmSiteSave> ui;

private:
    frmRunlineAdmin& owner_;
};

} // namespace rl
