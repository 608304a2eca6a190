// The stock procedures of the database, on the real schema, on each database.

#include "TestDatabase.h"

#include <QtTest>

#include <algorithm>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

struct StockRow {
    int item;
    int shipment;
    double bad;
};

struct LedgerRow {
    int item;
    int shipment;
    QString type;
    int ref;
    double bad;
    QDateTime date;
    bool operator==(const LedgerRow &o) const
    {
        return item == o.item && shipment == o.shipment && type == o.type && ref == o.ref && qFuzzyCompare(1 + bad, 1 + o.bad)
               && date == o.date;
    }
};

char *toString(const LedgerRow &r)
{
    return qstrdup(qPrintable(u"%1/%2 %3 ref %4 bad %5 at %6"_s.arg(r.item).arg(r.shipment).arg(r.type).arg(r.ref)
                                  .arg(r.bad).arg(r.date.toString(Qt::ISODate))));
}

const QDateTime ClearingDate(QDate(2023, 3, 1), QTime(10, 0));

} // namespace

class TestDbProcedures : public QObject {
    Q_OBJECT
private slots:
    void init();
    void applyThenReverseRestoresStock();
    void refusedMovementChangesNothing_data();
    void refusedMovementChangesNothing();
    void putBackMakesMissingStockRows();
    void refusedPutBackChangesNothing();
    void runsInsideTheCallersTransaction();
    void badCalls_data();
    void badCalls();
    void replayFromDate_data();
    void replayFromDate();
    void editMovesOnlyTheDifference();
    void refusedEditChangesNothing();
    void keptRowsEndWithTheirTransaction();

private:
    QMap<QPair<int, int>, double> stock();
    QList<LedgerRow> ledger();
    void addClearing(int id, const QList<QPair<StockRow, double>> &rows);

    std::shared_ptr<Connection> m_db;
};

void TestDbProcedures::init()
{
    DMGCLR_FRESH_DATABASE(m_db);
    for (const StockRow &r : {StockRow{10, 100, 5}, StockRow{11, 101, 2.5}, StockRow{12, 102, 1}})
        m_db->execute(u"insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) values (1, ?, ?, 3, ?)"_s,
                      {r.item, r.shipment, r.bad});
    // The same item in another shop is never touched.
    m_db->execute(u"insert into ShopStock (shopid, itemid, shipmentid, badstock) values (2, 10, 100, 9)"_s);
}

QMap<QPair<int, int>, double> TestDbProcedures::stock()
{
    QMap<QPair<int, int>, double> result;
    for (auto rs = m_db->open(u"select shopid, itemid, shipmentid, badstock, goodstock from ShopStock"_s); !rs->eof();
         rs->moveNext()) {
        // Good stock never moves: a changed good stock shows as a changed key.
        result[{rs->field(0).toInt() * 1000 + rs->field(1).toInt() + 100000 * rs->field(4).toInt(),
                rs->field(2).toInt()}] = rs->field(3).toDouble();
    }
    return result;
}

QList<LedgerRow> TestDbProcedures::ledger()
{
    QList<LedgerRow> rows;
    for (auto rs = m_db->open(u"select itemid, shipmentid, transtype, refid, badqty, transdate, shopid, goodqty "
                              "from ShopStockLedger order by ledgerid"_s);
         !rs->eof(); rs->moveNext()) {
        if (rs->field(6).toInt() != 1 || rs->field(7).toDouble() != 0.0)
            continue; // another shop, or good stock moved: the comparisons then fail
        rows.append({rs->field(0).toInt(), rs->field(1).toInt(), rs->field(2).toString(), rs->field(3).toInt(),
                     rs->field(4).toDouble(), rs->field(5).toDateTime()});
    }
    return rows;
}

void TestDbProcedures::addClearing(int id, const QList<QPair<StockRow, double>> &rows)
{
    m_db->execute(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate) "
                  "values (?, ?, 1, ?)"_s,
                  {id, u"DC%1"_s.arg(id), ClearingDate});
    // A row never writes off more than was damaged when it was saved; the stock may hold
    // less by now (another clearing took it), which is what the procedure must refuse.
    for (const auto &[row, writeOff] : rows)
        m_db->execute(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                      "dcdAvailableQty, dcdwriteoffqty) values (?, 1, ?, ?, ?, ?)"_s,
                      {id, row.item, row.shipment, std::max(row.bad, writeOff), writeOff});
}

void TestDbProcedures::applyThenReverseRestoresStock()
{
    addClearing(7, {{{10, 100, 5}, 2.25}, {{11, 101, 2.5}, 2.5}, {{12, 102, 1}, 0}});
    const auto before = stock();

    QCOMPARE(m_db->callProcedure(u"spUpdateshopDamageClearing"_s, {7, 1, u"F"_s}).toInt(), 0);
    auto after = stock();
    QCOMPARE(after.value({301010, 100}), 2.75);
    QCOMPARE(after.value({301011, 101}), 0.0);
    QCOMPARE(after.value({301012, 102}), 1.0);
    QCOMPARE(after.value({2010, 100}), 9.0);
    QCOMPARE(ledger(), (QList<LedgerRow>{{10, 100, u"DMGCLR"_s, 7, -2.25, ClearingDate},
                                         {11, 101, u"DMGCLR"_s, 7, -2.5, ClearingDate}}));

    // Lower-case mode and name, parameters as the editor's texts.
    QCOMPARE(m_db->callProcedure(u"SPUPDATESHOPDAMAGECLEARING"_s, {u"7"_s, 1, u"r"_s}).toInt(), 0);
    QCOMPARE(stock(), before);
    const QList<LedgerRow> rows = ledger();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[2], (LedgerRow{10, 100, u"DMGREV"_s, 7, 2.25, ClearingDate}));
    QCOMPARE(rows[3], (LedgerRow{11, 101, u"DMGREV"_s, 7, 2.5, ClearingDate}));
    QCOMPARE(m_db->transactionLevel(), 0);
}

void TestDbProcedures::refusedMovementChangesNothing_data()
{
    QTest::addColumn<double>("firstWriteOff");
    QTest::addColumn<int>("item");
    QTest::addColumn<double>("secondWriteOff");
    QTest::newRow("more than the bad stock") << 1.0 << 11 << 2.501;
    QTest::newRow("no stock row") << 1.0 << 99 << 1.0;
}

void TestDbProcedures::refusedMovementChangesNothing()
{
    QFETCH(double, firstWriteOff);
    QFETCH(int, item);
    QFETCH(double, secondWriteOff);
    // The first row could move; the second cannot, so nothing of the call may stay.
    addClearing(8, {{{10, 100, 5}, firstWriteOff}, {{item, 101, 2.5}, secondWriteOff}});
    const auto before = stock();
    try {
        m_db->callProcedure(u"spUpdateshopDamageClearing"_s, {8, 1, u"F"_s});
        QFAIL("the write-off was accepted");
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), ErrorNumber::CommandFailed);
        QVERIFY2(e.description().contains(u"item %1"_s.arg(item)), qPrintable(e.description()));
    }
    QCOMPARE(stock(), before);
    QVERIFY(ledger().isEmpty());
    QCOMPARE(m_db->transactionLevel(), 0);
}

void TestDbProcedures::putBackMakesMissingStockRows()
{
    // Item 13 on shipment 103 has no stock row (removed since the clearing was applied).
    addClearing(7, {{{10, 100, 5}, 2}, {{13, 103, 0}, 1.5}, {{12, 102, 1}, 0}});
    QCOMPARE(m_db->callProcedure(u"spUpdateshopDamageClearing"_s, {7, 1, u"R"_s}).toInt(), 0);
    const auto after = stock();
    QCOMPARE(after.value({301010, 100}), 7.0);
    QCOMPARE(after.value({1013, 103}), 1.5); // made with no good stock
    QCOMPARE(after.value({301012, 102}), 1.0);
    QCOMPARE(after.size(), 5);
    QCOMPARE(ledger(), (QList<LedgerRow>{{10, 100, u"DMGREV"_s, 7, 2, ClearingDate},
                                         {13, 103, u"DMGREV"_s, 7, 1.5, ClearingDate}}));
}

void TestDbProcedures::refusedPutBackChangesNothing()
{
    // A negative write-off put back takes stock away: item 12 holds 1, the put-back takes 2.
    // Such a row can only be one stored before the database checked write-offs: the check is
    // lifted while it is written.
    const QString check = u"ck_LOsShopDamageClearingDetails_writeoff"_s;
    if (test::onServer())
        dynamic_cast<PgConnection &>(*m_db).executeScript(u"alter table LOsShopDamageClearingDetails drop constraint "_s + check);
    else
        m_db->execute(u"PRAGMA ignore_check_constraints = ON"_s);
    addClearing(8, {{{10, 100, 5}, 1}, {{12, 102, 1}, -2}});
    if (test::onServer())
        dynamic_cast<PgConnection &>(*m_db).executeScript(
            u"alter table LOsShopDamageClearingDetails add constraint "_s + check
            + u" check (dcdwriteoffqty >= 0 and dcdwriteoffqty <= dcdAvailableQty) not valid"_s);
    else
        m_db->execute(u"PRAGMA ignore_check_constraints = OFF"_s);
    const auto before = stock();
    try {
        m_db->callProcedure(u"spUpdateshopDamageClearing"_s, {8, 1, u"R"_s});
        QFAIL("the put-back was accepted");
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), ErrorNumber::CommandFailed);
        QVERIFY2(e.description().contains(u"cannot put back -2.000 of item 12, shipment 102 in shop 1: the bad stock is 1.000."_s),
                 qPrintable(e.description()));
    }
    QCOMPARE(stock(), before);
    QVERIFY(ledger().isEmpty());
    QCOMPARE(m_db->transactionLevel(), 0);
}

void TestDbProcedures::runsInsideTheCallersTransaction()
{
    addClearing(9, {{{10, 100, 5}, 1}});
    const auto before = stock();
    m_db->beginTrans();
    m_db->callProcedure(u"spUpdateshopDamageClearing"_s, {9, 1, u"F"_s});
    QCOMPARE(m_db->transactionLevel(), 1);
    QCOMPARE(stock().value({301010, 100}), 4.0);
    // A refused call inside the transaction leaves the earlier call in place.
    m_db->execute(u"update LOsShopDamageClearingDetails set dcdAvailableQty = 50, dcdwriteoffqty = 50 "
                  "where dcdclearingid = 9"_s);
    QVERIFY_THROWS_EXCEPTION(ModuleError, m_db->callProcedure(u"spUpdateshopDamageClearing"_s, {9, 1, u"F"_s}));
    QCOMPARE(m_db->transactionLevel(), 1);
    QCOMPARE(stock().value({301010, 100}), 4.0);
    QCOMPARE(ledger().size(), 1);
    m_db->rollbackTrans();
    QCOMPARE(stock(), before);
    QVERIFY(ledger().isEmpty());
}

void TestDbProcedures::badCalls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown procedure") << u"spNoSuchThing"_s << QVariantList{} << u"Could not find stored procedure 'spNoSuchThing'."_s;
    QTest::newRow("unknown mode") << u"spUpdateshopDamageClearing"_s << QVariantList{1, 1, u"X"_s} << u"mode 'X'"_s;
    QTest::newRow("missing parameter") << u"spUpdateshopDamageClearing"_s << QVariantList{1, 1} << u"expects 3"_s;
    QTest::newRow("id not a number") << u"spUpdateshopDamageClearing"_s << QVariantList{u"x"_s, 1, u"F"_s}
                                     << u"not a whole number"_s;
    QTest::newRow("malformed date") << u"spupdateshopstock"_s << QVariantList{u"2023-03-01"_s, 1, 10, 100}
                                    << u"yyyy/mm/dd"_s;
    QTest::newRow("impossible date") << u"spupdateshopstock"_s << QVariantList{u"2023/02/30"_s, 1, 10, 100}
                                     << u"yyyy/mm/dd"_s;
    QTest::newRow("unknown edit step") << u"spEditShopDamageClearing"_s << QVariantList{1, 1, u"F"_s} << u"step 'F'"_s;
    QTest::newRow("clearing check date") << u"spcheckshopdamageclearingstock"_s << QVariantList{u"2023/13/01"_s, 1, 7}
                                         << u"yyyy/mm/dd"_s;
}

void TestDbProcedures::badCalls()
{
    QFETCH(QString, name);
    QFETCH(QVariantList, params);
    QFETCH(QString, message);
    try {
        m_db->callProcedure(name, params);
        QFAIL("the call was accepted");
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), ErrorNumber::CommandFailed);
        QVERIFY2(e.description().contains(message), qPrintable(e.description()));
    }
    QCOMPARE(m_db->transactionLevel(), 0);
}

void TestDbProcedures::replayFromDate_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("shipment");
    QTest::addColumn<int>("expected");
    // Shipment 100: +5 on 1 Feb (the stock row's opening), then -5 on 1 Mar, -2 on 3 Mar,
    // +5 on 10 Mar: the bad stock is 3 today but was -2 between 3 and 10 March.
    QTest::newRow("back-dated past the dip") << u"2023/03/01"_s << 100 << 1;
    QTest::newRow("from the day of the dip") << u"2023/03/03"_s << 100 << 1;
    QTest::newRow("after the recovery") << u"2023/03/11"_s << 100 << 0;
    QTest::newRow("from the very beginning") << u"2023/01/01"_s << 100 << 1;
    QTest::newRow("steady shipment") << u"2023/03/01"_s << 101 << 0;
    QTest::newRow("no movements") << u"2023/03/01"_s << 555 << 0;
}

void TestDbProcedures::replayFromDate()
{
    QFETCH(QString, from);
    QFETCH(int, shipment);
    QFETCH(int, expected);
    m_db->execute(u"update ShopStock set badstock = 3 where shopid = 1 and itemid = 10 and shipmentid = 100"_s);
    m_db->execute(u"insert into ShopStock (shopid, itemid, shipmentid, badstock) values (1, 10, 101, 4)"_s);
    const QList<std::tuple<int, QDateTime, double>> moves = {
        {100, QDateTime(QDate(2023, 2, 1), QTime(9, 0)), 5},    {100, QDateTime(QDate(2023, 3, 1), QTime(0, 0)), -5},
        {100, QDateTime(QDate(2023, 3, 3), QTime(12, 0)), -2},  {100, QDateTime(QDate(2023, 3, 10), QTime(8, 0)), 5},
        {101, QDateTime(QDate(2023, 2, 1), QTime(9, 0)), 4},    {101, QDateTime(QDate(2023, 3, 2), QTime(9, 0)), -4},
        {101, QDateTime(QDate(2023, 3, 2), QTime(9, 0)), 4},
    };
    for (const auto &[ship, date, qty] : moves)
        m_db->execute(u"insert into ShopStockLedger (shopid, itemid, shipmentid, transdate, transtype, refid, badqty) "
                      "values (1, 10, ?, ?, 'TEST', 0, ?)"_s,
                      {ship, date, qty});
    const auto before = stock();
    QCOMPARE(m_db->callProcedure(u"spupdateshopstock"_s, {from, 1, 10, shipment}).toInt(), expected);
    // The whole clearing at once: that row together with the steady shipment; the same row in
    // another shop (inconsistent there) does not count.
    m_db->execute(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate) "
                  "values (7, 'DC7', 1, ?)"_s,
                  {ClearingDate});
    m_db->execute(u"insert into ShopStockLedger (shopid, itemid, shipmentid, transdate, transtype, refid, badqty) "
                  "values (2, 10, ?, '2023-03-05 00:00:00', 'TEST', 0, -50)"_s,
                  {shipment});
    QCOMPARE(m_db->callProcedure(u"spcheckshopdamageclearingstock"_s, {from, 1, 7}).toInt(), -1);
    for (int ship : shipment == 101 ? QList<int>{101} : QList<int>{shipment, 101}) {
        m_db->execute(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                      "dcdAvailableQty, dcdwriteoffqty) values (7, 1, 10, ?, 1, 0)"_s,
                      {ship});
    }
    QCOMPARE(m_db->callProcedure(u"spcheckshopdamageclearingstock"_s, {from, u"1"_s, u"7"_s}).toInt(), expected);
    QCOMPARE(stock(), before);
}

void TestDbProcedures::editMovesOnlyTheDifference()
{
    // Item 13 on shipment 103 has no stock row; the edit puts its old write-off back.
    addClearing(7, {{{10, 100, 5}, 2}, {{11, 101, 2.5}, 1}, {{12, 102, 1}, 0.5}});
    QCOMPARE(m_db->callProcedure(u"spUpdateshopDamageClearing"_s, {7, 1, u"F"_s}).toInt(), 0);
    m_db->execute(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                  "dcdAvailableQty, dcdwriteoffqty) values (7, 1, 13, 103, 1.25, 1.25)"_s);
    const int ledgerBefore = int(ledger().size());
    // The edit moves the clearing to the next day, as saving it does.
    const QDateTime editDate = ClearingDate.addDays(1);
    m_db->beginTrans();
    m_db->execute(u"update LOsShopDamageClearingHeader set dchclearingdate = ? where dchclearingid = 7"_s, {editDate});
    QCOMPARE(m_db->callProcedure(u"spEditShopDamageClearing"_s, {7, 1, u"o"_s}).toInt(), 0);
    m_db->execute(u"delete from LOsShopDamageClearingDetails where dcdclearingid = 7"_s);
    // Unchanged, raised, lowered to nothing, left out (13/103); new (12/104 has no stock row
    // and is written off nothing; 11/105 is a new row with stock).
    m_db->execute(u"insert into ShopStock (shopid, itemid, shipmentid, badstock) values (1, 11, 105, 4)"_s);
    for (const auto &[item, shipment, writeOff] : QList<std::tuple<int, int, double>>{
             {10, 100, 2}, {11, 101, 2.5}, {12, 102, 0}, {12, 104, 0}, {11, 105, 3.5}})
        m_db->execute(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                      "dcdAvailableQty, dcdwriteoffqty) values (7, 1, ?, ?, ?, ?)"_s,
                      {item, shipment, writeOff, writeOff});
    QCOMPARE(m_db->callProcedure(u"spEditShopDamageClearing"_s, {u"7"_s, 1, u"N"_s}).toInt(), 0);
    QCOMPARE(m_db->transactionLevel(), 1);
    m_db->commitTrans();

    const auto after = stock();
    QCOMPARE(after.value({301010, 100}), 3.0);
    QCOMPARE(after.value({301011, 101}), 0.0);
    QCOMPARE(after.value({301012, 102}), 1.0);
    QCOMPARE(after.value({1013, 103}), 1.25);
    QCOMPARE(after.value({1011, 105}), 0.5);
    QVERIFY(!after.contains({1012, 104}));
    QCOMPARE(after.value({2010, 100}), 9.0);
    // One movement per changed row, none for the unchanged one, dated as the edit.
    auto rows = ledger().mid(ledgerBefore);
    std::sort(rows.begin(), rows.end(), [](const LedgerRow &a, const LedgerRow &b) {
        return std::pair(a.item, a.shipment) < std::pair(b.item, b.shipment);
    });
    QCOMPARE(rows, (QList<LedgerRow>{{11, 101, u"DMGEDT"_s, 7, -1.5, editDate},
                                     {11, 105, u"DMGEDT"_s, 7, -3.5, editDate},
                                     {12, 102, u"DMGEDT"_s, 7, 0.5, editDate},
                                     {13, 103, u"DMGEDT"_s, 7, 1.25, editDate}}));
    QCOMPARE(m_db->open(u"select count(*) from ShopDamageClearingPrior"_s)->field(0).toInt(), 0);
    // The ledger still accounts for the whole stock of every row.
    auto rs = m_db->open(u"select sum(badqty) from ShopStockLedger where shopid = 1 and itemid = 11 and shipmentid = 101"_s);
    QCOMPARE(rs->field(0).toDouble(), -2.5);
}

// The old rows an edit keeps are undone with the work that kept them: after a rollback of
// the transaction, or of the savepoint "O" ran in, a later "N" finds none, so every row
// counts as new and is written off in full (the stock goes from 3 to 1).
void TestDbProcedures::keptRowsEndWithTheirTransaction()
{
    addClearing(7, {{{10, 100, 5}, 2}});
    QCOMPARE(m_db->callProcedure(u"spUpdateshopDamageClearing"_s, {7, 1, u"F"_s}).toInt(), 0);
    m_db->beginTrans();
    m_db->callProcedure(u"spEditShopDamageClearing"_s, {7, 1, u"O"_s});
    m_db->rollbackTrans();
    m_db->beginTrans();
    m_db->beginTrans();
    m_db->callProcedure(u"spEditShopDamageClearing"_s, {7, 1, u"O"_s});
    m_db->rollbackTrans();
    QCOMPARE(m_db->callProcedure(u"spEditShopDamageClearing"_s, {7, 1, u"N"_s}).toInt(), 0);
    m_db->commitTrans();
    QCOMPARE(stock().value({301010, 100}), 1.0);
    // Kept in a savepoint that was released, they are the transaction's: "N" moves nothing.
    m_db->beginTrans();
    m_db->beginTrans();
    m_db->callProcedure(u"spEditShopDamageClearing"_s, {7, 1, u"O"_s});
    m_db->commitTrans();
    QCOMPARE(m_db->callProcedure(u"spEditShopDamageClearing"_s, {7, 1, u"N"_s}).toInt(), 0);
    m_db->commitTrans();
    QCOMPARE(stock().value({301010, 100}), 1.0);
}

void TestDbProcedures::refusedEditChangesNothing()
{
    addClearing(7, {{{10, 100, 5}, 2}, {{11, 101, 2.5}, 1}});
    QCOMPARE(m_db->callProcedure(u"spUpdateshopDamageClearing"_s, {7, 1, u"F"_s}).toInt(), 0);
    const auto before = stock();
    const int ledgerBefore = int(ledger().size());
    m_db->beginTrans();
    m_db->callProcedure(u"spEditShopDamageClearing"_s, {7, 1, u"O"_s});
    m_db->execute(u"delete from LOsShopDamageClearingDetails where dcdclearingid = 7"_s);
    // 10/100 could move; 11/101 holds 1.5 and had 1 written off: 2.501 is too much.
    m_db->execute(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                  "dcdAvailableQty, dcdwriteoffqty) values (7, 1, 10, 100, 1, 1), (7, 1, 11, 101, 2.501, 2.501)"_s);
    try {
        m_db->callProcedure(u"spEditShopDamageClearing"_s, {7, 1, u"N"_s});
        QFAIL("the edit was accepted");
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), ErrorNumber::CommandFailed);
        QVERIFY2(e.description().contains(u"cannot write off 1.501 of item 11, shipment 101 in shop 1: the bad stock is 1.500."_s),
                 qPrintable(e.description()));
    }
    // Within the caller's transaction, which goes on: the stock and ledger as they were, and
    // the old rows still kept, so that a row brought within the stock moves by the
    // difference from them (11/101: 2.5 against the 1 written off before).
    QCOMPARE(m_db->transactionLevel(), 1);
    QCOMPARE(stock(), before);
    QCOMPARE(int(ledger().size()), ledgerBefore);
    m_db->execute(u"update LOsShopDamageClearingDetails set dcdwriteoffqty = 2.5 where dcdclearingid = 7 "
                  "and dcditemid = 11"_s);
    QCOMPARE(m_db->callProcedure(u"spEditShopDamageClearing"_s, {7, 1, u"N"_s}).toInt(), 0);
    QCOMPARE(stock().value({301011, 101}), 0.0);
    QCOMPARE(stock().value({301010, 100}), before.value({301010, 100}) + 1);
    m_db->rollbackTrans();
    QCOMPARE(stock(), before);
    QCOMPARE(m_db->open(u"select count(*) from ShopDamageClearingPrior"_s)->field(0).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestDbProcedures)
#include "tst_db_procedures.moc"
