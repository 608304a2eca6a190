#include "widgets/PopupMenu.h"

#include <QAction>
#include <QMenu>

namespace dmgclr {

namespace {

PopupMenuChooser &chooser()
{
    thread_local PopupMenuChooser current;
    return current;
}

} // namespace

QAction *popupMenu(QMenu *menu, const QPoint &globalPos)
{
    if (!menu)
        return nullptr;
    if (!chooser())
        return menu->exec(globalPos); // runs the chosen entry itself
    // The chooser is used once per pop-up; it may install another for a nested one.
    PopupMenuChooser choose = chooser();
    QAction *chosen = choose(menu, globalPos);
    if (!chosen || !chosen->isEnabled() || chosen->isSeparator())
        return nullptr;
    chosen->trigger();
    return chosen;
}

PopupMenuChooser setPopupMenuChooser(PopupMenuChooser replacement)
{
    PopupMenuChooser previous = std::move(chooser());
    chooser() = std::move(replacement);
    return previous;
}

QAction *popupMenuEntry(const QMenu *menu, const QString &text)
{
    if (!menu)
        return nullptr;
    const auto entries = menu->actions();
    for (QAction *action : entries)
        if (!action->isSeparator() && action->text() == text)
            return action;
    return nullptr;
}

} // namespace dmgclr
