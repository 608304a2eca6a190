// The browse window with a large list, headless (offscreen platform):
//   browse_open        opening FrmMaster on 100,000 clearings in the date window (load, fill,
//                      layout, cancelled rows painted, the window shown and painted),
//                      against the bare list query stepped through on the SQLite C API with
//                      every column read as text;
//   search_100k_vs_1k  one search keystroke (key release in the search box holding a text)
//                      with 100,000 rows listed, against one with 1,000 rows listed;
//   browse_100k        the process's peak memory after the 100,000-row window was open;
//   search_first_keystroke_100k  the first search keystroke on the 100,000-row list as
//                      opened (id order), searching the "Done By" column, which the
//                      keystroke must sort first,
//   sort_column_100k   choosing "Done By" as the sort column on the list as opened,
//                      each against a bare std::stable_sort of the same 100,000 texts on
//                      case-folded keys (the upper-case keys made, then the stable sort of
//                      the row order by them).
// The database is the demo plus bulk-inserted clearing headers (one transaction, prepared),
// in a temporary folder: 100,000 for shop 1, 1,000 for shop 2. Runs alternate which side goes
// first; each ratio printed is the median over the runs: "ratio NAME VALUE". Lines starting
// with "#" give the times of each run. The bare query makes one QString per cell, as any list
// must.
// With --1m, instead: the window opened once on 1,000,000 clearings of shop 1, against the bare
// query ("ratio browse_open_1m"), and the process's peak memory after it ("peak_rss_mb
// browse_1m", taken before the bare query runs, whose cells would otherwise count).

#include "browse/FrmMaster.h"
#include "services/ModuleContext.h"
#include "base/Convert.h"
#include "platform/FlexGrid.h"
#include "database/setup/DemoData.h"
#include "database/sqlite/SqliteConnection.h"
#include "services/clsFaultKit.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

constexpr int LargeShop = 1;
constexpr int SmallShop = 2;
constexpr int LargeRows = 100000;
constexpr int HugeRows = 1000000;
constexpr int SmallRows = 1000;
constexpr int Runs = 11;
constexpr int Keystrokes = 15;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// Clearing headers for a shop, dated within the last 30 days (inside every demo shop's date
// window), every fourth one cancelled.
void addClearings(SqliteConnection &db, int shopId, int count, int firstId)
{
    const QDate today = QDate::currentDate();
    const QStringList people = {u"Admin"_s, u"Ravi Kumar"_s, u"Fatima Al Zaabi"_s, u"Sara Thomas"_s};
    TransactionGuard transaction(db);
    const QString insert =
        u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
        "dchclearingdoneby, dchRemarks, dchcancelled, dchCancelledRemarks, dchconexrate, dchdepexrate, "
        "dchexchangerates) values (?, ?, ?, ?, ?, ?, ?, ?, 1, 1, '1:-1:')"_s;
    for (int i = 0; i < count; ++i) {
        const bool cancelled = i % 4 == 3;
        const QDateTime date(today.addDays(-(29 - (i * 29LL / count))), QTime(9 + i % 10, i % 60));
        db.execute(insert, {firstId + i, u"BK%1-%2"_s.arg(shopId).arg(i + 1, 6, 10, QChar(u'0')), shopId, date,
                            people[i % people.size()], u"Bulk clearing for measuring"_s, cancelled ? 1 : 0,
                            cancelled ? QVariant(u"Entered twice"_s) : QVariant()});
    }
    transaction.commit();
}

int maxClearingId(SqliteConnection &db)
{
    auto rs = db.open(u"select max(dchclearingid) from LOsShopDamageClearingHeader"_s);
    return rs->eof() ? 0 : convert::toInt32(rs->field(0));
}

void logIn(int shopId)
{
    ModuleContext &context = moduleContext();
    context.intCompanyID = 1;
    context.intShopID = shopId;
    context.intUserID = 1;
    context.dtProcessDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    context.strMsgboxCaption = u"Damage Clearing"_s;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Opens the window until it is shown and painted; answers those nanoseconds and the rows
// listed. Closing the window and freeing its rows come after the measured span: they are
// not part of opening it (the bare side frees nothing either).
qint64 openWindow(int shopId, int *rowsListed)
{
    logIn(shopId);
    QElapsedTimer timer;
    timer.start();
    auto *window = new FrmMaster();
    window->show();
    settle();
    const qint64 elapsed = timer.nsecsElapsed();
    *rowsListed = window->flexMaster().rows() - 1;
    window->close();
    delete window;
    settle();
    return elapsed;
}

// The list query as the bare engine runs it, every column read as text and made into one
// QString per cell, held until the query is done (as any list must hold its cells).
qint64 bareQuery(sqlite3 *db, int shopId, const QDate &from, int *rowsRead)
{
    std::vector<QString> cells;
    const QByteArray sql =
        "select dchclearingid, dchclearingno, dchclearingdate, dchclearingdoneby, "
        "case dchcancelled when 1 then 'Yes' when 0 then 'No' end from LOsShopDamageClearingHeader "
        "where dchshopid = " + QByteArray::number(shopId) + " and dchclearingdate > '"
        + from.toString(u"yyyy-MM-dd"_s).toLatin1() + "' order by dchclearingid";
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(db));
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < 5; ++c) {
            const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            const int n = text ? sqlite3_column_bytes(stmt, c) : 0;
            bytes += size_t(n);
            cells.push_back(QString::fromUtf8(text, n));
        }
        ++rows;
    }
    sqlite3_finalize(stmt);
    const qint64 elapsed = timer.nsecsElapsed();
    cells = {}; // freed outside the measured span
    if (rows > 0 && bytes == 0)
        fail("the bare query read no text");
    *rowsRead = rows;
    return elapsed;
}

// The window's list query through the database layer alone (keyset recordset, every field
// read), for the breakdown printed with the figures.
qint64 layerQuery(const QString &sql)
{
    QElapsedTimer timer;
    timer.start();
    auto rs = moduleContext().connection().open(sql, CursorType::Keyset, LockType::Optimistic);
    while (!rs->eof()) {
        for (int c = 0; c < rs->fieldCount(); ++c)
            rs->field(c);
        rs->moveNext();
    }
    rs->close();
    return timer.nsecsElapsed();
}

// One search keystroke: the key is released in the search box, which holds the text.
qint64 keystroke(FrmMaster &window)
{
    QElapsedTimer timer;
    timer.start();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_5, Qt::NoModifier, u"5"_s);
    QApplication::sendEvent(window.txtsearch(), &release);
    settle();
    return timer.nsecsElapsed();
}

FrmMaster *openSearchWindow(int shopId)
{
    logIn(shopId);
    auto *window = new FrmMaster();
    window->show();
    settle();
    QComboBox *column = window->cboSearch();
    column->setCurrentIndex(column->findText(u"Clearing No"_s));
    window->txtsearch()->setText(u"bk%1-000005"_s.arg(shopId));
    keystroke(*window); // the first keystroke sorts the grid on the column
    return window;
}

// The list back in its opened order (by id), outside the measured span.
void restoreIdOrder(FrmMaster &window)
{
    window.optAscend()->setChecked(true);
    QComboBox *sort = window.cboColNames();
    sort->setCurrentIndex(sort->findText(u"Clearing Date"_s));
    window.cboColNames_Click();
    settle();
    if (window.flexMaster().textMatrix(1, 0).toInt() > window.flexMaster().textMatrix(2, 0).toInt())
        fail("the list did not go back to its opened order");
}

// A bare stable sort of the texts on their upper-case keys.
qint64 bareSort(const QStringList &texts)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<QString> keys;
    keys.reserve(size_t(texts.size()));
    for (const QString &text : texts)
        keys.push_back(text.toUpper());
    std::vector<int> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    const qint64 elapsed = timer.nsecsElapsed();
    if (order.size() > 1 && keys[size_t(order.front())].compare(keys[size_t(order.back())]) > 0)
        fail("the bare sort is out of order");
    return elapsed;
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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir folder;
    if (!folder.isValid())
        fail("no temporary folder");
    const QString path = folder.filePath(u"browse.db"_s);
    createDemoDatabase(path);
    auto db = SqliteConnection::openExisting(path);
    if (QCoreApplication::arguments().contains(u"--1m"_s)) {
        // Once, in a process of its own (the peak memory is the process's): the window opened
        // on 1,000,000 clearings, against the bare query.
        addClearings(*db, LargeShop, HugeRows, maxClearingId(*db) + 1);
        moduleContext().adocon = db;
        sqlite3 *bare = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            fail("cannot open the database on the bare API");
        const long before = peakRssKb();
        int listed = 0;
        const qint64 mine = openWindow(LargeShop, &listed);
        const long peak = peakRssKb();
        int read = 0;
        const qint64 plain = bareQuery(bare, LargeShop, QDate::currentDate().addDays(-60), &read);
        if (listed != read || listed < HugeRows)
            std::fprintf(stderr, "window listed %d rows, query read %d\n", listed, read), std::exit(1);
        std::printf("# open %.1f ms / bare query %.1f ms (%d rows); peak before opening %.1f MB\n", mine / 1e6,
                    plain / 1e6, listed, double(before) / 1024.0);
        std::printf("ratio browse_open_1m %.3f\n", double(mine) / double(plain));
        std::printf("peak_rss_mb browse_1m %.1f\n", double(peak) / 1024.0);
        sqlite3_close(bare);
        return 0;
    }
    addClearings(*db, LargeShop, LargeRows, maxClearingId(*db) + 1);
    addClearings(*db, SmallShop, SmallRows, maxClearingId(*db) + 1);
    moduleContext().adocon = db;

    sqlite3 *bare = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        fail("cannot open the database on the bare API");

    // The date bound the window computes for shop 1 (60 back days; the close date is older).
    const QDate from = QDate::currentDate().addDays(-60);

    // (a) opening the window.
    std::vector<double> openRatios;
    std::vector<double> layerRatios;
    long peakAfterOpen = 0;
    QString listQuery;
    for (int run = 0; run < Runs; ++run) {
        int listed = 0;
        int read = 0;
        qint64 layer = 0;
        qint64 plain = 0;
        if (run % 2 == 0) {
            layer = openWindow(LargeShop, &listed);
            plain = bareQuery(bare, LargeShop, from, &read);
        } else {
            plain = bareQuery(bare, LargeShop, from, &read);
            layer = openWindow(LargeShop, &listed);
        }
        if (listed != read || listed < LargeRows)
            std::fprintf(stderr, "window listed %d rows, query read %d\n", listed, read), std::exit(1);
        if (run == 0) {
            peakAfterOpen = peakRssKb();
            FrmMaster probe; // the list query the window runs
            listQuery = probe.strsql;
        }
        const qint64 recordset = layerQuery(listQuery);
        openRatios.push_back(double(layer) / double(plain));
        layerRatios.push_back(double(recordset) / double(plain));
        std::printf("# run %d: open %.1f ms / bare query %.1f ms (%d rows); database layer alone %.1f ms\n", run + 1,
                    layer / 1e6, plain / 1e6, listed, recordset / 1e6);
    }
    if (!clsFaultKit::recentErrors().isEmpty())
        fail("the window reported an error while loading");

    // (b) one search keystroke, large list against small list.
    FrmMaster *large = openSearchWindow(LargeShop);
    FrmMaster *small = openSearchWindow(SmallShop);
    if (large->flexMaster().row() < 1 || large->flexMaster().textMatrix(large->flexMaster().row(), 1) != u"BK1-000005"_s)
        fail("the search did not land on the searched row (large list)");
    if (small->flexMaster().textMatrix(small->flexMaster().row(), 1) != u"BK2-000005"_s)
        fail("the search did not land on the searched row (small list)");
    std::vector<double> searchRatios;
    for (int run = 0; run < Runs; ++run) {
        std::vector<double> big;
        std::vector<double> little;
        for (int k = 0; k < Keystrokes; ++k) {
            if ((run + k) % 2 == 0) {
                big.push_back(double(keystroke(*large)));
                little.push_back(double(keystroke(*small)));
            } else {
                little.push_back(double(keystroke(*small)));
                big.push_back(double(keystroke(*large)));
            }
        }
        const double b = median(big);
        const double l = median(little);
        searchRatios.push_back(b / l);
        std::printf("# run %d: keystroke %.3f ms (100,000 rows) / %.3f ms (1,000 rows)\n", run + 1, b / 1e6, l / 1e6);
    }
    small->close();
    delete small;

    // (c) the first search keystroke and choosing a sort column, on the list as opened.
    FrmMaster &window = *large;
    window.cboSearch()->setCurrentIndex(window.cboSearch()->findText(u"Done By"_s));
    window.txtsearch()->setText(u"Ravi"_s);
    QStringList doneBy;
    std::vector<double> firstKeyRatios;
    std::vector<double> sortRatios;
    for (int run = 0; run < Runs; ++run) {
        restoreIdOrder(window);
        if (run == 0)
            for (int r = 1; r < window.flexMaster().rows(); ++r)
                doneBy.append(window.flexMaster().textMatrix(r, 3));
        qint64 bareFirst = 0;
        qint64 first = 0;
        if (run % 2 == 0) {
            first = keystroke(window);
            bareFirst = bareSort(doneBy);
        } else {
            bareFirst = bareSort(doneBy);
            first = keystroke(window);
        }
        if (window.flexMaster().textMatrix(window.flexMaster().row(), 3) != u"Ravi Kumar"_s)
            fail("the first keystroke did not land on the searched row");

        restoreIdOrder(window);
        QComboBox *sort = window.cboColNames();
        sort->setCurrentIndex(sort->findText(u"Done By"_s));
        const auto chooseColumn = [&] {
            QElapsedTimer timer;
            timer.start();
            window.cboColNames_Click();
            settle();
            return timer.nsecsElapsed();
        };
        qint64 bareColumn = 0;
        qint64 column = 0;
        if (run % 2 == 0) {
            column = chooseColumn();
            bareColumn = bareSort(doneBy);
        } else {
            bareColumn = bareSort(doneBy);
            column = chooseColumn();
        }
        if (window.flexMaster().textMatrix(1, 3) != u"Admin"_s)
            fail("choosing the sort column did not sort the list");
        firstKeyRatios.push_back(double(first) / double(bareFirst));
        sortRatios.push_back(double(column) / double(bareColumn));
        std::printf("# run %d: first keystroke %.1f ms / bare sort %.1f ms; sort column %.1f ms / bare sort %.1f ms\n",
                    run + 1, first / 1e6, bareFirst / 1e6, column / 1e6, bareColumn / 1e6);
    }
    large->close();
    delete large;
    sqlite3_close(bare);

    std::printf("# the database layer's recordset alone against the bare query: %.3f%s\n", median(layerRatios),
                qEnvironmentVariableIsSet("TZ") ? "" : " (TZ unset: every date read stats /etc/localtime)");
    std::printf("ratio browse_open %.3f\n", median(openRatios));
    std::printf("ratio search_100k_vs_1k %.3f\n", median(searchRatios));
    std::printf("peak_rss_mb browse_100k %.1f\n", double(peakAfterOpen) / 1024.0);
    std::printf("ratio search_first_keystroke_100k %.3f\n", median(firstKeyRatios));
    std::printf("ratio sort_column_100k %.3f\n", median(sortRatios));
    return 0;
}
