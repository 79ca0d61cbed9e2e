#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QTextDocument;

// The rich text of the trace-log viewer and the information window: the writer of the trace log's
// rendering, and one small reader of the subset these documents use (paragraphs, the colour table,
// text and highlight colours, bold, italic, underline, font size, \uN and \'hh characters).

namespace rl {

/// The five lines that open the trace log's rendering: the header, the font table ("Verdata") and
/// the sixteen-colour table.
QStringList traceLogRtfHeader();
/// The same as the rendering's first bytes, each line ended by CR LF.
QByteArray traceLogRtfHeaderBytes();

/// A text as the rendering writes it: "\", "{" and "}" behind a backslash, every character beyond
/// ASCII as \uN (N the signed 16-bit code unit) with "?" for readers that cannot show it.
QByteArray rtfEscape(const QString& text);

/// One line of the trace log as its paragraph: messages that begin with ERROR are black on red,
/// those that begin with WARNI black on yellow, anything else plain.
QByteArray traceLogRtfLine(const QString& logLine);

/// The whole rendering of the trace log's lines. afterLine, when given, is told the characters
/// read so far (line ends not counted) before each line is written.
QByteArray traceLogRtf(const QStringList& logLines,
                       const std::function<void(qsizetype charactersRead)>& afterLine = {});

/// Fills document with the rich text (anything it does not know is passed over; plain characters
/// outside the subset's escapes are read as UTF-8 or, when not valid, Windows-1252). Reading a large
/// document into one that is shown nowhere yet costs no layout.
void readRtf(const QByteArray& rtf, QTextDocument& document);
/// The same, a piece at a time (a LinePieceReader's pieces), so the bytes of a large document are
/// never held whole: nextPiece puts the next piece into its argument, each ending at a line end (no
/// control word runs across one), and answers false once there are no more.
void readRtf(const std::function<bool(QByteArray& piece)>& nextPiece, QTextDocument& document);

} // namespace rl
