#pragma once

// ThemeKit.clsThemeKit: the suite's window colours.

#include "base/ComponentRegistry.h"

#include <QPalette>

class QObject;

namespace dmgclr {

class clsThemeKit : public Component {
public:
    // Gives the window the suite's palette through its "palette" property. Controls inherit
    // it; a control that set a colour role of its own (a remarks box with its own background)
    // keeps that role.
    void Applyformcolor(QObject *window);

    // The suite's palette: light neutral surfaces, dark text; under a dark system scheme the
    // system's palette instead. Every text role reads at 4.5:1 or more on its background,
    // and a selection without the focus is a quieter tint than one with it.
    static QPalette suitePalette();
    // The system's colour scheme is dark (its window colour is).
    static bool systemSchemeIsDark();
};

} // namespace dmgclr
