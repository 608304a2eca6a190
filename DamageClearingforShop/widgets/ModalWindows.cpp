/*
 * showModal runs a dialog's own exec loop in front of its owner. ModalWatcher filters every
 * application event and picks out the non-spontaneous Show events of modal windows. For each one
 * it queues a call to act, which therefore runs once that window's exec loop is running. act hands
 * the window to the oldest queued action, or records the window and closes it when no action is
 * queued.
 */
#include "widgets/ModalWindows.h"

#include "base/ModuleError.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace dmgclr {

int showModal(QDialog *dialog, QWidget *owner)
{
    if (!dialog)
        return QDialog::Rejected;
    // Tells whether the dialog was deleted while exec ran.
    QPointer<QDialog> guard(dialog);
    if (dialog->parentWidget() != owner)
        dialog->setParent(owner, dialog->windowFlags() | Qt::Dialog);
    dialog->setWindowModality(Qt::ApplicationModal);
    // The result is taken when the dialog finishes, so it survives a dialog that deletes
    // itself on closing.
    int finished = QDialog::Rejected;
    bool done = false;
    const QMetaObject::Connection connection =
        QObject::connect(dialog, &QDialog::finished, dialog, [&finished, &done](int result) {
            finished = result;
            done = true;
        });
    const int result = dialog->exec();
    // The lambda captures locals by reference, so it is cut off before they go out of scope.
    if (guard)
        QObject::disconnect(connection);
    if (done)
        return finished;
    // A dialog deleted without emitting finished counts as Rejected.
    return guard ? result : int(QDialog::Rejected);
}

ModalWatcher::ModalWatcher(QObject *parent) : QObject(parent)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

ModalWatcher::~ModalWatcher()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void ModalWatcher::onModalShown(Action action)
{
    m_actions.push_back(std::move(action));
}

bool ModalWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // Spontaneous Show events come from the window system rather than from showing the window, so
    // they are ignored.
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->isModal()) {
            m_shown.append(widget->windowTitle());
            // Act once the window's own event loop runs.
            QMetaObject::invokeMethod(this, [this, window = QPointer<QWidget>(widget)] { act(window); },
                                      Qt::QueuedConnection);
        }
    }
    // The event is never consumed; the window still gets it.
    return QObject::eventFilter(watched, event);
}

void ModalWatcher::act(QPointer<QWidget> window)
{
    // The window may have closed or been deleted before the queued call ran.
    if (!window || !window->isVisible())
        return;
    auto close = [&window] {
        if (!window)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(window.data()))
            dialog->reject();
        else
            window->close();
    };
    if (m_actions.empty()) {
        m_unexpected.append(window->windowTitle());
        // Closed only under CloseUnexpected; it is recorded in unexpected() either way.
        if (m_policy == CloseUnexpected)
            close();
        return;
    }
    // Actions run first in, first out, one per modal window.
    Action action = std::move(m_actions.front());
    m_actions.pop_front();
    try {
        action(window.data());
    } catch (...) {
        // Any exception is caught. Its text is taken from currentError(), and the window is closed
        // so the test does not hang.
        m_failures.append(currentError().description());
        close();
    }
}

} // namespace dmgclr
