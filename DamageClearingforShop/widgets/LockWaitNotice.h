#pragma once
// What the clerk sees while a statement waits for a lock another till holds: after about a
// second, a line at the foot of the window in front says so and how long it has waited,
// and the window is painted again while the wait lasts (the wait itself runs on the user
// interface's thread and would otherwise leave a blank, frozen window). The wait's outcome
// is not changed; the notice goes when the wait is over.

#include <QtGlobal>

class QLabel;

namespace dmgclr {

// The wait so far, in milliseconds (called again and again while it lasts).
void showLockWait(qint64 waitedMs);
// The wait is over.
void endLockWait();
// The notice while it is shown, else null (tests look at it).
QLabel *lockWaitNotice();

} // namespace dmgclr
