// A database made by the version before the flat stock ledger (schema version 3), with
// clearings, history and stock, brought up to date by the migration: on each database.

#include "OldDatabase.h"

#include <QtTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

constexpr int OldVersion = 3;

double value(Connection &db, const QString &sql, const QVariantList &params = {})
{
    auto rs = db.open(sql, CursorType::ForwardOnly, LockType::ReadOnly, params);
    return rs->eof() ? -1 : rs->field(0).toDouble();
}

} // namespace

class TestLedgerMigration : public QObject {
    Q_OBJECT
private slots:
    void oldDatabaseMigratesAndKeepsItsStock();
};

void TestLedgerMigration::oldDatabaseMigratesAndKeepsItsStock()
{
    auto db = test::databaseAtVersion(OldVersion);
    if (!db)
        QSKIP("DMGCLR_TEST_PG names no PostgreSQL server (scripts/test.sh starts one)");
    QCOMPARE(databaseSchemaVersion(*db), OldVersion);

    // Three shipments of two items with opening stock, two clearings applied by the old
    // procedures on different days, one of them edited the old way (reversed, then applied).
    const QList<std::tuple<int, int, double>> opening = {{10, 100, 6}, {10, 101, 3}, {11, 100, 4.5}};
    for (const auto &[item, shipment, bad] : opening) {
        db->execute(u"insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) values (1, ?, ?, 0, ?)"_s,
                    {item, shipment, bad});
        db->execute(u"insert into ShopStockLedger (shopid, itemid, shipmentid, transdate, transtype, refid, badqty) "
                    "values (1, ?, ?, '2023-01-01 09:00:00', 'OPEN', 0, ?)"_s,
                    {item, shipment, bad});
    }
    const auto clearing = [&](int id, const QDateTime &date, const QList<std::tuple<int, int, double>> &rows) {
        db->execute(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate) "
                    "values (?, ?, 1, ?)"_s,
                    {id, u"DC%1"_s.arg(id), date});
        for (const auto &[item, shipment, writeOff] : rows)
            db->execute(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                        "dcdAvailableQty, dcdwriteoffqty) values (?, 1, ?, ?, ?, ?)"_s,
                        {id, item, shipment, writeOff, writeOff});
        db->callProcedure(u"spUpdateshopDamageClearing"_s, {id, 1, u"F"_s});
    };
    clearing(1, QDateTime(QDate(2023, 3, 1), QTime(10, 0)), {{10, 100, 2}, {11, 100, 1.5}});
    clearing(2, QDateTime(QDate(2023, 3, 5), QTime(10, 0)), {{10, 100, 4}, {10, 101, 1}});
    db->callProcedure(u"spUpdateshopDamageClearing"_s, {1, 1, u"R"_s});
    db->callProcedure(u"spUpdateshopDamageClearing"_s, {1, 1, u"F"_s});
    const double ledgerRows = value(*db, u"select count(*) from ShopStockLedger"_s);
    QCOMPARE(ledgerRows, 11.0);

    QCOMPARE(migrateSchema(*db), currentSchemaVersion());
    QVERIFY(currentSchemaVersion() > OldVersion);
    QVERIFY(checkDatabase(*db).isEmpty());
    QCOMPARE(value(*db, u"select count(*) from ShopStockLedger"_s), ledgerRows);

    // The stock invariant: every row's stock is its ledger's sum, before and after an edit
    // made the new way, and the checks give what they gave.
    const auto invariantBreaches = [&] {
        QStringList out;
        for (const auto &[item, shipment, bad] : opening) {
            const QVariantList key{item, shipment};
            const double now = value(*db, u"select badstock from ShopStock where shopid = 1 and itemid = ? and shipmentid = ?"_s, key);
            const double ledger = value(*db, u"select sum(badqty) from ShopStockLedger where shopid = 1 and itemid = ? "
                                              "and shipmentid = ?"_s, key);
            const double cleared = value(*db, u"select coalesce(sum(dcdwriteoffqty), 0) from LOsShopDamageClearingDetails "
                                               "where dcdshopid = 1 and dcditemid = ? and dcdShipmentID = ?"_s, key);
            if (qAbs(now - ledger) > 0.0005 || qAbs(now + cleared - bad) > 0.0005)
                out << u"%1/%2: stock %3, ledger %4, cleared %5"_s.arg(item).arg(shipment).arg(now).arg(ledger).arg(cleared);
        }
        return out;
    };
    QCOMPARE(invariantBreaches(), QStringList());
    // From 4 March clearing 2's rows are consistent; from 1 March 10/100 dips: 6 - 2 (1 Mar)
    // then -4 (5 Mar), +2 and -2 (the old edit, dated 1 Mar) never below zero: consistent too.
    QCOMPARE(db->callProcedure(u"spcheckshopdamageclearingstock"_s, {u"2023/03/01"_s, 1, 2}).toInt(), 0);
    QCOMPARE(db->callProcedure(u"spupdateshopstock"_s, {u"2023/03/01"_s, 1, 10, 100}).toInt(), 0);

    // Clearing 1 edited on 6 March: 10/100 raised from 2 to 2, 11/100 from 1.5 to 4.5 (all of it).
    db->beginTrans();
    db->execute(u"update LOsShopDamageClearingHeader set dchclearingdate = '2023-03-06 10:00:00' where dchclearingid = 1"_s);
    db->callProcedure(u"spEditShopDamageClearing"_s, {1, 1, u"O"_s});
    db->execute(u"delete from LOsShopDamageClearingDetails where dcdclearingid = 1"_s);
    db->execute(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                "dcdAvailableQty, dcdwriteoffqty) values (1, 1, 10, 100, 2, 2), (1, 1, 11, 100, 4.5, 4.5)"_s);
    db->callProcedure(u"spEditShopDamageClearing"_s, {1, 1, u"N"_s});
    db->commitTrans();
    QCOMPARE(invariantBreaches(), QStringList());
    QCOMPARE(value(*db, u"select count(*) from ShopStockLedger"_s), ledgerRows + 1);
    // Back-dated to 2 March, the edit's -3 on 6 March leaves 11/100 at 0 after 1.5 had gone on
    // 1 March: still consistent; a movement of -1 on 3 March makes it dip below zero.
    QCOMPARE(db->callProcedure(u"spcheckshopdamageclearingstock"_s, {u"2023/03/02"_s, 1, 1}).toInt(), 0);
    db->execute(u"insert into ShopStockLedger (shopid, itemid, shipmentid, transdate, transtype, refid, badqty) "
                "values (1, 11, 100, '2023-03-03 09:00:00', 'TEST', 0, -1)"_s);
    db->execute(u"insert into ShopStockLedger (shopid, itemid, shipmentid, transdate, transtype, refid, badqty) "
                "values (1, 11, 100, '2023-03-07 09:00:00', 'TEST', 0, 1)"_s);
    QCOMPARE(db->callProcedure(u"spupdateshopstock"_s, {u"2023/03/02"_s, 1, 11, 100}).toInt(), 1);
    QCOMPARE(db->callProcedure(u"spcheckshopdamageclearingstock"_s, {u"2023/03/02"_s, 1, 1}).toInt(), 1);
    QCOMPARE(db->callProcedure(u"spcheckshopdamageclearingstock"_s, {u"2023/03/08"_s, 1, 1}).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestLedgerMigration)
#include "tst_ledger_migration.moc"
