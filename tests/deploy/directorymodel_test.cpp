#include "admin/deploy/directorymodel.h"

#include <gtest/gtest.h>

namespace {

using namespace rl;

const QString kRoot = QStringLiteral("LDAP://dc=runline,dc=test");
const QString kSales = QStringLiteral("LDAP://ou=Sales,dc=runline,dc=test");
const QString kNorth = QStringLiteral("LDAP://ou=North,ou=Sales,dc=runline,dc=test");
const QString kLab = QStringLiteral("LDAP://ou=Lab,dc=runline,dc=test");

// The model as a walk leaves it: the root, Sales with North below it, and Lab; computers in the
// order of the walk.
DirectoryModel walkedModel() {
    DirectoryModel model;
    model.OUList << OURecord{QString(), kRoot, kRoot};
    model.ComputerList << ComputerRecord{kSales, QStringLiteral("SAL-1"),
                                         QStringLiteral("Windows 7 Professional")}
                       << ComputerRecord{kSales, QStringLiteral("SAL-2"),
                                         QStringLiteral("Windows Server 2008")};
    model.addContainer(kRoot, kSales, QStringLiteral("Sales"), 2);
    model.ComputerList << ComputerRecord{kNorth, QStringLiteral("NOR-1"), QString()};
    model.addContainer(kSales, kNorth, QStringLiteral("North"), 1);
    model.ComputerList << ComputerRecord{kLab, QStringLiteral("sal-1"), QStringLiteral("Ubuntu")};
    model.addContainer(kRoot, kLab, QStringLiteral("Lab"), 1);
    return model;
}

TEST(DirectoryModelTest, WalkCountsLookUpsAndSelection) {
    DirectoryModel model = walkedModel();
    ASSERT_EQ(model.OUCount(), 4);
    ASSERT_EQ(model.ComputerCount(), 4);
    // A container's record counts its direct children and the computers directly in them.
    EXPECT_EQ(model.OUList[1].childOUCount, 2);
    EXPECT_EQ(model.OUList[1].childComputerCount, 3);
    EXPECT_EQ(model.OUList[2].childOUCount, 1);
    EXPECT_EQ(model.OUList[2].childComputerCount, 1);
    // Below a container: everything in its subtree but what it holds itself.
    const QHash<QString, qint64> below = model.computersBelow();
    EXPECT_EQ(below.value(kRoot), 4);
    EXPECT_EQ(below.value(kSales), 1);
    EXPECT_EQ(below.value(kNorth), 0);

    // Look-ups compare container and name exactly; a miss answers 0, and a selection written
    // through a miss leaves the spare slot as it was.
    EXPECT_EQ(model.FindApplication(kSales, QStringLiteral("SAL-2")), 2);
    EXPECT_EQ(model.FindApplication(kLab, QStringLiteral("SAL-1")), 0);
    EXPECT_EQ(model.FindApplication(kNorth, QStringLiteral("SAL-1")), 0);
    model.setSelected(kLab, QStringLiteral("SAL-1"), true);
    EXPECT_FALSE(model.ComputerList[0].selected);
    EXPECT_EQ(model.selectedCount(), 0);

    // A container ticked with a filter: the excluded computer keeps its flag.
    model.setSelected(kSales, QStringLiteral("SAL-2"), true);
    EXPECT_EQ(model.selectInOU(kSales, false, [](int i) { return i != 2; }), 0);
    EXPECT_EQ(model.selectInOU(kSales, true, [](int i) { return i != 2; }), 1);
    EXPECT_EQ(model.CountSelectedComputersInOU(kSales), 2);
    // Select all admits what it is let through and answers only the new ones.
    EXPECT_EQ(model.selectAll([&](int i) { return !model.ComputerList[i].operatingSystem.isEmpty(); }), 1);
    EXPECT_EQ(model.selectedNames(), (QStringList{"SAL-1", "SAL-2", "sal-1"}));
    model.clearSelection();
    EXPECT_EQ(model.selectedCount(), 0);

    // A cache load starts with nothing selected, whatever the records said.
    model.ComputerList[1].selected = true;
    DirectoryModel loaded;
    loaded.load(model.OUList.mid(1), model.ComputerList.mid(1));
    EXPECT_EQ(loaded.OUCount(), 4);
    EXPECT_EQ(loaded.ComputerCount(), 4);
    EXPECT_EQ(loaded.selectedCount(), 0);
}

} // namespace
