// The database layer on a PostgreSQL server against bare libpq doing the same round trips,
// side by side in one run:
//   pg_item_query     the new clearing's damaged-item query over 20,000 bad-stock rows, every
//                     field of every row read as text (one prepared statement, one round trip);
//   pg_detail_insert  20,000 clearing detail rows added in one transaction as the save adds
//                     them (recordset addNew / setField / update), against a bare prepared
//                     insert, one round trip per row;
//   pg_4_tills        clearings saved per second by four tills at once (threads with a
//                     connection each), each save the editor's statements in one transaction.
// Runs alternate which side goes first; each ratio printed is the median over the runs of
// layer time / bare time: "ratio NAME VALUE"; "saves_per_s pg_4_tills VALUE". Lines starting
// with "#" give the times of each run.
//
// The server is the one named by DMGCLR_BENCH_PG (a libpq URI or key=value string);
// scripts/bench-pg.sh starts a throwaway cluster for it. The work is done in a schema of its
// own, dropped at the end.

#include "database/postgresql/PgConnection.h"
#include "database/setup/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

constexpr int Rows = 20000;
constexpr int Runs = 7;
constexpr int Tills = 4;
constexpr int SavesPerTill = 100;

const QString LayerItemQuery =
    u"select i.itemcode,v.ItemDescription,cast(cast(M.badstock as decimal(18,3)) as varchar(20)),"
    "cast(cast(M.badstock as decimal(18,3)) as varchar(20)),shipmentid,M.itemID,u.UnitCode from vwInquiryShopStock M, "
    "aItem I, vwItemDescription v, aUnit u where M.shopid = 1 and I.ItemId = M.itemID  and i.Itemid = v.itemid  and "
    "i.UnitsId = u.UnitId and badstock > 0"_s;

const char *BareItemQuery =
    "select i.itemcode, v.ItemDescription, cast(cast(M.badstock as numeric(18,3)) as varchar(20)), "
    "cast(cast(M.badstock as numeric(18,3)) as varchar(20)), M.shipmentid, M.itemID, u.UnitCode "
    "from vwInquiryShopStock M, aItem i, vwItemDescription v, aUnit u where M.shopid = 1 and "
    "i.itemid = M.itemID and i.itemid = v.itemid and i.UnitsId = u.UnitId and M.badstock > 0";

const char *BareInsert = "insert into LOsShopDamageClearingDetails (dcdclearingid, dcdShipmentID, dcditemid, "
                         "dcdAvailableQty, dcdshopid, dcdwriteoffqty) values ($1, $2, $3, $4, $5, $6)";

void expect(PGresult *r, PGconn *conn, const char *what)
{
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s failed: %s\n", what, PQerrorMessage(conn));
        std::exit(1);
    }
}

void bareExec(PGconn *conn, const char *sql)
{
    PGresult *r = PQexec(conn, sql);
    expect(r, conn, sql);
    PQclear(r);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

qint64 timed(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed();
}

QVariant scalar(Connection &db, const QString &sql)
{
    auto rs = db.open(sql);
    return rs->eof() ? QVariant() : rs->field(0);
}

// One clearing of two rows saved as the editor saves it; false on a conflict (rolled back).
bool save(Connection &db, int till, int n)
{
    try {
        TransactionGuard transaction(db);
        const int id = scalar(db, u"select max(dchclearingid) from LOsShopDamageClearingHeader"_s).toInt() + 1;
        const QString last = scalar(db, u"Select isnull(max(convert(int,right(dchclearingNo,len(dchclearingNo)-2))),0) "
                                         "from LOsShopDamageClearingHeader where dchshopid = 1 and "
                                         "len(dchclearingNo)>len('DC') and  isnumeric(isnull(right(dchclearingNo,"
                                         "len(dchclearingNo)-2),0)) =1 and substring(dchclearingNo,1,len('DC'))='DC'"_s)
                                 .toString();
        db.execute(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
                   "dchclearingdoneby, dchcancelled) values (?, ?, 1, ?, ?, 0)"_s,
                   {id, u"DC%1"_s.arg(last.toInt() + 1), QDateTime::currentDateTime(), u"till %1"_s.arg(till)});
        for (int lot : {(till + n) % 50, (till + n + 7) % 50}) {
            db.execute(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                       "dcdAvailableQty, dcdwriteoffqty) values (?, 1, ?, ?, 100, 0.5)"_s,
                       {id, lot + 1, (lot + 1) * 10 + 1});
        }
        db.callProcedure(u"spUpdateshopDamageClearing"_s, {id, 1, u"F"_s});
        transaction.commit();
        return true;
    } catch (const ModuleError &) {
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString server = qEnvironmentVariable("DMGCLR_BENCH_PG");
    if (server.isEmpty()) {
        std::fprintf(stderr, "DMGCLR_BENCH_PG names no PostgreSQL server; run scripts/bench-pg.sh\n");
        return 2;
    }
    const QString schema = u"dmgclr_bench_%1"_s.arg(QCoreApplication::applicationPid());
    QString target = server;
    if (server.contains(u"://"_s))
        target += (server.contains(u'?') ? u"&"_s : u"?"_s) + u"options=-csearch_path%3D"_s + schema;
    else
        target += u" options='-csearch_path="_s + schema + u"'"_s;
    PgConnection::connect(server)->executeScript(u"drop schema if exists %1 cascade; create schema %1"_s.arg(schema));
    auto layer = PgConnection::connect(target);
    migrateSchema(*layer);
    layer->executeScript(u"insert into aUnit (UnitId, UnitCode, UnitName) values (1, 'PCS', 'Pieces'), (2, 'KG', 'Kilogram');"
                         "insert into aItem (itemid, itemcode, itemname, UnitsId, itemrate) "
                         "  select g, 'IT' || lpad(g::text, 6, '0'), 'Damaged item number ' || g || ' of the shop', 1 + g % 2, 1.5 * g "
                         "  from generate_series(1, %1) g;"
                         "insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) "
                         "  select s, i, i * 10 + k, 10, case when k = 5 then 0 else 0.125 * ((i + k) % 40 + 1) end "
                         "  from generate_series(1, 2) s, generate_series(1, %1) i, generate_series(1, 5) k;"
                         "update ShopStock set badstock = 1000 where shopid = 1 and itemid <= 50 and shipmentid = itemid * 10 + 1;"
                         "analyze;"_s.arg(Rows / 4));

    const QByteArray info = target.toUtf8();
    PGconn *bare = PQconnectdb(info.constData());
    if (PQstatus(bare) != CONNECTION_OK) {
        std::fprintf(stderr, "bare connection: %s\n", PQerrorMessage(bare));
        return 1;
    }
    expect(PQprepare(bare, "q", BareItemQuery, 0, nullptr), bare, "prepare query");
    expect(PQprepare(bare, "i", BareInsert, 6, nullptr), bare, "prepare insert");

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
        PGresult *r = PQexecPrepared(bare, "q", 0, nullptr, nullptr, nullptr, 0);
        expect(r, bare, "query");
        const int rows = PQntuples(r);
        const int n = PQnfields(r);
        for (int row = 0; row < rows; ++row)
            for (int i = 0; i < n; ++i)
                sink += QString::fromUtf8(PQgetvalue(r, row, i), PQgetlength(r, row, i)).size();
        PQclear(r);
        if (rows != Rows)
            std::fprintf(stderr, "bare read %d rows\n", rows), std::exit(1);
    };

    int clearing = 0;
    auto layerInsert = [&] {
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
    auto bareInsert = [&] {
        ++clearing;
        bareExec(bare, "BEGIN");
        for (int r = 0; r < Rows; ++r) {
            const QByteArray values[6] = {QByteArray::number(clearing), QByteArray::number(double(r % 7 + 1)),
                                          QByteArray::number(double(r + 1)), QByteArray::number(2.5),
                                          QByteArray::number(1), QByteArray::number(1.25)};
            const char *params[6];
            for (int i = 0; i < 6; ++i)
                params[i] = values[i].constData();
            PGresult *res = PQexecPrepared(bare, "i", 6, params, nullptr, nullptr, 0);
            expect(res, bare, "insert");
            PQclear(res);
        }
        bareExec(bare, "COMMIT");
    };
    auto clearDetails = [&] { bareExec(bare, "delete from LOsShopDamageClearingDetails"); };

    layerQuery();
    bareQuery();
    std::vector<double> queryRatios, insertRatios;
    for (int run = 0; run < Runs; ++run) {
        qint64 l = 0, b = 0, li = 0, bi = 0;
        if (run % 2 == 0) {
            l = timed(layerQuery);
            b = timed(bareQuery);
            li = timed(layerInsert);
            clearDetails();
            bi = timed(bareInsert);
            clearDetails();
        } else {
            b = timed(bareQuery);
            l = timed(layerQuery);
            bi = timed(bareInsert);
            clearDetails();
            li = timed(layerInsert);
            clearDetails();
        }
        queryRatios.push_back(double(l) / double(b));
        insertRatios.push_back(double(li) / double(bi));
        std::printf("# run %d: query %.1f / %.1f ms, insert %.1f / %.1f ms\n", run + 1, l / 1e6, b / 1e6, li / 1e6,
                    bi / 1e6);
        std::fflush(stdout);
    }
    std::printf("ratio pg_item_query %.3f\n", median(queryRatios));
    std::printf("ratio pg_detail_insert %.3f\n", median(insertRatios));

    // ---- four tills -------------------------------------------------------------------
    std::atomic<int> saved{0}, conflicts{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> tills;
    for (int till = 0; till < Tills; ++till) {
        tills.emplace_back([&, till] {
            auto db = PgConnection::connect(target);
            for (int n = 0; n < SavesPerTill;) {
                if (save(*db, till, n)) {
                    ++saved;
                    ++n;
                } else {
                    ++conflicts;
                }
            }
        });
    }
    for (auto &t : tills)
        t.join();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("# %d saves, %d conflicts retried, %.2f s\n", saved.load(), conflicts.load(), seconds);
    std::printf("saves_per_s pg_4_tills %.1f\n", saved.load() / seconds);
    if (sink == 42)
        std::printf("#\n");

    PQfinish(bare);
    layer.reset();
    PgConnection::connect(server)->executeScript(u"drop schema if exists %1 cascade"_s.arg(schema));
    return 0;
}
