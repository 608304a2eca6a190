#include "widgets/ReadableColors.h"

#include <algorithm>
#include <cmath>

namespace dmgclr {

namespace {

// Share of the highlight in the tinted background of a selection with a text colour of its own.
constexpr double HighlightShare = 0.35;
// Luminance at which black and white text reach the same contrast: above it, darker text
// reads better; below it, lighter text.
constexpr double EvenLuminance = 0.179;
constexpr double LightnessStep = 0.01;

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor mix(const QColor &a, const QColor &b, double shareOfA)
{
    const auto channel = [&](double x, double y) { return std::clamp(x * shareOfA + y * (1 - shareOfA), 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(a.redF(), b.redF())), float(channel(a.greenF(), b.greenF())),
                            float(channel(a.blueF(), b.blueF())));
}

} // namespace

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

CellColors readableSelection(const QColor &text, const QColor &highlight, const QColor &base, double minimum)
{
    if (contrastRatio(text, highlight) >= minimum)
        return {text, highlight};
    const QColor background = mix(highlight, base, HighlightShare);
    const bool darker = relativeLuminance(background) > EvenLuminance;
    const QColor hsl = text.toHsl();
    const float hue = hsl.hslHueF();
    const float saturation = hsl.hslSaturationF();
    double lightness = hsl.lightnessF();
    QColor shade = text;
    // Black (lightness 0) or white (1) always reaches the minimum on one side of EvenLuminance.
    while (contrastRatio(shade, background) < minimum) {
        lightness = std::clamp(lightness + (darker ? -LightnessStep : LightnessStep), 0.0, 1.0);
        shade = QColor::fromHslF(hue < 0 ? 0 : hue, saturation, float(lightness)).toRgb();
        if (lightness <= 0.0 || lightness >= 1.0)
            break;
    }
    return {shade, background};
}

} // namespace dmgclr
