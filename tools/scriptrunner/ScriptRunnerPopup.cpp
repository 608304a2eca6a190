// The script command "popup NAME \"entry\"": right-clicks the control on its current row
// (item) and chooses that entry of the pop-up menu the control shows. A control that shows
// no menu, or a menu without that entry or with the entry disabled, fails the line.

#include "scriptrunner/ScriptRunner.h"

#include "widgets/PopupMenu.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace dmgclr::host {

namespace {

// A right click at `at` (the widget's coordinates), as the window system delivers it.
void simulateRightClick(QWidget *widget, const QPoint &at)
{
    QPointer<QWidget> target(widget);
    const auto send = [&target, &at](QEvent::Type type, Qt::MouseButtons buttons) {
        const QPointF global(target->mapToGlobal(at));
        const QPointF scene(target->window()->mapFromGlobal(global.toPoint()));
        QMouseEvent event(type, QPointF(at), scene, global, Qt::RightButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, Qt::RightButton);
    if (target)
        send(QEvent::MouseButtonRelease, Qt::NoButton);
}

} // namespace

void ScriptRunner::popup(const ScriptLine &line)
{
    if (line.args.size() != 2) {
        fail(line, QStringLiteral("needs a control name and a menu entry"));
        return;
    }
    QWidget *w = control(line, line.args[0]);
    if (!w)
        return;
    if (!w->isEnabled() || !w->isVisible()) {
        fail(line, QStringLiteral("%1 is %2").arg(line.args[0], w->isEnabled() ? QStringLiteral("hidden") : QStringLiteral("disabled")));
        return;
    }
    const QString entry = line.args[1];
    bool shown = false;
    QString problem;
    // The menu is chosen from without being shown; the chosen entry's command then runs as
    // the user's choice would (and may open a window the next lines talk to).
    PopupMenuChooser previous = setPopupMenuChooser([&](QMenu *menu, const QPoint &) -> QAction * {
        shown = true;
        setPopupMenuChooser({}); // a menu shown by the entry's command is real again
        QAction *action = popupMenuEntry(menu, entry);
        if (!action) {
            QStringList entries;
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    entries << a->text();
            problem = QStringLiteral("the menu has no entry \"%1\" (entries: %2)").arg(entry, entries.join(u", "));
            return nullptr;
        }
        if (!action->isEnabled()) {
            problem = QStringLiteral("the entry \"%1\" is disabled").arg(entry);
            return nullptr;
        }
        return action;
    });
    // A failed check must be told before the chosen command runs on (it may block in a window).
    if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
        const QModelIndex index = view->currentIndex();
        const QPoint where = index.isValid() ? view->visualRect(index).center() : QPoint(5, 5);
        simulateRightClick(view->viewport(), where);
    } else {
        simulateRightClick(w, w->rect().center());
    }
    setPopupMenuChooser(std::move(previous));
    if (!shown)
        fail(line, QStringLiteral("%1 showed no pop-up menu").arg(line.args[0]));
    else if (!problem.isEmpty())
        fail(line, problem);
    else
        pass();
}

} // namespace dmgclr::host
