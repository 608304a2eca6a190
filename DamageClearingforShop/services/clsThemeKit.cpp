#include "services/clsThemeKit.h"

#include "base/ModuleError.h"

#include <QColor>
#include <QGuiApplication>
#include <QObject>
#include <QVariant>

#include <array>
#include <cmath>

namespace dmgclr {

namespace {

constexpr double Legible = 4.5;   // contrast ratio of ordinary text

double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text colour moved towards white or black (whichever its background allows) until it
// reads at `minimum` on that background; a colour that reads already is kept.
QColor legibleOn(const QColor &text, const QColor &background, double minimum = Legible)
{
    if (contrast(text, background) >= minimum)
        return text;
    const QColor target = luminance(background) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed = QColor::fromRgbF(float(text.redF() + (target.redF() - text.redF()) * t),
                                              float(text.greenF() + (target.greenF() - text.greenF()) * t),
                                              float(text.blueF() + (target.blueF() - text.blueF()) * t));
        if (contrast(mixed, background) >= minimum)
            return mixed;
    }
    return target;
}

QColor mixed(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// Every text role made legible on the background it is drawn on, in every group.
void makeLegible(QPalette &palette)
{
    const std::array<std::pair<QPalette::ColorRole, QPalette::ColorRole>, 6> pairs = {{
        {QPalette::Text, QPalette::Base},
        {QPalette::WindowText, QPalette::Window},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
    }};
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto &[text, background] : pairs)
            palette.setColor(group, text, legibleOn(palette.color(group, text), palette.color(group, background)));
        // A disabled box (display only) is drawn on the window's colour by some styles.
        palette.setColor(group, QPalette::Text,
                         legibleOn(palette.color(group, QPalette::Text), palette.color(group, QPalette::Window)));
    }
}

} // namespace

bool clsThemeKit::systemSchemeIsDark()
{
    const QPalette system = QGuiApplication::palette();
    return system.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

QPalette clsThemeKit::suitePalette()
{
    // A dark system scheme is followed: the module's windows look like the message boxes,
    // the viewer and the preview beside them, every text made legible on its background.
    if (systemSchemeIsDark()) {
        QPalette palette = QGuiApplication::palette();
        const QColor window = palette.color(QPalette::Active, QPalette::Window);
        // Without the focus a selection is a quieter tint, so the control with the focus shows.
        palette.setColor(QPalette::Inactive, QPalette::Highlight,
                         mixed(palette.color(QPalette::Active, QPalette::Highlight), window, 0.55));
        makeLegible(palette);
        return palette;
    }

    const QColor surface(0xEC, 0xEA, 0xE6);      // window and frames
    const QColor field(0xFF, 0xFF, 0xFF);        // input boxes, lists
    const QColor alternate(0xF5, 0xF4, 0xF1);
    const QColor button(0xE0, 0xDD, 0xD8);
    const QColor text(0x1E, 0x1E, 0x1E);
    // Display-only and disabled text: 5.3:1 on the surface, 6.4:1 on white (a mid grey of
    // #808080 read at 3.9:1 only).
    const QColor disabledText(0x5F, 0x5F, 0x5F);
    const QColor placeholder(0x5F, 0x5F, 0x5F);
    const QColor highlight(0x2F, 0x5D, 0x8A);
    // The selection of a list or grid without the focus: a pale tint with dark text.
    const QColor inactiveHighlight(0xC8, 0xD3, 0xDF);

    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, surface);
        palette.setColor(group, QPalette::Base, field);
        palette.setColor(group, QPalette::AlternateBase, alternate);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::Highlight, group == QPalette::Inactive ? inactiveHighlight : highlight);
        palette.setColor(group, QPalette::HighlightedText, group == QPalette::Inactive ? text : field);
        palette.setColor(group, QPalette::PlaceholderText, placeholder);
        palette.setColor(group, QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xDC));
        palette.setColor(group, QPalette::ToolTipText, text);
        const QColor foreground = group == QPalette::Disabled ? disabledText : text;
        palette.setColor(group, QPalette::WindowText, foreground);
        palette.setColor(group, QPalette::Text, foreground);
        palette.setColor(group, QPalette::ButtonText, foreground);
    }
    return palette;
}

void clsThemeKit::Applyformcolor(QObject *window)
{
    if (!window)
        throw objectNotSet(QStringLiteral("ThemeKit.clsThemeKit"));
    // Set on the window only: its controls inherit every role they did not set themselves.
    window->setProperty("palette", QVariant::fromValue(suitePalette()));
}

} // namespace dmgclr
