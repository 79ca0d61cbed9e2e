#pragma once

#include <QPushButton>
#include <QScrollBar>

#include <array>
#include <functional>

// The pattern both record editors of the dialog (Sites, predefined messages) share: a scroll bar
// picks the record, the buttons New, Delete, Edit, Save, Cancel act on it, and its fields are
// locked and grey while browsing, unlocked and black while a record is open.

namespace rl {

enum EditorButton : int { EditorNew = 0, EditorDelete = 1, EditorEdit = 2, EditorSave = 3, EditorCancel = 4 };

/// Locks a field (read-only, or disabled where the control has no read-only state) with grey text,
/// or unlocks it with black text.
void lockField(QWidget* field, bool locked);

/// One record editor's moves over its table's count and its tab's flags (which stay the dialog's
/// own fields); refresh shows the record at the scroll position.
class RecordEditor {
public:
    struct State {
        int& count;
        bool& editing;
        bool& adding;
        int& returnPosition;
    };
    RecordEditor(const std::array<QPushButton*, 5>& buttons, QScrollBar* scroll, State state,
                 std::function<void()> refresh);

    /// The record shown, -1 when the table holds none.
    int row() const;
    /// A record is open (Edit or New, not yet saved or cancelled).
    bool isOpen() const { return state_.editing || state_.adding; }
    /// Browsing: New, Delete, Edit and the scroll bar enabled, Save and Cancel disabled; a record
    /// open: the reverse.
    void setOpen(bool open);
    /// The scroll bar over rows 0 to count - 1.
    void fitScroll();

    /// New: a new last row, open for editing and shown by the scroll bar; its index, which the
    /// caller fills before refreshing. With freeRow, that row of the table (one that holds no
    /// record) is opened as the new record instead, and the count stays.
    int beginNew(int freeRow = -1);
    /// Edit: the record shown is opened.
    void edit();
    /// After a Save that passed its checks: the record is closed (the caller stores and refreshes).
    void close();
    /// Cancel: the record is closed unchanged; a new one is dropped (a free row opened by New is
    /// left to the caller to restore) and the row shown before New comes back.
    void cancel();
    /// After the caller moved the rows behind a deleted one up: one row less.
    void removed();

private:
    const std::array<QPushButton*, 5>& buttons_;
    QScrollBar* scroll_;
    State state_;
    std::function<void()> refresh_;
    bool newInFreeRow_ = false;
};

} // namespace rl
