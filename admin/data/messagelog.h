#pragma once

#include "common/seams.h"

#include <QString>
#include <QStringList>

#include <functional>

// "MessageLog.txt": one TAB-separated row per confirmed send, for the message log browser and its
// exports.

namespace rl {

struct MessageComposition;

/// What a send did at each Site, as the log row records it.
struct SendOutcome {
    /// One cell per Site slot given: "Yes" delivered, "No" not ticked or not live, "Failed".
    QStringList cells;
    /// The values of the last file built; empty when no Site was written.
    QStringList lines;
};

inline const QString kMessageLogFileName = QStringLiteral("MessageLog.txt");

/// The message log of the all-users data folder.
QString messageLogPath();

/// The header row: the seven field names and one name per Site, joined by TAB.
QString messageLogHeader(const QStringList& siteNames);

/// One row: the date text, user and computer ("(unknown)" when empty), then kind, alert, validity
/// and text of the file the send built, and one cell per Site. No field holds a TAB or a line end.
QString messageLogRow(const QString& dateText, const QString& user, const QString& computer,
                      const MessageComposition& composition, const SendOutcome& outcome);

/// Appends the row of a send at the end of the message log of the all-users data folder, after
/// the header when the file is empty. A log that cannot be written is reported through message
/// (the console's message box: text, style, trace) and the send is not affected otherwise.
void AppendMessageLogRow(const QStringList& siteNames, const MessageComposition& composition,
                         const SendOutcome& outcome,
                         const std::function<MsgAnswer(const QString&, int, bool)>& message);

/// The sends of the message log at path (messageLogPath(), taken on the window's thread: the read
/// may run on a worker), oldest first: every line after the header, one row a line. A missing log
/// has none. Throws RunlineError when the log is there but cannot be read (a folder or a pipe in
/// its place, no permission).
QStringList ReadMessageLog(const QString& path);

/// A row's fields, split at TAB (an empty row has one empty field).
QStringList messageLogFields(const QString& row);

} // namespace rl
