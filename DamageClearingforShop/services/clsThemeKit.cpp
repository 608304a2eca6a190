#include "services/clsThemeKit.h"

#include "base/ModuleError.h"

#include <QColor>
#include <QObject>
#include <QVariant>

namespace dmgclr {

QPalette clsThemeKit::suitePalette()
{
    const QColor surface(0xEC, 0xEA, 0xE6);      // window and frames
    const QColor field(0xFF, 0xFF, 0xFF);        // input boxes, lists
    const QColor alternate(0xF5, 0xF4, 0xF1);
    const QColor button(0xE0, 0xDD, 0xD8);
    const QColor text(0x1E, 0x1E, 0x1E);
    const QColor disabledText(0x80, 0x80, 0x80);
    const QColor highlight(0x2F, 0x5D, 0x8A);

    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, surface);
        palette.setColor(group, QPalette::Base, field);
        palette.setColor(group, QPalette::AlternateBase, alternate);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, field);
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
