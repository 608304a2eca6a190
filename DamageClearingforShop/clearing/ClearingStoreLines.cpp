// The clearing store's reading of detail lines with their values, and the loss sums over the
// clearings in force.

#include "clearing/ClearingStore.h"

#include "base/Convert.h"
#include "database/Database.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace dmgclr {

namespace {

QString shopList(const QList<qint32> &shops)
{
    QStringList ids;
    for (qint32 id : shops)
        ids.append(QString::number(id));
    return ids.join(u',');
}

// The days as 'yyyymmdd' (digits only, never user text): compared with the date column as
// that day's midnight, so the date's index serves the range on both engines. (A bound
// parameter is compared as text without regard to case, which no index of the date serves.)
QString compactDay(const QDate &day)
{
    return day.toString(u"yyyyMMdd"_s);
}

// The clearing lines in force of some shops: the joins every grouping shares. A line without
// a value row (never saved through the reasons) is valued at today's cost.
const QString kLines =
    u" from LOsShopDamageClearingHeader h"
    " join LOsShopDamageClearingDetails d on d.dcdclearingid = h.dchclearingid and d.dcdshopid = h.dchshopid"
    " left join LOsShopDamageClearingLine l on l.dclclearingid = d.dcdclearingid and l.dclshopid = d.dcdshopid"
    " and l.dclitemid = d.dcditemid and l.dclShipmentID = d.dcdShipmentID"_s;
// Today's cost is read only for a line without a frozen one (isnull evaluates its second
// argument only then), so the lines that have one cost no lookup.
const QString kValue =
    u"sum(d.dcdwriteoffqty * isnull(l.dclunitcost, (select isnull(ai.itemrate,0) * (1 + isnull(cs.RevisedCostPricePercent,0) / 100.0)"
    " from aItem ai left join ashops cs on cs.shopid = d.dcdshopid where ai.itemid = d.dcditemid)))"_s;

QString keyExpression(LossKey key)
{
    switch (key) {
    case LossKey::None:
        return {};
    case LossKey::ReasonApplied:
        // The reason that applied when the line was saved, kept on the line: no join.
        return u"isnull(l.dclreasonapplied, 0)"_s;
    case LossKey::Item:
        return u"d.dcditemid"_s;
    case LossKey::Department:
        return u"isnull(s.DepartmentID, 0)"_s;
    case LossKey::Shop:
        return u"h.dchshopid"_s;
    }
    return {};
}

} // namespace

QList<ClearingLineValue> ClearingStore::lineValues(Connection &connection, qint32 clearingId, qint32 shopId)
{
    QList<ClearingLineValue> lines;
    auto rs = connection.open(
        u"select d.dcditemid, d.dcdShipmentID, d.dcdwriteoffqty, l.dclreasonid, l.dclnote, l.dclunitcost, "
        "l.dclclearingid, l.dclvaluedqty from LOsShopDamageClearingDetails d left join LOsShopDamageClearingLine l "
        "on l.dclclearingid = d.dcdclearingid and l.dclshopid = d.dcdshopid and l.dclitemid = d.dcditemid "
        "and l.dclShipmentID = d.dcdShipmentID where d.dcdclearingid = ? and d.dcdshopid = ? "
        "order by d.dcditemid, d.dcdShipmentID"_s,
        CursorType::ForwardOnly, LockType::ReadOnly, {clearingId, shopId});
    for (; !rs->eof(); rs->moveNext()) {
        ClearingLineValue line;
        line.itemId = qint32(rs->fieldNumber(0));
        line.shipmentId = qint32(rs->fieldNumber(1));
        line.writeOffQty = rs->fieldNumber(2);
        if (!rs->fieldIsNull(3))
            line.reasonId = qint32(rs->fieldNumber(3));
        if (!rs->fieldIsNull(4))
            line.note = convert::toText(rs->field(4));
        line.hasValueRow = !rs->fieldIsNull(6);
        if (line.hasValueRow) {
            line.unitCost = rs->fieldNumber(5);
            line.valuedQty = rs->fieldNumber(7);
        }
        lines.append(line);
    }
    rs->close();
    return lines;
}

QList<LossSum> ClearingStore::lossSums(Connection &connection, LossKey key, const QList<qint32> &shops,
                                       const QDate &from, const QDate &to)
{
    const QString keySql = keyExpression(key);
    QString sql = u"select "_s + (keySql.isEmpty() ? u"0"_s : keySql) + u", sum(d.dcdwriteoffqty), "_s + kValue
                  + u", count(distinct h.dchclearingid)"_s + kLines;
    if (key == LossKey::Department)
        sql += u" left join ashops s on s.shopid = h.dchshopid"_s;
    sql += u" where h.dchcancelled = 0 and h.dchshopid in ("_s + shopList(shops) + u") and h.dchclearingdate >= '"_s
           + compactDay(from) + u"' and h.dchclearingdate < '"_s + compactDay(to) + u"'"_s;
    if (!keySql.isEmpty())
        sql += u" group by "_s + keySql;

    QList<LossSum> sums;
    auto rs = connection.open(sql);
    for (; !rs->eof(); rs->moveNext()) {
        LossSum sum;
        sum.clearings = rs->field(3).toInt();
        if (sum.clearings == 0)
            continue; // the aggregate over no line
        sum.key = rs->field(0).toInt();
        sum.quantity = convert::toDouble(rs->field(1));
        sum.value = convert::toDouble(rs->field(2));
        sums.append(sum);
    }
    rs->close();
    return sums;
}

ClearingStore::ClearingCounts ClearingStore::clearingCounts(Connection &connection, const QList<qint32> &shops,
                                                            const QDate &from, const QDate &to)
{
    auto rs = connection.open(u"select isnull(sum(case when dchcancelled = 0 then 1 else 0 end),0), "
                              "isnull(sum(case when dchcancelled = 0 then 0 else 1 end),0) from LOsShopDamageClearingHeader h "
                              "where h.dchshopid in ("_s
                              + shopList(shops) + u") and h.dchclearingdate >= '"_s + compactDay(from)
                              + u"' and h.dchclearingdate < '"_s + compactDay(to) + u"'"_s);
    ClearingCounts counts;
    counts.inForce = rs->field(0).toInt();
    counts.cancelled = rs->field(1).toInt();
    rs->close();
    return counts;
}

} // namespace dmgclr
