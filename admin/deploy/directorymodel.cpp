/*
 * Fills and queries the wizard's lists of containers and computers, keeping slot 0 of each list as
 * the spare record. load and addContainer build the lists, the look-up and selection methods scan
 * records 1..count by container key and name, and computersBelow sums computer counts up the
 * container tree.
 */
#include "admin/deploy/directorymodel.h"

namespace rl {

void DirectoryModel::load(const QList<OURecord>& ous, const QList<ComputerRecord>& computers) {
    // Prepending an empty record restores the spare slot, so the cache's k-th record lands at
    // index k.
    OUList = QList<OURecord>{OURecord{}} + ous;
    ComputerList = QList<ComputerRecord>{ComputerRecord{}} + computers;
    for (int i = 1; i <= ComputerCount(); ++i)
        ComputerList[i].selected = false;
}

void DirectoryModel::addContainer(const QString& parentKey, const QString& key, const QString& name,
                                  qint32 count) {
    // The new record starts with no children of its own; its count is added to its parent's
    // childComputerCount below.
    OUList << OURecord{parentKey, key, name, count, QStringLiteral("0"), 0, 0};
    // Every record whose key equals parentKey is counted up, so duplicate keys each get the child.
    for (int i = 1; i <= OUCount(); ++i) {
        if (OUList[i].key == parentKey) {
            ++OUList[i].childOUCount;
            OUList[i].childComputerCount += count;
        }
    }
}

int DirectoryModel::FindApplication(const QString& ouKey, const QString& name) const {
    for (int i = 1; i <= ComputerCount(); ++i)
        if (ComputerList[i].ouKey == ouKey && ComputerList[i].name == name)
            return i;
    return 0;
}

void DirectoryModel::setSelected(const QString& ouKey, const QString& name, bool selected) {
    // When no record matches, index 0 is written and then reset, so the spare stays empty and
    // nothing else changes.
    ComputerList[FindApplication(ouKey, name)].selected = selected;
    ComputerList[0] = ComputerRecord{};
}

int DirectoryModel::CountSelectedComputersInOU(const QString& ouKey) const {
    int count = 0;
    for (int i = 1; i <= ComputerCount(); ++i)
        if (ComputerList[i].ouKey == ouKey && ComputerList[i].selected)
            ++count;
    return count;
}

int DirectoryModel::selectedCount() const {
    int count = 0;
    for (int i = 1; i <= ComputerCount(); ++i)
        if (ComputerList[i].selected)
            ++count;
    return count;
}

QStringList DirectoryModel::selectedNames() const {
    QStringList names;
    for (int i = 1; i <= ComputerCount(); ++i)
        if (ComputerList[i].selected)
            names << ComputerList[i].name;
    return names;
}

void DirectoryModel::clearSelection() {
    for (int i = 1; i <= ComputerCount(); ++i)
        ComputerList[i].selected = false;
}

int DirectoryModel::selectInOU(const QString& ouKey, bool selected,
                               const std::function<bool(int)>& admitted) {
    int count = 0;
    for (int i = 1; i <= ComputerCount(); ++i) {
        ComputerRecord& r = ComputerList[i];
        if (r.ouKey == ouKey && admitted(i)) {
            r.selected = selected;
            // Deselecting always answers 0, since only records set to selected are counted.
            if (selected)
                ++count;
        }
    }
    return count;
}

int DirectoryModel::selectAll(const std::function<bool(int)>& admitted) {
    int added = 0;
    for (int i = 1; i <= ComputerCount(); ++i) {
        // Records already selected are left as they are and not counted in added.
        if (admitted(i) && !ComputerList[i].selected) {
            ComputerList[i].selected = true;
            ++added;
        }
    }
    return added;
}

QHash<QString, qint64> DirectoryModel::computersBelow() const {
    QHash<QString, qint64> below;
    // Walking the pre-order records backwards finishes each container's total before its parent
    // reads it; record 1, the root, has no parent and is skipped. Example: root A, child B with 3
    // computers, grandchild C with 2: C adds 2 to below[B], then B adds 2 + 3 = 5 to below[A].
    for (int i = OUCount(); i >= 2; --i) {
        const OURecord& r = OUList[i];
        below[r.parentKey] += below.value(r.key) + r.computerCount;
    }
    return below;
}

} // namespace rl
