#pragma once

#include <QSize>

// What the position tab decides without a widget.

namespace rl {

/// The screens the position tab can show the banner on, in slider order.
inline constexpr int kPreviewResolutionCount = 8;
/// The resolution at a slider position; an invalid size for any other position.
QSize previewResolution(int index);
/// The slider position of a screen size, -1 when it is none of them.
int previewResolutionIndex(const QSize& screen);

/// The absolute place from the left and width are held to 9999 pixels, the width to at least 30.
inline constexpr int kMaxPixelBox = 9999;
inline constexpr int kMinPixelWidth = 30;
/// Nine digits at most in a pixel box: whatever it holds fits the 32-bit field that the profile's
/// readers (the console's, and the agent's through the message file) read it into.
inline constexpr int kPixelBoxDigits = 9;
inline constexpr int kMaxPixelBoxValue = 999999999;

} // namespace rl
