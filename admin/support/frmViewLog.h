#pragma once

#include "admin/support/documentwindow.h"
#include "common/tracelog.h"

#include <QString>

#include <memory>

namespace Ui {
class frmViewLog;
}

namespace rl {

/// The rendering of the trace log's copy (kTraceLogCopyName), in the per-user folder.
inline const QString kTraceLogRtfName = QStringLiteral("Runline Administrator.rt$");

/// How much of the trace log the viewer shows: its newest lines, under a line that says where the
/// earlier ones are. Only they are copied and rendered: a larger log would take long to copy and
/// render, the window long to lay out and much memory to hold.
inline constexpr qint64 kShownLogBytes = 4 * 1024 * 1024;

/// The console's trace log, read-only, errors on red and warnings on yellow. Loading the window
/// copies the log (closing it for the moment of the copy) and renders the copy.
class frmViewLog : public DocumentWindow {
    Q_OBJECT
public:
    /// Loads the window: the copy, its rendering and the document shown.
    explicit frmViewLog(QWidget* parent = nullptr);
    ~frmViewLog() override;

    void Form_Load();
    /// Renders the copy into the ".rt$" file, under a line that says where the earlier lines are
    /// when the copy holds only the log's newest ones; false (after telling the administrator) when
    /// it could not, and the file then stays as it was.
    bool GenerateRTF();
    /// Shows the rendering.
    void showRendering();

    std::unique_ptr<Ui::frmViewLog> ui;
    /// Where in the log the copy begins: 0 when it holds the whole log.
    qint64 CopyStart = 0;
};

} // namespace rl
