#pragma once

// The one reader of a clearing's report data, shared by the text report and the report
// engine's preview: the clearing's header and its items, one row per item. Values are bound;
// nothing of the user's text ever becomes part of a statement.

#include "database/Database.h"

#include <QString>

#include <memory>

namespace dmgclr {

// The clearing's header from the clearing view: the columns dchclearingno, dchclearingdate,
// dchclearingdoneby, dchRemarks, dchcancelled and dchCancelledRemarks; no row when the
// clearing is not the shop's.
std::unique_ptr<Recordset> openClearingReportHeader(Connection &connection, qint32 clearingId, qint32 shopId);

// The statement of the clearing's items, one row per item, in the order orderClause gives
// (" order by ..." or empty): the columns UnitCode, itemcode, dchclearingid, dchclearingno,
// dchclearingdate, dchclearingdoneby, dchRemarks, itemdescription, BeforeVerify (the damaged
// quantity), AfterVerify (the quantity cleared), itemrate and dcditemid.
QString clearingReportItemsQuery(qint32 clearingId, qint32 shopId, const QString &orderClause);

// The statement that counts the rows of clearingReportItemsQuery (one column, the count),
// without grouping them by the header's columns, which are one header row's.
QString clearingReportItemCountQuery(qint32 clearingId, qint32 shopId);

// Why each detail row was cleared and what it cost, in key order (item, shipment): the item
// id, the row's reason (else the clearing's, else "Not given") and its value at the cost
// frozen when it was saved (today's cost for a row saved without one).
std::unique_ptr<Recordset> openClearingReportLineValues(Connection &connection, qint32 clearingId, qint32 shopId);

} // namespace dmgclr
