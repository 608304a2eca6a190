#pragma once

// Keys as the platform's events report them, and its simulated keystroke. Needs Qt Gui only,
// so routines without a window of their own (the Enter-as-Tab rule) can use it.

#include <Qt>

class QKeyEvent;

namespace dmgclr {

// Key codes of the platform's KeyDown/KeyUp events.
inline constexpr int vbKeyBack = 8;
inline constexpr int vbKeyTab = 9;
inline constexpr int vbKeyReturn = 13;
inline constexpr int vbKeyShift = 16;
inline constexpr int vbKeyControl = 17;
inline constexpr int vbKeyMenu = 18;
inline constexpr int vbKeyEscape = 27;
inline constexpr int vbKeySpace = 32;
inline constexpr int vbKeyPageUp = 33;
inline constexpr int vbKeyPageDown = 34;
inline constexpr int vbKeyEnd = 35;
inline constexpr int vbKeyHome = 36;
inline constexpr int vbKeyLeft = 37;
inline constexpr int vbKeyUp = 38;
inline constexpr int vbKeyRight = 39;
inline constexpr int vbKeyDown = 40;
inline constexpr int vbKeyInsert = 45;
inline constexpr int vbKeyDelete = 46;
inline constexpr int vbKeyF1 = 112;
inline constexpr int vbKeyF10 = 121;
// Shift argument bits.
inline constexpr int vbShiftMask = 1;
inline constexpr int vbCtrlMask = 2;
inline constexpr int vbAltMask = 4;

// The character code a KeyPress event would carry: the typed character; Enter 13 (10 with
// Ctrl); Ctrl+letter 1..26; Backspace 8; Esc 27; Tab 9; 0 for keys without a character
// (arrows, F-keys, Delete).
int keyAscii(const QKeyEvent *event);
// The key code a KeyDown event would carry (letters as capitals 65..90, digits 48..57, the
// vbKey constants above, F1..F12 112..123, numeric keypad digits 96..105); 0 if none.
int keyCode(const QKeyEvent *event);
// Shift argument: 1 Shift, 2 Ctrl, 4 Alt, added together.
int shiftState(Qt::KeyboardModifiers modifiers);

// The simulated "{TAB}" keystroke: queued, it reaches whatever has the keyboard focus after
// the current event has returned, and moves the focus to the next control in tab order
// (the control may take the Tab itself, as a multi-line text box does). Does nothing
// without a graphical application.
void sendTab();

} // namespace dmgclr
