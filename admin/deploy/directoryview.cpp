// Page 1's widgets: the tree of containers, the computer list, the operating-system filter, the
// selection commands and their counts.

#include "admin/deploy/directoryview.h"

#include "admin/deploy/frmDeploy.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/numbers.h"
#include "common/tooltip.h"
#include "common/tracelog.h"
#include "common/twips.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace rl {
namespace {

// Two line breaks, the gap put between paragraphs in the wizard's messages.
const QString kTwoLines = QStringLiteral("\r\n\r\n");
// The first entry of the O/S filter. It stands for computers whose operating system is empty, and
// CheckOSAgainstFilter reads it by position 0.
const QString kBlankOS = QStringLiteral("(O/S Blank in AD)");
// A greyed row is recognised by this exact colour (see isGreyed), so the colour doubles as the
// flag that the filter excludes the row.
const QColor kGreyed(0xBB, 0xBB, 0xBB);
const QColor kHasComputers(0, 0, 255); // QBColor(9)
constexpr int kTagNameRole = Qt::UserRole + 1;
constexpr int kTagCountRole = Qt::UserRole + 2;
// Because the code sets ticks with signals blocked and stores the same state here, an itemChanged
// whose check state differs from this value can only come from the administrator.
constexpr int kTickedRole = Qt::UserRole + 3; // the tick as the code last set it

bool isTicked(const QTreeWidgetItem* item) {
    return item->checkState(0) == Qt::Checked;
}

bool isGreyed(const QTreeWidgetItem* item) {
    return item->foreground(0).color() == kGreyed;
}

void setItemColour(QTreeWidgetItem* item, const QColor& colour) {
    item->setForeground(0, colour);
    item->setForeground(1, colour);
}

// The client systems the filter admits at first: the Windows client families, and the Linux
// desktop distributions the agent runs on. A Linux computer joined to the domain (realmd, adcli)
// carries its os-release NAME, "Debian GNU/Linux", "Ubuntu", "Fedora Linux", ...; the enterprise
// server distributions are left unticked like the Windows servers.
const QStringList& clientSystems() {
    // Matched as lower-case substrings of each entry: "Windows 7 Enterprise" contains "windows 7"
    // and starts ticked, while "Windows Server 2008 R2" matches nothing and starts unticked, as
    // does the blank-O/S entry.
    static const QStringList texts =
        QStringLiteral("windows xp|windows vista|windows 7|windows 8|"
                       "debian|ubuntu|fedora|linux mint|opensuse|pop!_os|elementary os|zorin os|manjaro|"
                       "arch linux")
            .split(QLatin1Char('|'));
    return texts;
}

} // namespace

DirectoryView::DirectoryView(const DirectoryPage& page, QObject* parent) : QObject(parent), page_(page) {
    // The query object reports through this view's status line, and its offer to re-read the
    // directory empties the computer list and forces a fresh walk.
    queries_.updateStatus = [this](const QString& text) { status(text); };
    queries_.refreshRequested = [this] {
        page_.ListView1->clear();
        RefreshOUView(true);
    };
    QTreeWidget* list = page_.ListView1;
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Computer"), QStringLiteral("O/S")});
    list->setRootIsDecorated(false);
    // Column widths are given in twips and converted to pixels for this widget's screen.
    list->header()->resizeSection(0, pixelsFromTwipsX(1950, *list));
    list->header()->resizeSection(1, pixelsFromTwipsX(2200, *list));
    page_.TreeView1->setColumnCount(1);
    page_.TreeView1->setHeaderHidden(true);
    connectWidgets();
    installToolTips();
}

DirectoryView::~DirectoryView() {
    *alive_ = false;
    if (cacheTree_)
        delete cacheTree_;
}

void DirectoryView::connectWidgets() {
    QTreeWidget* tree = page_.TreeView1;
    connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        // Only a tick the administrator changed counts; the code changes them with signals held.
        if (item->data(0, kTickedRole).toBool() != isTicked(item)) {
            checkHandled_ = item;
            TreeView1_NodeCheck(item);
        }
    });
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (checkHandled_ == item) { // the tick has listed the node already
            checkHandled_ = nullptr;
            return;
        }
        checkHandled_ = nullptr;
        TreeView1_NodeClick(item);
    });
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        // A node chosen from the keyboard; a click lists it when the button comes up.
        if (current && QGuiApplication::mouseButtons() == Qt::NoButton)
            TreeView1_NodeClick(current);
    });
    connect(page_.ListView1, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) {
                // Only the tick column matters; text changes in column 1 are ignored.
                if (column == 0)
                    ListView1_ItemCheck(item);
            });
    connect(page_.lstOS, &QListWidget::itemChanged, this, [this](QListWidgetItem*) { lstOS_ItemCheck(); });
    for (int i = 0; i < 3; ++i)
        if (page_.butListViewControl[i])
            connect(page_.butListViewControl[i], &QAbstractButton::clicked, this, [this, i] { butListViewControl_Click(i); });
    for (int i = 0; i < 7; ++i)
        if (page_.butTreeControl[i])
            connect(page_.butTreeControl[i], &QAbstractButton::clicked, this, [this, i] { butTreeControl_Click(i); });
    // The box changes only through its question: a press (or the space bar) asks, the box itself
    // never toggles.
    page_.chkIncludeAdvancedOUs->installEventFilter(this);
}

bool DirectoryView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page_.chkIncludeAdvancedOUs) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The press is consumed whichever button it was, so the box cannot toggle on its own;
            // only a left press asks the question.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
                chkIncludeAdvancedOUs_MouseDown();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Space and Select are consumed on both press and release, which are the keys that
            // would otherwise toggle the box; an auto-repeated press does not ask again.
            if (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) {
                if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
                    chkIncludeAdvancedOUs_MouseDown();
                return true;
            }
            // Other keys fall through, so focus movement and shortcuts still work on the box.
            break;
        }
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void DirectoryView::installToolTips() {
    QWidget* form = page_.window;
    const QString nl = QStringLiteral("\r\n");
    // Each tip names the control, the widget whose mouse moves show it (a list's viewport, since
    // the viewport receives the moves there), a title and a text.
    const struct {
        QWidget* control;
        QWidget* watched;
        const char* title;
        QString text;
    } tips[] = {
        {page_.butListViewControl[0], nullptr, "Select All Computers",
         QStringLiteral("Selects all the computers in this OU, respecting your O/S filter")},
        {page_.butListViewControl[1], nullptr, "Unselect All Computers", QStringLiteral("Deselects all the computers in this OU")},
        {page_.butListViewControl[2], nullptr, "Invert The Selection",
         QStringLiteral("Inverts the current selection of computers in this OU, respecting your O/S filter")},
        {page_.butTreeControl[0], nullptr, "Expand OUs", QStringLiteral("Expands the OU structure to show all the child OUs")},
        {page_.butTreeControl[1], nullptr, "Collapse OUs",
         QStringLiteral("Collapses the OU structure down to its parent OUs only, hiding child OUs")},
        {page_.butTreeControl[2], nullptr, "Hide OUs Without Computers",
         QStringLiteral("Hides any OU in your Active Directory that doesn't contain computers")},
        {page_.butTreeControl[3], nullptr, "Show All OUs",
         QStringLiteral("Shows all the OUs in your Active Directory, irrespective of whether") + nl +
             QStringLiteral("they contain computers or not")},
        {page_.butTreeControl[4], nullptr, "Clear All Current Selections",
         QStringLiteral("Deselects all current selections, allowing you to start afresh")},
        {page_.butTreeControl[5], nullptr, "Select All Computers",
         QStringLiteral("Selects all appropriate computers in your Active Directory, respecting") + nl +
             QStringLiteral("your O/S filter")},
        {page_.butTreeControl[6], nullptr, "Refresh AD Tree",
         QStringLiteral("Re-read the whole of your Active Directory in again") + nl + nl +
             QStringLiteral("This is useful if your AD is volatile and you suspect the cached version may be out of date")},
        {page_.chkIncludeAdvancedOUs, nullptr, "Include System-related OUs?",
         QStringLiteral("Check this box to additionally show OUs that are normally filtered from the OU Browser")},
        {page_.ListView1, page_.ListView1->viewport(), "Computers in current OU",
         QStringLiteral("Use this list to select the computers in this particular OU") + nl +
             QStringLiteral("that you wish to deploy the Agent to")},
        {page_.lstOS, page_.lstOS->viewport(), "O/S Filters",
         QStringLiteral("Choose which Operating Systems to include in selection operations") + nl + nl +
             QStringLiteral("This is useful to avoid inadvertent deployment of the Agent to Servers")},
        {page_.TreeView1, page_.TreeView1->viewport(), "OU Browser",
         QStringLiteral("Use the Active Directory browser to navigate to the OUs containing") + nl +
             QStringLiteral("computers you wish to deploy the Agent software to")},
    };
    for (const auto& tip : tips) {
        // Buttons the page does not have are left as null and get no tip.
        if (!tip.control)
            continue;
        const QString text = tip.text;
        // The text is copied into the lambda so the tip does not depend on the local array once
        // this function returns.
        ShowToolTipOnMouseMove(form, tip.control, QString::fromLatin1(tip.title), [text] { return text; }, tip.watched);
    }
}

void DirectoryView::status(const QString& text) {
    if (updateStatus)
        updateStatus(text);
}

QTreeWidgetItem* DirectoryView::node(const QString& key) const {
    return nodes_.value(key, nullptr);
}

void DirectoryView::reportError(const QString& procedure, int number, const QString& description, int line) {
    const QString text = unexpectedErrorText(number, description, line, procedure);
    WriteTrace(text);
    wizardMessage(text, 48);
}

void DirectoryView::whenIdle(const std::function<void()>& action) {
    // While a refresh runs, the action is queued and RefreshOUView runs it after the walk;
    // otherwise it runs at once.
    if (busy_)
        deferred_ << action;
    else
        action();
}

// ---- Entering and leaving the page ----

void DirectoryView::openDirectory(const std::function<void()>& domainFound) {
    // A fresh visit to the page clears any earlier cancel, so the queries below can run.
    cancelled_ = false;
    const std::shared_ptr<bool> alive = alive_;
    const bool found = queries_.GetDomainName();
    if (!*alive || cancelled_)
        return;
    if (!found) {
        // With no domain there is nothing to re-read, so the Refresh AD Tree button is disabled.
        if (page_.butTreeControl[6])
            page_.butTreeControl[6]->setEnabled(false);
        return;
    }
    if (page_.butTreeControl[6])
        page_.butTreeControl[6]->setEnabled(true);
    if (domainFound)
        domainFound();
    const bool connected = queries_.ConnectToAD();
    // The view is filled (from the cache if there is one) only once the connection has been proven
    // and the wizard is still open.
    if (*alive && connected && !cancelled_)
        RefreshOUView(false);
}

QStringList DirectoryView::selectedComputerNames() const {
    return model_.selectedNames();
}

void DirectoryView::moveSelectedTo(QListWidget* lstSelected) {
    lstSelected->clear();
    lstSelected->addItems(selectedComputerNames());
}

void DirectoryView::cancel() {
    cancelled_ = true;
    // Cancelling also drops any refresh or action waiting for the walk, so nothing starts after
    // the walk stops.
    refreshPending_ = false;
    deferred_.clear();
}

// ---- The page's state ----

QString DirectoryView::thousands(qint64 n, bool emptyZero) {
    if (n == 0 && emptyZero)
        return {};
    QLocale locale;
    // DefaultNumberOptions keeps group separators on, whatever options the locale had.
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(n);
}

void DirectoryView::showUnfiltered() {
    QLabel* label = page_.labBrowser;
    if (label) {
        label->setAutoFillBackground(false);
        QPalette palette = label->palette();
        // Copying the tooltip colour into Window while autofill is off leaves the label's
        // background unpainted, which undoes the yellow that the filtered view sets.
        palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
        label->setPalette(palette);
        label->setText(QStringLiteral("OU Browser"));
    }
    if (page_.butTreeControl[2])
        page_.butTreeControl[2]->setEnabled(true);
    if (page_.butTreeControl[3])
        page_.butTreeControl[3]->setEnabled(false);
}

void DirectoryView::clearTree() {
    // Signals are blocked so that clearing the tree does not run the tick or selection handlers on
    // items being removed. checkHandled_ is reset because it may point at one of them.
    const QSignalBlocker block(page_.TreeView1);
    page_.TreeView1->clear();
    nodes_.clear();
    checkHandled_ = nullptr;
}

void DirectoryView::resetModel() {
    // A fresh model, an unfiltered and empty tree, and zero counts: the state both a cache read
    // and a walk begin from.
    model_ = DirectoryModel{};
    showUnfiltered();
    clearTree();
    tickedInCurrentOU_ = 0;
    selectedComputerCount_ = 0;
}

// ---- The tree ----

QTreeWidgetItem* DirectoryView::addNode(const QString& parentKey, const QString& key, const QString& text,
                                           bool sortUnderRoot) {
    const QSignalBlocker block(page_.TreeView1);
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kKeyRole, key);
    // Every node, the root included, carries a tick box, starting unticked, with kTickedRole set
    // to match.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    item->setData(0, kTickedRole, false);
    if (parentKey.isEmpty()) {
        page_.TreeView1->addTopLevelItem(item);
    } else {
        // The parent must already be in the tree; callers check this with node() first, or add
        // parents before children.
        QTreeWidgetItem* parent = node(parentKey);
        int at = parent->childCount();
        if (sortUnderRoot) {
            // The root keeps its children in the order of their texts.
            at = 0;
            // Stepping past every child whose text is less than or equal to the new one keeps
            // equal texts in arrival order: with "Alpha" and "Delta" present, "beta" goes in at
            // position 1.
            while (at < parent->childCount() &&
                   QString::compare(parent->child(at)->text(0), text, Qt::CaseInsensitive) <= 0)
                ++at;
        }
        parent->insertChild(at, item);
    }
    // A key added twice replaces the earlier entry in nodes_, so callers check node(key) first.
    nodes_.insert(key, item);
    return item;
}

QTreeWidgetItem* DirectoryView::addOUNode(const OURecord& record, int selected, bool sortUnderRoot) {
    QTreeWidgetItem* item = addNode(record.parentKey, record.key, nodeText(record.name, selected, record.computerCount),
                                    sortUnderRoot);
    const QSignalBlocker block(page_.TreeView1);
    item->setData(0, kTagNameRole, record.name);
    // The bare name and count are kept with the node so setNodeCounts can rebuild "name
    // (selected/total)" later.
    item->setData(0, kTagCountRole, record.computerCount);
    if (record.computerCount > 0)
        item->setForeground(0, kHasComputers);
    return item;
}

QString DirectoryView::nodeText(const QString& name, int selected, qint32 count) {
    // For example, a container "Sales" holding 12 computers, 3 of them selected, shows as "Sales
    // (3/12)".
    return name + QStringLiteral(" (") + QString::number(selected) + QStringLiteral("/") + QString::number(count) +
           QStringLiteral(")");
}

void DirectoryView::setNodeCounts(QTreeWidgetItem* item, qint32 selected) {
    // Nodes without a stored name, such as the root, keep their text as it is.
    if (!item->data(0, kTagNameRole).isValid())
        return;
    const QSignalBlocker block(page_.TreeView1);
    item->setText(0, nodeText(item->data(0, kTagNameRole).toString(), selected, item->data(0, kTagCountRole).toInt()));
}

void DirectoryView::setNodeTicked(QTreeWidgetItem* item, bool ticked, bool bold) {
    const QSignalBlocker block(page_.TreeView1);
    item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    // kTickedRole is updated with the tick so the itemChanged handler treats this change as the
    // code's own.
    item->setData(0, kTickedRole, ticked);
    QFont font = item->font(0);
    font.setBold(bold);
    item->setFont(0, font);
}

void DirectoryView::rebuildTree(bool filtered) {
    clearTree();
    if (model_.OUCount() < 1)
        return;
    const OURecord& root = model_.OUList[1];
    addNode(QString(), root.key, root.name, false)->setExpanded(true);
    // Total computers below each container, used by the filtered view to keep a container that is
    // empty itself but has computers further down.
    const QHash<QString, qint64> below = model_.computersBelow();
    for (int i = 2; i <= model_.OUCount(); ++i) {
        const OURecord& r = model_.OUList[i];
        if (filtered && below.value(r.key) < 1 && r.computerCount < 1)
            continue;
        // A container whose parent was left out is left out too; records come after their parents,
        // so a skipped parent is already known when its children are reached.
        if (!node(r.parentKey))
            continue;
        const int sel = model_.CountSelectedComputersInOU(r.key);
        QTreeWidgetItem* item = addOUNode(r, sel, false);
        // Containers holding selected computers show ticked but not bold.
        if (sel > 0)
            setNodeTicked(item, true, false);
        if (filtered)
            item->setExpanded(true);
    }
}

// ---- The filter ----

void DirectoryView::CaptureOS(const QString& os) {
    // Whole entries: an edition whose name is part of another one's keeps its own entry.
    if (os.isEmpty())
        return;
    // Compared case-insensitively and as whole strings, so "windows 7" and "Windows 7" share one
    // entry, while "Windows 7" and "Windows 7 Enterprise" keep one each.
    for (const QString& known : osList_)
        if (known.compare(os, Qt::CaseInsensitive) == 0)
            return;
    osList_ << os;
}

void DirectoryView::ConstructLstOS() {
    // The list is also cleared and refilled with signals blocked; this flag makes lstOS_ItemCheck
    // ignore any change made during the rebuild as well.
    rebuildingOSFilter_ = true;
    {
        const QSignalBlocker block(page_.lstOS);
        page_.lstOS->clear();
        const QStringList entries = QStringList{kBlankOS} + osList_;
        for (const QString& entry : entries) {
            auto* item = new QListWidgetItem(entry, page_.lstOS);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            bool client = false;
            for (const QString& family : clientSystems())
                client = client || entry.toLower().contains(family);
            item->setCheckState(client ? Qt::Checked : Qt::Unchecked);
        }
        // The names are what the administrator chooses by: the list is made wide enough for the
        // longest one (within reason; a longer one scrolls sideways, never cut to "Window..."), and
        // no wider, so the room left goes to the computer list and its O/S column.
        QListWidget* list = page_.lstOS;
        list->setTextElideMode(Qt::ElideNone);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // The widest entry, capped at 40 average characters (about 280 px for a 7 px font); wider
        // entries scroll sideways. The frame and the vertical scroll bar are added so the text is
        // not covered.
        const int widest = qMin(list->sizeHintForColumn(0), list->fontMetrics().averageCharWidth() * 40);
        list->setFixedWidth(widest + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width());
    }
    rebuildingOSFilter_ = false;
}

bool DirectoryView::CheckOSAgainstFilter(int index, bool listMode) const {
    QString os;
    // In list mode, index is a row of the computer list; otherwise it is a 1-based record of the
    // model's computer list, and an index out of range gives an empty O/S.
    if (listMode) {
        const QTreeWidgetItem* item = page_.ListView1->topLevelItem(index);
        os = item ? item->text(1) : QString();
    } else {
        os = model_.ComputerList.value(index).operatingSystem;
    }
    os = os.trimmed().toLower();
    const QListWidget* filter = page_.lstOS;
    // An empty O/S follows the ticked state of the blank-O/S entry at position 0; with the filter
    // list empty, such computers are excluded.
    if (os.isEmpty())
        return filter->count() > 0 && filter->item(0)->checkState() == Qt::Checked;
    // An unticked entry excludes the computers of that very system, not every longer name.
    for (int i = 1; i < filter->count(); ++i)
        if (filter->item(i)->checkState() != Qt::Checked && filter->item(i)->text().trimmed().toLower() == os)
            return false;
    // A system not in the filter list at all is admitted.
    return true;
}

void DirectoryView::updateStats() {
    if (page_.labStats)
        page_.labStats->setText(thousands(selectedComputerCount_) + QStringLiteral(" out of a total of ") +
                                thousands(model_.ComputerCount()) + QStringLiteral(" computer(s) selected"));
}

void DirectoryView::CountSelectedApps() {
    // The count is taken from the model, not summed, so it is right whatever path changed the
    // selection; Next is enabled only when at least one computer is selected.
    selectedComputerCount_ = model_.selectedCount();
    if (page_.butNext1)
        page_.butNext1->setEnabled(selectedComputerCount_ > 0);
    updateStats();
}

void DirectoryView::RefreshAppTitle() {
    QTreeWidget* list = page_.ListView1;
    const int n = list->topLevelItemCount();
    tickedInCurrentOU_ = 0;
    for (int i = 0; i < n; ++i)
        if (isTicked(list->topLevelItem(i)))
            ++tickedInCurrentOU_;
    if (n > 0) {
        // The current node shows ticked and bold when any of its listed computers is ticked, and
        // its text gives that count.
        if (QTreeWidgetItem* current = page_.TreeView1->currentItem()) {
            setNodeTicked(current, tickedInCurrentOU_ > 0, tickedInCurrentOU_ > 0);
            setNodeCounts(current, tickedInCurrentOU_);
        }
    }
    for (int i = 0; i < n; ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        // The list's ticks are written back to the model under the container being shown, so the
        // model holds the selection after the list moves to another container.
        model_.setSelected(currentOUKey_, item->text(0), isTicked(item));
    }
    CountSelectedApps();
    for (QAbstractButton* button : page_.butListViewControl)
        if (button)
            button->setEnabled(n > 0);
    if (page_.labApps) {
        if (n == 0) {
            page_.labApps->setText(QStringLiteral("No computers in this branch"));
        } else {
            // For example, 3 rows with 1 ticked gives "3 computers available, 1 selected."; with 1
            // row, "computer" stays singular.
            QString text = Str(n) + QStringLiteral(" computer") + (n == 1 ? QString() : QStringLiteral("s")) +
                           QStringLiteral(" available,");
            if (tickedInCurrentOU_ == 0)
                text += QStringLiteral(" none selected.");
            else if (tickedInCurrentOU_ == n)
                text += QStringLiteral(" all selected.");
            else
                text += Str(tickedInCurrentOU_) + QStringLiteral(" selected.");
            page_.labApps->setText(text);
        }
    }
    updateStats();
}

// ---- Handlers ----

void DirectoryView::TreeView1_NodeCheck(QTreeWidgetItem* item) {
    const bool state = isTicked(item);
    // The subtree is collected breadth-first by appending children to the list being walked, so
    // every descendant takes the new state, not only direct children.
    QList<QTreeWidgetItem*> subtree{item};
    for (int at = 0; at < subtree.size(); ++at)
        for (int c = 0; c < subtree[at]->childCount(); ++c)
            subtree << subtree[at]->child(c);
    for (QTreeWidgetItem* n : subtree) {
        setNodeTicked(n, state, state);
        // selectInOU selects or clears the container's computers in the model, selecting only
        // those the filter admits, and returns how many are now selected there for the node's
        // text.
        const int sel = model_.selectInOU(n->data(0, kKeyRole).toString(), state,
                                          [this](int i) { return CheckOSAgainstFilter(i, false); });
        setNodeCounts(n, sel);
    }
    CountSelectedApps();
    {
        // The item is made current with signals blocked so currentItemChanged does not list it; it
        // is listed once, just below.
        const QSignalBlocker block(page_.TreeView1);
        page_.TreeView1->setCurrentItem(item);
    }
    TreeView1_NodeClick(item);
}

void DirectoryView::TreeView1_NodeClick(QTreeWidgetItem* item) {
    if (!item)
        return;
    const std::shared_ptr<bool> alive = alive_;
    const QString key = item->data(0, kKeyRole).toString();
    // The container's computers are read from the directory each time it is clicked, not from the
    // model. A failed query, or a container with no computers, leaves the computer list as it was.
    const std::optional<QList<DirectoryComputer>> computers = queries_.GetComputers(key);
    if (!*alive || !computers || computers->isEmpty())
        return;
    currentOUKey_ = key;
    status(key);
    QTreeWidget* list = page_.ListView1;
    // Signals stay blocked until this function returns, so building the rows and setting their
    // ticks do not reach ListView1_ItemCheck.
    const QSignalBlocker block(list);
    list->clear();
    for (const DirectoryComputer& computer : *computers) {
        auto* row = new QTreeWidgetItem(list, QStringList{computer.name, computer.operatingSystem});
        row->setData(0, kKeyRole, computer.adsPath);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    }
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = list->topLevelItem(i);
        // FindApplication gives the model's record for this computer in this container, 1-based,
        // so r > 0 means found.
        const int r = model_.FindApplication(currentOUKey_, row->text(0));
        if (!CheckOSAgainstFilter(i, true)) {
            // A computer the filter rejects is also deselected in the model, so tightening the
            // filter removes it from the deployment.
            if (r > 0)
                model_.ComputerList[r].selected = false;
            setItemColour(row, kGreyed);
        } else {
            setItemColour(row, QColor(0, 0, 0));
        }
        // A computer the model does not hold shows unticked.
        row->setCheckState(0, r > 0 && model_.ComputerList[r].selected ? Qt::Checked : Qt::Unchecked);
    }
    RefreshAppTitle();
}

void DirectoryView::ListView1_ItemCheck(QTreeWidgetItem* item) {
    // A greyed row cannot be ticked: the tick is undone with signals blocked and the counts are
    // left unchanged.
    if (isGreyed(item)) {
        const QSignalBlocker block(page_.ListView1);
        item->setCheckState(0, Qt::Unchecked);
        return;
    }
    RefreshAppTitle();
}

void DirectoryView::lstOS_ItemCheck() {
    // Changing the filter relists the current container, so greying and ticks follow the new
    // filter at once.
    if (rebuildingOSFilter_)
        return;
    if (QTreeWidgetItem* current = page_.TreeView1->currentItem())
        TreeView1_NodeClick(current);
}

void DirectoryView::butListViewControl_Click(int index) {
    QTreeWidget* list = page_.ListView1;
    {
        // All ticks are changed with signals blocked and then counted once by RefreshAppTitle.
        const QSignalBlocker block(list);
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            switch (index) {
            case 0:
                if (CheckOSAgainstFilter(i, true))
                    item->setCheckState(0, Qt::Checked);
                break;
            case 1:
                item->setCheckState(0, Qt::Unchecked);
                break;
            // Invert: ticked rows are cleared, and unticked rows are ticked only if the filter
            // admits them, so greyed rows stay unticked.
            case 2:
                if (isTicked(item))
                    item->setCheckState(0, Qt::Unchecked);
                else if (CheckOSAgainstFilter(i, true))
                    item->setCheckState(0, Qt::Checked);
                break;
            default:
                break;
            }
        }
    }
    RefreshAppTitle();
}

void DirectoryView::butTreeControl_Click(int index) {
    QTreeWidget* tree = page_.TreeView1;
    switch (index) {
    case 0:
        tree->expandAll();
        break;
    case 1:
        // Every node is collapsed except the root, whose text is the domain's path.
        for (QTreeWidgetItem* n : std::as_const(nodes_))
            if (n->text(0) != queries_.DomainADsPath)
                n->setExpanded(false);
        break;
    case 2:
    case 3:
        // The tree is rebuilt from the model, so it waits for a walk in progress to finish.
        whenIdle([this, index] {
            const bool filtered = index == 2;
            if (filtered) {
                if (QLabel* label = page_.labBrowser) {
                    QPalette palette = label->palette();
                    // A yellow background and the FILTERED title mark the filtered view until
                    // showUnfiltered takes them off.
                    palette.setColor(QPalette::Window, QColor(255, 255, 0));
                    label->setPalette(palette);
                    label->setAutoFillBackground(true);
                    label->setText(QStringLiteral("OU Browser - FILTERED"));
                }
                rebuildTree(true);
                if (page_.butTreeControl[2])
                    page_.butTreeControl[2]->setEnabled(false);
                if (page_.butTreeControl[3])
                    page_.butTreeControl[3]->setEnabled(true);
            } else {
                rebuildTree(false);
                showUnfiltered();
            }
        });
        break;
    case 4: {
        // Clears the selection everywhere: in the model, in the shown list and on every node,
        // leaving counts at 0.
        selectedComputerCount_ = 0;
        model_.clearSelection();
        {
            const QSignalBlocker block(page_.ListView1);
            for (int i = 0; i < page_.ListView1->topLevelItemCount(); ++i)
                page_.ListView1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        }
        for (QTreeWidgetItem* n : std::as_const(nodes_)) {
            setNodeTicked(n, false, false);
            setNodeCounts(n, 0);
        }
        CountSelectedApps();
        break;
    }
    case 5: {
        // The model's selection is extended with every computer the filter admits, and the shown
        // list's admitted rows are ticked to match.
        selectedComputerCount_ += model_.selectAll([this](int i) { return CheckOSAgainstFilter(i, false); });
        {
            const QSignalBlocker block(page_.ListView1);
            for (int i = 0; i < page_.ListView1->topLevelItemCount(); ++i)
                if (CheckOSAgainstFilter(i, true))
                    page_.ListView1->topLevelItem(i)->setCheckState(0, Qt::Checked);
        }
        for (int i = 1; i <= model_.OUCount(); ++i) {
            const OURecord& r = model_.OUList[i];
            const int sel = model_.CountSelectedComputersInOU(r.key);
            QTreeWidgetItem* n = node(r.key);
            if (sel > 0 && n) {
                setNodeTicked(n, true, true);
                // Record 1 is the root, which carries no stored name, so only its tick and bold
                // are set.
                if (i > 1)
                    setNodeCounts(n, sel);
            }
        }
        CountSelectedApps();
        break;
    }
    case 6: {
        const MsgAnswer answer =
            wizardMessage(QStringLiteral("Re-reading the whole Active Directory structure in again may take a while ") +
                    (selectedComputerCount_ > 0 ? QStringLiteral("and your current selections will be lost.") : QString()) +
                    kTwoLines + QStringLiteral("Are you sure you wish to continue?"),
                4 + 32 + 256);
        if (answer == MsgAnswer::Yes) {
            // The list is emptied first, since it shows computers of a container the new walk will
            // rebuild.
            page_.ListView1->clear();
            RefreshOUView(true);
        }
        break;
    }
    default:
        break;
    }
    if (page_.butHide)
        page_.butHide->setFocus();
}

void DirectoryView::chkIncludeAdvancedOUs_MouseDown() {
    // The walk reads the setting, so a change waits for a walk in progress to finish.
    whenIdle([this] {
        QCheckBox* includeBox = page_.chkIncludeAdvancedOUs;
        // The question matches the box's current state. On Yes, the box and IncludeSystemOUs
        // change together and a walk is forced, because a cache built with the other setting
        // cannot be reused.
        if (!includeBox->isChecked()) {
            const MsgAnswer answer = wizardMessage(
                QStringLiteral("Are you sure you want to include system-related OUs in the OU browser?") + kTwoLines +
                    QStringLiteral("Note that, in most circumstances, it is not advisable or necessary to view the normally "
                                   "filtered out system related OUs - if you do choose to enable this option, Runline will "
                                   "re-read your whole Active Directory structure."),
                4 + 48 + 256);
            if (answer == MsgAnswer::Yes) {
                includeBox->setChecked(true);
                queries_.IncludeSystemOUs = true;
                RefreshOUView(true);
            }
        } else {
            const MsgAnswer answer = wizardMessage(
                QStringLiteral("Are you sure you want to exclude the system-related OUs in the OU browser?") + kTwoLines +
                    QStringLiteral("If you do choose to filter the OUs out, Runline will need to re-read your Active "
                                   "Directory structure again."),
                4 + 48 + 256);
            if (answer == MsgAnswer::Yes) {
                // Turning the setting off also forces a walk, so system containers already in the
                // tree are not kept.
                queries_.IncludeSystemOUs = false;
                includeBox->setChecked(false);
                RefreshOUView(true);
            }
        }
    });
}

} // namespace rl
