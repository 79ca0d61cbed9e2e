#include "admin/console/previewlogic.h"

#include "common/numbers.h"

#include <cmath>
#include <limits>

namespace rl {

namespace {
qint32 toPosition(double value) {
    const double rounded = RoundHalfEven(value);
    if (!(rounded < std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (!(rounded > std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(rounded);
}
} // namespace

void PreviewMotion::UpdateLabel(bool dontAlter, const PreviewGeometry& geometry) {
    double throwNow = 0;
    if (!ThrowFinished) {
        throwNow = ThrowSpeed;
        if (ThrowSpeed > 0) {
            ThrowSpeed = static_cast<float>(static_cast<double>(ThrowSpeed) / 1.05);
            if (static_cast<double>(ThrowSpeed) <= 0.1)
                ThrowFinished = true;
        } else {
            ThrowSpeed = static_cast<float>(static_cast<double>(ThrowSpeed) / 1.06);
            if (static_cast<double>(ThrowSpeed) >= -1.4)
                ThrowFinished = true;
        }
    }
    if (TextX <= -geometry.textWidth) {
        TextX = geometry.scaleWidth;
        return;
    }
    if (!dontAlter)
        TextX = toPosition(static_cast<double>(TextX) - (geometry.pixelsPerTick + throwNow));
}

void PreviewMotion::mouseDown() {
    DragStarting = true;
    ThrowFinished = true;
}

void PreviewMotion::dragTo(int x, bool paused, const PreviewGeometry& geometry) {
    if (DragStarting) {
        LastMouseX = x;
        DragStarting = false;
    }
    TextX = toPosition(static_cast<double>(TextX) + (x - LastMouseX));
    UpdateLabel(true, geometry);
    ThrowSpeed = paused ? 0.0f : static_cast<float>(LastMouseX - x);
    LastMouseX = x;
}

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
