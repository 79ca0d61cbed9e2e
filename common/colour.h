#pragma once

#include <QColor>
#include <QPalette>

namespace rl {

/// The inverse of a colour reference (red in the low byte); the system-colour flag byte is dropped.
quint32 InverseColor(quint32 colour);

/// A colour reference as the files store it: red in the low byte, green, blue; the high bit set
/// names a system colour whose index is in the low byte.
QColor colorFromColorRef(qint64 colour, const QPalette& palette = QPalette());
qint64 colorRefFromColor(const QColor& colour);

/// RGB(r, g, b) as a colour reference.
constexpr quint32 RGB(int r, int g, int b) {
    return static_cast<quint32>(r & 0xFF) | (static_cast<quint32>(g & 0xFF) << 8) |
           (static_cast<quint32>(b & 0xFF) << 16);
}

} // namespace rl
