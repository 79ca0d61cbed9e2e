#pragma once

// Page 1 of the deployment wizard: the directory's containers as a tree, the computers of the
// container chosen, the operating-system filter and the selection commands, over the directory
// model (directorymodel.h) that RefreshOUView fills from the cache files or a walk of the directory
// (directoryrefresh.cpp). The class works on the page's widgets that the wizard gives it, so the
// page can be tested with widgets a test creates.

#include "admin/deploy/directorymodel.h"
#include "admin/deploy/directoryqueries.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace rl {

/// The widgets of page 1, named as the wizard names them.
struct DirectoryPage {
    QWidget* window = nullptr;      ///< the wizard window (owner of the progress window)
    QTreeWidget* TreeView1 = nullptr; ///< containers, with check boxes
    QTreeWidget* ListView1 = nullptr; ///< computers of the current container: "Computer", "O/S"
    QListWidget* lstOS = nullptr;     ///< operating-system filter, with check boxes
    std::array<QAbstractButton*, 3> butListViewControl{};
    std::array<QAbstractButton*, 7> butTreeControl{};
    QCheckBox* chkIncludeAdvancedOUs = nullptr;
    QLabel* labApps = nullptr;
    QLabel* labStats = nullptr;
    QLabel* labBrowser = nullptr;
    QAbstractButton* butNext1 = nullptr; ///< Next of page 1, enabled while computers are selected
    QWidget* butHide = nullptr;          ///< takes the focus after each tree command
};

/// The small progress window of a walk.
class CacheTreeWindow : public QDialog {
public:
    explicit CacheTreeWindow(QWidget* owner);
    std::array<QLabel*, 4> labMisc{};
    QLabel* labOUCount;
    QLabel* labElapsed;
    QLabel* labApps;
    QLabel* labOU;
};

class DirectoryView : public QObject {
public:
    /// Takes the page's widgets and sets them up (list columns, tool tips, handlers).
    DirectoryView(const DirectoryPage& page, QObject* parent = nullptr);
    ~DirectoryView() override;

    /// The wizard's status line.
    std::function<void(const QString&)> updateStatus;

    DirectoryQueries& queries() { return queries_; }
    const DirectoryModel& model() const { return model_; }
    int SelectedComputerCount() const { return selectedComputerCount_; }
    QString CurrentOUKey() const { return currentOUKey_; }
    const QStringList& OSList() const { return osList_; }
    /// True while a walk or cache load runs.
    bool busy() const { return busy_; }
    /// True while the view waits on the directory (a walk, or a container listed live).
    bool working() const { return busy_ || queries_.activeCalls() > 0; }
    /// The progress window while a walk shows it.
    CacheTreeWindow* cacheTreeWindow() const { return cacheTree_; }

    /// Entering page 1 from page 0: finds the domain (then runs domainFound), connects, and loads
    /// the tree from the cache or the directory. Without a domain the re-read button is disabled.
    void openDirectory(const std::function<void()>& domainFound = {});
    /// Leaving page 1 for the confirmation page: the names of the selected computers, in model
    /// order, replace the list's entries.
    void moveSelectedTo(QListWidget* lstSelected);
    QStringList selectedComputerNames() const;
    /// Stops a walk at its next query (the wizard is closing); nothing is cached from it.
    void cancel();

    // The page's procedures and handlers; the widgets' signals reach them too.
    void RefreshOUView(bool force);
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void TreeView1_NodeCheck(QTreeWidgetItem* node);
    void ListView1_ItemCheck(QTreeWidgetItem* item);
    void lstOS_ItemCheck();
    void butListViewControl_Click(int index);
    void butTreeControl_Click(int index);
    void chkIncludeAdvancedOUs_MouseDown();

    // The filter and the look-ups.
    void CaptureOS(const QString& os);
    void ConstructLstOS();
    bool CheckOSAgainstFilter(int index, bool listMode) const;
    void CountSelectedApps();
    void RefreshAppTitle();

    /// The tree node of a container key; nullptr when the tree does not show it.
    QTreeWidgetItem* node(const QString& key) const;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void connectWidgets();
    void installToolTips();
    void status(const QString& text);
    void resetModel();
    bool loadCache();
    void walk();
    void RecurseDirectory(const QString& ouPath, const QString& ouName);
    void writeCache();
    void finishRefresh();
    void rebuildTree(bool filtered);
    void showUnfiltered();
    QTreeWidgetItem* addNode(const QString& parentKey, const QString& key, const QString& text, bool sortUnderRoot);
    QTreeWidgetItem* addOUNode(const OURecord& record, int selected, bool sortUnderRoot);
    static QString nodeText(const QString& name, int selected, qint32 count);
    void setNodeCounts(QTreeWidgetItem* node, qint32 selected);
    void setNodeTicked(QTreeWidgetItem* node, bool ticked, bool bold);
    void clearTree();
    void reportError(const QString& procedure, int number, const QString& description, int line);
    /// Runs action now, or after the walk or load in progress when there is one.
    void whenIdle(const std::function<void()>& action);
    void updateStats();
    /// Format(n, "#,0"), and "#,#" (which gives nothing for 0).
    static QString thousands(qint64 n, bool emptyZero = false);
    /// A tree node's container key, a list row's computer path.
    static constexpr int kKeyRole = Qt::UserRole;

    DirectoryPage page_;
    DirectoryQueries queries_;
    DirectoryModel model_;
    QHash<QString, QTreeWidgetItem*> nodes_;
    QString currentOUKey_;
    int tickedInCurrentOU_ = 0;
    int selectedComputerCount_ = 0;
    QStringList osList_;
    bool rebuildingOSFilter_ = false;
    int ousExamined_ = 0;
    qint64 walkStartMs_ = 0;

    bool busy_ = false;
    bool cancelled_ = false;
    bool refreshPending_ = false;
    bool pendingForce_ = false;
    QList<std::function<void()>> deferred_;
    QTreeWidgetItem* checkHandled_ = nullptr;
    QPointer<CacheTreeWindow> cacheTree_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace rl
