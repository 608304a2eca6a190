#pragma once

// The shop's closed period. A clearing is dated with the process date and the browse list
// shows only clearings after the shop's close date (compared as midnight of its day): a
// clearing saved with a process date that is not after it would never be listed again.
// Saving is refused there with a message; browsing, printing and cancelling go on.

#include "database/Database.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace dmgclr {

// The shop's close date (vwshopCloseDate); invalid when the shop has none. A failed read raises.
QDate shopCloseDate(Connection &connection, qint32 shopId);

// Whether a clearing dated processDate would lie in the closed period (not after the close date).
bool inClosedPeriod(const QDateTime &processDate, const QDate &closeDate);

// The message for a save refused in the closed period.
QString closedPeriodMessage(const QDateTime &processDate, const QDate &closeDate);

} // namespace dmgclr
