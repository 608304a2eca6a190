#pragma once

// Modal windows with an owner, and a way for tests and scripts to act inside them.
//
// showModal() shows a dialog modally in front of its owner and returns when it has closed,
// like the platform's Show vbModal, owner.
//
// ModalWatcher drives modal windows from code without ever blocking: each action queued with
// onModalShown() runs once the next modal window (a dialog, a message box) is up, from
// inside that window's own event loop, so an action may itself open a further modal window
// whose queued action then runs inside the nested loop:
//
//     ModalWatcher watcher;
//     watcher.onModalShown([](QWidget *editor) {          // runs inside the editor's exec()
//         QTest::keyClick(editor->findChild<QListView *>(), Qt::Key_F10);   // opens a dialog
//         ...                                              // continues after it has closed
//     });
//     watcher.onModalShown([](QWidget *dialog) { ...; static_cast<QDialog *>(dialog)->accept(); });
//     browse.cmdnewClick();                                // returns when the editor closes
//     QCOMPARE(watcher.pendingActions(), 0);
//
// A modal window shown when no action is queued is recorded in unexpected() and closed
// (rejected), so a forgotten window never hangs a test; set LeaveUnexpectedOpen to keep it.
// An exception thrown by an action is caught, recorded in failures() and the window closed.
//
// Without the watcher the same can be done by hand: QTimer::singleShot(0, ...) before the
// call that opens the window, and QApplication::activeModalWidget() inside the timer slot.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <functional>

class QDialog;
class QWidget;

namespace dmgclr {

// Shows the dialog modally, owned by `owner` (nullptr: no owner, in front of everything),
// and waits until it closes. Answers the result the dialog finished with (also when it
// deletes itself on closing), or QDialog::Rejected when it was deleted without finishing.
int showModal(QDialog *dialog, QWidget *owner);

class ModalWatcher : public QObject {
    Q_OBJECT
public:
    enum UnexpectedPolicy { CloseUnexpected, LeaveUnexpectedOpen };
    using Action = std::function<void(QWidget *window)>;

    explicit ModalWatcher(QObject *parent = nullptr);
    ~ModalWatcher() override;

    // Queues an action for the next modal window shown.
    void onModalShown(Action action);
    int pendingActions() const { return int(m_actions.size()); }

    void setUnexpectedPolicy(UnexpectedPolicy policy) { m_policy = policy; }

    // Window titles of every modal window seen, of those that came with no action queued,
    // and the texts of exceptions thrown by actions.
    const QStringList &shownTitles() const { return m_shown; }
    const QStringList &unexpected() const { return m_unexpected; }
    const QStringList &failures() const { return m_failures; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void act(QPointer<QWidget> window);

    std::deque<Action> m_actions;
    UnexpectedPolicy m_policy = CloseUnexpected;
    QStringList m_shown;
    QStringList m_unexpected;
    QStringList m_failures;
};

} // namespace dmgclr
