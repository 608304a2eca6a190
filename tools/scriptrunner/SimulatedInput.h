#pragma once

// Mouse clicks and keystrokes delivered to widgets as the window system delivers them, for
// the acceptance-script runner: shortcuts of the window first, then the key press and
// release (or the mouse press, release and double click) sent to the widget. Any text can be
// typed, letters beyond ASCII and characters outside the basic plane included.

#include <Qt>

class QPoint;
class QString;
class QWidget;

namespace dmgclr::host {

// A left click (or double click) at `at`, in the widget's coordinates.
void simulateClick(QWidget *widget, const QPoint &at, bool doubleClick = false);

// A key pressed and released on the widget. A shortcut of the widget's window that takes
// the key (a QShortcut) gets it instead, as with a real keyboard.
void simulateKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text);

// Types the text character by character (each a key press and release carrying it).
void simulateTyping(QWidget *widget, const QString &text);

} // namespace dmgclr::host
