// The database layer on a PostgreSQL server against bare libpq doing the same work, side by
// side in one run:
//   pg_item_query     the new clearing's damaged-item query over 20,000 bad-stock rows, every
//                     field of every row read as the editor's list reads it (as text),
//                     against one prepared statement whose cells are each made a QString;
//   pg_detail_insert  20,000 clearing detail rows added in one transaction as the editor's
//                     save adds them (multi-row inserts of 200 rows, one round trip each),
//                     against a bare prepared 200-row insert, one round trip per batch;
//   pg_4_tills        clearings saved per second by four tills at once (threads with a
//                     connection each), each save the editor's statements in one transaction.
// The two ratios count CPU time: this thread's and the server process's serving the
// connection (/proc/PID/schedstat), so that the scheduler's wake-ups across cores on a
// loaded machine do not decide them; the wall-clock ratios follow as "..._wall". Runs
// alternate which side goes first; each ratio printed is the median over the runs of layer /
// bare: "ratio NAME VALUE"; "saves_per_s pg_4_tills VALUE", with the conflicts retried and
// what they were. Lines starting with "#" give the times of each run.
//
// The server is the one named by DMGCLR_BENCH_PG (a libpq URI or key=value string);
// scripts/bench-pg.sh starts a throwaway cluster with durable commits for it. The work is done
// in a schema of its own, dropped at the end.

#include "database/postgresql/PgConnection.h"
#include "database/setup/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <libpq-fe.h>

#include <QFile>

#include <ctime>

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

// The editor's save inserts its detail rows this many at a time.
constexpr int BatchRows = 200;
const char *BareInsertHead = "insert into LOsShopDamageClearingDetails (dcdclearingid, dcdShipmentID, dcditemid, "
                             "dcdAvailableQty, dcdshopid, dcdwriteoffqty) values ";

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

// CPU nanoseconds a server process has run (the first field of its schedstat).
qint64 processCpu(qint64 pid)
{
    QFile stat(u"/proc/%1/schedstat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    return stat.readAll().split(' ').value(0).toLongLong();
}

qint64 threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Spent {
    qint64 wall = 0;
    qint64 cpu = 0; // this thread and the server process together
};

Spent timed(const std::function<void()> &work, qint64 serverPid)
{
    QElapsedTimer timer;
    const qint64 client = threadCpu();
    const qint64 server = processCpu(serverPid);
    timer.start();
    work();
    Spent spent;
    spent.wall = timer.nsecsElapsed();
    spent.cpu = threadCpu() - client + processCpu(serverPid) - server;
    return spent;
}

QVariant scalar(Connection &db, const QString &sql)
{
    auto rs = db.open(sql);
    return rs->eof() ? QVariant() : rs->field(0);
}

// One clearing of two rows saved as the clearing store saves it; false on a conflict (rolled back),
// whose description goes to *why.
bool save(Connection &db, int till, int n, QString *why)
{
    try {
        TransactionGuard transaction(db);
        // As the clearing store does: the next id and number are worked out with the table
        // locked for new rows, so no other till's save can take them meanwhile.
        db.lockForNewRows(u"LOsShopDamageClearingHeader"_s);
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
    } catch (const ModuleError &e) {
        *why = e.description();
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
    QByteArray batchInsert = BareInsertHead;
    for (int r = 0; r < BatchRows; ++r) {
        batchInsert += r == 0 ? "(" : ",(";
        for (int c = 0; c < 6; ++c)
            batchInsert += (c == 0 ? "$" : ",$") + QByteArray::number(r * 6 + c + 1);
        batchInsert += ")";
    }
    expect(PQprepare(bare, "i", batchInsert.constData(), BatchRows * 6, nullptr), bare, "prepare insert");
    const qint64 bareServer = PQbackendPID(bare);
    const qint64 layerServer = scalar(*layer, u"select pg_backend_pid()"_s).toLongLong();

    qint64 sink = 0;
    auto layerQuery = [&] {
        int rows = 0;
        for (auto rs = layer->open(LayerItemQuery); !rs->eof(); rs->moveNext()) {
            const int n = rs->fieldCount();
            for (int i = 0; i < n; ++i)
                sink += rs->fieldText(i).size();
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
    // The statement and the parameters as the editor's save makes them.
    QStringList oneRow;
    for (int r = 0; r < BatchRows; ++r)
        oneRow << u"(?, ?, ?, ?, ?, ?)"_s;
    const QString layerBatch = u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdShipmentID, dcditemid, "
                               "dcdAvailableQty, dcdshopid, dcdwriteoffqty) values "_s
                               + oneRow.join(u',');
    auto layerInsert = [&] {
        ++clearing;
        TransactionGuard guard(*layer);
        QVariantList params;
        params.reserve(BatchRows * 6);
        for (int first = 0; first < Rows; first += BatchRows) {
            params.clear();
            for (int r = first; r < first + BatchRows; ++r)
                params << double(clearing) << double(r % 7 + 1) << double(r + 1) << 2.5 << 1 << 1.25;
            layer->execute(layerBatch, params);
        }
        guard.commit();
    };
    auto bareInsert = [&] {
        ++clearing;
        bareExec(bare, "BEGIN");
        std::vector<QByteArray> values(size_t(BatchRows) * 6);
        std::vector<const char *> params(values.size());
        for (int first = 0; first < Rows; first += BatchRows) {
            for (int r = first; r < first + BatchRows; ++r) {
                QByteArray *v = &values[size_t(r - first) * 6];
                v[0] = QByteArray::number(clearing);
                v[1] = QByteArray::number(double(r % 7 + 1));
                v[2] = QByteArray::number(double(r + 1));
                v[3] = QByteArray::number(2.5);
                v[4] = QByteArray::number(1);
                v[5] = QByteArray::number(1.25);
            }
            for (size_t i = 0; i < values.size(); ++i)
                params[i] = values[i].constData();
            PGresult *res = PQexecPrepared(bare, "i", int(params.size()), params.data(), nullptr, nullptr, 0);
            expect(res, bare, "insert");
            PQclear(res);
        }
        bareExec(bare, "COMMIT");
    };
    auto clearDetails = [&] { bareExec(bare, "delete from LOsShopDamageClearingDetails"); };

    layerQuery();
    bareQuery();
    std::vector<double> queryRatios, insertRatios, queryWall, insertWall;
    for (int run = 0; run < Runs; ++run) {
        Spent l, b, li, bi;
        if (run % 2 == 0) {
            l = timed(layerQuery, layerServer);
            b = timed(bareQuery, bareServer);
            li = timed(layerInsert, layerServer);
            clearDetails();
            bi = timed(bareInsert, bareServer);
            clearDetails();
        } else {
            b = timed(bareQuery, bareServer);
            l = timed(layerQuery, layerServer);
            bi = timed(bareInsert, bareServer);
            clearDetails();
            li = timed(layerInsert, layerServer);
            clearDetails();
        }
        queryRatios.push_back(double(l.cpu) / double(b.cpu));
        insertRatios.push_back(double(li.cpu) / double(bi.cpu));
        queryWall.push_back(double(l.wall) / double(b.wall));
        insertWall.push_back(double(li.wall) / double(bi.wall));
        std::printf("# run %d: query cpu %.1f / %.1f ms (wall %.1f / %.1f), insert cpu %.1f / %.1f ms (wall %.1f / %.1f)\n",
                    run + 1, l.cpu / 1e6, b.cpu / 1e6, l.wall / 1e6, b.wall / 1e6, li.cpu / 1e6, bi.cpu / 1e6,
                    li.wall / 1e6, bi.wall / 1e6);
        std::fflush(stdout);
    }
    std::printf("ratio pg_item_query %.3f\n", median(queryRatios));
    std::printf("ratio pg_detail_insert %.3f\n", median(insertRatios));
    std::printf("ratio pg_item_query_wall %.3f\n", median(queryWall));
    std::printf("ratio pg_detail_insert_wall %.3f\n", median(insertWall));

    // ---- four tills -------------------------------------------------------------------
    std::atomic<int> saved{0}, conflicts{0}, duplicates{0};
    {
        auto rs = layer->open(u"select current_setting('fsync'), current_setting('synchronous_commit')"_s);
        std::printf("# server: fsync %s, synchronous_commit %s\n", qPrintable(rs->field(0).toString()),
                    qPrintable(rs->field(1).toString()));
    }
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> tills;
    for (int till = 0; till < Tills; ++till) {
        tills.emplace_back([&, till] {
            auto db = PgConnection::connect(target);
            for (int n = 0; n < SavesPerTill;) {
                QString why;
                if (save(*db, till, n, &why)) {
                    ++saved;
                    ++n;
                } else {
                    ++conflicts;
                    if (why.contains(u"duplicate key"_s) || why.contains(u"unique"_s))
                        ++duplicates;
                }
            }
        });
    }
    for (auto &t : tills)
        t.join();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("# %d saves, %d conflicts retried (%d of them a duplicate id or number), %.2f s\n",
                saved.load(), conflicts.load(), duplicates.load(), seconds);
    std::printf("saves_per_s pg_4_tills %.1f\n", saved.load() / seconds);
    if (sink == 42)
        std::printf("#\n");

    PQfinish(bare);
    layer.reset();
    PgConnection::connect(server)->executeScript(u"drop schema if exists %1 cascade"_s.arg(schema));
    return 0;
}
