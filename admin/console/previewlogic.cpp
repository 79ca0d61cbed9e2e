/*
 * Builds the parts of the preview that need no window: the text to show, the colour pair for a
 * message type and the words beside the validity minutes. Each function works only from its
 * arguments, and the caller passes in the clock's time.
 */
#include "admin/console/previewlogic.h"

#include "common/numbers.h"

namespace rl {

// Example: a time stamp at 09:05:07, text "Hi" and append text "X" give "[Message received at
// 09:05:07]>> Hi X".
QString previewText(bool timeStamp, const QTime& receivedAt, const QString& text, bool append,
                    const QString& appendMessage) {
    QString preview;
    if (timeStamp)
        preview = QStringLiteral("[Message received at ") + receivedAt.toString(QStringLiteral("HH:mm:ss")) +
                  QStringLiteral("]>> ");
    preview += text;
    if (append)
        preview += QStringLiteral(" ") + appendMessage;
    return preview;
}

// The match is exact and case-sensitive, so callers pass the upper-cased type word.
std::optional<PreviewColours> previewColours(const QString& typeWord, const AgentSettingsRecord& settings) {
    if (typeWord == QLatin1String("INFO"))
        return PreviewColours{static_cast<quint32>(settings.INFORMATIONALBACKGROUND),
                              static_cast<quint32>(settings.INFORMATIONALFOREGROUND)};
    if (typeWord == QLatin1String("WARNING"))
        return PreviewColours{static_cast<quint32>(settings.WARNINGBACKGROUND),
                              static_cast<quint32>(settings.WARNINGFOREGROUND)};
    if (typeWord == QLatin1String("CRITICAL"))
        return PreviewColours{static_cast<quint32>(settings.CRITICALBACKGROUND),
                              static_cast<quint32>(settings.CRITICALFOREGROUND)};
    return std::nullopt;
}

QString expiryLabelText(const QString& minutesText, bool validityTicked, const QDateTime& localNow) {
    // Example: "90", ticked, at 14:00 gives "minutes after delivery (until 15:30)"; "1" gives
    // "minute after delivery (until 14:01)"; 721 drops the time.
    const double minutes = RoundHalfEven(Val(minutesText));
    QString label = QStringLiteral("minute") + (minutes >= 2 ? QStringLiteral("s") : QString()) +
                    QStringLiteral(" after delivery");
    if (validityTicked && minutes >= 1 && minutes <= 720)
        label += QStringLiteral(" (until ") +
                 localNow.addSecs(static_cast<qint64>(minutes) * 60).toString(QStringLiteral("HH:mm")) +
                 QStringLiteral(")");
    return label;
}

} // namespace rl
