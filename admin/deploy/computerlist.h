#pragma once

#include "admin/deploy/importlist.h"

#include <QList>
#include <QListView>
#include <QString>
#include <QStringList>

#include <memory>

namespace rl {

class ComputerListModel;

/// A list box of computer names as long as an imported file makes it (a million names and more):
/// the names are kept once, compactly, and a list that takes another list's names shares them, so
/// a row costs a few bytes and filling the list costs no more than copying its row numbers.
class ComputerList : public QListView {
    Q_OBJECT
public:
    explicit ComputerList(QWidget* parent = nullptr);
    ~ComputerList() override;

    int count() const;
    QString text(int row) const;
    QStringList names() const;
    /// The names the rows are numbers of, and the rows as those numbers: shared, never copied.
    std::shared_ptr<ComputerNames> store() const;
    QList<int> rows() const;

    void clear();
    /// The names of these numbers, in this order: everyRow(names->size()) shows them all.
    void setNames(std::shared_ptr<ComputerNames> names, QList<int> rows);
    static QList<int> everyRow(int count);
    void setNames(const QStringList& names);
    /// The rows the other list shows now.
    void copyFrom(const ComputerList& other);
    void removeFirst();
    void insertFirst(const QString& name);
    /// Removes every selected row.
    void removeSelected();
    void setRowSelected(int row, bool selected);

private:
    ComputerListModel* model_;
};

} // namespace rl
