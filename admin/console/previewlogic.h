#pragma once

#include "common/agentprofile.h"

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// The preview's motion and timing apart from any window: where the text stands each frame, how
// a throw decays, when the alert flashes, when a paused preview blinks and when the Sites' alert
// indicators blink. Times are milliseconds of the monotonic clock, so nothing jumps at midnight.

namespace rl {

/// The drawing area and the text as one frame sees them.
struct PreviewGeometry {
    int scaleWidth = 0;    ///< inner width of the drawing area
    int textWidth = 0;     ///< width of the translated text
    int pixelsPerTick = 0; ///< the profile's MESSAGEPIXELSPERTICK
};

/// Where the preview's text stands and how a throw carries it on.
class PreviewMotion {
public:
    /// Left edge of the text in the drawing area (its top is always 0).
    qint32 TextX = 0;
    /// Units per tick of the last drag step; positive moves the text further left.
    float ThrowSpeed = 0;
    /// True while no throw is applied.
    bool ThrowFinished = false;
    bool DragStarting = false;
    qint32 LastMouseX = 0;

    /// The text re-enters at the right edge.
    void restart(int scaleWidth) { TextX = scaleWidth; }
    /// One frame's motion: the throw decays, the text wraps to the right edge once it has wholly
    /// left on the left, otherwise steps left (unless dontAlter).
    void UpdateLabel(bool dontAlter, const PreviewGeometry& geometry);

    /// A press with any button but the right one: the drag starts and a running throw stops.
    void mouseDown();
    /// A move with a button held while the text is held: the text follows the pointer. A drag
    /// while paused leaves no throw behind.
    void dragTo(int x, bool paused, const PreviewGeometry& geometry);
    /// The release: the last drag speed now decays.
    void mouseUp() { ThrowFinished = false; }
};

/// The preview's three clocks: the Sites' alert indicators (every second), the alert flash
/// (every second) and the blink of a paused preview (every 2.5 s, off for 0.6 s).
struct PreviewTimes {
    static constexpr qint64 kBlinkMs = 1000;
    static constexpr qint64 kFlashMs = 1000;
    static constexpr qint64 kPauseBlinkMs = 2500;
    static constexpr qint64 kPauseOffMs = 600;

    qint64 LastFlashTime = 0;
    qint64 LastBlinkTime = 0;

    bool blinkDue(qint64 nowMs) const { return nowMs - LastBlinkTime >= kBlinkMs; }
    bool flashDue(qint64 nowMs) const { return nowMs - LastFlashTime >= kFlashMs; }
    bool pauseBlinkDue(qint64 nowMs) const { return nowMs - LastFlashTime >= kPauseBlinkMs; }
};

/// The previewed text before variables are filled: the time-stamp prefix when asked, the message,
/// and the append text when asked.
QString previewText(bool timeStamp, const QTime& receivedAt, const QString& text, bool append,
                    const QString& appendMessage);

/// The back and fore colours (colour references) of a message type word ("INFO", "WARNING",
/// "CRITICAL"); nothing for any other type, which keeps the colours shown.
struct PreviewColours {
    quint32 back = 0;
    quint32 fore = 0;
};
std::optional<PreviewColours> previewColours(const QString& typeWord, const AgentSettingsRecord& settings);

/// The notice shown instead of the text while a command is chosen, and its colours.
inline const QString kSpecialCommandNotice = QStringLiteral("[Special command to be sent to Agents]");
inline constexpr quint32 kSpecialCommandBack = 0x8000000F; // the system button face
inline constexpr quint32 kSpecialCommandFore = 0x000080;   // dark red

/// The words after the validity minutes: "minute(s) after delivery", and the time the message
/// would expire when validity is ticked and the minutes are 1 to 720.
QString expiryLabelText(const QString& minutesText, bool validityTicked, const QDateTime& localNow);

} // namespace rl
