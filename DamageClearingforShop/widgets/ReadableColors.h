#pragma once

// Text that stays readable on its background: the contrast ratio of two colours (1 to 21, as
// accessibility guidelines measure it) and the colours of a selected cell whose text has a
// colour of its own (a cancelled clearing's red) on the desktop's selection colour.

#include <QColor>

namespace dmgclr {

// The minimum contrast ratio for ordinary text.
inline constexpr double ReadableContrast = 4.5;

// Relative luminance of a colour (0 black to 1 white).
double relativeLuminance(const QColor &color);
// Contrast ratio of two colours, (lighter + 0.05) / (darker + 0.05).
double contrastRatio(const QColor &a, const QColor &b);

struct CellColors {
    QColor text;
    QColor background;
};

// The colours to paint selected text of colour `text` with, on a selection colour
// `highlight` in a view whose background is `base`. When the text already reads well on the
// highlight, both stay. Otherwise the background becomes a tint of the highlight towards the
// base (the cell still shows as selected) and the text keeps its hue and saturation, made
// lighter or darker until the two reach `minimum`.
CellColors readableSelection(const QColor &text, const QColor &highlight, const QColor &base,
                             double minimum = ReadableContrast);

} // namespace dmgclr
