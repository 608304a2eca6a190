/*
 * Splits a style value into its button set, icon and default button, and sends each box to the
 * calling thread's handler. With no handler installed, the box is recorded in a per-thread list,
 * logged and answered with its default button. ScriptedMessageBoxes answers first from its
 * responder, then from its queue, then with the default, and files each box in shown and at most
 * one of unanswered or mismatched.
 */
#include "base/MsgBox.h"

#include <QDebug>

namespace dmgclr {

namespace {

// Per thread: a handler installed on one thread answers no boxes of another, and each thread keeps
// its own recorder list.
thread_local MessageBoxHandler *currentHandler = nullptr;
thread_local QList<ShownMessageBox> unhandled;

} // namespace

int msgBoxButtonSet(int style)
{
    // The low four bits hold the set; values 6 to 15 fall back to OK only. Style 36 (4 + 32), for
    // example, gives 4, vbYesNo.
    const int set = style & 0x0F;
    return set <= vbRetryCancel ? set : vbOKOnly;
}

int msgBoxIcon(int style)
{
    return style & 0x70;
}

QList<int> msgBoxButtons(int style)
{
    switch (msgBoxButtonSet(style)) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

int msgBoxDefaultAnswer(int style)
{
    const QList<int> buttons = msgBoxButtons(style);
    // Style vbYesNo + vbDefaultButton3 gives index 2, past the two buttons, so the first button,
    // vbYes, answers.
    const int index = (style & 0x300) >> 8;  // 0, 1 or 2; a fourth button does not exist
    return index < buttons.size() ? buttons.at(index) : buttons.first();
}

MessageBoxHandler *messageBoxHandler()
{
    return currentHandler;
}

MessageBoxHandler *setMessageBoxHandler(MessageBoxHandler *handler)
{
    MessageBoxHandler *previous = currentHandler;
    currentHandler = handler;
    return previous;
}

int MsgBox(const QString &prompt, int buttonsAndIcon, const QString &title)
{
    if (currentHandler)
        return currentHandler->show(prompt, buttonsAndIcon, title);
    const int answer = msgBoxDefaultAnswer(buttonsAndIcon);
    unhandled.append({prompt, buttonsAndIcon, title, answer});
    qWarning().noquote() << "Message box without a handler, answered" << answer << ":" << title << "-" << prompt;
    return answer;
}

const QList<ShownMessageBox> &unhandledMessageBoxes()
{
    return unhandled;
}

void clearUnhandledMessageBoxes()
{
    unhandled.clear();
}

int ScriptedMessageBoxes::show(const QString &prompt, int style, const QString &title)
{
    ShownMessageBox box{prompt, style, title, 0};
    bool answered = true;
    if (m_responder) {
        box.answer = m_responder(box);
    } else if (!m_answers.empty()) {
        box.answer = m_answers.front();
        m_answers.pop_front();
    } else {
        box.answer = msgBoxDefaultAnswer(style);
        answered = false;
    }
    // Only the default answer marks a box unanswered. A responder's or queued answer counts as
    // given even when it is none of the box's buttons; that box is listed as mismatched instead.
    if (!answered)
        m_unanswered.append(box);
    else if (!msgBoxButtons(style).contains(box.answer))
        m_mismatched.append(box);
    m_shown.append(box);
    return box.answer;
}

void ScriptedMessageBoxes::clear()
{
    m_answers.clear();
    m_shown.clear();
    m_unanswered.clear();
    m_mismatched.clear();
}

} // namespace dmgclr
