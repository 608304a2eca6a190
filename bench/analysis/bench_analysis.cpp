// The loss analysis on a big history, side by side with the bare aggregate statement in one
// run: 1,000,000 clearing lines (50,000 clearings of 20 lines, three shops, a year), every
// line with its reason and frozen cost. Each grouping (month, reason, item, department, shop)
// is timed through runAnalysis, a month at a time as the window reads it, against one
// statement that sums the same lines without grouping: quantity, value and the clearings.
// Runs alternate which side goes first; each figure is the median over the runs of
// analysis time / bare time: "ratio analysis_1m_<grouping> VALUE", and "ratio analysis_1m"
// the largest of them. Lines starting with "#" give the times.
//
// Options: --lines N (default 1000000).

#include "analysis/LossAnalysis.h"
#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace dmgclr;
using namespace dmgclr::analysis;
using namespace Qt::StringLiterals;

namespace {

// Five runs per grouping; median then takes the third-smallest of the five ratios.
constexpr int Runs = 5;
constexpr int LinesPerClearing = 20;
constexpr int Items = 2000;

// Everything is inserted inside one transaction, so rows are not committed one at a time. The
// closing analyze gives SQLite statistics before any query is timed.
void build(SqliteConnection &db, int lines)
{
    db.executeScript(u"begin"_s);
    db.executeScript(u"insert into aUnit (UnitId, UnitCode, UnitName) values (1, 'PCS', 'Pieces');"
                     "insert into aDepartmentMaster (DepartmentID, CompanyID, departmentname, depcurrencyid) values (10, 1, 'Grocery', 1), (20, 1, 'Household', 1);"
                     "insert into ashops (shopid, companyid, shopname, DepartmentID, RevisedCostPricePercent) values "
                     "(1, 1, 'Deira', 10, 10), (2, 1, 'Karama', 20, 0), (3, 1, 'Sharjah', 10, 50);"_s);
    for (int r = 1; r <= 7; ++r) {
        db.executeNative(u"insert into LOsDamageReason (companyid, reasonid, reasoncode, reasontext, noterequired, retired) "
                         "values (1, ?, ?, ?, 0, 0)"_s,
                         {r, u"R%1"_s.arg(r), u"Reason %1"_s.arg(r)});
    }
    for (int i = 1; i <= Items; ++i) {
        db.executeNative(u"insert into aItem (itemid, itemcode, itemname, UnitsId, itemrate) values (?, ?, ?, 1, ?)"_s,
                         {i, u"I%1"_s.arg(i), u"Item %1"_s.arg(i), 1.0 + i % 97});
    }
    // Fixed seed, so every run of the benchmark builds the same history.
    QRandomGenerator random(19);
    const int clearings = lines / LinesPerClearing;
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    for (int c = 1; c <= clearings; ++c) {
        const int shop = 1 + c % 3;
        // Spreads the clearings evenly over 2025. The last one (c equal to clearings) lands 365
        // days less 16 hours after 08:00 on 1 January, which is 16:00 on 31 December, so every
        // date falls inside the query's range.
        const QDateTime when = start.addSecs(qint64(c) * (365LL * 24 * 3600 - 16 * 3600) / clearings);
        db.executeNative(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
                         "dchclearingdoneby, dchRemarks, dchcancelled) values (?, ?, ?, ?, 'Bench', 'Bench', ?)"_s,
                         {c, u"DC%1"_s.arg(c), shop, SqliteConnection::storedText(when), c % 17 == 0 ? 1 : 0});
        // Every fifth clearing has no reason of its own (null).
        const QVariant clearingReason = c % 5 == 0 ? QVariant() : QVariant(1 + c % 7);
        db.executeNative(u"insert into LOsShopDamageClearingReason (dcrclearingid, dcrshopid, dcrreasonid) values (?, ?, ?)"_s,
                         {c, shop, clearingReason});
        // bounded(1980) gives 0 to 1979, so the first item runs from 1 to 1980 and the last line's
        // item is at most 1999, always an existing item id.
        const int firstItem = int(random.bounded(Items - LinesPerClearing)) + 1;
        for (int l = 0; l < LinesPerClearing; ++l) {
            const int item = firstItem + l;
            // Quantities run from 1 to 10.75 in quarter steps; available and write-off quantities
            // are equal.
            const double qty = 1 + random.bounded(40) / 4.0;
            const QVariant ownReason = l % 3 == 0 ? QVariant(1 + (c + l) % 7) : QVariant();
            db.executeNative(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                             "dcdAvailableQty, dcdwriteoffqty) values (?, ?, ?, 1, ?, ?)"_s,
                             {c, shop, item, qty, qty});
            // The frozen unit cost is the item's rate times 1.1.
            db.executeNative(u"insert into LOsShopDamageClearingLine (dclclearingid, dclshopid, dclitemid, dclShipmentID, "
                             "dclreasonid, dclreasonapplied, dclnote, dclvaluedqty, dclunitcost) "
                             "values (?, ?, ?, 1, ?, ?, null, ?, ?)"_s,
                             {c, shop, item, ownReason, ownReason.isNull() ? clearingReason : ownReason, qty,
                              (1.0 + item % 97) * 1.1});
        }
    }
    db.executeScript(u"commit; analyze"_s);
}

// The same lines summed by one statement, without grouping.
const QString Bare =
    u"select sum(d.dcdwriteoffqty), sum(d.dcdwriteoffqty * l.dclunitcost), count(distinct h.dchclearingid)"
    " from LOsShopDamageClearingHeader h"
    " join LOsShopDamageClearingDetails d on d.dcdclearingid = h.dchclearingid and d.dcdshopid = h.dchshopid"
    " join LOsShopDamageClearingLine l on l.dclclearingid = d.dcdclearingid and l.dclshopid = d.dcdshopid"
    " and l.dclitemid = d.dcditemid and l.dclShipmentID = d.dcdShipmentID"
    " where h.dchcancelled = 0 and h.dchshopid in (1,2,3) and h.dchclearingdate >= '20250101' and h.dchclearingdate < '20260101'"_s;

// Takes the vector by value because it sorts it. For an odd count this is the middle element.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int lines = 1000000;
    const QStringList args = app.arguments();
    // indexOf > 0 skips the program name at index 0. A value below 20, or one that fails to parse
    // (0), is raised to 20, so at least one clearing is built.
    const qsizetype at = args.indexOf(u"--lines"_s);
    if (at > 0 && at + 1 < args.size())
        lines = std::max(LinesPerClearing, args[at + 1].toInt());

    QTemporaryDir dir;
    auto db = SqliteConnection::create(dir.filePath(u"bench.db"_s));
    migrateSchema(*db);
    QElapsedTimer timer;
    timer.start();
    build(*db, lines);
    std::printf("# %d lines built in %.1f s\n", lines, timer.elapsed() / 1000.0);

    AnalysisQuery query;
    query.companyId = 1;
    query.shopIds = {1, 2, 3};
    query.from = QDate(2025, 1, 1);
    query.to = QDate(2025, 12, 31);

    // Answers only the quantity sum. The value and clearing-count columns are computed but never
    // read, so only quantity is checked against the analysis.
    auto bare = [&] {
        auto rs = db->open(Bare);
        const double total = rs->field(0).toDouble();
        rs->close();
        return total;
    };
    const struct {
        Grouping grouping;
        const char *name;
    } groupings[] = {{Grouping::Month, "month"},   {Grouping::Reason, "reason"},         {Grouping::Item, "item"},
                     {Grouping::Department, "department"}, {Grouping::Shop, "shop"}};
    double worst = 0;
    // One untimed pass first, so the first timed run does not pay for cold pages.
    bare(); // warm the cache
    for (const auto &g : groupings) {
        query.grouping = g.grouping;
        std::vector<double> ratios;
        for (int run = 0; run < Runs; ++run) {
            double bareTotal = 0;
            double analysisTotal = 0;
            qint64 bareNs = 0;
            qint64 analysisNs = 0;
            auto timeBare = [&] {
                timer.restart();
                bareTotal = bare();
                bareNs = timer.nsecsElapsed();
            };
            auto timeAnalysis = [&] {
                timer.restart();
                analysisTotal = runAnalysis(*db, query).totalQuantity;
                analysisNs = timer.nsecsElapsed();
            };
            // Even runs time the bare statement first, odd runs the analysis first, so any gain
            // from running second is shared by both sides.
            if (run % 2 == 0) {
                timeBare();
                timeAnalysis();
            } else {
                timeAnalysis();
                timeBare();
            }
            // The tolerance is relative: 1e-3 of the bare total, or 1e-3 absolute when the total
            // is below 1. A mismatch exits with code 1 before any ratio is printed for that
            // grouping.
            if (std::abs(bareTotal - analysisTotal) > 1e-3 * std::max(1.0, bareTotal)) {
                std::fprintf(stderr, "totals differ: %f against %f\n", analysisTotal, bareTotal);
                return 1;
            }
            std::printf("# %s run %d: analysis %.1f ms, bare %.1f ms\n", g.name, run, analysisNs / 1e6, bareNs / 1e6);
            // A ratio above 1 means the analysis took longer than the bare statement.
            ratios.push_back(double(analysisNs) / double(bareNs));
        }
        const double m = median(ratios);
        // worst keeps the largest per-grouping median, which is printed as the overall figure.
        worst = std::max(worst, m);
        std::printf("ratio analysis_1m_%s %.3f\n", g.name, m);
    }
    std::printf("ratio analysis_1m %.3f\n", worst);
    return 0;
}
