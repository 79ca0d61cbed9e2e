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

/// The pixel boxes hold at most four digits; an absolute bar is at least 30 pixels wide.
inline constexpr int kMaxPixelBox = 9999;
inline constexpr int kMinPixelWidth = 30;

} // namespace rl
