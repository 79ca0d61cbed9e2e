#pragma once

#include <QPushButton>
#include <QScrollBar>

#include <array>

// The pattern both record editors of the dialog (Sites, predefined messages) share: a scroll bar
// picks the record, the buttons New, Delete, Edit, Save, Cancel act on it, and its fields are
// locked and grey while browsing, unlocked and black while a record is open.

namespace rl {

enum EditorButton : int { EditorNew = 0, EditorDelete = 1, EditorEdit = 2, EditorSave = 3, EditorCancel = 4 };

/// Browsing: New, Delete, Edit and the scroll bar enabled, Save and Cancel disabled; a record
/// open: the reverse.
void setEditorState(const std::array<QPushButton*, 5>& buttons, QScrollBar* scroll, bool recordOpen);

/// Locks a field (read-only, or disabled where the control has no read-only state) with grey text,
/// or unlocks it with black text.
void lockField(QWidget* field, bool locked);

} // namespace rl
