// Printing a clearing of 20,000 items, headless (offscreen platform):
//   report_text_20k  the text report written to a file (PrintBill with the demo's settings:
//                    cost columns, so one cost lookup per item, totals, 60-line pages),
//                    against the bare detail query stepped on the SQLite C API with every
//                    column read as text, the per-item cost lookup, the lines formatted in
//                    fixed-width columns and written to a file; and the process's peak memory
//                    after the text runs ("peak_rss_mb report_text"; with --items N the
//                    clearing holds N items, to show that it does not grow with them);
//   report_pdf_20k   the report engine's PDF of it (the preview opened through the engine,
//                    then saved as PDF): report pages per second, and the process's peak
//                    memory afterwards.
// The database is the demo plus 20,000 items and one clearing holding them all, in a
// temporary folder. Text runs alternate which side goes first; the ratio printed is the
// median over the runs. Lines starting with "#" give the times of each run.

#include "services/ModuleContext.h"
#include "base/ComponentRegistry.h"
#include "base/ReportEngine.h"
#include "report/PrintOutput.h"
#include "printing/PrintWindows.h"
#include "report/TextReport.h"
#include "database/setup/DemoData.h"
#include "database/sqlite/SqliteConnection.h"
#include "services/clsFaultKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

int Items = 20000;
constexpr int ClearingId = 900000;
constexpr int ShopId = 1;
constexpr int TextRuns = 7;
constexpr int PdfRuns = 3;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

void addLargeClearing(SqliteConnection &db)
{
    TransactionGuard transaction(db);
    db.execute(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
               "dchclearingdoneby, dchRemarks, dchcancelled) values (?, 'DC-BIG', ?, ?, 'Admin', 'Bulk', 0)"_s,
               {ClearingId, ShopId, QDateTime::currentDateTime()});
    const QString item = u"insert into aItem (itemid, itemcode, itemname, UnitsId, itemrate) values (?, ?, ?, 1, ?)"_s;
    const QString detail = u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, "
                           "dcdShipmentID, dcdAvailableQty, dcdwriteoffqty) values (?, ?, ?, 1, ?, ?)"_s;
    for (int i = 0; i < Items; ++i) {
        const int itemId = 5000000 + i;
        db.execute(item, {itemId, u"BIG%1"_s.arg(i, 6, 10, QChar(u'0')), u"Bulk item number %1 of the clearing"_s.arg(i + 1),
                          1.25 + i % 100});
        db.execute(detail, {ClearingId, ShopId, itemId, 3.0 + i % 7, 1.0 + i % 3});
    }
    transaction.commit();
}

// The detail query as SQLite runs it, every column read as text, and for each item what the
// report must do with it: the shop's cost percentage looked up (one prepared statement
// stepped per item, as the report looks it up per item), the cost worked out and the line
// formatted in fixed-width columns, the lines encoded and written to a file in 128 KB pieces.
qint64 bare(sqlite3 *db, const QString &path, int *rowsRead)
{
    const QByteArray sql =
        "select min(UnitCode) UnitCode, ai.itemcode, dchclearingid, dchclearingno, dchclearingdate, "
        "dchclearingdoneby, dchRemarks, v.itemdescription, sum(dcdAvailableQty) BeforeVerify, "
        "sum(dcdWriteOffQty) AfterVerify, max(ifnull(itemrate,0)) itemrate "
        "from losShopDamageClearingHeader, losShopDamageClearingDetails, aItem ai, vwitemdescriptionPrint v, aUnit u "
        "where dchclearingid = dcdclearingid and dchshopid = dcdshopid and ai.itemid = dcditemid "
        "and ai.itemid = v.itemid and ai.UnitsId = u.UnitId and dchclearingid=" + QByteArray::number(ClearingId)
        + " and dchshopid=" + QByteArray::number(ShopId)
        + " group by dchshopid, dchclearingid, dcdclearingid, dcditemid, v.itemdescription, ai.itemcode, "
          "dchclearingno, dchclearingdate, dchclearingdoneby, dchRemarks order by dcdclearingid, dcditemid";
    QElapsedTimer timer;
    timer.start();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("the bare side cannot write its file");
    sqlite3_stmt *stmt = nullptr;
    sqlite3_stmt *percent = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(db, "select RevisedCostPricePercent from ashops where shopid = ?", -1, &percent, nullptr)
               != SQLITE_OK)
        fail(sqlite3_errmsg(db));
    const auto text = [stmt](int c) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                 sqlite3_column_bytes(stmt, c));
    };
    int rows = 0;
    QString pending;
    double totalCost = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        sqlite3_bind_int(percent, 1, ShopId);
        const double pct = sqlite3_step(percent) == SQLITE_ROW ? sqlite3_column_double(percent, 0) : 0.0;
        sqlite3_reset(percent);
        const double cleared = sqlite3_column_double(stmt, 9);
        const double cost = sqlite3_column_double(stmt, 10) * (1 + pct / 100);
        totalCost += cost * cleared;
        ++rows;
        pending += QString::number(rows).rightJustified(6) + text(1).leftJustified(15) + text(7).leftJustified(40)
                   + QString::number(sqlite3_column_double(stmt, 8), 'f', 3).rightJustified(10)
                   + QString::number(cleared, 'f', 3).rightJustified(10) + text(0).leftJustified(6)
                   + QString::number(cost, 'f', 2).rightJustified(10)
                   + QString::number(cost * cleared, 'f', 2).rightJustified(12) + u"\r\n"_s;
        if (pending.size() >= 128 * 1024) {
            out.write(pending.toLocal8Bit());
            pending.clear();
        }
    }
    out.write(pending.toLocal8Bit());
    sqlite3_finalize(stmt);
    sqlite3_finalize(percent);
    out.close();
    const qint64 elapsed = timer.nsecsElapsed();
    if (totalCost <= 0)
        fail("the bare side worked out no cost");
    *rowsRead = rows;
    return elapsed;
}

qint64 textReport(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    TextReport report;
    if (!report.PrintBill(ClearingId, path))
        fail("the text report failed");
    return timer.nsecsElapsed();
}

// The engine's preview, then its PDF; answers nanoseconds and the pages.
qint64 enginePdf(const QString &folder, const QString &pdf, int *pages)
{
    QElapsedTimer timer;
    timer.start();
    auto app = createObject<ReportEngineApplication>(ReportEngineProgId);
    app->logOn(u"pdsodbc.dll"_s, {}, {}, {}, {});
    QString path = folder + u"/reports/rptshopdamage.rpt"_s;
    auto report = app->openReport(path);
    auto formulas = report->formulaFields();
    formulas->item(1)->setFormula(QVariant(qint32(ShopId)));
    formulas->item(2)->setFormula(QVariant(double(ClearingId)));
    formulas->item(3)->setFormula(QVariant(u"Admin"_s));
    formulas->item(4)->setFormula(QVariant(u"Retail"_s));
    report->preview(u"Shop Damage Clearing"_s, 0, 0, 0, 0, 0x01CF0000);
    ReportPreviewWindow *window = lastReportPreview();
    if (!window)
        fail("no preview");
    QCoreApplication::processEvents();
    window->saveAsPdf(pdf);
    const qint64 elapsed = timer.nsecsElapsed();
    *pages = int(window->layout().pages.size());
    delete window;
    return elapsed;
}

long peakRssKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(u"--items"_s); at >= 0 && at + 1 < args.size())
        Items = args[at + 1].toInt();
    if (Items < 1)
        fail("--items needs a positive number");
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(u"bench.db"_s);
    createDemoDatabase(dbPath);
    auto con = SqliteConnection::openExisting(dbPath);
    addLargeClearing(*con);

    ModuleContext &context = moduleContext();
    context.adocon = con;
    context.intCompanyID = 1;
    context.intShopID = ShopId;
    context.intUserID = 1;
    context.applicationFolder = dir.path();
    registerReportEngine();

    sqlite3 *raw = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail("cannot open the database");

    const QString textPath = dir.filePath(u"Damage.txt"_s);
    const QString barePath = dir.filePath(u"bare.txt"_s);
    textReport(textPath);   // warm both sides
    QFile written(textPath);
    if (!written.open(QIODevice::ReadOnly))
        fail("no report");
    // Read a line at a time: the benchmark itself must not hold the report.
    int itemLines = 0;
    while (!written.atEnd())
        itemLines += written.readLine().contains("Bulk item number") ? 1 : 0;
    const qint64 reportSize = written.size();
    written.close();
    int rows = 0;
    bare(raw, barePath, &rows);
    if (rows != Items)
        fail("the bare query did not read every item");
    if (itemLines != Items)
        fail("the report does not hold every item");

    std::vector<double> ratios;
    for (int run = 0; run < TextRuns; ++run) {
        qint64 t = 0;
        qint64 b = 0;
        if (run % 2 == 0) {
            t = textReport(textPath);
            b = bare(raw, barePath, &rows);
        } else {
            b = bare(raw, barePath, &rows);
            t = textReport(textPath);
        }
        ratios.push_back(double(t) / double(b));
        std::printf("# run %d: text report %.1f ms, bare %.1f ms\n", run + 1, t / 1e6, b / 1e6);
    }
    std::printf("# report: %lld bytes, %d items\n", static_cast<long long>(reportSize), Items);
    std::printf("ratio report_text_%dk %.3f\n", Items / 1000, median(ratios));
    std::printf("peak_rss_mb report_text_%dk %.1f\n", Items / 1000, peakRssKb() / 1024.0);

    if (args.contains(u"--text-only"_s))
        return 0;
    std::vector<double> pagesPerSecond;
    for (int run = 0; run < PdfRuns; ++run) {
        int pages = 0;
        const qint64 t = enginePdf(dir.path(), dir.filePath(u"report.pdf"_s), &pages);
        pagesPerSecond.push_back(pages / (t / 1e9));
        std::printf("# pdf run %d: %d pages in %.1f ms, %lld bytes\n", run + 1, pages, t / 1e6,
                    static_cast<long long>(QFileInfo(dir.filePath(u"report.pdf"_s)).size()));
    }
    std::printf("pages_per_s report_pdf_20k %.1f\n", median(pagesPerSecond));
    std::printf("peak_rss_mb report_pdf_20k %.1f\n", peakRssKb() / 1024.0);
    sqlite3_close(raw);
    if (!clsFaultKit::recentErrors().isEmpty())
        fail("errors were reported");
    return 0;
}
