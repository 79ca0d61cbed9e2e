// RefreshOUView: the model and the tree from the cache files, or from a walk of the directory
// that the progress window follows and that is then written to the cache files.

#include "admin/deploy/directoryview.h"

#include "admin/deploy/deploymodules.h"
#include "admin/deploy/directorycache.h"
#include "admin/deploy/directorycall.h"
#include "admin/deploy/frmDeploy.h"
#include "common/errors.h"
#include "common/globals.h"
#include "common/hourglass.h"
#include "common/seams.h"
#include "common/textfile.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace rl {

// Builds the progress window that walk() shows: four captions in the left column, with the OU
// count, elapsed time, computer count and current path in the right column, row for row.
CacheTreeWindow::CacheTreeWindow(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setWindowTitle(QStringLiteral("Refreshing Active Directory cache.."));
    auto* grid = new QGridLayout(this);
    const QStringList captions{QStringLiteral("OUs Examined:"), QStringLiteral("Elapsed Time:"),
                               QStringLiteral("Computers Found:"), QStringLiteral("Progress:")};
    for (int i = 0; i < 4; ++i) {
        labMisc[i] = new QLabel(captions[i], this);
        grid->addWidget(labMisc[i], i, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    labOUCount = new QLabel(this);
    labElapsed = new QLabel(this);
    labApps = new QLabel(this);
    labOU = new QLabel(this);
    labOU->setWordWrap(true);
    // The path label wraps rather than widening the window, and this minimum keeps a long ADsPath
    // readable across a few lines.
    labOU->setMinimumWidth(360);
    grid->addWidget(labOUCount, 0, 1);
    grid->addWidget(labElapsed, 1, 1);
    grid->addWidget(labApps, 2, 1);
    grid->addWidget(labOU, 3, 1);
}

void DirectoryView::RefreshOUView(bool force) {
    // One walk at a time: a refresh asked for meanwhile (the offer after a directory error, a
    // click while the walk handles events) runs once the current one is done.
    if (cancelled_ || queries_.DomainADsPath.isEmpty()) // the wizard is closing, or no domain was found
        return;
    // While a walk is running, a second call only records itself; a forced request is kept even if
    // a later unforced one arrives, because the two flags are combined with OR.
    if (busy_) {
        refreshPending_ = true;
        pendingForce_ = pendingForce_ || force;
        return;
    }
    // This local copy outlives the view. walk() and the message boxes handle events, and the view
    // may be destroyed meanwhile (its destructor sets the flag false), so every return from such a
    // call checks *alive before touching members.
    const std::shared_ptr<bool> alive = alive_;
    busy_ = true;
    {
        // The pointer only, not a hold: the wizard must keep taking clicks while the walk runs,
        // so that its Cancel (which asks first, and no question may be asked under a hold) and
        // the close box can stop it.
        Hourglass hourglass;
        resetModel();
        const QString treePath = treeCachePath(AllUsersDataFolder, queries_.DomainNetBIOSName);
        bool loaded = false;
        // The cache is read only if its tree file exists and no re-read was forced. A cache that
        // is too old (and the user agrees), unreadable or inconsistent makes loadCache return
        // false, and the directory is then walked.
        if (QFile::exists(treePath) && !force)
            loaded = loadCache();
        if (!loaded) {
            walk();
            if (!*alive)
                return;
        }
        finishRefresh();
    }
    busy_ = false;
    if (cancelled_)
        return;
    // A request recorded during the walk runs now, as one refresh, with the combined force flag.
    if (refreshPending_) {
        refreshPending_ = false;
        const bool again = pendingForce_;
        pendingForce_ = false;
        RefreshOUView(again);
        if (!*alive)
            return;
    }
    // The queued actions are taken out before any runs. busy_ is already false, so whenIdle calls
    // made by these actions run at once and are not added to this list.
    const QList<std::function<void()>> later = std::exchange(deferred_, {});
    for (const auto& action : later) {
        action();
        if (!*alive)
            return;
    }
}

bool DirectoryView::loadCache() {
    const QString name = queries_.DomainNetBIOSName;
    const QString treePath = treeCachePath(AllUsersDataFolder, name);
    // The status line shows the domain's NetBIOS name, which also names the cache files.
    status(QStringLiteral("Reading in cached view of '") + name + QStringLiteral("' Active Directory"));
    TreeCache tree;
    ComputerCache computers;
    // line records the step in progress, so reportError can say whether reading the tree file or
    // the computer file threw.
    int line = __LINE__;
    try {
        line = __LINE__;
        tree = readTreeCache(treePath);
        {
            // The tick box is set to the cached setting with its signals blocked, and
            // IncludeSystemOUs is set to match, so the next walk uses the setting the cache was
            // built with.
            const QSignalBlocker block(page_.chkIncludeAdvancedOUs);
            page_.chkIncludeAdvancedOUs->setChecked(tree.includeSystemOUs);
        }
        queries_.IncludeSystemOUs = tree.includeSystemOUs;
        // A date that cannot be read counts as too old.
        const QDate today = seams().localNow().date();
        // daysTo counts whole days from the file's date to today; a file written exactly
        // kCacheMaxAgeDays ago still passes, and one written a day earlier prompts the question.
        if (!tree.date.isValid() || tree.date.daysTo(today) > kCacheMaxAgeDays) {
            const MsgAnswer answer = wizardMessage(
                QStringLiteral("The Runline cache files for the '") + name +
                    QStringLiteral("' Active Directory are over ") + QString::number(kCacheMaxAgeDays) +
                    QStringLiteral(" days old and, depending on how frequently your AD changes, may no "
                                   "longer be accurate - "
                                   "Would you like to re-read the AD structure?"),
                4 + 32);
            if (answer == MsgAnswer::Yes) {
                // Removing the tree file also stops later refreshes from reading this cache before
                // a new one is written.
                QFile::remove(treePath);
                return false;
            }
        }
        line = __LINE__;
        computers = readComputerCache(computerCachePath(AllUsersDataFolder, name));
    } catch (const RunlineError& error) {
        // A cache that cannot be read is reported and the directory walked again.
        reportError(QStringLiteral("RefreshOUView"), error.number(), error.description(), line);
        return false;
    }

    // The tree: the root from record 1, then every record under its parent, in file order.
    model_.load(tree.ous, computers.computers);
    // Records are numbered from 1, and record 1 is the domain root, added at top level without a
    // count in its text.
    const OURecord& root = model_.OUList[1];
    QTreeWidgetItem* rootNode = addNode(QString(), root.key, root.name, false);
    for (int n = 2; n <= model_.OUCount(); ++n) {
        const OURecord& r = model_.OUList[n];
        // Each record's parent must already be in the tree and its key must be new. A record out
        // of that order, or repeated, discards the partly built tree and falls back to a walk.
        if (!node(r.parentKey) || node(r.key)) {
            reportError(QStringLiteral("RefreshOUView"), ErrInvalidCall,
                        QStringLiteral("The cached container '") + r.key +
                            QStringLiteral("' does not fit the tree"),
                        __LINE__);
            resetModel();
            return false;
        }
        // Only direct children of the root are sorted by text; deeper containers keep the file's
        // order.
        addOUNode(r, 0, r.parentKey == root.key);
        if (n % 10 == 0)
            status(QStringLiteral("Read ") + r.key + QStringLiteral(", total OUs so far: ") +
                   QString::number(n));
    }
    rootNode->setExpanded(true);

    status(QStringLiteral("Reading in cached view of Active Directory computers"));
    osList_.clear();
    // The operating-system filter is rebuilt from the cached computers. Status updates come every
    // 50th computer, and every 10th OU above, which keeps the status line from repainting on every
    // record.
    for (int n = 1; n <= model_.ComputerCount(); ++n) {
        const ComputerRecord& r = model_.ComputerList[n];
        CaptureOS(r.operatingSystem);
        if (n % 50 == 0)
            status(QStringLiteral("Read ") + r.name + QStringLiteral(", total computers so far: ") +
                   QString::number(n));
    }
    page_.TreeView1->viewport()->update();
    return true;
}

void DirectoryView::walk() {
    const std::shared_ptr<bool> alive = alive_;
    // The progress window is created once and reused; it is deleted only at the end of a walk, so
    // a walk left early through a destroyed view leaves it alone.
    if (!cacheTree_)
        cacheTree_ = new CacheTreeWindow(page_.window);
    cacheTree_->show();
    // The countdown lets the window answer and repaint.
    for (int c = 5; c >= 1; --c) {
        // cacheTree_ is checked on each pass because events handled during the wait may already
        // have removed the window.
        if (cacheTree_)
            cacheTree_->labOU->setText(QStringLiteral("(Refresh will begin in ") + QString::number(c) +
                                       QStringLiteral(" second") +
                                       (c == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(")"));
        // Five one-second waits that handle events, so Cancel or the close box can stop the walk
        // before any query is sent.
        waitHandlingEvents(1000);
        if (!*alive || cancelled_)
            break;
    }
    if (!*alive)
        return;

    walkStartMs_ = seams().monotonicMs();
    ousExamined_ = 0;
    const QString domain = queries_.DomainADsPath;
    // The walk starts the model with the domain as record 1, with its own path as both key and
    // name, which mirrors what loadCache expects to find in record 1.
    model_.OUList << OURecord{QString(), domain, domain};
    addNode(QString(), domain, domain, false)->setExpanded(true);
    if (!cancelled_)
        RecurseDirectory(domain, domain);
    if (!*alive)
        return;
    // Only a whole walk is cached.
    if (!cancelled_)
        writeCache();
    if (cacheTree_)
        cacheTree_->deleteLater();
    cacheTree_ = nullptr;
}

void DirectoryView::RecurseDirectory(const QString& ouPath, const QString& ouName) {
    Q_UNUSED(ouName);
    const std::shared_ptr<bool> alive = alive_;
    ++ousExamined_;
    if (cacheTree_) {
        cacheTree_->labOU->setText(ouPath);
        // thousands with emptyZero leaves the label blank at zero and otherwise groups digits by
        // locale, so 1234 shows as "1,234" in an English locale.
        cacheTree_->labOUCount->setText(thousands(ousExamined_, true));
    }
    status(QStringLiteral("Reading Active Directory ... ") + ouPath);
    const std::optional<QList<DirectoryContainer>> children = queries_.GetOUs(ouPath);
    // GetOUs waits while events are handled, so the view may have closed or been cancelled during
    // the call.
    if (!*alive || cancelled_)
        return;
    page_.TreeView1->viewport()->update();
    seams().pumpEvents();
    if (!*alive || cancelled_)
        return;
    if (children) {
        for (const DirectoryContainer& child : *children) {
            status(QStringLiteral("Finding computers in ") + child.adsPath);
            const std::optional<QList<DirectoryComputer>> computers = queries_.GetComputers(child.adsPath);
            if (!*alive || cancelled_)
                return;
            qint32 count = 0;
            if (computers) {
                for (const DirectoryComputer& computer : *computers) {
                    // Each computer is recorded under the container it was found in, keyed by that
                    // container's ADsPath.
                    model_.ComputerList
                        << ComputerRecord{child.adsPath, computer.name, computer.operatingSystem, false};
                    ++count;
                }
            }
            if (cacheTree_) {
                cacheTree_->labApps->setText(thousands(model_.ComputerCount(), true));
                // Rounded to the nearest second: 2499 ms gives 2 and 2500 ms gives 3.
                qint32 elapsed = static_cast<qint32>((seams().monotonicMs() - walkStartMs_ + 500) / 1000);
                cacheTree_->labElapsed->setText(FormatElapsedSeconds(elapsed));
            }
            // A container met twice (the directory changed under the walk) is listed once.
            if (node(child.adsPath) || !node(ouPath))
                continue;
            model_.addContainer(ouPath, child.adsPath, child.name, count);
            // Only containers found directly under the domain are inserted in sorted order; the
            // others are appended under their parent.
            QTreeWidgetItem* item = addOUNode(model_.OUList.last(), 0, ouPath == queries_.DomainADsPath);
            // Containers one level below the domain are expanded as they arrive, so the first
            // level of the tree is visible during the walk.
            if (item->parent() && item->parent()->data(0, kKeyRole).toString() == queries_.DomainADsPath)
                item->setExpanded(true);
            // Depth first: the whole branch under a container is walked before its next sibling.
            RecurseDirectory(child.adsPath, child.name);
            if (!*alive || cancelled_)
                return;
        }
    }
    status(QString());
}

void DirectoryView::writeCache() {
    const QString name = queries_.DomainNetBIOSName;
    const QDate today = seams().localNow().date();
    // The filter is built whether or not the files can be written.
    osList_.clear();
    // The filter is built from every computer the walk found, before any file is written, so a
    // failed write still leaves a usable filter.
    for (int i = 1; i <= model_.ComputerCount(); ++i)
        CaptureOS(model_.ComputerList[i].operatingSystem);
    int line = __LINE__;
    try {
        status(QStringLiteral("Updating Active Directory OU cache..."));
        line = __LINE__;
        writeTextLines(treeCachePath(AllUsersDataFolder, name),
                       treeCacheLines(model_, page_.chkIncludeAdvancedOUs->isChecked(), today));
        status(QStringLiteral("Updating Active Directory computer cache..."));
        line = __LINE__;
        writeTextLines(computerCachePath(AllUsersDataFolder, name), computerCacheLines(model_, today));
    } catch (const RunlineError& error) {
        reportError(QStringLiteral("RefreshOUView"), error.number(), error.description(), line);
    }
}

void DirectoryView::finishRefresh() {
    // Run after both a cache read and a walk: clears the status line, shows the totals, and fills
    // the O/S filter list.
    status(QString());
    updateStats();
    ConstructLstOS();
}

} // namespace rl
