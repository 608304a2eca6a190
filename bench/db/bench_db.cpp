// The database layer against the bare SQLite C API on the same file, side by side in one run:
//   item_query     the new clearing's damaged-item query over 20,000 bad-stock rows, every
//                  field of every row read as text;
//   detail_insert  20,000 clearing detail rows added in one transaction, as the save adds them
//                  (recordset addNew / setField / update), against bare prepared inserts;
//   detail_insert_execute  the same rows by execute with parameters.
//   date_read_zone_unset  2,000 date-time values, each in an hour of its own, read through the
//                  layer while TZ is unset, against the same read while TZ names the zone file
//                  (the C library then keeps the zone it read instead of reading it per date).
// Runs alternate which side goes first; each figure printed is the median over the runs of the
// ratio layer time / bare time, one per line: "ratio NAME VALUE". Lines starting with "#" give
// the times of each run.

#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// The item query's row count equals this: fill adds Rows / 4 items, each with four shipments of
// bad stock above zero in shop 1, so Rows must be a multiple of 4 or the row checks in layerQuery
// and bareQuery exit (20,001 would give 5,000 items and 20,000 rows).
constexpr int Rows = 20000;
// An odd count makes median's v[size / 2] the true middle: with 11 ratios it is index 5 after
// sorting.
constexpr int Runs = 11;

// The decimal/varchar casts and the bare query's printf('%.3f') must yield the same text; the
// first-row comparison in main checks this before any timing.
const QString LayerItemQuery =
    u"select i.itemcode,v.ItemDescription,cast(cast(M.badstock as decimal(18,3)) as varchar(20)),"
    "cast(cast(M.badstock as decimal(18,3)) as varchar(20)),shipmentid,M.itemID,u.UnitCode from vwInquiryShopStock M, "
    "aItem I, vwItemDescription v, aUnit u where M.shopid = 1 and I.ItemId = M.itemID  and i.Itemid = v.itemid  and "
    "i.UnitsId = u.UnitId and badstock > 0"_s;

// printf('%.3f') gives three decimals, so a bad stock of 0.75 reads "0.750" on this side.
const char *BareItemQuery =
    "select i.itemcode, v.ItemDescription, printf('%.3f', M.badstock), printf('%.3f', M.badstock), M.shipmentid, "
    "M.itemID, u.UnitCode from vwInquiryShopStock M, aItem i, vwItemDescription v, aUnit u where M.shopid = 1 and "
    "i.itemid = M.itemID and i.itemid = v.itemid and i.UnitsId = u.UnitId and M.badstock > 0";

// SQLITE_DONE and SQLITE_ROW count as success so this can wrap sqlite3_step as well as open and
// prepare; any other code prints the connection's message and ends the process.
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s failed: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The error text from sqlite3_exec is printed and not freed, since the process exits right after.
void bareExec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, error);
        std::exit(1);
    }
}

// Worked row: item 3, shipment 2 gives shipmentid 32 and bad 0.125 * ((3 + 2) % 40 + 1) = 0.75;
// shipment 5 always gets 0 and is dropped by "badstock > 0", and the shop 2 copies are dropped by
// "shopid = 1".
void fill(SqliteConnection &db)
{
    TransactionGuard guard(db);
    db.execute(u"insert into aUnit (UnitId, UnitCode, UnitName) values (1, 'PCS', 'Pieces'), (2, 'KG', 'Kilogram')"_s);
    for (int item = 1; item <= Rows / 4; ++item) {
        db.execute(u"insert into aItem (itemid, itemcode, itemname, UnitsId, itemrate) values (?, ?, ?, ?, ?)"_s,
                   {item, u"IT%1"_s.arg(item, 6, 10, QChar(u'0')), u"Damaged item number %1 of the shop"_s.arg(item),
                    1 + item % 2, 1.5 * item});
        for (int shipment = 1; shipment <= 5; ++shipment) {
            // Four shipments with bad stock, one without; and the same stock in another shop.
            const double bad = shipment == 5 ? 0.0 : 0.125 * ((item + shipment) % 40 + 1);
            db.execute(u"insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) values (1, ?, ?, 10, ?)"_s,
                       {item, item * 10 + shipment, bad});
            db.execute(u"insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) values (2, ?, ?, 10, ?)"_s,
                       {item, item * 10 + shipment, bad});
        }
    }
    guard.commit();
}

// Takes the vector by value so sorting leaves the caller's order alone; for an even size it
// answers the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Answers nanoseconds; callers divide by 1e6 for milliseconds.
qint64 timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString path = dir.filePath(u"bench.db"_s);
    auto layer = SqliteConnection::create(path);
    migrateSchema(*layer);
    fill(*layer);

    // The bare connection opens the file the layer has already migrated and filled, and the 30,000
    // ms busy timeout lets it wait rather than fail while the layer holds a write lock.
    sqlite3 *bare = nullptr;
    check(sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), bare,
          "open");
    sqlite3_busy_timeout(bare, 30000);

    // ---- item query -------------------------------------------------------------------
    sqlite3_stmt *query = nullptr;
    // Prepared once and reused by every bareQuery and by the comparison below, so prepare time is
    // not part of the bare figure.
    check(sqlite3_prepare_v2(bare, BareItemQuery, -1, &query, nullptr), bare, "prepare");
    // Every text length read is added here and tested at the end, so the reads have an observable
    // use.
    qint64 sink = 0;
    auto layerQuery = [&] {
        int rows = 0;
        for (auto rs = layer->open(LayerItemQuery); !rs->eof(); rs->moveNext()) {
            const int n = rs->fieldCount();
            for (int i = 0; i < n; ++i)
                sink += rs->field(i).toString().size();
            ++rows;
        }
        if (rows != Rows)
            std::fprintf(stderr, "layer read %d rows\n", rows), std::exit(1);
    };
    auto bareQuery = [&] {
        int rows = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            const int n = sqlite3_column_count(query);
            for (int i = 0; i < n; ++i) {
                const char *t = reinterpret_cast<const char *>(sqlite3_column_text(query, i));
                sink += QString::fromUtf8(t, sqlite3_column_bytes(query, i)).size();
            }
            ++rows;
        }
        // Reset puts the statement back before its first row for the next call.
        sqlite3_reset(query);
        if (rows != Rows)
            std::fprintf(stderr, "bare read %d rows\n", rows), std::exit(1);
    };
    // Both sides must read the same texts.
    {
        // Only the first row of each side is compared, one step each, and the bare statement is
        // reset afterwards so the warm-up starts from the top.
        auto rs = layer->open(LayerItemQuery);
        QStringList a;
        for (int i = 0; i < rs->fieldCount(); ++i)
            a << rs->field(i).toString();
        sqlite3_step(query);
        QStringList b;
        for (int i = 0; i < sqlite3_column_count(query); ++i)
            b << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(query, i)));
        sqlite3_reset(query);
        if (a != b) {
            std::fprintf(stderr, "results differ:\n  %s\n  %s\n", qPrintable(a.join(u'|')), qPrintable(b.join(u'|')));
            return 1;
        }
    }

    // ---- detail inserts ------------------------------------------------------------------
    int clearing = 0;
    // Each insert lambda bumps clearing, so every pass writes its own clearing id; each pass is
    // followed by clearDetails, which empties the table outside the timed span.
    auto layerInsertRecordset = [&] {
        ++clearing;
        TransactionGuard guard(*layer);
        auto rs = layer->open(u"select * from LOsShopDamageClearingDetails"_s, CursorType::Keyset, LockType::Optimistic);
        for (int r = 0; r < Rows; ++r) {
            rs->addNew();
            rs->setField(u"dcdclearingid", clearing);
            rs->setField(u"dcdShipmentID", double(r % 7 + 1));
            rs->setField(u"dcditemid", double(r + 1));
            rs->setField(u"dcdAvailableQty", 2.5);
            rs->setField(u"dcdshopid", 1);
            rs->setField(u"dcdwriteoffqty", 1.25);
            rs->update();
        }
        rs->close();
        guard.commit();
    };
    // Same rows and values as the recordset pass, but one parameterised execute per row inside one
    // transaction.
    auto layerInsertExecute = [&] {
        ++clearing;
        TransactionGuard guard(*layer);
        for (int r = 0; r < Rows; ++r) {
            layer->execute(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdShipmentID, dcditemid, "
                           "dcdAvailableQty, dcdshopid, dcdwriteoffqty) values (?, ?, ?, ?, ?, ?)"_s,
                           {clearing, double(r % 7 + 1), double(r + 1), 2.5, 1, 1.25});
        }
        guard.commit();
    };
    sqlite3_stmt *insert = nullptr;
    check(sqlite3_prepare_v2(bare,
                             "insert into LOsShopDamageClearingDetails (dcdclearingid, dcdShipmentID, dcditemid, "
                             "dcdAvailableQty, dcdshopid, dcdwriteoffqty) values (?, ?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          bare, "prepare insert");
    // Binds the same values as the layer sides (clearing and shop as integers, the rest as
    // doubles) and resets after each step so the statement can be rebound.
    auto bareInsert = [&] {
        ++clearing;
        bareExec(bare, "BEGIN IMMEDIATE");
        for (int r = 0; r < Rows; ++r) {
            sqlite3_bind_int(insert, 1, clearing);
            sqlite3_bind_double(insert, 2, double(r % 7 + 1));
            sqlite3_bind_double(insert, 3, double(r + 1));
            sqlite3_bind_double(insert, 4, 2.5);
            sqlite3_bind_int(insert, 5, 1);
            sqlite3_bind_double(insert, 6, 1.25);
            check(sqlite3_step(insert), bare, "insert");
            sqlite3_reset(insert);
        }
        bareExec(bare, "COMMIT");
    };
    auto clearDetails = [&] { bareExec(bare, "delete from LOsShopDamageClearingDetails"); };

    // Warm both sides once, then alternate which side goes first.
    layerQuery();
    bareQuery();
    std::vector<double> queryRatios, insertRatios, executeRatios;
    for (int run = 0; run < Runs; ++run) {
        qint64 l = 0, b = 0;
        // Even runs time the layer first, odd runs the bare side first, so neither side always
        // gets the warmer cache.
        if (run % 2 == 0) {
            l = timed(layerQuery);
            b = timed(bareQuery);
        } else {
            b = timed(bareQuery);
            l = timed(layerQuery);
        }
        // Above 1 means the layer is slower: 30 ms against 20 ms gives 1.5.
        queryRatios.push_back(double(l) / double(b));

        qint64 li = 0, le = 0, bi = 0;
        if (run % 2 == 0) {
            li = timed(layerInsertRecordset);
            clearDetails();
            bi = timed(bareInsert);
            clearDetails();
            le = timed(layerInsertExecute);
            clearDetails();
        } else {
            bi = timed(bareInsert);
            clearDetails();
            le = timed(layerInsertExecute);
            clearDetails();
            li = timed(layerInsertRecordset);
            clearDetails();
        }
        insertRatios.push_back(double(li) / double(bi));
        // Both insert ratios share the bare insert time bi as divisor.
        executeRatios.push_back(double(le) / double(bi));
        std::printf("# run %d: query %.1f / %.1f ms, insert %.1f (execute %.1f) / %.1f ms\n", run + 1, l / 1e6, b / 1e6,
                    li / 1e6, le / 1e6, bi / 1e6);
    }
    // Dates: each run reads slices not read before, so every hour is looked up afresh.
    constexpr int DateRows = 2000;
    {
        // Created after the insert runs, so it plays no part in the earlier figures.
        layer->execute(u"create table BenchDates (id INTEGER PRIMARY KEY, d DATETIME)"_s);
        TransactionGuard guard(*layer);
        const QDateTime start(QDate(2001, 1, 1), QTime(0, 30));
        // 2,000 * 2 * 11 = 44,000 rows, each an hour after the last from 2001-01-01 00:30, so no
        // two rows share an hour and each run has two slices of its own.
        for (int i = 0; i < DateRows * 2 * Runs; ++i)
            layer->execute(u"insert into BenchDates (id, d) values (?, ?)"_s, {i, start.addSecs(qint64(i) * 3600)});
        guard.commit();
    }
    // isNull tells an unset TZ from one set to an empty value, so the restore below puts back
    // whichever it was.
    const QByteArray savedZone = qgetenv("TZ");
    // TZ is changed and tzset called before the timer starts, so only the reads are measured.
    auto readDates = [&](int from, bool zoneNamed) {
        if (zoneNamed)
            qputenv("TZ", ":/etc/localtime");
        else
            qunsetenv("TZ");
        tzset();
        return timed([&] {
            auto rs = layer->open(u"select d from BenchDates where id >= ? and id < ?"_s, CursorType::ForwardOnly,
                                  LockType::ReadOnly, {from, from + DateRows});
            for (; !rs->eof(); rs->moveNext())
                sink += rs->field(0).toDateTime().time().hour();
        });
    };
    std::vector<double> zoneRatios;
    for (int run = 0; run < Runs; ++run) {
        // Run 3 (odd) reads ids 12,000 to 13,999 with TZ named first, then 14,000 to 15,999 with
        // TZ unset.
        const int from = run * 2 * DateRows;
        qint64 unset = 0, named = 0;
        if (run % 2 == 0) {
            unset = readDates(from, false);
            named = readDates(from + DateRows, true);
        } else {
            named = readDates(from, true);
            unset = readDates(from + DateRows, false);
        }
        // Unset time over named time, so a value above 1 means the unset reads cost more.
        zoneRatios.push_back(double(unset) / double(named));
        std::printf("# run %d: dates with TZ unset %.2f / named %.2f ms\n", run + 1, unset / 1e6, named / 1e6);
    }
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();

    std::printf("ratio item_query %.3f\n", median(queryRatios));
    std::printf("ratio detail_insert %.3f\n", median(insertRatios));
    std::printf("ratio detail_insert_execute %.3f\n", median(executeRatios));
    std::printf("ratio date_read_zone_unset %.3f\n", median(zoneRatios));
    if (sink == 42)
        std::printf("#\n");

    // Both statements are finalized before the bare connection closes.
    sqlite3_finalize(query);
    sqlite3_finalize(insert);
    sqlite3_close_v2(bare);
    return 0;
}
