#pragma once

#include "admin/support/formproportions.h"

#include <QDialog>

class QPushButton;
class QTextEdit;

namespace rl {

/// What the two document windows (the trace-log viewer and the information window) share: a frame
/// with the rich-text box, the Close button with its tip, and the controls kept in proportion when
/// the window is resized.
class DocumentWindow : public QDialog {
    Q_OBJECT
public:
    void cmdOK_Click();

    FormProportions Proportions;

protected:
    using QDialog::QDialog;
    /// Call once the form is set up: connects the Close button and gives it its tip.
    void connectCloseButton(QPushButton* cmdOK);
    void resizeEvent(QResizeEvent* event) override;
    /// Shows a rich-text document in the box from its beginning.
    static void showDocument(QTextEdit* box, const QByteArray& rtf);
};

} // namespace rl
