/*
 * Supplies the database reads behind the clearing report. The header and line-value readers bind
 * the clearing and shop ids and return open forward-only, read-only recordsets, which the caller
 * reads and closes. The items query is returned as text with both ids written into it as numbers,
 * so a caller can add its own order clause. A matching count query returns the number of item rows
 * it would give.
 */
#include "report/ClearingReportSource.h"

namespace dmgclr {

using namespace Qt::StringLiterals;

// Fields are read by position by ClearingReportData::load: number, date, done by, remarks, cancel
// flag, cancel remarks.
std::unique_ptr<Recordset> openClearingReportHeader(Connection &connection, qint32 clearingId, qint32 shopId)
{
    return connection.open(u"select dchclearingno, dchclearingdate, dchclearingdoneby, dchRemarks, dchcancelled, "_s
                           u"dchCancelledRemarks from vwshopdamageclearing where dchclearingid=? and dchshopid=?"_s,
                           CursorType::ForwardOnly, LockType::ReadOnly, {clearingId, shopId});
}

// Returns one row per item of the clearing, with the available and write-off quantities summed
// over its detail lines, the smallest unit code and the highest rate. orderClause is appended
// after the group-by, so it needs its own leading blank, as in " order by dcditemid".
QString clearingReportItemsQuery(qint32 clearingId, qint32 shopId, const QString &orderClause)
{
    return u"select min(UnitCode) UnitCode, ai.itemcode, dchclearingid, dchclearingno, "_s
           u"dchclearingdate, dchclearingdoneby, "_s
           u" dchRemarks, v.itemdescription, sum(dcdAvailableQty) BeforeVerify, "_s
           u" sum(dcdWriteOffQty) AfterVerify, max(isnull(itemrate,0)) itemrate, dcditemid "_s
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

QString clearingReportItemCountQuery(qint32 clearingId, qint32 shopId)
{
    // The same rows and the same groups: the items query groups by the header's columns too,
    // but the clearing and shop are given and the clearing id is the header's key, so those
    // are the same in every row and split no group; what is left to group by is the item's.
    return u"select count(*) from (select dcditemid from losShopDamageClearingHeader, "_s
           u" losShopDamageClearingDetails, aItem ai, vwitemdescriptionPrint v, aUnit u "_s
           u" where dchclearingid = dcdclearingid and dchshopid = dcdshopid "_s
           u" and ai.itemid = dcditemid and ai.itemid = v.itemid "_s
           u" and ai.UnitsId = u.UnitId"_s
           u" and dchclearingid="_s
           + QString::number(clearingId) + u" and dchshopid="_s + QString::number(shopId)
           + u" group by dcditemid, v.itemdescription, ai.itemcode) counted"_s;
}

// Returns one row per detail line, ordered by item and shipment. The reason is the line's own,
// else the clearing's, else "Not given". The value is the write-off quantity times the line's
// saved unit cost; without one, the item rate is raised by the shop's revised cost percent.
// Example: rate 10, percent 20 and quantity 3 give 3 × 10 × 1.2 = 36.
std::unique_ptr<Recordset> openClearingReportLineValues(Connection &connection, qint32 clearingId, qint32 shopId)
{
    return connection.open(
        u"select d.dcditemid, isnull(rl.reasontext, isnull(rc.reasontext, 'Not given')), "
        "d.dcdwriteoffqty * isnull(l.dclunitcost, isnull(ai.itemrate,0) * (1 + isnull(s.RevisedCostPricePercent,0) / 100.0)) "
        "from LOsShopDamageClearingDetails d join aItem ai on ai.itemid = d.dcditemid "
        "left join ashops s on s.shopid = d.dcdshopid "
        "left join LOsShopDamageClearingLine l on l.dclclearingid = d.dcdclearingid and l.dclshopid = d.dcdshopid "
        "and l.dclitemid = d.dcditemid and l.dclShipmentID = d.dcdShipmentID "
        "left join LOsShopDamageClearingReason c on c.dcrclearingid = d.dcdclearingid and c.dcrshopid = d.dcdshopid "
        "left join LOsDamageReason rl on rl.companyid = s.companyid and rl.reasonid = l.dclreasonid "
        "left join LOsDamageReason rc on rc.companyid = s.companyid and rc.reasonid = c.dcrreasonid "
        "where d.dcdclearingid=? and d.dcdshopid=? order by d.dcditemid, d.dcdShipmentID"_s,
        CursorType::ForwardOnly, LockType::ReadOnly, {clearingId, shopId});
}

} // namespace dmgclr
