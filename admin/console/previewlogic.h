#pragma once

#include "common/agentprofile.h"
#include "common/bannerpicture.h"

#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// The preview's timing apart from any window: when the alert flashes, when a paused preview
// blinks and when the Sites' alert indicators blink. Times are milliseconds of the monotonic
// clock, so nothing jumps at midnight. The text moves by BannerMotion and is drawn by BannerArea,
// as on the agents.

namespace rl {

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
