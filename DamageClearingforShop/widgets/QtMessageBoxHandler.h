#pragma once

// Shows message boxes as real QMessageBox windows: the caption (the application's name when
// empty), the icon, the buttons and the default button of the style, owned by the active
// modal window (or the active window). Esc answers Cancel where the box has one and OK on
// an OK-only box. The host installs it once:
//     QtMessageBoxHandler boxes;
//     MessageBoxHandlerScope scope(boxes);

#include "base/MsgBox.h"

namespace dmgclr {

class QtMessageBoxHandler : public MessageBoxHandler {
public:
    int show(const QString &prompt, int style, const QString &title) override;
};

} // namespace dmgclr
