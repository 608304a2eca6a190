#include "report/ClearingReportSource.h"

namespace dmgclr {

using namespace Qt::StringLiterals;

std::unique_ptr<Recordset> openClearingReportHeader(Connection &connection, qint32 clearingId, qint32 shopId)
{
    return connection.open(u"select dchclearingno, dchclearingdate, dchclearingdoneby, dchRemarks, dchcancelled, "_s
                           u"dchCancelledRemarks from vwshopdamageclearing where dchclearingid=? and dchshopid=?"_s,
                           CursorType::ForwardOnly, LockType::ReadOnly, {clearingId, shopId});
}

QString clearingReportItemsQuery(qint32 clearingId, qint32 shopId, const QString &orderClause)
{
    return u"select min(UnitCode) UnitCode, ai.itemcode, dchclearingid, dchclearingno, "_s
           u"dchclearingdate, dchclearingdoneby, "_s
           u" dchRemarks, v.itemdescription, sum(dcdAvailableQty) BeforeVerify, "_s
           u" sum(dcdWriteOffQty) AfterVerify, max(isnull(itemrate,0)) itemrate "_s
           u" from losShopDamageClearingHeader, losShopDamageClearingDetails, aItem ai, "_s
           u" vwitemdescriptionPrint v, aUnit u "_s
           u" where dchclearingid = dcdclearingid and dchshopid = dcdshopid "_s
           u" and ai.itemid = dcditemid and ai.itemid = v.itemid "_s
           u" and ai.UnitsId = u.UnitId"_s
           u" and dchclearingid="_s
           + QString::number(clearingId) + u" and dchshopid="_s + QString::number(shopId)
           + u" group by dchshopid, dchclearingid, dcdclearingid,  "_s
             u" dcditemid, v.itemdescription, ai.itemcode, dchclearingno, "_s
             u" dchclearingdate, dchclearingdoneby , "_s
             u" dchRemarks "_s
           + orderClause;
}

} // namespace dmgclr
