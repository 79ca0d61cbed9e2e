#include "admin/config/recordeditor.h"

#include <QComboBox>
#include <QLineEdit>

namespace rl {

void setEditorState(const std::array<QPushButton*, 5>& buttons, QScrollBar* scroll, bool recordOpen) {
    for (int i = EditorNew; i <= EditorEdit; ++i)
        buttons[i]->setEnabled(!recordOpen);
    buttons[EditorSave]->setEnabled(recordOpen);
    buttons[EditorCancel]->setEnabled(recordOpen);
    scroll->setEnabled(!recordOpen);
}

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

} // namespace rl
