#pragma once

#include "common/agentprofile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The console's side of the Message Control File: the 29 values of one message or command, built
// from what the administrator composed and the Site's agent profile, in the layout of common/mcf.h.

namespace rl {

/// What the administrator composed, as the send reads it from the composer.
struct MessageComposition {
    /// A command (CLEAR or TERMINATE) in place of a message.
    bool isCommand = false;
    /// "CLEAR" or "TERMINATE".
    QString command;
    /// "Info", "Warning" or "Critical".
    QString kind;
    /// The chosen predefined message's text or the free text, %%variables%% as typed.
    QString text;
    /// Follow the text with a blank and appendText.
    bool append = false;
    QString appendText;
    /// The agents prefix the message with the time they received it.
    bool timeStamp = false;
    /// The message expires validityMinutes after the send.
    bool hasValidity = false;
    /// The number in the validity box, also when the box is not ticked (the message log shows it).
    qint64 validityMinutes = 0;
    bool alert = false;
};

/// Line 7, the older form of the step interval: speed × 6.5 ÷ pixels per step, rounded halves to
/// even. Pixels per step of 0 count as 1 (a profile saved with 0 must not stop the send).
QString legacySpeedText(qint32 speedMs, qint16 pixelsPerTick);

/// The 29 values for one Site: the composition with the given profile settings, expiry counted
/// from the UTC clock of the seams (read once, so lines 4 and 29 name the same moment). Every
/// value is made line-safe. A profile with 0 pixels per step is traced as a warning.
QStringList buildMcfLines(const MessageComposition& composition, const AgentSettingsRecord& settings);

/// The file's bytes: every line, the last one too, ended by CR LF.
QByteArray mcfFileBytes(const QStringList& lines);

/// Writes the file whole or not at all, so that an agent never reads half of it. Throws
/// RunlineError when it cannot (the old file then stays as it was).
void writeMcfFile(const QString& path, const QStringList& lines);

/// The trace lines of a send's message details: "Message details:" and one labelled line per value.
QStringList mcfDetailTraceLines(const QStringList& lines);

} // namespace rl
