#pragma once

// Pop-up menus as the platform's PopupMenu shows them: the menu comes up at a point, the user
// chooses an entry (or none), and the entry's command runs before the call returns. Every
// pop-up goes through the current chooser: without one the real menu is shown (QMenu::exec);
// tests and scripts install a chooser that picks the entry without showing anything, so
// nothing ever waits for a mouse.

#include <QPoint>

#include <functional>

class QAction;
class QMenu;

namespace dmgclr {

// Answers the entry to choose (nullptr: the menu is dismissed) for the menu shown at the point.
using PopupMenuChooser = std::function<QAction *(QMenu *menu, const QPoint &globalPos)>;

// Pops the menu up at the point (screen coordinates) and runs the chosen entry (its
// "triggered" signal). Answers the chosen entry, nullptr when none was chosen. A disabled
// entry is never run.
QAction *popupMenu(QMenu *menu, const QPoint &globalPos);

// Installs the calling thread's chooser (an empty function: the real menu); answers the one
// it replaces.
PopupMenuChooser setPopupMenuChooser(PopupMenuChooser chooser);

// The entry of the menu whose text is exactly that text ("&Edit"), or nullptr.
QAction *popupMenuEntry(const QMenu *menu, const QString &text);

} // namespace dmgclr
