/*
 * Reads a shop's close date, tells whether a process date falls in the closed period, and words
 * the message for a save refused for that reason.
 */
#include "module/ClosedPeriod.h"

#include "base/Convert.h"

namespace dmgclr {

using namespace Qt::StringLiterals;

QDate shopCloseDate(Connection &connection, qint32 shopId)
{
    auto rs = connection.open(u"select closedate from vwshopCloseDate where shopid = ?"_s, CursorType::ForwardOnly,
                              LockType::ReadOnly, {shopId});
    // No row or a null date gives an invalid QDate, which inClosedPeriod treats as having no
    // closed period.
    if (rs->eof())
        return {};
    const QVariant value = rs->field(0);
    return value.isNull() ? QDate() : convert::toDate(value).date();
}

bool inClosedPeriod(const QDateTime &processDate, const QDate &closeDate)
{
    // The period is closed at or before midnight at the start of the close day: 00:00 on that day
    // is closed, 00:01 is not.
    return closeDate.isValid() && !(processDate > QDateTime(closeDate, QTime(0, 0)));
}

QString closedPeriodMessage(const QDateTime &processDate, const QDate &closeDate)
{
    return u"Nothing was saved: the process date %1 is not after the shop's close date %2. That period is closed, "
           "and a clearing saved in it would never be listed again. Log in with a process date after %2."_s
        .arg(processDate.date().toString(u"dd/MM/yyyy"_s), closeDate.toString(u"dd/MM/yyyy"_s));
}

} // namespace dmgclr
