/*
 * Works out the look-and-feel tab's values without drawing anything. A swatch label stores its raw
 * colour reference in a dynamic property and shows it as its window colour, and typeColours picks
 * one profile's back and fore pair for a message type. scaledLogoWidth produces the logoWidth that
 * sampleLayout uses to place the logo, its band and the bar in twips.
 */
#include "admin/config/lookfeel.h"

#include "common/colour.h"
#include "common/numbers.h"

#include <QLabel>

namespace rl {
namespace {

constexpr int kLogoLeft = 2400;
constexpr int kBandExtra = 300;
constexpr int kSampleTop = 150;
constexpr int kSampleHeight = 9000;

const char* const kColourRef = "colourRef";

} // namespace

void setSwatchColour(QLabel* swatch, qint32 colourRef) {
    // swatchColour reads this property back unchanged; on a label that was never set, the empty
    // QVariant converts to 0.
    swatch->setProperty(kColourRef, colourRef);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colorFromColorRef(colourRef, palette));
    swatch->setPalette(palette);
}

qint32 swatchColour(const QLabel* swatch) {
    return swatch->property(kColourRef).toInt();
}

TypeColours typeColours(const QString& type, const AgentSettingsRecord& s) {
    if (type == QLatin1String("Info"))
        return {s.INFORMATIONALBACKGROUND, s.INFORMATIONALFOREGROUND};
    if (type == QLatin1String("Critical"))
        return {s.CRITICALBACKGROUND, s.CRITICALFOREGROUND};
    if (type == QLatin1String("Warning"))
        return {s.WARNINGBACKGROUND, s.WARNINGFOREGROUND};
    return {};
}

QString countLabel(int value, const QString& unit) {
    // Only values above 1 take the plural: 2 and "minute" give "2 minutes", while 1, 0 and
    // negatives stay singular ("0 minute").
    return QString::number(value) + QLatin1Char(' ') + unit + (value > 1 ? QStringLiteral("s") : QString());
}

SampleLayout sampleLayout(int barHeight, int logoWidth) {
    SampleLayout layout;
    // A bar lower than the 9000-twip strip is centred in it: barHeight 300 gives top = 150 + (9000
    // - 300) / 2 = 4500; a taller bar starts at 150.
    const int top = barHeight < kSampleHeight ? kSampleTop + (kSampleHeight - barHeight) / 2 : kSampleTop;
    if (logoWidth > 0) {
        layout.logoShown = true;
        layout.logo = QRect(kLogoLeft, top, logoWidth, barHeight);
        layout.band = QRect(kLogoLeft, top, logoWidth + kBandExtra, barHeight);
    }
    // The bar's left edge moves right by the logo's width: a 1000-twip logo gives left 3355 and
    // width 9400 - 3355 = 6045. When left reaches 9400 or beyond, the width is held at 1 so the
    // rectangle never goes empty or negative.
    const int left = logoWidth + kSampleAreaLeft;
    layout.box = QRect(left, top, kSampleAreaRight - left > 0 ? kSampleAreaRight - left : 1, barHeight);
    return layout;
}

int scaledLogoWidth(int barHeight, const QSize& pictureSize) {
    if (pictureSize.width() <= 0 || pictureSize.height() <= 0)
        return 0;
    // The width is scaled by the same factor as the height: barHeight 300 with a 64x32 picture
    // gives ratio 9.375 and width 600.
    const double ratio = static_cast<double>(barHeight) / pictureSize.height();
    return static_cast<int>(RoundHalfEven(pictureSize.width() * ratio));
}

QString logoDialogFolder(const QString& logoPath, const QString& programFolder) {
    const qsizetype slash = logoPath.lastIndexOf(QLatin1Char('/'));
    const qsizetype backslash = logoPath.lastIndexOf(QLatin1Char('\\'));
    // Taking the later of the two separators accepts either slash style, and mixed paths; both are
    // -1 when the path holds no folder.
    const qsizetype cut = std::max(slash, backslash);
    return cut >= 0 ? logoPath.left(cut + 1) : programFolder;
}

} // namespace rl
