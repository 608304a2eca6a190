#pragma once

// A shop with stock and clearings for the cancellation tests, in a database file on SQLite (so a
// second connection, another till, can read and lock it) or in the test's schema on the server
// (reached by a second connection the same way): shop 1 and user 1 as in BrowseFixture, four
// lots of bad stock, and clearings applied to the stock by the stock procedure as a save does.
// The bad stock before any clearing is kept, for the invariant: bad stock now plus the
// write-offs of the clearings in force equals the bad stock before any clearing.

#include "BrowseFixture.h"
#include "TestDatabase.h"

#include "entry/ModuleForms.h"
#include "database/sqlite/StoredProcedures.h"

#include <QMap>
#include <QTemporaryDir>

#include <cmath>

namespace dmgclr::test {

struct Lot {
    int item;
    int shipment;
};

inline bool operator<(const Lot &a, const Lot &b)
{
    return a.item != b.item ? a.item < b.item : a.shipment < b.shipment;
}

struct WriteOff {
    Lot lot;
    double available;
    double writtenOff;
};

class CancelFixture {
public:
    explicit CancelFixture(const QString &rights = u"NEDP"_s)
    {
        QVERIFY(dir.isValid());
        if (onServer()) {
            con = makeFreshDatabase();
            QVERIFY2(con, "DMGCLR_TEST_PG names no PostgreSQL server");
        } else {
            con = SqliteConnection::create(path());
            migrateSchema(*con);
        }
        resetComponentRegistry();
        clsFaultKit::clearRecentErrors();
        ModuleContext &context = moduleContext();
        context = ModuleContext();
        context.adocon = con;
        context.intCompanyID = 1;
        context.intShopID = 1;
        context.intUserID = 1;
        context.dtProcessDate = ProcessDate;
        context.strMsgboxCaption = u"Damage Clearing"_s;

        exec(u"insert into aPackageSettings (companyid, InventoryID, stocktransfercontrolacc, IntegerQuantity) "
             "values (1, 1100, 1200, 0)"_s);
        exec(u"insert into lousers (userid, shopid, username) values (1, 1, 'Admin')"_s);
        exec(u"insert into louserrights (userid, InterfaceID, FunctionRights) values (1, 1510, ?)"_s, {rights});
        exec(u"insert into LOsSettings (shopid, sNoofBackDays) values (1, 30)"_s);
        exec(u"insert into atables (tableid, tablename) values (2, 'LOsShopDamageClearingHeader')"_s);
        for (const QString &header : ClearingHeaders)
            exec(u"insert into atablecolumns (tableid, columnheader, columnname) values (2, ?, 'x')"_s, {header});

        for (const auto &[lot, bad] : std::initializer_list<std::pair<Lot, double>>{
                 {{1, 1}, 10.0}, {{2, 1}, 4.0}, {{3, 2}, 7.125}, {{4, 1}, 1.0}})
            addStock(lot, bad);
    }

    ~CancelFixture()
    {
        moduleForms().unloadFrmCancelReason();
        moduleForms().unloadFrmMaster();
        moduleContext() = ModuleContext();
        resetComponentRegistry();
    }

    QString path() const { return dir.filePath(u"shop.db"_s); }
    void exec(const QString &sql, const QVariantList &params = {}) { con->execute(sql, params); }

    void addStock(const Lot &lot, double bad)
    {
        exec(u"insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) values (1, ?, ?, 5, ?)"_s,
             {lot.item, lot.shipment, bad});
        initialBad[lot] = bad;
    }

    // A saved clearing: header, details and the stock procedure applying it; a cancelled one
    // is then reversed and marked as Delete does.
    void addClearing(int id, const QString &number, const QDateTime &date, const QList<WriteOff> &lines,
                     bool cancelled = false)
    {
        exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
             "dchclearingdoneby, dchRemarks, dchcancelled) values (?, ?, 1, ?, 'Admin', 'Remarks', 0)"_s,
             {id, number, date});
        for (const WriteOff &line : lines)
            exec(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                 "dcdAvailableQty, dcdwriteoffqty) values (?, 1, ?, ?, ?, ?)"_s,
                 {id, line.lot.item, line.lot.shipment, line.available, line.writtenOff});
        con->callProcedure(u"spUpdateshopDamageClearing"_s, {id, 1, u"F"_s});
        if (cancelled) {
            con->callProcedure(u"spUpdateshopDamageClearing"_s, {id, 1, u"R"_s});
            exec(u"update LOsShopDamageClearingHeader set dchcancelled = 1, dchCancelledRemarks = 'Earlier' "
                 "where dchclearingid = ?"_s,
                 {id});
        }
    }

    // The usual shop: DC1 and DC3 in force (both on lot 1/1), DC2 cancelled earlier.
    void addUsualClearings()
    {
        addClearing(1, u"DC1"_s, at(2023, 3, 1, 10), {{{1, 1}, 10, 2.5}, {{2, 1}, 4, 4}, {{3, 2}, 7.125, 0}});
        addClearing(2, u"DC2"_s, at(2023, 3, 5, 11), {{{3, 2}, 7.125, 3.125}}, true);
        addClearing(3, u"DC3"_s, at(2023, 3, 9, 12), {{{1, 1}, 7.5, 1.25}, {{4, 1}, 1, 1}});
    }

    FrmMaster &open() { return moduleForms().frmMaster(); }

    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        auto rs = con->open(sql, CursorType::ForwardOnly, LockType::ReadOnly, params);
        return rs->eof() ? QVariant() : rs->field(0);
    }

    // Every row of the table as text: in row order on SQLite, sorted on the server (which keeps
    // no row order of its own).
    QStringList rowsOf(const QString &table)
    {
        QStringList out;
        auto rs = onServer() ? con->open(u"select * from "_s + table)
                             : std::static_pointer_cast<SqliteConnection>(con)->openNative(u"select * from "_s + table
                                                                                            + u" order by _rowid_"_s);
        for (; !rs->eof(); rs->moveNext()) {
            QStringList fields;
            for (int i = 0; i < rs->fieldCount(); ++i)
                fields.append(rs->field(i).toString());
            out.append(fields.join(u'|'));
        }
        if (onServer())
            out.sort();
        return out;
    }

    // The tables a cancellation writes.
    QStringList written()
    {
        return rowsOf(u"LOsShopDamageClearingHeader"_s) + rowsOf(u"LOsShopDamageClearingDetails"_s)
               + rowsOf(u"ShopStock"_s) + rowsOf(u"ShopStockLedger"_s) + rowsOf(u"AuditRecord"_s);
    }

    // Lots where bad stock now plus the write-offs of the clearings in force differs from the
    // bad stock before any clearing (empty when the invariant holds).
    QStringList invariantBroken()
    {
        QStringList out;
        for (auto it = initialBad.cbegin(); it != initialBad.cend(); ++it) {
            const Lot lot = it.key();
            const double now = value(u"select badstock from ShopStock where shopid = 1 and itemid = ? and shipmentid = ?"_s,
                                     {lot.item, lot.shipment})
                                   .toDouble();
            const double inForce =
                value(u"select coalesce(sum(d.dcdwriteoffqty), 0) from LOsShopDamageClearingDetails d "
                      "join LOsShopDamageClearingHeader h on h.dchclearingid = d.dcdclearingid and h.dchshopid = d.dcdshopid "
                      "where h.dchcancelled = 0 and d.dcdshopid = 1 and d.dcditemid = ? and d.dcdShipmentID = ?"_s,
                      {lot.item, lot.shipment})
                    .toDouble();
            if (std::fabs(now + inForce - it.value()) > 0.0005)
                out.append(u"lot %1/%2: %3 + %4 != %5"_s.arg(lot.item).arg(lot.shipment).arg(now).arg(inForce).arg(it.value()));
        }
        return out;
    }

    double badStock(const Lot &lot)
    {
        return value(u"select badstock from ShopStock where shopid = 1 and itemid = ? and shipmentid = ?"_s,
                     {lot.item, lot.shipment})
            .toDouble();
    }

    // Another till's connection to the same database.
    std::shared_ptr<Connection> otherTill()
    {
        if (onServer())
            return secondConnection();
        return SqliteConnection::openExisting(path());
    }

    // Whether another till could write right now: on SQLite take the file's write lock, on the
    // server write the rows a cancellation writes (waiting at most a second for their locks).
    bool writeLockFree()
    {
        auto other = otherTill();
        other->setCommandTimeout(1);
        try {
            other->beginTrans();
            if (onServer()) {
                other->execute(u"update ShopStock set badstock = badstock where shopid = 1"_s);
                other->execute(u"update LOsShopDamageClearingHeader set dchcancelled = dchcancelled where dchshopid = 1"_s);
            }
        } catch (const ModuleError &) {
            if (other->transactionLevel() > 0)
                other->rollbackTrans();
            return false;
        }
        other->rollbackTrans();
        return true;
    }

    QTemporaryDir dir;
    std::shared_ptr<Connection> con;
    QMap<Lot, double> initialBad;
};

// The grid row showing the clearing number (0 when none does).
inline int rowOf(const FlexGrid &grid, const QString &number)
{
    for (int r = 1; r < grid.rows(); ++r)
        if (grid.textMatrix(r, 1) == number)
            return r;
    return 0;
}

} // namespace dmgclr::test
