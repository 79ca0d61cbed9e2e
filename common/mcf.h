#pragma once

#include <QString>
#include <QStringList>

// The Message Control File: the one document the console hands to the agents, 29 values one a
// line, each value's meaning its line number. Both programs take the layout from here.

namespace rl {
enum class LastLineEnd; // common/textfile.h
}

namespace rl::mcf {

/// Lines of the current layout, numbered from 1 as the file is.
enum Line : int {
    Kind = 1,            ///< "Info", "Warning", "Critical", or the command "CLEAR" / "TERMINATE"
    Text,                ///< message text, %%variables%% not expanded
    TimeStamp,           ///< "TIME ON" / "TIME OFF": the receipt-time prefix
    LegacyExpiry,        ///< "TIMEOUT " + UTC "dd/mm/yyyy hh:mm:ss", or "TIMEOUT NEVER"
    Foreground,          ///< text colour (colour reference, decimal)
    Background,          ///< background colour
    LegacySpeed,         ///< step interval × 6.5 ÷ pixels per step (older form of Speed)
    WidthPercent,        ///< banner width in % of the screen
    FontName,
    FontSize,            ///< points
    SuppressFullScreen,  ///< "1": hide while a full-screen program is in front
    SuppressIpRanges,    ///< "a.b.c.d-e.f.g.h" ranges joined by "|"
    Alert,               ///< "1": the banner flashes
    AllowUnload,         ///< "1": users may end the agent
    PixelsPerTick,       ///< pixels moved per step
    Speed,               ///< step interval in milliseconds
    ShowCustomItem,      ///< "1": the popup menu shows the custom item
    CustomItemText,
    CustomItemUrl,
    XAbsolute,           ///< "-1": left and width in pixels (lines 21, 22); "0": width % centred
    XLeft,
    XWidth,
    YAbsolute,           ///< "-1": top in pixels (line 24); "0": offset % (line 25)
    YTop,
    YOffsetPercent,
    RemoveTray,          ///< "1": no Send to Tray in the agent
    IncludeLogo,         ///< "1": show the logo of line 28
    LogoPath,
    Expiry,              ///< expiry as a decimal FILETIME; kNeverText for none
};

inline constexpr int kLineCount = 29;
/// Fewer lines than this is not a message file at all.
inline constexpr int kMinimumLineCount = 7;
/// A file fetched over HTTP is read to this many bytes at most.
inline constexpr int kMaxHttpBytes = 2048;
/// A file on a share larger than this is no message file: its readers leave it unread.
inline constexpr qint64 kMaxShareFileBytes = 256 * 1024;

/// The name the console writes and the name the agent asks for (the same file where names are
/// compared without regard to case).
inline const QString kFileName = QStringLiteral("runlinemessage.rnl");
inline const QString kAgentFileName = QStringLiteral("RunlineMessage.rnl");

/// Line 29 of a message that never expires.
inline const QString kNeverText = QStringLiteral("157469363990000000");

inline const QString kClear = QStringLiteral("CLEAR");
inline const QString kTerminate = QStringLiteral("TERMINATE");
/// Every word that may stand in line 1 of a file the console wrote.
inline const QStringList kKindWords = {QStringLiteral("CLEAR"), QStringLiteral("TERMINATE"),
                                       QStringLiteral("Info"), QStringLiteral("Warning"),
                                       QStringLiteral("Critical")};

/// Whether a text fetched over HTTP is a message file: not an "ERROR|" text, not empty, and its
/// first line exactly one of kKindWords. Error pages a server answers with (a blank first line,
/// HTML, a fragment of a word, another case) are refused.
bool isMessageFileText(const QString& text);

/// The agent's debug-log label of a line ("Type: '", "Message: '", ...); empty outside 1..29.
QString lineLabel(int line);

/// The warning for a file that ended early, named after the group of lines in which its end
/// came ("Warning: Appear to be reading from a pre-v1.1.0 message file" for 7 to 9 lines, ...).
/// Empty for a file of 29 lines or more, and for one too short to be a message file.
QString olderLayoutWarning(int lineCount);

/// Where a message file's text comes from: a share (the file's own bytes), or a web server, whose
/// copy of a file the console posted lacks the file's last line end (the form's closing delimiter
/// takes the CR LF before it) and whose answer may have been cut at the 2048-byte limit.
enum class Source { Share, Web };

/// A message file's text as every reader takes it (the agent and the console's read-back alike).
struct Reading {
    /// Its lines as they stand, however many.
    QStringList lines;
    /// Whether it reads whole. Every line of every layout ends with a line end (LF, with or without
    /// CR), so a text whose last line has none was cut, and a whole text has as many lines as some
    /// version of the console writes (7, 10, 13, 19, 25, 28, or 29 and more). A web copy of 29
    /// lines may lack its last line end when its last line is a complete expiry (the copy the form
    /// post stores); a web answer cut at the byte limit (its unfinished last line already left out)
    /// reads as far as it goes. A text too short to be a message file does not read whole.
    bool whole = false;
};

/// The one reader of a message file's text. lastLine: how the bytes the text was decoded from end
/// (lastLineEnd), as only they tell whether its last line ended. cutAtLimit: a web answer that
/// went on past the byte limit (its whole lines within it read as the older layout they fill,
/// seven lines at least).
Reading readText(const QString& text, LastLineEnd lastLine, Source source, bool cutAtLimit = false);
/// A message file's bytes as they stand (a share's file): their text as every text file is
/// decoded, read by readText.
Reading readBytes(const QByteArray& bytes);

/// The lines of a file padded with empty values (or cut) to the 29 of the current layout; the
/// value of line n is at index n - 1.
QStringList toCurrentLayout(const QStringList& lines);

} // namespace rl::mcf
