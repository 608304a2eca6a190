#include "database/sqlite/StoredProcedures.h"

#include "database/sqlite/SqliteDialect.h"
#include "database/sqlite/SqliteConnection.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

#include <sqlite3.h>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace dmgclr {

namespace {

constexpr double QuantityTolerance = 0.0005; // quantities carry three decimals

[[noreturn]] void fail(const QString &procedure, const QString &message)
{
    throw ModuleError(ErrorNumber::CommandFailed, SqliteConnection::errorSource(),
                      procedure + u": "_s + message);
}

void expectCount(const QString &procedure, const QVariantList &params, int count)
{
    if (params.size() != count) {
        fail(procedure, u"expects %1 parameters, %2 were given."_s.arg(count).arg(params.size()));
    }
}

qint32 wholeNumber(const QString &procedure, const QVariant &value, const QString &what)
{
    bool ok = false;
    qint64 n = 0;
    if (value.isValid() && !value.isNull()) {
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = value.toDouble();
            ok = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 2147483648.0;
            n = ok ? qint64(d) : 0;
            break;
        }
        case QMetaType::QString:
            n = value.toString().trimmed().toLongLong(&ok);
            break;
        default:
            n = value.toLongLong(&ok);
        }
    }
    if (!ok || n < INT_MIN || n > INT_MAX)
        fail(procedure, u"the %1 '%2' is not a whole number."_s.arg(what, value.toString()));
    return qint32(n);
}

QString quantityText(double v)
{
    return sqldialect::decimalText(v, 38, 3).value_or(QString::number(v));
}

// spUpdateshopDamageClearing(clearingId, shopId, mode)
QVariant updateShopDamageClearing(SqliteConnection &db, const QVariantList &params)
{
    const QString name = u"spUpdateshopDamageClearing"_s;
    expectCount(name, params, 3);
    const qint32 clearingId = wholeNumber(name, params[0], u"clearing id"_s);
    const qint32 shopId = wholeNumber(name, params[1], u"shop id"_s);
    const QString mode = params[2].toString().trimmed().toUpper();
    if (mode != u"F" && mode != u"R")
        fail(name, u"the mode '%1' is unknown; \"F\" applies a clearing, \"R\" reverses it."_s.arg(params[2].toString()));
    const bool apply = mode == u"F";

    // Movements are dated with the clearing's date (now, when its header is gone).
    QVariant transDate;
    {
        auto header = db.openNative(
            u"select dchclearingdate from LOsShopDamageClearingHeader where dchclearingid = ? and dchshopid = ?"_s,
            CursorType::ForwardOnly, LockType::ReadOnly, {clearingId, shopId});
        if (!header->eof())
            transDate = header->field(0);
    }
    if (transDate.isNull() || !transDate.isValid())
        transDate = QDateTime::currentDateTime();

    // The clearing's rows move as a whole (a clearing holds each item and shipment once). The
    // stock rows move in one statement within a savepoint of their own: a row that would go
    // below zero is given no value, which the column refuses, undoing the statement; a
    // write-off whose stock row does not exist shows as fewer rows moved than the clearing
    // holds. Either way the stock is as it was, and the refusal names the first row in the
    // clearing's order that cannot move.
    const double sign = apply ? -1.0 : 1.0;
    const QString moving = u" from LOsShopDamageClearingDetails d where d.dcdclearingid = ? and d.dcdshopid = ? "
                           "and abs(d.dcdwriteoffqty) >= 0.0005"_s;
    const auto refuse = [&] {
        auto refused = db.openNative(
            u"select d.dcditemid, d.dcdShipmentID, d.dcdwriteoffqty, s.badstock "
            "from LOsShopDamageClearingDetails d left join ShopStock s on s.shopid = d.dcdshopid "
            "and s.itemid = d.dcditemid and s.shipmentid = d.dcdShipmentID "
            "where d.dcdclearingid = ? and d.dcdshopid = ? and abs(d.dcdwriteoffqty) >= 0.0005 "
            "and ((s.badstock is null and ? < 0) or round(coalesce(s.badstock, 0) + ? * d.dcdwriteoffqty, 3) < -0.0005) "
            "order by d._rowid_ limit 1"_s,
            CursorType::ForwardOnly, LockType::ReadOnly, {clearingId, shopId, sign, sign});
        if (!refused->eof()) {
            const bool found = !refused->field(3).isNull();
            const double before = found ? refused->field(3).toDouble() : 0.0;
            fail(name, u"clearing %1 cannot %2 %3 of item %4, shipment %5 in shop %6: the bad stock is %7%8."_s
                           .arg(clearingId)
                           .arg(apply ? u"write off"_s : u"put back"_s, quantityText(refused->field(2).toDouble()))
                           .arg(refused->field(0).toInt())
                           .arg(refused->field(1).toInt())
                           .arg(shopId)
                           .arg(quantityText(before), found ? QString() : u" (no stock row)"_s));
        }
    };
    int movingRows = 0;
    {
        auto count = db.openNative(u"select count(*)"_s + moving, CursorType::ForwardOnly, LockType::ReadOnly,
                                   {clearingId, shopId});
        movingRows = count->field(0).toInt();
    }
    const int savepoint = db.beginTrans();
    int moved = 0;
    try {
        moved = db.executeNative(u"update ShopStock set badstock = case when round(badstock + ? * d.dcdwriteoffqty, 3) "
                                 "< -0.0005 then null else round(badstock + ? * d.dcdwriteoffqty, 3) end"_s
                                     + moving
                                     + u" and ShopStock.shopid = d.dcdshopid and ShopStock.itemid = d.dcditemid "
                                       "and ShopStock.shipmentid = d.dcdShipmentID"_s,
                                 {sign, sign, clearingId, shopId});
    } catch (const ModuleError &e) {
        if (db.transactionLevel() != savepoint)
            throw; // the engine gave the whole transaction up
        db.rollbackTrans();
        if (e.number() == ErrorNumber::IntegrityViolation)
            refuse();
        throw;
    }
    if (apply && moved < movingRows) {
        db.rollbackTrans();
        refuse();
        fail(name, u"clearing %1 cannot write off rows without a stock row in shop %2."_s.arg(clearingId).arg(shopId));
    }
    db.commitTrans();
    // A put-back makes the stock rows it did not find (only when some were not found).
    if (!apply && moved < movingRows) {
        db.executeNative(u"insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) "
                         "select d.dcdshopid, d.dcditemid, d.dcdShipmentID, 0, round(d.dcdwriteoffqty, 3)"_s
                             + moving
                             + u" and not exists (select 1 from ShopStock s where s.shopid = d.dcdshopid "
                               "and s.itemid = d.dcditemid and s.shipmentid = d.dcdShipmentID)"_s,
                         {clearingId, shopId});
    }
    db.executeNative(u"insert into ShopStockLedger (shopid, itemid, shipmentid, transdate, transtype, refid, goodqty, "
                     "badqty) select d.dcdshopid, d.dcditemid, d.dcdShipmentID, ?, ?, ?, 0, "
                     "round(? * d.dcdwriteoffqty, 3)"_s
                         + moving + u" order by d._rowid_"_s,
                     {transDate, apply ? u"DMGCLR"_s : u"DMGREV"_s, clearingId, sign, clearingId, shopId});
    return 0;
}

// spupdateshopstock(dateText "yyyy/mm/dd", shopId, itemId, shipmentId)
QVariant updateShopStock(SqliteConnection &db, const QVariantList &params)
{
    const QString name = u"spupdateshopstock"_s;
    expectCount(name, params, 4);
    const QString dateText = params[0].toString().trimmed();
    const QDate from = QDate::fromString(dateText, u"yyyy/MM/dd"_s);
    if (!from.isValid())
        fail(name, u"the date '%1' is not a date of the form yyyy/mm/dd."_s.arg(params[0].toString()));
    const qint32 shopId = wholeNumber(name, params[1], u"shop id"_s);
    const qint32 itemId = wholeNumber(name, params[2], u"item id"_s);
    const qint32 shipmentId = wholeNumber(name, params[3], u"shipment id"_s);
    const QVariantList key{shopId, itemId, shipmentId};

    double current = 0;
    {
        auto stock = db.openNative(u"select badstock from ShopStock where shopid = ? and itemid = ? and shipmentid = ?"_s,
                                   CursorType::ForwardOnly, LockType::ReadOnly, key);
        if (!stock->eof())
            current = stock->field(0).toDouble();
    }
    std::vector<double> later;
    double laterSum = 0;
    {
        auto ledger = db.openNative(u"select badqty from ShopStockLedger where shopid = ? and itemid = ? and shipmentid = ? "
                                    "and transdate >= ? order by transdate, ledgerid"_s,
                                    CursorType::ForwardOnly, LockType::ReadOnly, {shopId, itemId, shipmentId, from});
        for (; !ledger->eof(); ledger->moveNext()) {
            const double q = ledger->field(0).toDouble();
            later.push_back(q);
            laterSum += q;
        }
    }
    // The balance before the date is what the stock holds now less every movement since; the
    // movements from the date on are then replayed in order.
    double balance = current - laterSum;
    if (balance < -QuantityTolerance)
        return 1;
    for (double q : later) {
        balance += q;
        if (balance < -QuantityTolerance)
            return 1;
    }
    return 0;
}

// A clearing's detail row as the edit's stock step compares it: its key and its write-off.
struct StockLine {
    std::pair<qint32, qint32> key; // item, shipment
    double qty = 0;
};

// The clearing's detail rows in their key order (item, shipment), read straight off the
// statement.
std::vector<StockLine> detailRowsInKeyOrder(SqliteConnection &db, qint32 clearingId, qint32 shopId)
{
    std::vector<StockLine> rows;
    db.forEachRowNative(u"select dcditemid, dcdShipmentID, dcdwriteoffqty from LOsShopDamageClearingDetails "
                        "where dcdclearingid = ? and dcdshopid = ? order by dcditemid, dcdShipmentID"_s,
                        {clearingId, shopId}, [&](sqlite3_stmt *row) {
                            rows.push_back({{sqlite3_column_int(row, 0), sqlite3_column_int(row, 1)},
                                            sqlite3_column_double(row, 2)});
                        });
    return rows;
}

// spEditShopDamageClearing(clearingId, shopId, step): "O" keeps the clearing's detail rows
// before an edit deletes them, "N" moves the stock by the difference once the new rows are in.
QVariant editShopDamageClearing(SqliteConnection &db, const QVariantList &params)
{
    const QString name = u"spEditShopDamageClearing"_s;
    expectCount(name, params, 3);
    const qint32 clearingId = wholeNumber(name, params[0], u"clearing id"_s);
    const qint32 shopId = wholeNumber(name, params[1], u"shop id"_s);
    const QString step = params[2].toString().trimmed().toUpper();
    if (step != u"O" && step != u"N")
        fail(name, u"the step '%1' is unknown; \"O\" keeps the old rows, \"N\" moves the difference."_s.arg(
                       params[2].toString()));
    const QVariantList key{clearingId, shopId};
    // The kept rows live only inside the edit's transaction, on this connection, one
    // clearing's at a time.
    const QString keptKey = name + u'/' + QString::number(clearingId) + u'/' + QString::number(shopId);
    if (step == u"O") {
        db.keepForTransaction(keptKey, std::make_shared<const std::vector<StockLine>>(
                                           detailRowsInKeyOrder(db, clearingId, shopId)));
        return 0;
    }

    // The rows whose write-off changed, with the change to the bad stock (old less new). The
    // kept rows and the new rows are both in their key order and merged: one pass, no
    // look-up per row. Without kept rows (no "O" in this transaction) every row is new.
    const auto kept = std::static_pointer_cast<const std::vector<StockLine>>(db.keptForTransaction(keptKey));
    const std::vector<StockLine> none;
    const std::vector<StockLine> &old = kept ? *kept : none;
    const std::vector<StockLine> fresh = detailRowsInKeyOrder(db, clearingId, shopId);
    struct Change {
        qint32 item;
        qint32 shipment;
        double change;
    };
    std::vector<Change> changes;
    const auto add = [&](std::pair<qint32, qint32> k, double change) {
        const double rounded = std::round(change * 1000.0) / 1000.0;
        if (std::fabs(rounded) >= QuantityTolerance)
            changes.push_back({k.first, k.second, rounded});
    };
    auto o = old.cbegin();
    auto n = fresh.cbegin();
    while (o != old.cend() || n != fresh.cend()) {
        if (n == fresh.cend() || (o != old.cend() && o->key < n->key)) {
            add(o->key, o->qty); // left out: all of it back
            ++o;
        } else if (o == old.cend() || n->key < o->key) {
            add(n->key, -n->qty); // new: all of it off
            ++n;
        } else {
            if (o->qty != n->qty)
                add(n->key, o->qty - n->qty);
            ++o;
            ++n;
        }
    }
    if (!changes.empty()) {
        QVariant transDate;
        {
            auto header = db.openNative(
                u"select dchclearingdate from LOsShopDamageClearingHeader where dchclearingid = ? and dchshopid = ?"_s,
                CursorType::ForwardOnly, LockType::ReadOnly, key);
            if (!header->eof())
                transDate = header->field(0);
        }
        if (transDate.isNull() || !transDate.isValid())
            transDate = QDateTime::currentDateTime();
        for (const Change &c : changes) {
            const QVariantList row{shopId, c.item, c.shipment};
            int moved = 0;
            try {
                // A row that would go below zero is given no value, which the column refuses.
                moved = db.executeNative(u"update ShopStock set badstock = case when round(badstock + ?, 3) < -0.0005 "
                                         "then null else round(badstock + ?, 3) end "
                                         "where shopid = ? and itemid = ? and shipmentid = ?"_s,
                                         {c.change, c.change, shopId, c.item, c.shipment});
            } catch (const ModuleError &e) {
                if (e.number() != ErrorNumber::IntegrityViolation)
                    throw;
                auto stock = db.openNative(u"select badstock from ShopStock where shopid = ? and itemid = ? and shipmentid = ?"_s,
                                           CursorType::ForwardOnly, LockType::ReadOnly, row);
                fail(name, u"clearing %1 cannot %2 %3 of item %4, shipment %5 in shop %6: the bad stock is %7."_s
                               .arg(clearingId)
                               .arg(c.change < 0 ? u"write off"_s : u"put back"_s, quantityText(std::fabs(c.change)))
                               .arg(c.item)
                               .arg(c.shipment)
                               .arg(shopId)
                               .arg(quantityText(stock->eof() ? 0.0 : stock->field(0).toDouble())));
            }
            if (moved == 0) {
                if (c.change < 0)
                    fail(name, u"clearing %1 cannot write off %2 of item %3, shipment %4 in shop %5: the bad stock is "
                               "0.000 (no stock row)."_s.arg(clearingId)
                                   .arg(quantityText(-c.change))
                                   .arg(c.item)
                                   .arg(c.shipment)
                                   .arg(shopId));
                db.executeNative(u"insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) "
                                 "values (?, ?, ?, 0, ?)"_s,
                                 {shopId, c.item, c.shipment, c.change});
            }
            db.executeNative(u"insert into ShopStockLedger (shopid, itemid, shipmentid, transdate, transtype, refid, "
                             "goodqty, badqty) values (?, ?, ?, ?, 'DMGEDT', ?, 0, ?)"_s,
                             {shopId, c.item, c.shipment, transDate, clearingId, c.change});
        }
    }
    db.keepForTransaction(keptKey, nullptr); // moved: nothing is left to keep
    return 0;
}

// spcheckshopdamageclearingstock(dateText "yyyy/mm/dd", shopId, clearingId): spupdateshopstock's
// answer for every detail row of the clearing, in two statements whatever the number of rows.
QVariant checkShopDamageClearingStock(SqliteConnection &db, const QVariantList &params)
{
    const QString name = u"spcheckshopdamageclearingstock"_s;
    expectCount(name, params, 3);
    const QString dateText = params[0].toString().trimmed();
    const QDate from = QDate::fromString(dateText, u"yyyy/MM/dd"_s);
    if (!from.isValid())
        fail(name, u"the date '%1' is not a date of the form yyyy/mm/dd."_s.arg(params[0].toString()));
    const qint32 shopId = wholeNumber(name, params[1], u"shop id"_s);
    const qint32 clearingId = wholeNumber(name, params[2], u"clearing id"_s);
    const auto stockKey = [](qint64 item, qint64 shipment) { return quint64(quint32(item)) << 32 | quint32(shipment); };

    struct Line {
        double current = 0;
        std::vector<double> later; // the movements from the date on, in their order
    };
    QHash<quint64, Line> lines;
    {
        auto rs = db.openNative(u"select d.dcditemid, d.dcdShipmentID, s.badstock from LOsShopDamageClearingDetails d "
                                "left join ShopStock s on s.shopid = d.dcdshopid and s.itemid = d.dcditemid "
                                "and s.shipmentid = d.dcdShipmentID where d.dcdclearingid = ? and d.dcdshopid = ?"_s,
                                CursorType::ForwardOnly, LockType::ReadOnly, {clearingId, shopId});
        for (; !rs->eof(); rs->moveNext())
            lines[stockKey(rs->field(0).toLongLong(), rs->field(1).toLongLong())].current = rs->field(2).toDouble();
    }
    if (lines.isEmpty())
        return -1;
    {
        // The shop's movements since the date, read in the ledger's own order.
        auto rs = db.openNative(u"select l.itemid, l.shipmentid, l.badqty from ShopStockLedger l "
                                "where l.shopid = ? and l.transdate >= ? and exists (select 1 from "
                                "LOsShopDamageClearingDetails d where d.dcdclearingid = ? and d.dcdshopid = ? "
                                "and d.dcditemid = l.itemid and d.dcdShipmentID = l.shipmentid) "
                                "order by l.transdate, l.ledgerid"_s,
                                CursorType::ForwardOnly, LockType::ReadOnly, {shopId, from, clearingId, shopId});
        for (; !rs->eof(); rs->moveNext())
            lines[stockKey(rs->field(0).toLongLong(), rs->field(1).toLongLong())].later.push_back(rs->field(2).toDouble());
    }
    // As spupdateshopstock does for one row: the balance before the date is the stock now less
    // every movement since; it and the balance after each later movement must not go below zero.
    for (const Line &line : std::as_const(lines)) {
        double laterSum = 0;
        for (double q : line.later)
            laterSum += q;
        double balance = line.current - laterSum;
        if (balance < -QuantityTolerance)
            return 1;
        for (double q : line.later) {
            balance += q;
            if (balance < -QuantityTolerance)
                return 1;
        }
    }
    return 0;
}

QHash<QString, StoredProcedure> &registry()
{
    static QHash<QString, StoredProcedure> procedures{
        {u"spupdateshopdamageclearing"_s, updateShopDamageClearing},
        {u"spupdateshopstock"_s, updateShopStock},
        {u"speditshopdamageclearing"_s, editShopDamageClearing},
        {u"spcheckshopdamageclearingstock"_s, checkShopDamageClearingStock},
    };
    return procedures;
}

} // namespace

const StoredProcedure *findStoredProcedure(const QString &name)
{
    auto &procedures = registry();
    auto it = procedures.constFind(sqldialect::procedureKey(name));
    return it == procedures.constEnd() ? nullptr : &it.value();
}

void registerStoredProcedure(const QString &name, StoredProcedure procedure)
{
    registry().insert(sqldialect::procedureKey(name), std::move(procedure));
}

} // namespace dmgclr
