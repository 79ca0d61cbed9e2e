#pragma once

// The wizard's model of the directory: its containers and computers as the last walk or cache
// load found them, with the selection made on page 1. Both lists keep slot 0 as a spare that is
// never filled, so that an index of 0 (the "not found" answer of a look-up) addresses a harmless
// record; the records are 1..count.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace rl {

struct OURecord {
    QString parentKey;          ///< key of the parent container; empty for the domain root
    QString key;                ///< the container's ADsPath, also its tree node's key
    QString name;               ///< display name
    qint32 computerCount = 0;   ///< computers directly in this container
    QString countText = QStringLiteral("0");
    qint32 childOUCount = 0;       ///< direct child containers found by the walk
    qint32 childComputerCount = 0; ///< computers directly in those children
};

struct ComputerRecord {
    QString ouKey;           ///< key of the container that holds the computer
    QString name;
    QString operatingSystem; ///< may be empty
    bool selected = false;   ///< chosen for the run; never cached
};

struct DirectoryModel {
    QList<OURecord> OUList{OURecord{}};
    QList<ComputerRecord> ComputerList{ComputerRecord{}};
    int OUCount() const { return static_cast<int>(OUList.size()) - 1; }
    int ComputerCount() const { return static_cast<int>(ComputerList.size()) - 1; }

    /// The records of a cache load, none of them selected.
    void load(const QList<OURecord>& ous, const QList<ComputerRecord>& computers);
    /// A container the walk found below parentKey with count computers directly in it: its record
    /// is appended and the child counts of its parent's record go up.
    void addContainer(const QString& parentKey, const QString& key, const QString& name, qint32 count);

    /// The first computer record in that container with that name (exact comparison); 0 when none.
    int FindApplication(const QString& ouKey, const QString& name) const;
    /// A computer's selection by container and name; one the model does not hold changes nothing.
    void setSelected(const QString& ouKey, const QString& name, bool selected);
    /// Selected computers directly in the container.
    int CountSelectedComputersInOU(const QString& ouKey) const;
    int selectedCount() const;
    /// The selected computers' names in record order.
    QStringList selectedNames() const;
    void clearSelection();
    /// Sets the selection of every computer directly in the container that admitted(index) lets
    /// through; the others keep theirs. Answers how many that leaves selected there by this call.
    int selectInOU(const QString& ouKey, bool selected, const std::function<bool(int)>& admitted);
    /// Selects every computer admitted(index) lets through; answers how many were not selected yet.
    int selectAll(const std::function<bool(int)>& admitted);

    /// Computers anywhere below each container (not those directly in it), by container key; the
    /// records are in pre-order, each container before its descendants.
    QHash<QString, qint64> computersBelow() const;
};

} // namespace rl
