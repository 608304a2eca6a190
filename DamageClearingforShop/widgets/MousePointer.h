#pragma once

// Mouse pointers as the platform sets them: for the whole screen (an application-wide
// override cursor) or for one window or control. The screen pointer is a state, not a
// stack: setting Hourglass twice and Default once leaves no override behind, so a failure
// path that restores Default can never leave the hourglass stuck.

class QWidget;

namespace dmgclr {

enum class Pointer { Default = 0, Arrow = 1, Hourglass = 11 };

void setScreenPointer(Pointer pointer);
Pointer screenPointer();

// A window's or control's own pointer (Default: the parent's).
void setWidgetPointer(QWidget *widget, Pointer pointer);
Pointer widgetPointer(const QWidget *widget);

// Shows the given screen pointer for its lifetime and then the default one.
class ScreenPointerScope {
public:
    explicit ScreenPointerScope(Pointer pointer = Pointer::Hourglass) { setScreenPointer(pointer); }
    ~ScreenPointerScope() { setScreenPointer(Pointer::Default); }
    ScreenPointerScope(const ScreenPointerScope &) = delete;
    ScreenPointerScope &operator=(const ScreenPointerScope &) = delete;
};

} // namespace dmgclr
