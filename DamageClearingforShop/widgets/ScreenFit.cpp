/*
 * Shrinks and recentres top-level windows that would not fit the free area of their screen.
 * installScreenFit installs one application-wide event filter. On each Show event, the filter fits
 * a QDialog or QMainWindow window once and marks it with a dynamic property so that later shows
 * leave it alone. fitWindowToScreen works out the room left after the window frame. Only when the
 * size or the minimum exceeds that room does it lower the minimum, resize through fittedWindowSize
 * and centre the window.
 */
#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace dmgclr {

namespace {

constexpr char FittedProperty[] = "dmgclrFittedToScreen";

class ScreenFitFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && !widget->property(FittedProperty).toBool()
                && (qobject_cast<QDialog *>(widget) || qobject_cast<QMainWindow *>(widget))) {
                widget->setProperty(FittedProperty, true);
                fitWindowToScreen(widget);
            }
        }
        // Always false, so the Show event still reaches the window after it is fitted.
        return false;
    }
};

} // namespace

QSize fittedWindowSize(QSize wanted, QSize minimum, QSize room)
{
    // The minimum is first clamped to the room: wanted 1400x900, minimum 1200x700 and room
    // 1000x800 give floor 1000x700 and result 1000x800.
    const QSize floor = minimum.boundedTo(room);
    return wanted.boundedTo(room).expandedTo(floor);
}

void fitWindowToScreen(QWidget *window)
{
    if (!window || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    // The frame (title bar and borders) is known once the window is shown; before that a
    // usual frame is assumed.
    QSize frame = window->frameGeometry().size() - window->geometry().size();
    if (frame.width() <= 0 && frame.height() <= 0)
        frame = QSize(8, 32);
    // Keeps at least 200x150 of room even when the reported free area less the frame is smaller.
    const QSize room = (free.size() - frame).expandedTo(QSize(200, 150));
    if (window->width() <= room.width() && window->height() <= room.height()
        && window->minimumWidth() <= room.width() && window->minimumHeight() <= room.height())
        return;
    window->setMinimumSize(window->minimumSize().boundedTo(room));
    const QSize size = fittedWindowSize(window->size(), window->minimumSizeHint(), room);
    window->resize(size);
    const int x = free.x() + std::max(0, (free.width() - size.width() - frame.width()) / 2);
    const int y = free.y() + std::max(0, (free.height() - size.height() - frame.height()) / 2);
    window->move(x, y);
}

void installScreenFit()
{
    // A single filter parented to qApp serves every call; the QPointer turns null if qApp deletes
    // it, so a later call can create a new one.
    static QPointer<ScreenFitFilter> filter;
    if (!filter && qApp)
        filter = new ScreenFitFilter(qApp);
    if (filter)
        qApp->installEventFilter(filter);
}

} // namespace dmgclr
