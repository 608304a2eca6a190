#include "scriptrunner/SimulatedInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

// The window system's shortcut dispatch for a key about to reach an object (exported by
// Qt Gui; Qt's own key simulation calls it the same way): answers true when a shortcut took
// the key.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace dmgclr::host {

namespace {

ulong nextTimestamp()
{
    static ulong timestamp = 0;
    return ++timestamp;
}

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons)
{
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    const QPointF scene(widget->window()->mapFromGlobal(widget->mapToGlobal(at)));
    QMouseEvent event(type, local, scene, global, Qt::LeftButton, buttons, Qt::NoModifier);
    event.setTimestamp(nextTimestamp());
    QApplication::sendEvent(widget, &event);
}

// The key code a character is reported with: its upper-case form, as keyboards report
// letters (Qt's key codes for Latin-1 are the characters themselves).
Qt::Key keyOf(const QString &character)
{
    const QString upper = character.toUpper();
    const char32_t code = upper.isEmpty() ? 0 : upper.toUcs4().value(0);
    if (code == 0)
        return Qt::Key_unknown;
    if (code == u'\n' || code == u'\r')
        return Qt::Key_Return;
    if (code == u'\t')
        return Qt::Key_Tab;
    return Qt::Key(code);
}

} // namespace

void simulateClick(QWidget *widget, const QPoint &at, bool doubleClick)
{
    QPointer<QWidget> target(widget);
    sendMouse(target, QEvent::MouseButtonPress, at, Qt::LeftButton);
    if (target)
        sendMouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
    if (doubleClick && target) {
        sendMouse(target, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        if (target)
            sendMouse(target, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
}

void simulateKey(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QPointer<QWidget> target(widget);
    const ulong timestamp = nextTimestamp();
    if (qt_sendShortcutOverrideEvent(target, timestamp, key, modifiers, text))
        return;
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    press.setTimestamp(timestamp);
    QApplication::sendEvent(target, &press);
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    release.setTimestamp(nextTimestamp());
    QApplication::sendEvent(target, &release);
}

void simulateTyping(QWidget *widget, const QString &text)
{
    QPointer<QWidget> target(widget);
    for (qsizetype i = 0; i < text.size() && target; ++i) {
        // A character outside the basic plane is one keystroke of two UTF-16 units.
        const qsizetype length = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString character = text.mid(i, length);
        i += length - 1;
        const Qt::KeyboardModifiers modifiers =
            character != character.toLower() ? Qt::ShiftModifier : Qt::NoModifier;
        simulateKey(target, keyOf(character), modifiers, character);
    }
}

} // namespace dmgclr::host
