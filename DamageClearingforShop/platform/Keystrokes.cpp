/*
 * Translates Qt key events into the platform's key codes, character codes and Shift-argument bits,
 * and posts a simulated Tab keystroke. The three translators are pure functions of one event or
 * one modifier set and keep no state. sendTab does not deliver anything at once: it queues a
 * lambda on the application object, and that lambda reads the focus and sends the press and
 * release when the event loop runs it.
 */
#include "platform/Keystrokes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

namespace dmgclr {

// Each held modifier ORs in its own mask; for example Ctrl+Shift gives 1 | 2 = 3. Meta and keypad
// modifiers add nothing.
int shiftState(Qt::KeyboardModifiers modifiers)
{
    int state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= vbShiftMask;
    if (modifiers & Qt::ControlModifier)
        state |= vbCtrlMask;
    if (modifiers & Qt::AltModifier)
        state |= vbAltMask;
    return state;
}

int keyAscii(const QKeyEvent *event)
{
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // These keys answer fixed codes whatever text the event carries; Ctrl+Enter answers 10 and
    // plain Enter 13.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl ? 10 : 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Tab:
        return 9;
    default:
        break;
    }
    // Qt's letter keys are contiguous, so Ctrl+C gives Key_C - Key_A + 1 = 3.
    if (ctrl && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    const QString text = event->text();
    // Alt combinations and keys without text, such as arrows and F-keys, answer 0.
    if (text.isEmpty() || (event->modifiers() & Qt::AltModifier))
        return 0;
    // Only the first UTF-16 unit counts, and any control character still left at this point
    // answers 0.
    const char16_t c = text.at(0).unicode();
    return (c < 32 || c == 127) ? 0 : int(c);
}

int keyCode(const QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;  // Qt's codes for letters are the capitals' character codes
    // Keypad digits move to 96..105, so keypad 5 gives 96 + 5 = 101. Main-row digits keep Qt's
    // code, which equals the character code.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (event->modifiers() & Qt::KeypadModifier) ? 96 + (key - Qt::Key_0) : key;
    // Both ranges are contiguous, so F3 gives 112 + 2 = 114.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return vbKeyF1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return vbKeyBack;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab; it answers the Tab code, and the Shift shows only in
    // shiftState.
    case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Shift: return vbKeyShift;
    case Qt::Key_Control: return vbKeyControl;
    case Qt::Key_Alt: return vbKeyMenu;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Insert: return vbKeyInsert;
    case Qt::Key_Delete: return vbKeyDelete;
    // Keys that also exist on the keypad answer a different code when KeypadModifier is set.
    case Qt::Key_Period: return (event->modifiers() & Qt::KeypadModifier) ? 110 : 190;
    case Qt::Key_Minus: return (event->modifiers() & Qt::KeypadModifier) ? 109 : 189;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Slash: return (event->modifiers() & Qt::KeypadModifier) ? 111 : 191;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Apostrophe: return 222;
    // Keys not listed answer 0.
    default: return 0;
    }
}

void sendTab()
{
    // Under a plain QCoreApplication the cast yields null, so no keystroke is sent.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // The lambda runs in a later pass of the event loop, so it sees the focus as it is then, not
    // as it is now.
    QMetaObject::invokeMethod(
        app,
        [] {
            QObject *target = QGuiApplication::focusObject();
            // With nothing focused at delivery time, nothing is sent.
            if (!target)
                return;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
            QCoreApplication::sendEvent(target, &press);
            // The focus is read again after the press, because the press may have moved it; the
            // release goes to whichever object holds the focus now.
            if (QObject *now = QGuiApplication::focusObject()) {
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
                QCoreApplication::sendEvent(now, &release);
            }
        },
        Qt::QueuedConnection);
}

} // namespace dmgclr
