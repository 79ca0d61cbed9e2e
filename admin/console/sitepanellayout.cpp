#include "admin/console/sitepanellayout.h"

#include "common/twips.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace rl {
namespace {

constexpr int kColumnLefts[] = {475, 2385, 4185};
constexpr int kRowTops[] = {645, 900, 1140, 1395, 1650, 1890, 2145};
constexpr int kBoxWidth = 1545;
constexpr int kBoxHeight = 240;
constexpr int kShapeSize = 135;
constexpr int kLetterWidth = 180;
// The Site area starts left of the first indicator and just above the first row: the design's
// coordinates counted from the frame's corner, which here holds the scope options instead.
constexpr int kAreaLeft = 300;
constexpr int kAreaTop = 600;
constexpr int kAreaRight = 4185 + kBoxWidth + 30;
constexpr int kAreaBottom = 2145 + kBoxHeight + 30;
// Line height in pixels of the 8-point font the design was drawn with, at 96 DPI.
constexpr double kDesignFontHeight = 13.0;
// What a box must hold beside its text: the tick box and the gap after it, in pixels.
constexpr int kCheckIndicatorWidth = 24;

} // namespace

SiteSlotRects siteSlotTwips(int slot) {
    const int j = slot % 21;
    const int left = kColumnLefts[j / 7];
    const int top = kRowTops[j % 7];
    SiteSlotRects rects;
    rects.box = QRect(left, top, kBoxWidth, kBoxHeight);
    rects.shape = QRect(left - kShapeSize, top + 45, kShapeSize, kShapeSize);
    rects.letter = QRect(rects.shape.left(), rects.shape.top() - 45, kLetterWidth, kBoxHeight);
    return rects;
}

SitePanelGeometry::SitePanelGeometry(const QPaintDevice& device, const QFont& font) {
    const QFontMetrics metrics(font, &device);
    const double designBoxWidth = kBoxWidth / twipsPerPixelX(device);
    // Fifteen lower-case n's are about as wide as a Site name cut to its fifteen characters.
    const double neededBoxWidth = kCheckIndicatorWidth + metrics.horizontalAdvance(QString(15, QLatin1Char('n')));
    pixelsPerTwipX_ = std::max(1.0, neededBoxWidth / designBoxWidth) / twipsPerPixelX(device);
    pixelsPerTwipY_ = std::max(1.0, metrics.height() / kDesignFontHeight) / twipsPerPixelY(device);
}

QRect SitePanelGeometry::toPixels(const QRect& twips) const {
    const auto x = [this](int t) { return static_cast<int>(std::lround((t - kAreaLeft) * pixelsPerTwipX_)); };
    const auto y = [this](int t) { return static_cast<int>(std::lround((t - kAreaTop) * pixelsPerTwipY_)); };
    const int left = x(twips.left());
    const int top = y(twips.top());
    return QRect(left, top, x(twips.left() + twips.width()) - left, y(twips.top() + twips.height()) - top);
}

SiteSlotRects SitePanelGeometry::slot(int slot) const {
    const SiteSlotRects twips = siteSlotTwips(slot);
    return {toPixels(twips.box), toPixels(twips.shape), toPixels(twips.letter)};
}

QSize SitePanelGeometry::areaSize() const {
    const QRect area = toPixels(QRect(kAreaLeft, kAreaTop, kAreaRight - kAreaLeft, kAreaBottom - kAreaTop));
    return area.size();
}

} // namespace rl
