#pragma once

// basShopClearing's helpers for the windows' input controls.

#include <QString>

class QWidget;

namespace dmgclr {

// Enter (13) sends one simulated Tab stroke, queued to the control that has the focus, so
// the focus moves on to the next control in tab order once the calling event has returned.
// The key code is left as it is; every other key is ignored.
void EnterAsTab(qint16 &keyAscii);

// Whether the control holds a value. A text box (line edit, plain or rich text edit) whose
// text is blank, or a combo box with nothing or its first entry chosen, does not: the
// message is shown (information icon, OK button, the caption), the control gets the focus
// and the answer is false. Any other control answers true. A control that cannot take the
// focus (hidden or disabled) raises error 5 after the message; no control raises 91.
bool fnCheckRequired(QWidget *control, const QString &message, const QString &caption);

} // namespace dmgclr
