// The clearing editor on a shop with 20,000 bad-stock rows, headless (offscreen platform):
//   editor_open   opening frmDamageClearing for a new clearing (load, list filled and laid
//                 out, shown and painted) against the same item query stepped through on the
//                 SQLite C API with every column read as text into one QString per cell;
//   editor_save   saving it (header, 20,000 details, the stock procedure, audit, commit,
//                 browse refresh) against the header, the same detail rows, the same stock
//                 rows updated, one ledger row appended per stock row and each line's value
//                 frozen at its item's cost, with bare prepared statements in one transaction;
//   editor_edit   saving it again, unchanged, as an edit dated on the clearing's own day
//                 against the bare equivalent of what any edit must do (the old rows and the
//                 lines' stored values read for comparison, the rows deleted and inserted
//                 again, the clearing's reason row written anew; nothing changed, so no stock
//                 moves and no line value is written);
//   editor_edit_backdated  the same edit a day later, so that the stock of every row is
//                 checked from the clearing's former date on, against the bare edit plus one
//                 query reading the shop's ledger since that date for the clearing's rows;
//   editor_save_history    a 20,000-row save with 600,000 rows of ledger history against the
//                 same save with an empty ledger (both the product's);
//   editor_20k    the process's peak memory after the editor was open on 20,000 rows.
// The database is the demo with shop 1's stock replaced by 20,000 rows of bad stock 5, in a
// temporary folder, and a fixed ledger history of 100,000 rows: whatever a measured step
// appends to the ledger is removed before the next one, so both sides always meet the same
// ledger. Runs alternate which side goes first; each ratio printed is the median over the
// runs: "ratio NAME VALUE". Lines starting with "#" give the times of each run.

#include "browse/FrmMaster.h"
#include "editor/frmDamageClearing.h"
#include "entry/ModuleForms.h"
#include "platform/FlexGrid.h"
#include "platform/ListView.h"
#include "base/MsgBox.h"
#include "database/setup/DemoData.h"
#include "services/ModuleContext.h"
#include "database/sqlite/SqliteConnection.h"
#include "services/clsFaultKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

constexpr int Shop = 1;
constexpr int StockRows = 20000;
constexpr int FirstShipment = 1000;
constexpr int Runs = 9;
constexpr int HistoryRows = 100000;
constexpr int LongHistoryRows = 600000;
constexpr int HistoryRuns = 5;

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

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

long peakRssKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Shop 1's stock becomes 20,000 rows (every item on consecutive shipments) of bad stock 5.
void fillStock(SqliteConnection &db)
{
    TransactionGuard transaction(db);
    db.execute(u"delete from ShopStock where shopid = ?"_s, {Shop});
    auto items = db.open(u"select itemid from aItem order by itemid"_s);
    std::vector<int> ids;
    for (; !items->eof(); items->moveNext())
        ids.push_back(items->field(0).toInt());
    items->close();
    int added = 0;
    for (int shipment = FirstShipment; added < StockRows; ++shipment)
        for (size_t i = 0; i < ids.size() && added < StockRows; ++i, ++added)
            db.execute(u"insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) values (?, ?, ?, 0, 5)"_s,
                       {Shop, ids[i], shipment});
    transaction.commit();
}

void restoreStock(SqliteConnection &db)
{
    db.execute(u"update ShopStock set badstock = 5 where shopid = ?"_s, {Shop});
}

// A ledger history of that many rows in front of the current ledger: movements of the three
// shops spread over the year before the process date, on items and shipments in no order.
void addHistory(SqliteConnection &db, int rows)
{
    TransactionGuard transaction(db);
    db.executeNative(u"with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                     "insert into ShopStockLedger (shopid, itemid, shipmentid, transdate, transtype, refid, goodqty, badqty) "
                     "select 1 + i % 3, 1 + (i * 7919) % 5000, 1000 + (i * 31) % 7, "
                     "strftime('%Y-%m-%d %H:%M:%S', '2029-01-01', '+' || (i * 31536 / ?) || ' seconds'), "
                     "'HIST', i, 0, -1 from n"_s,
                     {rows, rows / 1000 > 0 ? rows / 1000 : 1});
    transaction.commit();
}

qint64 ledgerMark(SqliteConnection &db)
{
    auto rs = db.open(u"select coalesce(max(ledgerid), 0) from ShopStockLedger"_s);
    return rs->field(0).toLongLong();
}

// Back to the fixed history: what the measured steps appended goes.
void trimLedger(SqliteConnection &db, qint64 mark)
{
    db.executeNative(u"delete from ShopStockLedger where ledgerid > ?"_s, {mark});
}

void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(db));
}

sqlite3_stmt *prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(db));
    return stmt;
}

void stepDone(sqlite3 *db, sqlite3_stmt *stmt)
{
    if (sqlite3_step(stmt) != SQLITE_DONE)
        fail(sqlite3_errmsg(db));
    sqlite3_reset(stmt);
}

const char *ItemQuery =
    "select i.itemcode, v.ItemDescription, printf('%.3f', M.badstock), printf('%.3f', M.badstock), shipmentid, "
    "M.itemID, u.UnitCode from vwInquiryShopStock M, aItem I, vwItemDescription v, aUnit u "
    "where M.shopid = 1 and I.ItemId = M.itemID and i.Itemid = v.itemid and i.UnitsId = u.UnitId and badstock > 0";

struct StockLine {
    int item;
    int shipment;
    double qty;
};

// The item query stepped through, every column read as text; answers the rows read.
qint64 bareOpen(sqlite3 *db, std::vector<StockLine> *lines)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *stmt = prepare(db, ItemQuery);
    size_t bytes = 0;
    lines->clear();
    // One QString per cell, held until the list is complete, as any list must hold its cells.
    std::vector<QString> cells;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < 7; ++c) {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            const int n = text ? sqlite3_column_bytes(stmt, c) : 0;
            bytes += size_t(n);
            cells.push_back(QString::fromUtf8(text, n));
        }
        lines->push_back({sqlite3_column_int(stmt, 5), sqlite3_column_int(stmt, 4), 5.0});
    }
    sqlite3_finalize(stmt);
    const qint64 elapsed = timer.nsecsElapsed();
    cells = {}; // freed outside the measured span
    if (bytes == 0)
        fail("the bare query read nothing");
    return elapsed;
}

// The header, the details, the stock and the ledger written with bare prepared statements in
// one transaction. An edit reads the old rows (what the stock must move by is new less old),
// deletes them and inserts the new ones; the clearing is unchanged, so no stock moves. A
// back-dated edit also reads the shop's ledger since the former date for the clearing's rows.
qint64 bareSave(sqlite3 *db, const std::vector<StockLine> &lines, bool edit, bool backDated = false)
{
    QElapsedTimer timer;
    timer.start();
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *header = prepare(db, edit ? "update LOsShopDamageClearingHeader set dchRemarks = ?, dchclearingdate = "
                                              "'2030-01-01 00:00:00' where dchclearingid = 900000"
                                            : "insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, "
                                              "dchshopid, dchclearingdate, dchRemarks, dchclearingdoneby, dchcancelled) "
                                              "values (900000, 'BARE', 1, '2030-01-01 00:00:00', ?, 'Admin', 0)");
    sqlite3_bind_text(header, 1, "Bench", -1, SQLITE_STATIC);
    stepDone(db, header);
    sqlite3_finalize(header);
    double oldSum = 0;
    if (edit) {
        sqlite3_stmt *old = prepare(db, "select dcditemid, dcdShipmentID, dcdwriteoffqty from "
                                        "LOsShopDamageClearingDetails where dcdclearingid = 900000 and dcdshopid = 1");
        while (sqlite3_step(old) == SQLITE_ROW)
            oldSum += sqlite3_column_double(old, 2) + sqlite3_column_int(old, 0) + sqlite3_column_int(old, 1);
        sqlite3_finalize(old);
        // The lines' stored values and reasons read for comparison as well (a line that stays
        // as it was keeps its frozen cost and is not written again), and the clearing's reason
        // row written anew.
        sqlite3_stmt *values = prepare(db, "select dclitemid, dclShipmentID, dclvaluedqty, dclunitcost, dclreasonid, "
                                           "dclreasonapplied, dclnote from LOsShopDamageClearingLine "
                                           "where dclclearingid = 900000 and dclshopid = 1");
        while (sqlite3_step(values) == SQLITE_ROW)
            oldSum += sqlite3_column_double(values, 2) * sqlite3_column_double(values, 3) + sqlite3_column_int(values, 4)
                      + sqlite3_column_int(values, 5) + sqlite3_column_bytes(values, 6);
        sqlite3_finalize(values);
        exec(db, "delete from LOsShopDamageClearingReason where dcrclearingid = 900000 and dcrshopid = 1");
        exec(db, "insert into LOsShopDamageClearingReason (dcrclearingid, dcrshopid, dcrreasonid, dcrnote) "
                 "values (900000, 1, null, null)");
        exec(db, "delete from LOsShopDamageClearingDetails where dcdclearingid = 900000 and dcdshopid = 1");
    }
    sqlite3_stmt *detail = prepare(db, "insert into LOsShopDamageClearingDetails (dcdclearingid, dcdShipmentID, "
                                       "dcditemid, dcdAvailableQty, dcdshopid, dcdwriteoffqty) values (900000, ?, ?, ?, 1, ?)");
    for (const StockLine &l : lines) {
        sqlite3_bind_int(detail, 1, l.shipment);
        sqlite3_bind_int(detail, 2, l.item);
        sqlite3_bind_double(detail, 3, l.qty);
        sqlite3_bind_double(detail, 4, l.qty);
        stepDone(db, detail);
    }
    sqlite3_finalize(detail);
    if (!edit) {
        sqlite3_stmt *stock = prepare(db, "update ShopStock set badstock = badstock + ? where shopid = 1 and itemid = ? "
                                          "and shipmentid = ?");
        sqlite3_stmt *ledger = prepare(db, "insert into ShopStockLedger (shopid, itemid, shipmentid, transdate, transtype, "
                                           "refid, goodqty, badqty) values (1, ?, ?, '2030-01-01 00:00:00', 'DMGCLR', "
                                           "900000, 0, ?)");
        for (const StockLine &l : lines) {
            sqlite3_bind_double(stock, 1, -l.qty);
            sqlite3_bind_int(stock, 2, l.item);
            sqlite3_bind_int(stock, 3, l.shipment);
            stepDone(db, stock);
            sqlite3_bind_int(ledger, 1, l.item);
            sqlite3_bind_int(ledger, 2, l.shipment);
            sqlite3_bind_double(ledger, 3, -l.qty);
            stepDone(db, ledger);
        }
        sqlite3_finalize(stock);
        sqlite3_finalize(ledger);
        // Each line's value frozen at today's cost: the item's rate raised by the shop's
        // percentage, looked up per line.
        sqlite3_stmt *shop = prepare(db, "select ifnull(RevisedCostPricePercent, 0) from ashops where shopid = 1");
        const double raise = sqlite3_step(shop) == SQLITE_ROW ? 1 + sqlite3_column_double(shop, 0) / 100 : 1.0;
        sqlite3_finalize(shop);
        sqlite3_stmt *cost = prepare(db, "select ifnull(itemrate, 0) from aItem where itemid = ?");
        sqlite3_stmt *value = prepare(db, "insert into LOsShopDamageClearingLine (dclclearingid, dclshopid, dclitemid, "
                                          "dclShipmentID, dclvaluedqty, dclunitcost) values (900000, 1, ?, ?, ?, ?)");
        for (const StockLine &l : lines) {
            sqlite3_bind_int(cost, 1, l.item);
            const double rate = sqlite3_step(cost) == SQLITE_ROW ? sqlite3_column_double(cost, 0) : 0.0;
            sqlite3_reset(cost);
            sqlite3_bind_int(value, 1, l.item);
            sqlite3_bind_int(value, 2, l.shipment);
            sqlite3_bind_double(value, 3, l.qty);
            sqlite3_bind_double(value, 4, rate * raise);
            stepDone(db, value);
        }
        sqlite3_finalize(cost);
        sqlite3_finalize(value);
    }
    if (backDated) {
        sqlite3_stmt *check = prepare(db, "select l.itemid, l.shipmentid, l.badqty from ShopStockLedger l where l.shopid = 1 "
                                          "and l.transdate >= '2030-01-01' and exists (select 1 from "
                                          "LOsShopDamageClearingDetails d where d.dcdclearingid = 900000 and d.dcdshopid = 1 "
                                          "and d.dcditemid = l.itemid and d.dcdShipmentID = l.shipmentid) "
                                          "order by l.transdate, l.ledgerid");
        while (sqlite3_step(check) == SQLITE_ROW)
            oldSum += sqlite3_column_double(check, 2);
        sqlite3_finalize(check);
        sqlite3_stmt *stock = prepare(db, "select d.dcditemid, d.dcdShipmentID, s.badstock from LOsShopDamageClearingDetails d "
                                          "left join ShopStock s on s.shopid = d.dcdshopid and s.itemid = d.dcditemid "
                                          "and s.shipmentid = d.dcdShipmentID where d.dcdclearingid = 900000 and d.dcdshopid = 1");
        while (sqlite3_step(stock) == SQLITE_ROW)
            oldSum += sqlite3_column_double(stock, 2);
        sqlite3_finalize(stock);
    }
    exec(db, "COMMIT");
    if (oldSum < 0)
        fail("the bare side read nonsense");
    return timer.nsecsElapsed();
}

// Puts the bare side's work back (not measured): the bare clearing's write-off returns to
// the stock and its rows go, or stay for the edit.
void undoBare(sqlite3 *db, bool keepClearing)
{
    exec(db, "BEGIN IMMEDIATE");
    exec(db, "update ShopStock set badstock = 5 where shopid = 1");
    if (!keepClearing) {
        exec(db, "delete from LOsShopDamageClearingDetails where dcdclearingid = 900000");
        exec(db, "delete from LOsShopDamageClearingLine where dclclearingid = 900000");
        exec(db, "delete from LOsShopDamageClearingReason where dcrclearingid = 900000");
        exec(db, "delete from LOsShopDamageClearingHeader where dchclearingid = 900000");
    }
    exec(db, "COMMIT");
}

// The editor on a new clearing ("N"), or on the browse grid's current one ("E"), as the
// browse window's New and Edit hand it over.
frmDamageClearing *openEditor(const QString &mode)
{
    moduleContext().strMode = mode;
    ModuleForms &forms = moduleForms();
    const ClearingRef clearing = mode == u"E"_s ? forms.frmMaster().currentClearing() : ClearingRef{};
    if (mode == u"E"_s && clearing.isNew())
        fail("the browse grid's current row holds no clearing to edit");
    frmDamageClearing &editor = forms.damageClearing(clearing);
    editor.show();
    settle();
    return &editor;
}

void closeEditor()
{
    if (frmDamageClearing *editor = moduleForms().loadedDamageClearing())
        editor->QDialog::done(QDialog::Rejected);
    moduleForms().unloadDamageClearing();
    settle();
}

qint64 timedSave(frmDamageClearing *editor)
{
    QElapsedTimer timer;
    timer.start();
    editor->cmdOk_Click();
    // The browse window shows the clearing as saved, as it does when its editor closes.
    if (!editor->savedClearing())
        fail("the editor did not save");
    moduleForms().frmMaster().ShowSavedClearing(*editor->savedClearing());
    settle();
    const qint64 elapsed = timer.nsecsElapsed();
    if (!editor->tag().isEmpty())
        fail("the editor did not save");
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ScriptedMessageBoxes boxes;
    MessageBoxHandlerScope scope(boxes);

    QTemporaryDir folder;
    if (!folder.isValid())
        fail("no temporary folder");
    const QString path = folder.filePath(u"editor.db"_s);
    createDemoDatabase(path);
    auto db = SqliteConnection::openExisting(path);
    fillStock(*db);
    addHistory(*db, HistoryRows);
    const qint64 mark = ledgerMark(*db);

    ModuleContext &context = moduleContext();
    context.adocon = db;
    context.intCompanyID = 1;
    context.intShopID = Shop;
    context.intUserID = 1;
    context.dtProcessDate = QDateTime(QDate(2030, 1, 1), QTime(0, 0));
    context.strMsgboxCaption = u"Damage Clearing"_s;
    FrmMaster &browse = moduleForms().frmMaster();
    browse.show();
    settle();

    sqlite3 *bare = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail("cannot open the database on the bare API");
    sqlite3_busy_timeout(bare, 5000);

    // (a) opening.
    std::vector<double> openRatios;
    std::vector<StockLine> lines;
    long peak = 0;
    for (int run = 0; run < Runs; ++run) {
        qint64 mine = 0;
        qint64 plain = 0;
        QElapsedTimer timer;
        const auto open = [&] {
            timer.start();
            frmDamageClearing *editor = openEditor(u"N"_s);
            mine = timer.nsecsElapsed();
            if (editor->lvwItems().itemCount() != StockRows)
                fail("the editor did not list every stock row");
            if (run == 0)
                peak = peakRssKb();
            closeEditor();
        };
        if (run % 2 == 0) {
            open();
            plain = bareOpen(bare, &lines);
        } else {
            plain = bareOpen(bare, &lines);
            open();
        }
        if (lines.size() != size_t(StockRows))
            fail("the bare query did not read every stock row");
        openRatios.push_back(double(mine) / double(plain));
        std::printf("# run %d: open %.1f ms / bare query %.1f ms\n", run + 1, mine / 1e6, plain / 1e6);
    }

    // (b) saving a new clearing of 20,000 rows, both sides on the same fixed ledger.
    std::vector<double> saveRatios;
    for (int run = 0; run < Runs; ++run) {
        frmDamageClearing *editor = openEditor(u"N"_s);
        editor->txtRemarks()->setText(u"Bench"_s);
        qint64 mine = 0;
        qint64 plain = 0;
        if (run % 2 == 0) {
            mine = timedSave(editor);
            restoreStock(*db);
            trimLedger(*db, mark);
            plain = bareSave(bare, lines, false);
        } else {
            plain = bareSave(bare, lines, false);
            undoBare(bare, false);
            trimLedger(*db, mark);
            mine = timedSave(editor);
            restoreStock(*db);
        }
        if (run % 2 == 0)
            undoBare(bare, run == Runs - 1);
        trimLedger(*db, mark);
        closeEditor();
        saveRatios.push_back(double(mine) / double(plain));
        std::printf("# run %d: save %.1f ms / bare %.1f ms\n", run + 1, mine / 1e6, plain / 1e6);
    }
    // The bare clearing the edits rewrite, and the stock as the editor's last save left it.
    exec(bare, "BEGIN IMMEDIATE");
    exec(bare, "delete from LOsShopDamageClearingDetails where dcdclearingid = 900000");
    exec(bare, "delete from LOsShopDamageClearingLine where dclclearingid = 900000");
    exec(bare, "delete from LOsShopDamageClearingReason where dcrclearingid = 900000");
    exec(bare, "delete from LOsShopDamageClearingHeader where dchclearingid = 900000");
    exec(bare, "COMMIT");
    bareSave(bare, lines, false);
    trimLedger(*db, mark);
    db->execute(u"update ShopStock set badstock = 0 where shopid = ?"_s, {Shop});

    // (c) editing the last saved clearing (the browse grid's current row), unchanged: on the
    // clearing's own day, then a day later each time (back-dated: the stock check runs).
    std::vector<double> editRatios;
    std::vector<double> backDatedRatios;
    for (int pass = 0; pass < 2; ++pass) {
        const bool backDated = pass == 1;
        for (int run = 0; run < Runs; ++run) {
            if (backDated)
                context.dtProcessDate = context.dtProcessDate.addDays(1);
            frmDamageClearing *editor = openEditor(u"E"_s);
            if (editor->lvwItems().itemCount() != StockRows)
                fail("the edited clearing does not list every row");
            qint64 mine = 0;
            qint64 plain = 0;
            if (run % 2 == 0) {
                mine = timedSave(editor);
                plain = bareSave(bare, lines, true, backDated);
            } else {
                plain = bareSave(bare, lines, true, backDated);
                mine = timedSave(editor);
            }
            trimLedger(*db, mark);
            closeEditor();
            (backDated ? backDatedRatios : editRatios).push_back(double(mine) / double(plain));
            std::printf("# run %d: %s %.1f ms / bare %.1f ms\n", run + 1, backDated ? "back-dated edit" : "edit",
                        mine / 1e6, plain / 1e6);
        }
    }

    // (d) the same new save with an empty ledger and with 600,000 rows of history.
    std::vector<double> historyRatios;
    db->execute(u"update ShopStock set badstock = 5 where shopid = ?"_s, {Shop});
    for (int run = 0; run < HistoryRuns; ++run) {
        qint64 times[2] = {0, 0}; // [0] no history, [1] long history
        for (int k = 0; k < 2; ++k) {
            const int side = (run % 2 == 0) ? k : 1 - k;
            db->executeNative(u"delete from ShopStockLedger"_s);
            if (side == 1)
                addHistory(*db, LongHistoryRows);
            db->executeNative(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
            frmDamageClearing *editor = openEditor(u"N"_s);
            editor->txtRemarks()->setText(u"History"_s);
            times[side] = timedSave(editor);
            closeEditor();
            restoreStock(*db);
        }
        historyRatios.push_back(double(times[1]) / double(times[0]));
        std::printf("# run %d: save at %d rows of history %.1f ms / at none %.1f ms\n", run + 1, LongHistoryRows,
                    times[1] / 1e6, times[0] / 1e6);
    }
    sqlite3_close(bare);
    if (!clsFaultKit::recentErrors().isEmpty()) {
        for (const TrackedError &e : clsFaultKit::recentErrors())
            std::fprintf(stderr, "%s %s %d %s\n", qPrintable(e.formName), qPrintable(e.routineName), e.number,
                         qPrintable(e.description));
        fail("the editor reported an error");
    }

    std::printf("ratio editor_open %.3f\n", median(openRatios));
    std::printf("ratio editor_save %.3f\n", median(saveRatios));
    std::printf("ratio editor_edit %.3f\n", median(editRatios));
    std::printf("ratio editor_edit_backdated %.3f\n", median(backDatedRatios));
    std::printf("ratio editor_save_history %.3f\n", median(historyRatios));
    std::printf("peak_rss_mb editor_20k %.1f\n", double(peak) / 1024.0);
    return 0;
}
