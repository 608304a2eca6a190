#pragma once
// Enter on a focused command or picture button presses it, as the space bar does (the
// write-off dialog's |<, <, >, >| and Close did nothing). A button on which Enter has another
// job (it moves the focus on, by the Enter-as-Tab rule) is marked with the property
// EnterMovesOnProperty and is left alone.

namespace dmgclr {

inline constexpr char EnterMovesOnProperty[] = "dmgclrEnterMovesOn";

// Installs the rule for every window of the application (once).
void installEnterPressesButtons();

} // namespace dmgclr
