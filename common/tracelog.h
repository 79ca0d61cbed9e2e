#pragma once

#include <QString>
#include <QtGlobal>

namespace rl {

/// The console's trace log, "Runline Administrator.log" in the all-users data folder.
inline const QString kTraceLogName = QStringLiteral("Runline Administrator.log");
/// The copy of the trace log that the log viewer and the diagnostics bundle take, in the per-user
/// data folder.
inline const QString kTraceLogCopyName = QStringLiteral("Runline Administrator.$$$");

/// Opens the trace log for appending when it is not open. When it cannot be opened the
/// administrator is told once and tracing stays off until a later open succeeds.
void OpenLogFile();

/// Appends one time-stamped line when the log is open; nothing otherwise. Lines that begin with
/// "WARNING" or "ERROR" (any case) are not indented. Each line is flushed at once.
void WriteTrace(const QString& message);

/// Closes the trace log (the log viewer copies it while closed). Safe when it is not open.
void CloseLogFile();

/// Copies the trace log to destination while the log is closed (a file there is removed first),
/// then opens the log again for appending, whatever happened. The copy is made away from the
/// window's thread, whose events run meanwhile. With newestBytes 0 or more only the log's newest
/// lines that fit in it are copied. Returns where in the log the copy begins (0: it is whole).
/// Throws RunlineError when the copy cannot be made (53 when there is no log), WaitAbandoned when
/// the program ends first.
qint64 CopyTraceLog(const QString& destination, qint64 newestBytes = -1);

/// The trace line for a message at a local time (time stamp, blank, indent, text).
QString traceLine(const QString& timeStamp, const QString& message);

/// Closes every form (a top-level window named "frm...") whose object name differs from formName.
void UnloadOtherForms(const QString& formName);

} // namespace rl
