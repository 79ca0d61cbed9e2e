/*
 * Drives one record editor's buttons and scroll bar over a count and flags that stay owned by the
 * dialog, reached through the references in State, and calls refresh to show the record at the
 * scroll position. beginNew or edit opens a record. close or cancel ends it, and removed follows a
 * deletion the caller has already made in the table. fitScroll keeps the scroll range in step with
 * the count after every change to it.
 */
#include "admin/config/recordeditor.h"

#include <QLineEdit>

namespace rl {

// Line edits become read-only rather than disabled. The colour goes into both Text and ButtonText,
// so controls that draw their text with either role turn grey or black.
void lockField(QWidget* field, bool locked) {
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->setReadOnly(locked);
    else
        field->setEnabled(!locked);
    QPalette palette = field->palette();
    const QColor colour = locked ? QColor(128, 128, 128) : QColor(0, 0, 0);
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::ButtonText, colour);
    field->setPalette(palette);
}

// buttons_ refers to the caller's array and State refers to the dialog's fields, so both must
// outlive the editor.
RecordEditor::RecordEditor(const std::array<QPushButton*, 5>& buttons, QScrollBar* scroll, State state,
                           std::function<void()> refresh)
    : buttons_(buttons), scroll_(scroll), state_(state), refresh_(std::move(refresh)) {}

int RecordEditor::row() const {
    // With an empty table the scroll bar still stands at 0, so the count, not the scroll value,
    // decides that there is no row.
    return state_.count > 0 ? scroll_->value() : -1;
}

void RecordEditor::setOpen(bool open) {
    // The enum values 0 to 2 cover New, Delete and Edit.
    for (int i = EditorNew; i <= EditorEdit; ++i)
        buttons_[i]->setEnabled(!open);
    buttons_[EditorSave]->setEnabled(open);
    buttons_[EditorCancel]->setEnabled(open);
    scroll_->setEnabled(!open);
}

void RecordEditor::fitScroll() {
    // A scroll bar cannot stand at -1: with no row it stays at 0 and row() says there is none.
    scroll_->setRange(0, std::max(0, state_.count - 1));
}

int RecordEditor::beginNew(int freeRow) {
    state_.adding = true;
    // The position is taken before the count grows, so cancel can return to it; it is -1 when the
    // table was empty.
    state_.returnPosition = row();
    setOpen(true);
    newInFreeRow_ = freeRow >= 0;
    if (!newInFreeRow_) {
        ++state_.count;
        fitScroll();
    }
    // With count 3 and no free row, the count becomes 4 and row 3 is shown. With freeRow 5, the
    // count stays 3 and row 5 is shown.
    const int added = newInFreeRow_ ? freeRow : state_.count - 1;
    scroll_->setValue(added);
    return added;
}

void RecordEditor::edit() {
    state_.editing = true;
    // The record is refreshed before the buttons switch, so the opened record shows current
    // values.
    refresh_();
    setOpen(true);
}

void RecordEditor::close() {
    state_.editing = false;
    state_.adding = false;
    newInFreeRow_ = false;
    setOpen(false);
}

void RecordEditor::cancel() {
    if (state_.adding) {
        // Only a New that appended a row gave the count one more, so only that case takes it back.
        if (!newInFreeRow_)
            --state_.count;
        state_.adding = false;
        newInFreeRow_ = false;
        // The range shrinks before the value is restored. A return position of -1 is clamped by
        // the scroll bar to its minimum of 0.
        fitScroll();
        scroll_->setValue(state_.returnPosition);
    }
    state_.editing = false;
    setOpen(false);
    refresh_();
}

void RecordEditor::removed() {
    // The caller has already moved the later rows up, so only the count, the range and the view
    // remain.
    --state_.count;
    fitScroll();
    refresh_();
}

} // namespace rl
