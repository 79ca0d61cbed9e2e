#include "admin/deploy/computerlist.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

namespace rl {

/// The rows of a list: numbers of names in a store that lists may share. The names are only ever
/// added to (a row that goes away leaves its name in the store), so a number stays valid.
class ComputerListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount() ||
            (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return text(index.row());
    }

    QString text(int row) const { return names_->at(rows_[row]); }

    /// The longest name shown, in characters (empty when the list is).
    QString longest() const {
        return rows_.empty() || names_->longest() < 0 ? QString() : names_->at(names_->longest());
    }

    void reset(std::shared_ptr<ComputerNames> names, QList<int> rows) {
        beginResetModel();
        names_ = std::move(names);
        rows_ = std::move(rows);
        endResetModel();
    }

    const std::shared_ptr<ComputerNames>& store() const { return names_; }
    const QList<int>& rows() const { return rows_; }

    bool removeRows(int row, int count, const QModelIndex& parent = {}) override {
        if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount())
            return false;
        beginRemoveRows({}, row, row + count - 1);
        rows_.remove(row, count);
        endRemoveRows();
        return true;
    }

    void insertFirst(const QString& name) {
        beginInsertRows({}, 0, 0);
        rows_.prepend(names_->append(name));
        endInsertRows();
    }

private:
    std::shared_ptr<ComputerNames> names_ = std::make_shared<ComputerNames>();
    /// Shared with the list the rows were copied from until one of them changes.
    QList<int> rows_;
};

namespace {

/// Every row is as wide as the longest name: rows of one size are what lets the list lay out a
/// million of them at once, and the widest keeps the sideways scrolling a long name needs.
class LongestNameDelegate : public QStyledItemDelegate {
public:
    LongestNameDelegate(const ComputerListModel& model, QObject* parent)
        : QStyledItemDelegate(parent), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text = model_.longest();
        const QStyle* style = opt.widget ? opt.widget->style() : nullptr;
        return style ? style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget)
                     : QStyledItemDelegate::sizeHint(option, index);
    }

private:
    const ComputerListModel& model_;
};

} // namespace

ComputerList::ComputerList(QWidget* parent) : QListView(parent), model_(new ComputerListModel(this)) {
    setModel(model_);
    setItemDelegate(new LongestNameDelegate(*model_, this));
    setUniformItemSizes(true);
    // A million rows laid out at once would hold the window for a while: a slice at a time, the
    // window answers between the slices.
    setLayoutMode(Batched);
    setBatchSize(25000);
    setEditTriggers(NoEditTriggers);
}

ComputerList::~ComputerList() = default;

int ComputerList::count() const {
    return model_->rowCount();
}

QString ComputerList::text(int row) const {
    return model_->text(row);
}

QStringList ComputerList::names() const {
    QStringList list;
    list.reserve(count());
    for (int row = 0; row < count(); ++row)
        list << text(row);
    return list;
}

std::shared_ptr<ComputerNames> ComputerList::store() const {
    return model_->store();
}

QList<int> ComputerList::rows() const {
    return model_->rows();
}

void ComputerList::clear() {
    model_->reset(std::make_shared<ComputerNames>(), {});
}

QList<int> ComputerList::everyRow(int count) {
    QList<int> rows(count);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

void ComputerList::setNames(std::shared_ptr<ComputerNames> names, QList<int> rows) {
    model_->reset(std::move(names), std::move(rows));
}

void ComputerList::setNames(const QStringList& names) {
    auto store = std::make_shared<ComputerNames>();
    for (const QString& name : names)
        store->append(name);
    setNames(store, everyRow(store->size()));
}

void ComputerList::copyFrom(const ComputerList& other) {
    model_->reset(other.model_->store(), other.model_->rows());
}

void ComputerList::removeFirst() {
    model_->removeRows(0, 1);
}

void ComputerList::insertFirst(const QString& name) {
    model_->insertFirst(name);
}

void ComputerList::removeSelected() {
    // From the last range to the first, so the rows of the ranges still to go stay where they are.
    const QItemSelection selection = selectionModel()->selection();
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : selection)
        ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& range : ranges) {
        if (!merged.empty() && range.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    ranges = std::move(merged);
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range)
        model_->removeRows(range->first, range->second - range->first + 1);
}

void ComputerList::setRowSelected(int row, bool selected) {
    selectionModel()->select(model_->index(row),
                             selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

} // namespace rl
