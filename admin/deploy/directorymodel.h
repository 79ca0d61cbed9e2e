#pragma once

// The wizard's model of the directory: its containers and computers as the last walk or cache
// load found them. Both lists keep slot 0 as a spare that is never filled, so that an index of 0
// (the "not found" answer of a look-up) addresses a harmless record; the records are 1..count.

#include <QList>
#include <QString>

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
};

} // namespace rl
