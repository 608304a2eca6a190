/*
 * An application-wide event filter turns Return or keypad Enter on a focused, enabled push or tool
 * button into a click. It then consumes the key so nothing else handles it.
 */
#include "widgets/EnterPressesButtons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace dmgclr {

namespace {

class EnterFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Keypad Enter carries KeypadModifier, so that modifier alone is allowed; any other
        // modifier leaves the key alone.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // Check boxes and radio buttons are excluded; only push and tool buttons react.
        if (!button || !(qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button)))
            return false;
        if (!button->hasFocus() || !button->isEnabled() || button->property(EnterMovesOnProperty).toBool())
            return false;
        button->click();
        return true;
    }
};

} // namespace

void installEnterPressesButtons()
{
    // The QPointer becomes null if the filter is destroyed with its application, so a later call
    // installs a new one; without an application nothing is installed.
    static QPointer<EnterFilter> filter;
    if (!filter && qApp) {
        filter = new EnterFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

} // namespace dmgclr
