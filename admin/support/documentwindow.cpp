/*
 * Holds what the document windows share: the Close button that shuts the dialog, loading a
 * rich-text document into a box, and rescaling the controls from Proportions whenever the window
 * is resized.
 */
#include "admin/support/documentwindow.h"

#include "admin/support/richtext.h"
#include "common/tooltip.h"

#include <QPushButton>
#include <QTextEdit>

namespace rl {

void DocumentWindow::connectCloseButton(QPushButton* cmdOK) {
    connect(cmdOK, &QPushButton::clicked, this, &DocumentWindow::cmdOK_Click);
    ShowToolTipOnMouseMove(this, cmdOK, QStringLiteral("Close"),
                           QStringLiteral("Return to the main interface"));
}

void DocumentWindow::cmdOK_Click() {
    close();
}

void DocumentWindow::showDocument(QTextEdit* box, const QByteArray& rtf) {
    readRtf(rtf, *box->document());
    // The cursor goes to the start so the box opens at the document's first line.
    box->moveCursor(QTextCursor::Start);
}

void DocumentWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // While Proportions is empty, no control moves.
    ResizeThisFormsControls(*this, Proportions);
}

} // namespace rl
