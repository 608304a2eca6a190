/*
 * Keeps one notice label in a function-local static. The first time a wait passes a second,
 * showLockWait creates the label on the window in front. After that it refreshes the label's text
 * and repaints the window at most every 250 ms, and endLockWait deletes the label. The QPointer
 * goes null if the window is destroyed and takes the label with it.
 */
#include "widgets/LockWaitNotice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace dmgclr {

namespace {

constexpr qint64 ShowAfterMs = 1000;
constexpr qint64 RepaintEveryMs = 250;

struct NoticeState {
    QPointer<QLabel> label;
    QElapsedTimer sincePaint;
};

NoticeState &state()
{
    static NoticeState s;
    return s;
}

QWidget *windowInFront()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return nullptr;
}

} // namespace

void showLockWait(qint64 waitedMs)
{
    // Waits under a second, or calls with no application, show nothing.
    if (waitedMs < ShowAfterMs || !qApp)
        return;
    NoticeState &s = state();
    // Throttles the repaints: within 250 ms of the last paint a call returns at once while the
    // label exists.
    if (s.sincePaint.isValid() && s.sincePaint.elapsed() < RepaintEveryMs && s.label)
        return;
    // Once made, the label stays on its first window even if another window comes to the front.
    QWidget *window = s.label ? s.label->window() : windowInFront();
    if (!window)
        return;
    if (!s.label) {
        s.label = new QLabel(window);
        s.label->setObjectName(QStringLiteral("lblLockWait"));
        s.label->setAutoFillBackground(true);
        s.label->setMargin(6);
        QPalette p = s.label->palette();
        p.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xC2));
        p.setColor(QPalette::WindowText, QColor(0x1E, 0x1E, 0x1E));
        s.label->setPalette(p);
    }
    s.label->setText(QObject::tr("Waiting for another till to finish with the data\u2026 %1 s")
                         .arg(waitedMs / 1000));
    s.label->adjustSize();
    const int width = std::min(window->width(), s.label->sizeHint().width());
    // Placed at the window's bottom-left, no wider than the window.
    s.label->setGeometry(0, window->height() - s.label->sizeHint().height(), width, s.label->sizeHint().height());
    s.label->show();
    s.label->raise();
    // Painted now: the thread waits and no event is processed meanwhile.
    window->repaint();
    s.sincePaint.start();
}

void endLockWait()
{
    NoticeState &s = state();
    // Invalidated so that the next wait's first call is not throttled by this wait's last paint.
    s.sincePaint.invalidate();
    if (s.label) {
        QWidget *window = s.label->window();
        delete s.label;
        if (window)
            window->update();
    }
}

QLabel *lockWaitNotice()
{
    return state().label.data();
}

} // namespace dmgclr
