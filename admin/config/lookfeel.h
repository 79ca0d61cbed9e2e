#pragma once

#include "common/agentprofile.h"

#include <QRect>
#include <QSize>
#include <QString>

// What the "Agent Look & Feel" tab works out without a widget: the colours of the selected
// message type, the value labels of the sliders and the sample bar's layout in twips.

class QLabel;

namespace rl {

/// The sample area's edges in the tab (twips): the bar runs from its left edge, the logo before it.
inline constexpr int kSampleAreaLeft = 2355;
inline constexpr int kSampleAreaRight = 9400;
/// The sample strip is never lower than this (pixels), so the tab does not jump with small fonts.
inline constexpr int kSampleMinimumHeight = 40;

/// A colour swatch of the tab: a label whose back colour shows the colour reference it keeps
/// (a system colour or a value with bits beyond the colour would not survive a trip through QColor).
void setSwatchColour(QLabel* swatch, qint32 colourRef);
qint32 swatchColour(const QLabel* swatch);

/// The colour references of one message type of a profile.
struct TypeColours {
    qint32 back = 0;
    qint32 fore = 0;
};
/// "Info", "Critical" or "Warning" (exactly so); any other type is black on black.
TypeColours typeColours(const QString& type, const AgentSettingsRecord& settings);

/// A slider's value label: the number and its unit, the unit plural ("s") above 1.
QString countLabel(int value, const QString& unit);

/// The sample bar and the logo beside it, in twips inside the tab's frame. The sample area runs
/// from 2355 to 9400 twips; a logo of width W moves the bar W to the right and stands on a band of
/// the bar's back colour 300 twips wider than itself.
struct SampleLayout {
    bool logoShown = false;
    QRect logo;
    QRect band;
    QRect box;
};
/// barHeight: the height H of the bar (one line of text and one pixel), twips; logoWidth: the
/// logo's width scaled to that height, twips (0: no logo).
SampleLayout sampleLayout(int barHeight, int logoWidth);

/// A picture of pictureSize scaled to the height barHeight keeps its proportions: its width,
/// rounded, or 0 for a picture without size.
int scaledLogoWidth(int barHeight, const QSize& pictureSize);

/// The first folder the logo's file dialog shows: the folder of the logo path when it holds one,
/// else programFolder.
QString logoDialogFolder(const QString& logoPath, const QString& programFolder);

} // namespace rl
