#pragma once
// Windows that fit the screen they open on. A window designed in twips for a 96-dpi screen
// can be larger than a small screen at 150 %: then its minimum is lowered to the screen's
// free area, it is sized to fit and placed on the screen, so no control lies off-screen.
// The offscreen platform (tests, acceptance scripts) has a nominal screen nobody looks at:
// there windows keep their designed sizes.

#include <QSize>

class QWidget;

namespace dmgclr {

// The size a window of `wanted` size gets in `room` (the screen's free area less the window
// frame): never larger than the room, never below its minimum unless the room is smaller.
QSize fittedWindowSize(QSize wanted, QSize minimum, QSize room);

// Fits the window to its screen now (before it is shown or when it is shown).
void fitWindowToScreen(QWidget *window);

// Fits every top-level window of the application when it is first shown.
void installScreenFit();

} // namespace dmgclr
