#include "common/colour.h"

namespace rl {

quint32 InverseColor(quint32 colour) {
    const int red = colour & 0xFF;
    const int green = (colour >> 8) & 0xFF;
    const int blue = (colour >> 16) & 0xFF;
    return RGB(255 - red, 255 - green, 255 - blue);
}

QColor colorFromColorRef(qint64 colour, const QPalette& palette) {
    const quint32 value = static_cast<quint32>(colour);
    if (value & 0x80000000u) {
        // System colours by their index (COLOR_* numbering) mapped to the nearest palette role.
        switch (value & 0xFF) {
        case 5: return palette.color(QPalette::Base);             // window background
        case 8: return palette.color(QPalette::WindowText);       // window text
        case 13: return palette.color(QPalette::Highlight);       // highlight
        case 14: return palette.color(QPalette::HighlightedText); // highlight text
        case 15: return palette.color(QPalette::Button);          // button face
        case 17: return palette.color(QPalette::Disabled, QPalette::Text); // grey text
        case 18: return palette.color(QPalette::ButtonText);      // button text
        case 24: return palette.color(QPalette::ToolTipBase);     // info background
        case 23: return palette.color(QPalette::ToolTipText);     // info text
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

qint64 colorRefFromColor(const QColor& colour) {
    return RGB(colour.red(), colour.green(), colour.blue());
}

} // namespace rl
