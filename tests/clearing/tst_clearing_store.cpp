// The clearing store without any window: saves, edits and cancellations with their stock
// movement, the write-off rule, clearing numbers and ids, and two tills acting on the same
// clearing at once (a file database on SQLite, the test schema on the server).

#include "clearing/ClearingStore.h"
#include "clearing/WriteOffRule.h"
#include "services/ModuleContext.h"
#include "database/postgresql/PgConnection.h"
#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreDb.h"

#include "ShopFixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

using namespace dmgclr;
using namespace dmgclr::test;
using namespace Qt::StringLiterals;

namespace {

// The module context of a till: its connection and the services the store uses.
void attachServices(const std::shared_ptr<Connection> &con)
{
    // The core database object is given the same connection as the till context, so the store's
    // queries and the test's own checks on that connection see one database.
    setTillContext(con);
    ModuleContext &context = moduleContext();
    context.objCoreDb = std::make_shared<clsCoreDb>();
    context.objCoreDb->adocon = con;
    context.objAuditKit = std::make_shared<clsAuditKit>();
}

// Builds one detail row; its description 'item N' is the name refusals quote, e.g. line(1, 10, 5,
// 2) is item 1 on shipment 10 with 5 damaged and 2 written off, and appears as 'item 1' in the
// expected error texts.
ClearingLine line(int item, int shipment, double damaged, double writeOff)
{
    ClearingLine l;
    l.itemId = item;
    l.shipmentId = shipment;
    l.damaged = damaged;
    l.writeOff = writeOff;
    l.description = u"item %1"_s.arg(item);
    return l;
}

// Every draft gets the same remarks and doer; passing an empty number, as
// nextNumberLeavesOutUnreadableNumbers does, leaves the save to work the number out.
ClearingDraft newDraft(const QList<ClearingLine> &lines, const QString &number = u"DC1"_s)
{
    ClearingDraft d;
    d.number = number;
    d.remarks = u"broken"_s;
    d.doneBy = u"Admin"_s;
    d.lines = lines;
    return d;
}

// Item 1 on shipment 10 writes off 2 of 5, item 2 on shipment 20 writes off all 10 (its bad stock
// drops to 0), and item 2 on shipment 21 writes off nothing, so one draft covers a part, a whole
// and an empty write-off.
const QList<ClearingLine> ThreeLines{line(1, 10, 5, 2), line(2, 20, 10, 10), line(2, 21, 4, 0)};

// A shop whose database other tills can reach too: a file on SQLite, the test schema on the
// server (where every connection sees the same tables).
struct SharedShop {
    // Declared first, so the folder is created before the connection and, members being destroyed
    // in reverse order, removed only after the connection and fixture are gone.
    QTemporaryDir folder;
    std::shared_ptr<Connection> con;
    std::unique_ptr<ShopFixture> shop;

    SharedShop()
    {
        // On the server a fresh database is made; otherwise a file in the temporary folder gets
        // the schema before the fixture fills it.
        if (onServer()) {
            con = makeFreshDatabase();
        } else {
            auto db = SqliteConnection::create(folder.filePath(u"shop.db"_s));
            migrateSchema(*db);
            con = db;
        }
        // The connection is null when no server is given; the fixture is then left unset and every
        // test checks con and skips.
        if (con)
            shop = std::make_unique<ShopFixture>(con);
    }

    // Each call on SQLite opens the same file again, giving a till a connection of its own to the
    // shop's database.
    std::shared_ptr<Connection> another() const
    {
        if (onServer())
            return secondConnection();
        return SqliteConnection::openExisting(folder.filePath(u"shop.db"_s));
    }
};

// Runs work on a till of its own (a thread with its own module context).
std::jthread onOtherTill(std::shared_ptr<Connection> con, std::function<void()> work)
{
    // The connection and work are moved into the thread; the context is reset once the work ends,
    // so the services this thread built are let go before it finishes. A std::jthread joins when
    // it goes out of scope.
    return std::jthread([con = std::move(con), work = std::move(work)] {
        attachServices(con);
        work();
        moduleContext() = ModuleContext();
    });
}

// Polls every 5 ms and gives up silently after 30 s, so a flag that is never set ends in a late
// but finite wait; the caller then carries on as if it were set.
void waitFor(const std::atomic<bool> &flag)
{
    QElapsedTimer timer;
    timer.start();
    while (!flag && timer.elapsed() < 30000)
        QThread::msleep(5);
}

} // namespace

// QtTest runs each private slot as a test, feeds a slot from its _data rows, and calls cleanup
// after each.
class TestClearingStore : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void saveAndEditKeepTheStock();
    void editShortOfStockCountsItsOwnWriteOff();
    void writeOffRuleRefusesBeforeWriting_data();
    void writeOffRuleRefusesBeforeWriting();
    void databaseRefusesBadDetailRows_data();
    void databaseRefusesBadDetailRows();
    void readingAWriteOff_data();
    void readingAWriteOff();
    void storedQuantityIsTheShownThousandths();
    void nextNumberLeavesOutUnreadableNumbers_data();
    void nextNumberLeavesOutUnreadableNumbers();
    void lastIdIsSaidPlainly();
    void cancelGivesStockBackOnce();
    void backDatedEditChecksTheStock();

    // From here on a SharedShop lets a second connection, on another thread, work on the same
    // database at once.
    void twoTillsCancelTheSameClearingOnce();
    void editWaitsForAnotherTillsChange_data();
    void editWaitsForAnotherTillsChange();
    void numberTakenByASaveInFlight();
    void noTimeOutIsBounded();
};

void TestClearingStore::cleanup()
{
    // Puts back the five-minute (300000 ms) lock wait that noTimeOutIsBounded lowers to 1500 ms,
    // and empties this thread's context so the next test starts from attachServices.
    setLongestLockWait(5 * 60 * 1000);
    moduleContext() = ModuleContext();
}

void TestClearingStore::saveAndEditKeepTheStock()
{
    // A fresh shop for each test; its connection is null when no server is given.
    ShopFixture shop;
    if (!shop.con)
        QSKIP("no PostgreSQL server given");
    attachServices(shop.con);
    ClearingStore store = ClearingStore::ofModule();

    const SaveResult saved = store.save(newDraft(ThreeLines), *moduleContext().objAuditKit);
    QCOMPARE(saved.outcome, SaveOutcome::Saved);
    QCOMPARE(saved.saved.ref.number, u"DC1"_s);
    // DC1 was free, so no note about a changed number.
    QVERIFY(saved.saved.numberNote.isEmpty());
    QCOMPARE(shop.value(u"select count(*) from LOsShopDamageClearingDetails where dcdclearingid = ?"_s,
                        {saved.saved.ref.id}).toInt(), 3);
    // Shipment 20 had 10 damaged and the save wrote off all 10, leaving 0.
    QCOMPARE(shop.value(u"select badstock from ShopStock where itemid = 2 and shipmentid = 20"_s).toDouble(), 0.0);
    QCOMPARE(shop.invariantBreaches(), QStringList());

    // An edit on a later day: the first row raised, the second lowered, the third dropped.
    ClearingDraft edit = newDraft({line(1, 10, 5, 5), line(2, 20, 10, 3)});
    edit.ref = saved.saved.ref;
    // Both the process date and the clearing's date move a day on, so the edit is made on a later
    // day.
    moduleContext().dtProcessDate = ProcessDate.addDays(1);
    edit.ref.date = ProcessDate.addDays(1);
    QCOMPARE(store.save(edit, *moduleContext().objAuditKit).outcome, SaveOutcome::Saved);
    // Item 1 started at 5: the first save wrote off 2 (left 3), the edit raised that to 5, so 5 -
    // 5 = 0.
    QCOMPARE(shop.value(u"select badstock from ShopStock where itemid = 1 and shipmentid = 10"_s).toDouble(), 0.0);
    // Item 2 on shipment 20: the write-off drops from 10 to 3, so 10 - 3 = 7 comes back.
    QCOMPARE(shop.value(u"select badstock from ShopStock where itemid = 2 and shipmentid = 20"_s).toDouble(), 7.0);
    QCOMPARE(shop.value(u"select count(*) from LOsShopDamageClearingDetails"_s).toInt(), 2);
    QCOMPARE(shop.invariantBreaches(), QStringList());
    // Two saves, two audit records.
    QCOMPARE(shop.value(u"select count(*) from AuditRecord"_s).toInt(), 2);
}

// Another clearing took the rest of a line's stock: an edit raising that line is refused,
// naming what the line may still clear, its own former write-off included; nothing moves.
void TestClearingStore::editShortOfStockCountsItsOwnWriteOff()
{
    ShopFixture shop;
    if (!shop.con)
        QSKIP("no PostgreSQL server given");
    attachServices(shop.con);
    ClearingStore store = ClearingStore::ofModule();
    // After this save item 1 on shipment 10 has 3 left; DC2 then writes off those 3, leaving 0.
    const SaveResult saved = store.save(newDraft(ThreeLines), *moduleContext().objAuditKit);
    QCOMPARE(saved.outcome, SaveOutcome::Saved);
    QCOMPARE(store.save(newDraft({line(1, 10, 3, 3)}, u"DC2"_s), *moduleContext().objAuditKit).outcome,
             SaveOutcome::Saved);

    // Raising item 1 to 4: the line may clear the current 0 plus its own former 2, so 2 is the
    // most, and 4 is refused.
    ClearingDraft edit = newDraft({line(1, 10, 5, 4), line(2, 20, 10, 10)});
    edit.ref = saved.saved.ref;
    try {
        store.save(edit, *moduleContext().objAuditKit);
        QFAIL("the edit was saved beyond the stock");
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), ClearingError::StockShort);
        QCOMPARE(e.description(), u"The damaged stock of 'item 1' is now 2.000, less than the 4.000 to clear."_s);
    }
    QCOMPARE(shop.value(u"select badstock from ShopStock where itemid = 1 and shipmentid = 10"_s).toDouble(), 0.0);
    // The first clearing's write-offs stay 2 + 10 + 0 = 12, so the refused edit wrote nothing.
    QCOMPARE(shop.value(u"select sum(dcdwriteoffqty) from LOsShopDamageClearingDetails where dcdclearingid = ?"_s,
                        {saved.saved.ref.id}).toDouble(), 12.0);
    QCOMPARE(shop.invariantBreaches(), QStringList());
}

void TestClearingStore::writeOffRuleRefusesBeforeWriting_data()
{
    QTest::addColumn<double>("writeOff");
    // Both rows are checked against item 1's damaged quantity of 5; the valid item 2 row goes
    // first, so the rule must look past the first row.
    QTest::newRow("negative, as pasted") << -5.0;
    QTest::newRow("above the damaged quantity") << 5.001;
}

void TestClearingStore::writeOffRuleRefusesBeforeWriting()
{
    QFETCH(double, writeOff);
    ShopFixture shop;
    if (!shop.con)
        QSKIP("no PostgreSQL server given");
    attachServices(shop.con);
    try {
        ClearingStore::ofModule().save(newDraft({line(2, 20, 10, 1), line(1, 10, 5, writeOff)}),
                                       *moduleContext().objAuditKit);
        QFAIL("the rule let the row through");
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), ClearingError::WriteOffRefused);
        QVERIFY2(e.description().contains(u"'item 1'"_s), qPrintable(e.description()));
    }
    // No header was written, so the refusal came before any write.
    QCOMPARE(shop.value(u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 0);
    QCOMPARE(shop.value(u"select badstock from ShopStock where itemid = 1 and shipmentid = 10"_s).toDouble(), 5.0);
    QCOMPARE(shop.invariantBreaches(), QStringList());
}

void TestClearingStore::databaseRefusesBadDetailRows_data()
{
    QTest::addColumn<double>("available");
    QTest::addColumn<double>("writeOff");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("negative") << 5.0 << -5.0 << false;
    QTest::newRow("above what was damaged") << 5.0 << 5.5 << false;
    QTest::newRow("nothing") << 5.0 << 0.0 << true;
    QTest::newRow("all of it") << 5.0 << 5.0 << true;
}

void TestClearingStore::databaseRefusesBadDetailRows()
{
    QFETCH(double, available);
    QFETCH(double, writeOff);
    QFETCH(bool, accepted);
    std::shared_ptr<Connection> db;
    DMGCLR_FRESH_DATABASE(db);
    bool stored = true;
    try {
        // The row goes straight into the table, past the store and its rule, so only the
        // database's own checks decide; a refusal reaches the test as a ModuleError.
        db->execute(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                    "dcdAvailableQty, dcdwriteoffqty) values (1, 1, 1, 10, ?, ?)"_s,
                    {available, writeOff});
    } catch (const ModuleError &) {
        stored = false;
    }
    QCOMPARE(stored, accepted);
}

void TestClearingStore::readingAWriteOff_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("inFull");
    // Each row's expected problem is an int so it can sit in a data column.
    QTest::addColumn<int>("problem"); // against a damaged quantity of 5

    const int none = int(WriteOffProblem::None);
    const int notEntered = int(WriteOffProblem::NotEntered);
    const int exceeds = int(WriteOffProblem::ExceedsDamaged);
    QTest::newRow("typed") << u"3"_s << 3.0 << true << none;
    QTest::newRow("blanks around") << u" 2.500 "_s << 2.5 << true << none;
    QTest::newRow("all of it") << u"5"_s << 5.0 << true << none;
    // One thousandth over the damaged 5 is already too much.
    QTest::newRow("a thousandth too much") << u"5.001"_s << 5.001 << true << exceeds;
    QTest::newRow("below a thousandth") << u"0.0004"_s << 0.0004 << true << none;
    QTest::newRow("empty") << QString() << 0.0 << false << notEntered;
    // A negative is read in full but counts as not entered.
    QTest::newRow("negative, pasted") << u"-5"_s << -5.0 << true << notEntered;
    // inFull false marks text read only in part: '1,5' stops at the comma and gives 1.
    QTest::newRow("decimal comma, pasted") << u"1,5"_s << 1.0 << false << none;
    QTest::newRow("thousands separator, pasted") << u"1,000.5"_s << 1.0 << false << none;
    QTest::newRow("letters after the number") << u"4kg"_s << 4.0 << false << none;
}

void TestClearingStore::readingAWriteOff()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(bool, inFull);
    QFETCH(int, problem);
    const WriteOffReading reading = readWriteOff(text);
    QCOMPARE(reading.value, value);
    QCOMPARE(reading.inFull, inFull);
    // The value read is checked against a damaged quantity of 5, as the column's note says.
    QCOMPARE(int(checkWriteOff(reading.value, 5.0)), problem);
}

// A quantity is stored as the thousandths the list shows, whichever way they are worked out:
// ties and values beside them, negatives, sizes past the quick way's reach.
void TestClearingStore::storedQuantityIsTheShownThousandths()
{
    const double values[] = {0,       0.0004,   0.0005, -0.0004,  -0.0005,     1.2345,     2.675, 1.0005,
                             1.00049, 1.000501, 5.001,  -12.3456, 0.1 + 0.2,  999999.9995, 1e9 + 0.25, 123456789012.3456};
    for (const double v : values) {
        // The shown value is the display text read back, so stored and shown are compared through
        // the same text the list uses.
        const double shown = convert::val(quantityText(v));
        // The sign is compared too, since -0.0 != 0.0 is false and a stored negative zero against
        // a shown zero would otherwise pass; the message prints 17 significant digits so a
        // difference is visible.
        if (storedQuantity(v) != shown || std::signbit(storedQuantity(v)) != std::signbit(shown))
            QFAIL(qPrintable(u"%1: stored %2, shown %3"_s.arg(v, 0, 'g', 17).arg(storedQuantity(v), 0, 'g', 17)
                                 .arg(shown, 0, 'g', 17)));
    }
}

void TestClearingStore::nextNumberLeavesOutUnreadableNumbers_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("next");
    QTest::newRow("none") << QStringList() << u"DC1"_s;
    // DCX1 is not read; the highest readable is 12, so DC13.
    QTest::newRow("readable") << QStringList{u"DC7"_s, u"DC12"_s, u"DCX1"_s} << u"DC13"_s;
    QTest::newRow("a decimal point") << QStringList{u"DC1.5"_s, u"DC7"_s} << u"DC8"_s;
    // 2147483647, the largest 32-bit int, is left out, so DC7 leads to DC8.
    QTest::newRow("the largest id") << QStringList{u"DC2147483647"_s, u"DC7"_s} << u"DC8"_s;
    // With nothing readable the numbering starts again at DC1.
    QTest::newRow("only unreadable") << QStringList{u"DC2147483647"_s, u"DC1.5"_s} << u"DC1"_s;
}

void TestClearingStore::nextNumberLeavesOutUnreadableNumbers()
{
    QFETCH(QStringList, numbers);
    QFETCH(QString, next);
    ShopFixture shop;
    if (!shop.con)
        QSKIP("no PostgreSQL server given");
    attachServices(shop.con);
    // The headers are stored as cancelled, so they hold numbers but move no stock; ids run from
    // 100.
    int id = 100;
    for (const QString &number : numbers)
        shop.exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
                  "dchcancelled) values (?, ?, 1, ?, 1)"_s,
                  {id++, number, ProcessDate});
    ClearingStore store = ClearingStore::ofModule();
    QCOMPARE(store.nextNumber(), next);

    // A save that works its number out inside its transaction goes through too.
    const SaveResult saved = store.save(newDraft({line(3, 30, 9, 1)}, QString()), *moduleContext().objAuditKit);
    QCOMPARE(saved.outcome, SaveOutcome::Saved);
    // The number picked inside the save matches the one nextNumber gave beforehand.
    QCOMPARE(saved.saved.ref.number, next);
}

void TestClearingStore::lastIdIsSaidPlainly()
{
    ShopFixture shop;
    if (!shop.con)
        QSKIP("no PostgreSQL server given");
    attachServices(shop.con);
    // A header on shop 2 already holds the id 2147483647, the largest 32-bit int, so there is no
    // next id for the save to take.
    shop.exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
              "dchcancelled) values (2147483647, 'X9', 2, ?, 0)"_s,
              {ProcessDate});
    try {
        ClearingStore::ofModule().save(newDraft(ThreeLines), *moduleContext().objAuditKit);
        QFAIL("a clearing was saved past the last id");
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), ClearingError::IdsExhausted);
        QVERIFY(e.description().contains(u"2147483647"_s));
    }
    // Only the header put in by hand is there, so the refused save left nothing behind.
    QCOMPARE(shop.value(u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 1);
    QCOMPARE(shop.invariantBreaches(), QStringList());
}

void TestClearingStore::cancelGivesStockBackOnce()
{
    ShopFixture shop;
    if (!shop.con)
        QSKIP("no PostgreSQL server given");
    attachServices(shop.con);
    ClearingStore store = ClearingStore::ofModule();
    clsAuditKit &audit = *moduleContext().objAuditKit;
    const ClearingRef ref = store.save(newDraft(ThreeLines), audit).saved.ref;

    QCOMPARE(store.cancel(ref, u"wrong shop"_s, audit), CancelOutcome::Cancelled);
    // The second cancel changes nothing: the remarks stay 'wrong shop' and the stock is given back
    // once.
    QCOMPARE(store.cancel(ref, u"again"_s, audit), CancelOutcome::AlreadyCancelled);
    QCOMPARE(shop.value(u"select dchCancelledRemarks from LOsShopDamageClearingHeader"_s).toString(), u"wrong shop"_s);
    // Shipment 20's 10 written off come back once: 0 + 10 = 10, not 20.
    QCOMPARE(shop.value(u"select badstock from ShopStock where itemid = 2 and shipmentid = 20"_s).toDouble(), 10.0);
    QCOMPARE(shop.invariantBreaches(), QStringList());
    QVERIFY(store.isCancelled(*moduleContext().objCoreDb, ref.id));
}

void TestClearingStore::backDatedEditChecksTheStock()
{
    ShopFixture shop;
    if (!shop.con)
        QSKIP("no PostgreSQL server given");
    attachServices(shop.con);
    ClearingStore store = ClearingStore::ofModule();
    clsAuditKit &audit = *moduleContext().objAuditKit;
    const ClearingRef ref = store.save(newDraft({line(1, 10, 5, 2)}), audit).saved.ref;

    // Edited two days later: stock checked from the clearing's own day on.
    moduleContext().dtProcessDate = ProcessDate.addDays(2);
    // Raising the write-off from 2 to 4 leaves 5 - 4 = 1.
    ClearingDraft edit = newDraft({line(1, 10, 5, 4)});
    edit.ref = ref;
    QCOMPARE(store.save(edit, audit).outcome, SaveOutcome::Saved);
    QCOMPARE(shop.value(u"select badstock from ShopStock where itemid = 1 and shipmentid = 10"_s).toDouble(), 1.0);
    QCOMPARE(shop.invariantBreaches(), QStringList());
}

void TestClearingStore::twoTillsCancelTheSameClearingOnce()
{
    SharedShop shared;
    if (!shared.con)
        QSKIP("no PostgreSQL server given");
    attachServices(shared.con);
    ClearingStore store = ClearingStore::ofModule();
    const ClearingRef ref = store.save(newDraft(ThreeLines), *moduleContext().objAuditKit).saved.ref;

    // A third till holds the shop's stock rows for a moment, so both cancellations are in
    // flight at once.
    auto holder = shared.another();
    std::atomic<bool> holding = false;
    std::atomic<bool> release = false;
    std::jthread lockHolder = onOtherTill(holder, [&] {
        TransactionGuard t(*holder);
        // Setting badstock to itself changes no value but takes the shop's stock rows for this
        // transaction, so both cancellations must wait on it.
        holder->execute(u"update ShopStock set badstock = badstock where shopid = 1"_s);
        holding = true;
        waitFor(release);
        t.commit();
    });
    waitFor(holding);

    std::atomic<int> otherOutcome = -1;
    std::jthread other = onOtherTill(shared.another(), [&] {
        try {
            otherOutcome = int(ClearingStore::ofModule().cancel(ref, u"till B"_s, *moduleContext().objAuditKit));
        } catch (const ModuleError &e) {
            qWarning("till B: %s", qPrintable(e.description()));
            otherOutcome = 99;
        }
    });
    // Gives till B time to reach its wait before this till starts; the releaser lets the rows go
    // 700 ms later, while both are waiting.
    QThread::msleep(300);
    std::jthread releaser([&] {
        QThread::msleep(700);
        release = true;
    });
    const CancelOutcome mine = store.cancel(ref, u"till A"_s, *moduleContext().objAuditKit);
    other.join();
    releaser.join();
    lockHolder.join();

    // One till's Cancelled and the other's AlreadyCancelled give this sum in either order.
    QCOMPARE(int(mine) + otherOutcome, int(CancelOutcome::Cancelled) + int(CancelOutcome::AlreadyCancelled));
    QCOMPARE(shared.shop->invariantBreaches(), QStringList());
    // Stock came back once, 10, whichever till cancelled.
    QCOMPARE(shared.shop->value(u"select badstock from ShopStock where itemid = 2 and shipmentid = 20"_s).toDouble(), 10.0);
}

void TestClearingStore::editWaitsForAnotherTillsChange_data()
{
    QTest::addColumn<QString>("change");
    // Each row's edit either saves or ends in the named ClearingError.
    QTest::addColumn<int>("expected"); // 0: saved, else the ClearingError
    QTest::newRow("remarks changed") << u"update LOsShopDamageClearingHeader set dchRemarks = 'other till'"_s << 0;
    QTest::newRow("cancelled") << u"update LOsShopDamageClearingHeader set dchcancelled = 1"_s
                               << ClearingError::ClearingCancelled;
    QTest::newRow("removed") << u"delete from LOsShopDamageClearingHeader"_s << ClearingError::ClearingVanished;
}

void TestClearingStore::editWaitsForAnotherTillsChange()
{
    QFETCH(QString, change);
    QFETCH(int, expected);
    SharedShop shared;
    if (!shared.con)
        QSKIP("no PostgreSQL server given");
    attachServices(shared.con);
    ClearingStore store = ClearingStore::ofModule();
    clsAuditKit &audit = *moduleContext().objAuditKit;
    const ClearingRef ref = store.save(newDraft({line(1, 10, 5, 2)}), audit).saved.ref;

    // The other till's change is committed a moment after this till pressed OK.
    auto otherCon = shared.another();
    std::atomic<bool> changed = false;
    // The change stays uncommitted for 700 ms after the flag is set, so this till's edit starts
    // while it is still open and must wait for it.
    std::jthread other = onOtherTill(otherCon, [&] {
        TransactionGuard t(*otherCon);
        otherCon->execute(change);
        changed = true;
        QThread::msleep(700);
        t.commit();
    });
    waitFor(changed);

    ClearingDraft edit = newDraft({line(1, 10, 5, 3)});
    edit.ref = ref;
    edit.remarks = u"this till"_s;
    int outcome = 0;
    try {
        // A save that returns but is not Saved fails here; a refusal is caught below and compared
        // with the row.
        QCOMPARE(store.save(edit, audit).outcome, SaveOutcome::Saved);
    } catch (const ModuleError &e) {
        outcome = e.number();
        if (outcome != expected)
            qWarning("%s", qPrintable(e.description()));
    }
    other.join();
    QCOMPARE(outcome, expected);
    // This till's edit commits after the other till's change, so its remarks are the ones kept.
    if (expected == 0)
        QCOMPARE(shared.shop->value(u"select dchRemarks from LOsShopDamageClearingHeader"_s).toString(), u"this till"_s);
    // The stock moved exactly as the clearings in force say. (The other till's raw change to
    // the header moves no stock itself, so the invariant is only looked at when it kept the
    // clearing in force.)
    if (expected == 0)
        QCOMPARE(shared.shop->invariantBreaches(), QStringList());
}

void TestClearingStore::numberTakenByASaveInFlight()
{
    SharedShop shared;
    if (!shared.con)
        QSKIP("no PostgreSQL server given");
    attachServices(shared.con);

    // Another till's save of DC1 is in flight when this till presses OK on DC1.
    auto otherCon = shared.another();
    std::atomic<bool> inserted = false;
    // Id 50 with DC1 stays uncommitted for 700 ms, so this till's save meets a number still in
    // flight.
    std::jthread other = onOtherTill(otherCon, [&] {
        TransactionGuard t(*otherCon);
        otherCon->execute(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, "
                          "dchclearingdate, dchcancelled) values (50, 'DC1', 1, ?, 0)"_s,
                          {ProcessDate});
        inserted = true;
        QThread::msleep(700);
        t.commit();
    });
    waitFor(inserted);
    const SaveResult saved =
        ClearingStore::ofModule().save(newDraft({line(3, 30, 9, 1)}, u"DC1"_s), *moduleContext().objAuditKit);
    other.join();
    QCOMPARE(saved.outcome, SaveOutcome::Saved);
    // Once the other save commits, DC1 is taken, so this one is stored as DC2 with id 51, one past
    // the other till's 50, and says so in its note.
    QCOMPARE(saved.saved.ref.number, u"DC2"_s);
    QVERIFY(saved.saved.numberNote.contains(u"stored as DC2"_s));
    QCOMPARE(saved.saved.ref.id, 51);
}

void TestClearingStore::noTimeOutIsBounded()
{
    SharedShop shared;
    if (!shared.con)
        QSKIP("no PostgreSQL server given");
    attachServices(shared.con);
    ClearingStore store = ClearingStore::ofModule();
    const ClearingRef ref = store.save(newDraft({line(1, 10, 5, 2)}), *moduleContext().objAuditKit).saved.ref;

    // Lock waits are cut to 1500 ms, while the connection is told to wait without a time-out; the
    // cancel must still end.
    setLongestLockWait(1500);
    shared.con->setCommandTimeout(0); // "no time-out", as the editor sets it
    auto otherCon = shared.another();
    std::atomic<bool> holding = false;
    std::atomic<bool> release = false;
    std::jthread other = onOtherTill(otherCon, [&] {
        TransactionGuard t(*otherCon);
        // The header row is held until release, which comes only after the wait is measured.
        otherCon->execute(u"update LOsShopDamageClearingHeader set dchRemarks = 'held'"_s);
        holding = true;
        waitFor(release);
    });
    waitFor(holding);
    QElapsedTimer waited;
    waited.start();
    int failure = 0;
    try {
        // The cancel waits on the held header row and is expected to fail with CommandFailed
        // rather than wait on.
        store.cancel(ref, u"now"_s, *moduleContext().objAuditKit);
    } catch (const ModuleError &e) {
        failure = e.number();
    }
    const qint64 ms = waited.elapsed();
    // Released only after timing, so the measured wait shows the bound and not the release.
    release = true;
    other.join();
    QCOMPARE(failure, ErrorNumber::CommandFailed);
    // 20 s is far above the 1500 ms bound yet well short of a wait without end.
    QVERIFY2(ms < 20000, qPrintable(u"waited %1 ms"_s.arg(ms)));
    QCOMPARE(shared.shop->invariantBreaches(), QStringList());
}

// Builds a main without a GUI for the test class; the moc include below is needed because the
// Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestClearingStore)
#include "tst_clearing_store.moc"
