#pragma once

// Message boxes as the platform's MsgBox shows them: a prompt, a style made of one button set,
// one icon and one default button added together, and a caption; the answer is the button
// pressed. Every box goes through the current handler: the host installs QtMessageBoxHandler
// (gui) so the user sees real boxes; tests and scripts install ScriptedMessageBoxes, which
// answers from a queue. With no handler installed a box is recorded, logged with qWarning
// and answered with its default button, so nothing ever blocks.

#include <QList>
#include <QString>

#include <deque>
#include <functional>

namespace dmgclr {

// Button sets.
inline constexpr int vbOKOnly = 0;
inline constexpr int vbOKCancel = 1;
inline constexpr int vbAbortRetryIgnore = 2;
inline constexpr int vbYesNoCancel = 3;
inline constexpr int vbYesNo = 4;
inline constexpr int vbRetryCancel = 5;
// Icons.
inline constexpr int vbCritical = 16;
inline constexpr int vbQuestion = 32;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;
// Default button.
inline constexpr int vbDefaultButton1 = 0;
inline constexpr int vbDefaultButton2 = 256;
inline constexpr int vbDefaultButton3 = 512;
// Answers.
inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;
inline constexpr int vbAbort = 3;
inline constexpr int vbRetry = 4;
inline constexpr int vbIgnore = 5;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

// The parts of a style value.
int msgBoxButtonSet(int style);           // 0..5
int msgBoxIcon(int style);                // 0, 16, 32, 48 or 64
QList<int> msgBoxButtons(int style);      // the answers of the buttons, left to right
int msgBoxDefaultAnswer(int style);       // the answer of the default button

// One box as it was shown.
struct ShownMessageBox {
    QString text;
    int style = 0;
    QString title;
    int answer = 0;
};

class MessageBoxHandler {
public:
    virtual ~MessageBoxHandler() = default;
    // Shows the box and answers the button pressed (vbOK ... vbNo).
    virtual int show(const QString &prompt, int style, const QString &title) = 0;
};

// The current handler of the calling thread (nullptr: the built-in recorder).
MessageBoxHandler *messageBoxHandler();
// Installs a handler (nullptr: back to the built-in recorder); answers the one it replaces.
MessageBoxHandler *setMessageBoxHandler(MessageBoxHandler *handler);

// Installs a handler for its lifetime and then puts the previous one back.
class MessageBoxHandlerScope {
public:
    explicit MessageBoxHandlerScope(MessageBoxHandler &handler)
        : m_previous(setMessageBoxHandler(&handler)) {}
    ~MessageBoxHandlerScope() { setMessageBoxHandler(m_previous); }
    MessageBoxHandlerScope(const MessageBoxHandlerScope &) = delete;
    MessageBoxHandlerScope &operator=(const MessageBoxHandlerScope &) = delete;

private:
    MessageBoxHandler *m_previous;
};

// Shows a message box through the current handler.
int MsgBox(const QString &prompt, int buttonsAndIcon = vbOKOnly, const QString &title = {});

// Boxes answered by the built-in recorder (no handler installed), oldest first.
const QList<ShownMessageBox> &unhandledMessageBoxes();
void clearUnhandledMessageBoxes();

// Answers boxes from a queue and records every box shown. When the queue is empty the box is
// answered with its default button and also listed in unanswered(), so a test can tell
// that a box it did not expect came up. An answer that is not one of the box's buttons is
// still given (the caller sees it), and the box is listed in mismatched().
class ScriptedMessageBoxes : public MessageBoxHandler {
public:
    ScriptedMessageBoxes() = default;
    ScriptedMessageBoxes(std::initializer_list<int> answers) : m_answers(answers) {}

    // Queues answers for the next boxes, in order.
    void enqueue(int answer) { m_answers.push_back(answer); }
    void enqueue(std::initializer_list<int> answers) { m_answers.insert(m_answers.end(), answers); }
    // Answers every further box through this function instead of the queue (when set).
    void setResponder(std::function<int(const ShownMessageBox &)> responder) { m_responder = std::move(responder); }

    int show(const QString &prompt, int style, const QString &title) override;

    const QList<ShownMessageBox> &shown() const { return m_shown; }
    int count() const { return int(m_shown.size()); }
    QString lastText() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    const ShownMessageBox &last() const { return m_shown.last(); }   // only when count() > 0
    const QList<ShownMessageBox> &unanswered() const { return m_unanswered; }
    const QList<ShownMessageBox> &mismatched() const { return m_mismatched; }
    int pendingAnswers() const { return int(m_answers.size()); }
    void clear();

private:
    std::deque<int> m_answers;
    std::function<int(const ShownMessageBox &)> m_responder;
    QList<ShownMessageBox> m_shown;
    QList<ShownMessageBox> m_unanswered;
    QList<ShownMessageBox> m_mismatched;
};

} // namespace dmgclr
