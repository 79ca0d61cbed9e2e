#pragma once

#include <QRect>
#include <QSize>

class QFont;
class QPaintDevice;

namespace rl {

/// Where one Site slot's controls lie.
struct SiteSlotRects {
    QRect box;    ///< the check box chkRegions(i)
    QRect shape;  ///< the status indicator shapeStatus(i)
    QRect letter; ///< the status letter labStatus(i)
};

/// The Site panel's slots in three columns of seven per pane, as designed in twips; slot i + 21
/// takes slot i's place. Each status indicator lies just left of its box, its letter at the
/// indicator's left edge.
SiteSlotRects siteSlotTwips(int slot);

/// The design's twips turned into pixels of the Site area. The design was drawn for a small
/// 8-point system font; with a wider or taller font the panel grows in proportion so that a
/// 15-character Site name still fits its box.
class SitePanelGeometry {
public:
    SitePanelGeometry(const QPaintDevice& device, const QFont& font);

    SiteSlotRects slot(int slot) const;
    QSize areaSize() const;

private:
    QRect toPixels(const QRect& twips) const;

    double pixelsPerTwipX_;
    double pixelsPerTwipY_;
};

} // namespace rl
