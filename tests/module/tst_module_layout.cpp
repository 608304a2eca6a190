// Stored list-view layouts and the refresh of one browse-grid row.

#include "ModuleTestDb.h"

#include "module/basShopClearing.h"
#include "base/Convert.h"
#include "platform/FlexGrid.h"
#include "platform/ListView.h"

#include <QTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// Five fields per row, matching the five grid columns, with the cancelled flag turned into Yes or
// No text; the filter on dchshopid=1 keeps clearing 3, which belongs to shop 2, out of every
// result.
const QString BrowseQuery =
    u"select dchclearingid,dchclearingno,dchclearingdate,dchclearingdoneby,"_s
    u" case dchcancelled when 1 then 'Yes' when 0 then 'No' end from LOsShopDamageClearingHeader where "_s
    u" dchshopid=1 and dchclearingdate > '20230101' order by dchclearingid "_s;

// The editor's item list as designed: eight columns 1000 wide, left-aligned.
void designList(ListView &list, const QString &name = u"lvwItems"_s)
{
    // The rows of listLayout_data vary this object name and expect a stored layout only when it
    // matches, so the name serves as the list key in the lookup.
    list.setObjectName(name);
    for (int c = 1; c <= 8; ++c)
        list.addColumnHeader(u"Column %1"_s.arg(c), 1000);
}

// ListView columns are numbered from 1 while the returned list starts at 0, so column 3 sits at
// index 2.
QList<QPair<int, int>> columnLayout(const ListView &list)
{
    QList<QPair<int, int>> out;
    for (int c = 1; c <= list.columnHeaderCount(); ++c)
        out.append({list.columnWidth(c), list.columnAlignment(c)});
    return out;
}

// A browse grid with the header and the given data rows (five cells each).
void fillGrid(FlexGrid &grid, const QList<QStringList> &rows)
{
    // Row 0 is the header and data rows start at 1; with no data rows a second, blank row is kept
    // as a placeholder, which updateFillsPlaceholderRow expects to be filled rather than added to.
    grid.setFixedCols(0);
    grid.setCols(5);
    grid.setRows(1);
    grid.appendRows(rows);
    if (rows.isEmpty())
        grid.setRows(2);
}

// Reads every column of the row as text, including any column a test adds beyond the five the
// query fills.
QStringList gridRow(const FlexGrid &grid, int row)
{
    QStringList out;
    for (int c = 0; c < grid.cols(); ++c)
        out.append(grid.textMatrix(row, c));
    return out;
}

// Formats the expected date cell with the same convert::toText the refresh uses, so the
// comparisons do not depend on the date format it produces.
QString dateCell(int year, int month, int day)
{
    return convert::toText(QDateTime(QDate(year, month, day), QTime(0, 0)));
}

} // namespace

class TestModuleLayout : public QObject {
    Q_OBJECT
private slots:
    void init();

    void listLayout_data();
    void listLayout();
    void listLayoutFailureKeepsEarlierColumns_data();
    void listLayoutFailureKeepsEarlierColumns();

    void updateAddsRow();
    void updateFillsPlaceholderRow();
    void updateRewritesCurrentRowInEditMode();
    void updateQueryJoins_data();
    void updateQueryJoins();
    void updateWithoutMatchingRowLeavesGrid();
    void updateFailureIsReportedAndKeepsWrittenCells();
    void updateKeepsTabsInsideCells();
};

void TestModuleLayout::init()
{
    // init runs before every test function, so each test starts from a fresh context holding
    // exactly the rows inserted here.
    auto con = test::freshModuleContext(1, 1, 1);
    const auto exec = [&con](const QString &sql, const QVariantList &params) { con->execute(sql, params); };
    const QString header = u"insert into alistviewheader (lvwid, lvwtransname, lvwname, lvwmodulename) values (?, ?, ?, ?)"_s;
    const QString detail = u"insert into alistviewdetails (lvwdid, lvwcolid, lvwdcolwidth, lvwdcolalign) values (?, ?, ?, ?)"_s;
    // Layout 1 is stored with blanks and in another case on every key; the listLayout rows expect
    // it found whatever the case and blanks on either side. Alignment codes 1 and 2 come out as
    // right and centre, and width 800.4 is expected as 800.
    exec(header, {1, u"  damageclearingshop "_s, u"LVWITEMS"_s, u"frmdamageclearing  "_s});
    exec(detail, {1, 3, 1500.0, 1});
    exec(detail, {1, 5, 800.4, 2});
    // Layout 2 matches the transaction and the list but names another module, so its width of 99
    // must never reach the list.
    exec(header, {2, u"DamageClearingShop"_s, u"lvwItems"_s, u"frmOther"_s});
    exec(detail, {2, 3, 99.0, 2});
    // Layouts that the list cannot take: a column it does not have, a right-aligned first column.
    exec(header, {3, u"TooWide"_s, u"lvwItems"_s, u"frmDamageClearing"_s});
    // Column 2 is stored before column 9, which the list lacks; the failure test expects error
    // 35600 and column 2 already at 700.
    exec(detail, {3, 2, 700.0, 1});
    exec(detail, {3, 9, 700.0, 0});
    exec(header, {4, u"FirstRight"_s, u"lvwItems"_s, u"frmDamageClearing"_s});
    // Only column 1, set to alignment 1; the test expects error 380 and column 2 left at its
    // designed 1000.
    exec(detail, {4, 1, 600.0, 1});

    const QString clearing = u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, "
                             "dchclearingdate, dchclearingdoneby, dchcancelled) values (?, ?, ?, ?, ?, ?)"_s;
    // Two clearings for shop 1 and one for shop 2; the shop 2 row lets
    // updateWithoutMatchingRowLeavesGrid ask for an id that the browse query filters out.
    exec(clearing, {1, u"DC/1"_s, 1, u"2023-03-01 00:00:00"_s, u"Ahmed"_s, 0});
    exec(clearing, {2, u"DC/2"_s, 1, u"2023-03-05 00:00:00"_s, u"Sara"_s, 1});
    exec(clearing, {3, u"DC/3"_s, 2, u"2023-03-06 00:00:00"_s, u"Omar"_s, 0});
}

void TestModuleLayout::listLayout_data()
{
    QTest::addColumn<QString>("transName");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("moduleName");
    QTest::addColumn<bool>("applied");

    // The first row differs from the stored keys in case only; the second adds blanks and case
    // changes on the passed keys as well. A key containing a quote is expected to match nothing
    // rather than break the lookup.
    QTest::newRow("keys stored in other case and with blanks") << u"DamageClearingShop"_s << u"lvwItems"_s
                                                               << u"frmDamageClearing"_s << true;
    QTest::newRow("keys passed with blanks") << u" damageClearingShop  "_s << u" lvwitems"_s
                                             << u"FRMDAMAGECLEARING "_s << true;
    QTest::newRow("other transaction") << u"StockTransferShop"_s << u"lvwItems"_s << u"frmDamageClearing"_s << false;
    QTest::newRow("other list") << u"DamageClearingShop"_s << u"lvwOther"_s << u"frmDamageClearing"_s << false;
    QTest::newRow("key with a quote") << u"Damage'ClearingShop"_s << u"lvwItems"_s << u"frmDamageClearing"_s << false;
}

void TestModuleLayout::listLayout()
{
    QFETCH(QString, transName);
    QFETCH(QString, listName);
    QFETCH(QString, moduleName);
    QFETCH(bool, applied);

    ListView list;
    designList(list, listName);
    auto expected = columnLayout(list);
    if (applied) {
        // Indexes 2 and 4 are columns 3 and 5 from layout 1; every other column keeps its designed
        // width and alignment.
        expected[2] = {1500, ListView::AlignRight};
        expected[4] = {800, ListView::AlignCenter};
    }
    SetListViewColumns(transName, list, moduleName);
    QCOMPARE(columnLayout(list), expected);
}

void TestModuleLayout::listLayoutFailureKeepsEarlierColumns_data()
{
    QTest::addColumn<QString>("transName");
    QTest::addColumn<qint32>("error");
    QTest::addColumn<int>("column2Width");
    QTest::newRow("column the list does not have") << u"TooWide"_s << 35600 << 700;
    QTest::newRow("first column refuses right alignment") << u"FirstRight"_s << 380 << 1000;
}

void TestModuleLayout::listLayoutFailureKeepsEarlierColumns()
{
    QFETCH(QString, transName);
    QFETCH(qint32, error);
    QFETCH(int, column2Width);
    ListView list;
    designList(list);
    // errorOf runs the call and returns the error number it raised; the width check then shows
    // that columns handled before the failure keep their new values.
    QCOMPARE(test::errorOf([&] { SetListViewColumns(transName, list, u"frmDamageClearing"_s); }), error);
    QCOMPARE(list.columnWidth(2), column2Width);
}

void TestModuleLayout::updateAddsRow()
{
    // In mode N the refreshed row is appended below the existing data rows.
    moduleContext().strMode = u"N"_s;
    FlexGrid grid;
    fillGrid(grid, {{u"1"_s, u"DC/1"_s, dateCell(2023, 3, 1), u"Ahmed"_s, u"No"_s}});
    grid.setRow(1);
    qint32 id = 2;
    // id is passed by reference; the tests pass the clearing id in mode N and 0 in mode E.
    UpdateEditedRow(grid, BrowseQuery, u" dchclearingid = 2"_s, id);

    // Header plus two data rows; the new row becomes current, is scrolled to the top and is
    // selected across columns 0 to 4.
    QCOMPARE(grid.rows(), 3);
    QCOMPARE(gridRow(grid, 1), (QStringList{u"1"_s, u"DC/1"_s, dateCell(2023, 3, 1), u"Ahmed"_s, u"No"_s}));
    QCOMPARE(gridRow(grid, 2), (QStringList{u"2"_s, u"DC/2"_s, dateCell(2023, 3, 5), u"Sara"_s, u"Yes"_s}));
    QCOMPARE(grid.row(), 2);
    QCOMPARE(grid.topRow(), 2);
    QCOMPARE(grid.col(), 0);
    QCOMPARE(grid.rowSel(), 2);
    QCOMPARE(grid.colSel(), 4);
    // An empty list means no routine reported an error during the call.
    QVERIFY(test::reportedRoutines().isEmpty());
}

void TestModuleLayout::updateFillsPlaceholderRow()
{
    moduleContext().strMode = u"N"_s;
    FlexGrid grid;
    // A header and one blank placeholder row; in mode N the result goes into that row instead of a
    // new one, and the column selection set here is expected to stay at columns 2 to 3.
    fillGrid(grid, {});
    grid.setSelection(1, 2, 1, 3);
    qint32 id = 1;
    UpdateEditedRow(grid, BrowseQuery, u" dchclearingid = 1"_s, id);

    QCOMPARE(grid.rows(), 2);
    QCOMPARE(gridRow(grid, 1), (QStringList{u"1"_s, u"DC/1"_s, dateCell(2023, 3, 1), u"Ahmed"_s, u"No"_s}));
    QCOMPARE(grid.col(), 2);
    QCOMPARE(grid.colSel(), 3);
}

void TestModuleLayout::updateRewritesCurrentRowInEditMode()
{
    // In mode E the current row is rewritten in place; the id cell "kept" is expected unchanged,
    // so only columns 1 to 4 are written, and the Yes flag shows the update made just before the
    // call.
    moduleContext().strMode = u"E"_s;
    moduleContext().adocon->execute(u"update LOsShopDamageClearingHeader set dchcancelled = 1 where dchclearingid = 1"_s);
    FlexGrid grid;
    fillGrid(grid, {{u"kept"_s, u"old"_s, u"old"_s, u"old"_s, u"No"_s},
                    {u"2"_s, u"DC/2"_s, dateCell(2023, 3, 5), u"Sara"_s, u"Yes"_s}});
    grid.setRow(1);
    qint32 id = 0;
    UpdateEditedRow(grid, BrowseQuery, u" dchclearingid = 1"_s, id);

    QCOMPARE(grid.rows(), 3);
    QCOMPARE(gridRow(grid, 1), (QStringList{u"kept"_s, u"DC/1"_s, dateCell(2023, 3, 1), u"Ahmed"_s, u"Yes"_s}));
    QCOMPARE(gridRow(grid, 2), (QStringList{u"2"_s, u"DC/2"_s, dateCell(2023, 3, 5), u"Sara"_s, u"Yes"_s}));
    QCOMPARE(grid.row(), 1);
}

void TestModuleLayout::updateQueryJoins_data()
{
    // Every form of the query must still accept the extra condition: with a where clause, without
    // one, followed by order by, and with upper-case keywords, each is expected to find clearing
    // 2.
    QTest::addColumn<QString>("query");
    const QString select = u"select dchclearingid,dchclearingno,dchclearingdate,dchclearingdoneby,"
                           " case dchcancelled when 1 then 'Yes' when 0 then 'No' end from LOsShopDamageClearingHeader"_s;
    QTest::newRow("browse query") << BrowseQuery;
    QTest::newRow("without where") << select;
    QTest::newRow("without where, with order by") << select + u" order by dchclearingno"_s;
    QTest::newRow("upper-case WHERE and ORDER BY") << select + u" WHERE dchshopid=1 ORDER BY dchclearingid"_s;
}

void TestModuleLayout::updateQueryJoins()
{
    QFETCH(QString, query);
    moduleContext().strMode = u"E"_s;
    FlexGrid grid;
    fillGrid(grid, {{u"2"_s, QString(), QString(), QString(), QString()}});
    grid.setRow(1);
    qint32 id = 0;
    UpdateEditedRow(grid, query, u" dchclearingid = 2"_s, id);
    // The names of the reporting routines go into the failure message, so a failing row shows what
    // was reported.
    QVERIFY2(test::reportedRoutines().isEmpty(), qPrintable(test::reportedRoutines().join(u", ")));
    QCOMPARE(gridRow(grid, 1), (QStringList{u"2"_s, u"DC/2"_s, dateCell(2023, 3, 5), u"Sara"_s, u"Yes"_s}));
}

void TestModuleLayout::updateWithoutMatchingRowLeavesGrid()
{
    // In both modes clearing 3 is filtered out by the shop, so nothing is appended or rewritten
    // and no error is reported.
    for (const QString &mode : {u"N"_s, u"E"_s}) {
        moduleContext().strMode = mode;
        FlexGrid grid;
        fillGrid(grid, {{u"1"_s, u"DC/1"_s, u"d"_s, u"Ahmed"_s, u"No"_s}});
        grid.setRow(1);
        qint32 id = 3;   // another shop's clearing: the browse query does not list it
        UpdateEditedRow(grid, BrowseQuery, u" dchclearingid = 3"_s, id);
        QCOMPARE(grid.rows(), 2);
        QCOMPARE(gridRow(grid, 1), (QStringList{u"1"_s, u"DC/1"_s, u"d"_s, u"Ahmed"_s, u"No"_s}));
    }
    QVERIFY(test::reportedRoutines().isEmpty());
}

void TestModuleLayout::updateFailureIsReportedAndKeepsWrittenCells()
{
    moduleContext().strMode = u"E"_s;
    // A grid wider than the query: columns 1 to 4 are written, column 5 has no field.
    FlexGrid grid;
    fillGrid(grid, {{u"1"_s, u"old"_s, u"old"_s, u"old"_s, u"old"_s}});
    // The sixth column has no query field: columns 1 to 4 are expected written, the extra cell
    // untouched and one report from UpdateEditedRow.
    grid.setCols(6);
    grid.setTextMatrix(1, 5, u"extra"_s);
    grid.setRow(1);
    qint32 id = 0;
    UpdateEditedRow(grid, BrowseQuery, u" dchclearingid = 1"_s, id);
    QCOMPARE(gridRow(grid, 1), (QStringList{u"1"_s, u"DC/1"_s, dateCell(2023, 3, 1), u"Ahmed"_s, u"No"_s, u"extra"_s}));
    QCOMPARE(test::reportedRoutines(), QStringList{u"basShopClearing/UpdateEditedRow"_s});

    // A query that cannot run.
    FlexGrid other;
    fillGrid(other, {{u"1"_s, u"DC/1"_s, u"d"_s, u"Ahmed"_s, u"No"_s}});
    moduleContext().strMode = u"N"_s;
    // A query that cannot run is reported as a second error, and the grid keeps its header and
    // single data row.
    UpdateEditedRow(other, u"select * from NoSuchTable"_s, u" dchclearingid = 1"_s, id);
    QCOMPARE(other.rows(), 2);
    QCOMPARE(test::reportedRoutines().size(), 2);
}

// A tab inside a field value must stay within one cell: the grid keeps five columns and the value
// arrives whole.
void TestModuleLayout::updateKeepsTabsInsideCells()
{
    moduleContext().strMode = u"N"_s;
    moduleContext().adocon->execute(
        u"update LOsShopDamageClearingHeader set dchclearingdoneby = ? where dchclearingid = 2"_s, {u"Sara\tAli"_s});
    FlexGrid grid;
    fillGrid(grid, {{u"1"_s, u"DC/1"_s, u"d"_s, u"Ahmed"_s, u"No"_s}});
    qint32 id = 2;
    UpdateEditedRow(grid, BrowseQuery, u" dchclearingid = 2"_s, id);
    QCOMPARE(grid.cols(), 5);
    QCOMPARE(gridRow(grid, 2), (QStringList{u"2"_s, u"DC/2"_s, dateCell(2023, 3, 5), u"Sara\tAli"_s, u"Yes"_s}));
}

QTEST_GUILESS_MAIN(TestModuleLayout)
#include "tst_module_layout.moc"
