/*
 * Holds the screen pointer in a file-level variable and mirrors it onto one application override
 * cursor, tracked by overrideInstalled. Switching between non-default pointers changes that
 * override instead of stacking another. A widget's pointer is kept in a dynamic property next to
 * its cursor.
 */
#include "widgets/MousePointer.h"

#include <QGuiApplication>
#include <QWidget>

namespace dmgclr {

namespace {

Pointer screen = Pointer::Default;
bool overrideInstalled = false;
const char *const PointerProperty = "dmgclrPointer";

Qt::CursorShape shapeOf(Pointer pointer)
{
    // Every pointer except Hourglass shows the arrow.
    return pointer == Pointer::Hourglass ? Qt::WaitCursor : Qt::ArrowCursor;
}

} // namespace

void setScreenPointer(Pointer pointer)
{
    screen = pointer;
    // The state is stored even without a GUI application, so screenPointer still answers.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (pointer == Pointer::Default) {
        if (overrideInstalled)
            QGuiApplication::restoreOverrideCursor();
        overrideInstalled = false;
    } else if (overrideInstalled) {
        QGuiApplication::changeOverrideCursor(QCursor(shapeOf(pointer)));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(shapeOf(pointer)));
        overrideInstalled = true;
    }
}

Pointer screenPointer()
{
    return screen;
}

void setWidgetPointer(QWidget *widget, Pointer pointer)
{
    if (!widget)
        return;
    widget->setProperty(PointerProperty, int(pointer));
    if (pointer == Pointer::Default)
        widget->unsetCursor();
    else
        widget->setCursor(shapeOf(pointer));
}

Pointer widgetPointer(const QWidget *widget)
{
    if (!widget)
        return Pointer::Default;
    const QVariant value = widget->property(PointerProperty);
    // A widget that was never given a pointer answers Default.
    return value.isValid() ? Pointer(value.toInt()) : Pointer::Default;
}

} // namespace dmgclr
