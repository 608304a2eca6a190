/*
 * Exercises FlexGrid, a grid addressed by textMatrix with fixed header rows on top, which also
 * serves as a Qt item model whose rows are the data rows below the fixed ones. Most sort checks
 * fill it through fillKeys, which puts each row's original position in column 0, so that after
 * setSort the column helper shows where each row landed. Sorting is checked for order, stability,
 * colours and tool tips moving with their rows, unchanged current and top row indexes, and
 * reaching views as one layout change. Other checks cover range errors raised as numbered
 * ModuleErrors and caught by errorOf, selection signals, shape changes, alignment, batching under
 * RedrawOff, and addItem splitting at tabs.
 */
#include "platform/FlexGrid.h"
#include "base/ModuleError.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// A grid with a header row, column 0 holding each row's original position and column 1 the
// given keys; Col and ColSel are set on the key column.
void fillKeys(FlexGrid &grid, const QStringList &keys)
{
    // No fixed columns, so column 0 holds data like any other column.
    grid.setCols(2);
    grid.setFixedCols(0);
    // One row is left, the header in the grid's single fixed row; appended rows follow it.
    grid.setRows(1);
    grid.setTextMatrix(0, 0, u"Id"_s);
    grid.setTextMatrix(0, 1, u"Key"_s);
    QList<QStringList> rows;
    for (int i = 0; i < keys.size(); ++i)
        rows.append({QString::number(i), keys.at(i)});
    grid.appendRows(rows);
    // Col and ColSel together name the key columns that setSort reads.
    grid.setCol(1);
    grid.setColSel(1);
}

// Collects one column of the data rows, top to bottom, skipping the fixed rows.
QStringList column(const FlexGrid &grid, int col)
{
    QStringList out;
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        out.append(grid.textMatrix(r, col));
    return out;
}

// Returns the ModuleError number the action raises, or 0 when it returns normally; any other
// exception propagates.
int errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ModuleError &e) {
        return e.number();
    }
    return 0;
}

using GridAction = std::function<void(FlexGrid &)>;

} // namespace

// Registering the std::function type lets it serve as a QTest data column.
Q_DECLARE_METATYPE(GridAction)

class TestFlexGrid : public QObject {
    Q_OBJECT
private slots:
    void sortKinds_data();
    void sortKinds();
    void sortMovesColoursAndToolTips();
    void sortKeepsCurrentAndTopRowIndexes();
    void sortOverKeyRange();
    void sortIsALayoutChange_data();
    void sortIsALayoutChange();
    void modelContractHolds();
    void alreadySortedIsLeftAlone();
    void sortHundredThousandRows();
    void rowsAbove16BitRange();
    void errors_data();
    void errors();
    void settingRowCollapsesSelection();
    void cellColours();
    void shapeChangesKeepAndClamp();
    void modelShowsDataRowsBelowHeader();
    void redrawOffNotifiesOnce();
    void addItemSplitsTabs();
};

void TestFlexGrid::sortKinds_data()
{
    // kind is handed to setSort unchanged, and each row's keys land in column 1.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("expectedIds");   // original positions after the sort

    // The generic sort compares numbers by value: 2.5, 9, 10 and 100 give ids 3, 1, 0, 2.
    QTest::newRow("generic: numbers by value")
        << 1 << QStringList{u"10"_s, u"9"_s, u"100"_s, u"2.5"_s} << QStringList{u"3"_s, u"1"_s, u"0"_s, u"2"_s};
    // Numbers sort before texts: 9, 10, then a and b.
    QTest::newRow("generic: numbers before texts")
        << 1 << QStringList{u"b"_s, u"10"_s, u"a"_s, u"9"_s} << QStringList{u"3"_s, u"1"_s, u"2"_s, u"0"_s};
    // Descending also reverses the groups, putting texts first.
    QTest::newRow("generic descending: texts then numbers")
        << 2 << QStringList{u"9"_s, u"10"_s, u"a"_s} << QStringList{u"2"_s, u"1"_s, u"0"_s};
    // b and B, and A and a, are equal when case is ignored, so each pair keeps its original order:
    // ids 1, 2, then 0, 3. Descending keeps the order inside each pair too.
    QTest::newRow("no case ascending is stable")
        << 5 << QStringList{u"b"_s, u"A"_s, u"a"_s, u"B"_s} << QStringList{u"1"_s, u"2"_s, u"0"_s, u"3"_s};
    QTest::newRow("no case descending is stable")
        << 6 << QStringList{u"b"_s, u"A"_s, u"a"_s, u"B"_s} << QStringList{u"0"_s, u"3"_s, u"1"_s, u"2"_s};
    // Comparing upper-case forms puts AX before _X because A precedes _ in ASCII, whereas a
    // lower-case a would follow it.
    QTest::newRow("no case agrees with upper-case comparison")
        << 5 << QStringList{u"_x"_s, u"ax"_s} << QStringList{u"1"_s, u"0"_s};
    // This kind compares number texts as text, so 10.000 sorts before 9.000.
    QTest::newRow("no case: number texts as texts")
        << 5 << QStringList{u"9.000"_s, u"10.000"_s} << QStringList{u"1"_s, u"0"_s};
    // The empty key sorts first, and a prefix comes before the longer text.
    QTest::newRow("no case: prefix first")
        << 5 << QStringList{u"abc"_s, u"AB"_s, u""_s} << QStringList{u"2"_s, u"1"_s, u"0"_s};
    // The keys are ordered by their leading number, with x counting as 0: x, 9, then 10abc.
    QTest::newRow("numeric: leading numbers")
        << 3 << QStringList{u"10abc"_s, u"9"_s, u"x"_s} << QStringList{u"2"_s, u"1"_s, u"0"_s};
    QTest::newRow("numeric descending")
        << 4 << QStringList{u"1"_s, u"3"_s, u"2"_s} << QStringList{u"1"_s, u"2"_s, u"0"_s};
    // When case counts, B comes before a and b because capitals precede small letters.
    QTest::newRow("case-sensitive ascending")
        << 7 << QStringList{u"b"_s, u"B"_s, u"a"_s} << QStringList{u"1"_s, u"2"_s, u"0"_s};
    QTest::newRow("case-sensitive descending")
        << 8 << QStringList{u"b"_s, u"B"_s, u"a"_s} << QStringList{u"0"_s, u"2"_s, u"1"_s};
}

void TestFlexGrid::sortKinds()
{
    QFETCH(int, kind);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expectedIds);
    FlexGrid grid;
    fillKeys(grid, keys);
    grid.setSort(kind);
    // After the sort, column 0 shows which original row now sits at each position.
    QCOMPARE(column(grid, 0), expectedIds);
    // Whole rows moved: every key still stands beside its own id.
    for (int r = 1; r < grid.rows(); ++r)
        QCOMPARE(grid.textMatrix(r, 1), keys.at(grid.textMatrix(r, 0).toInt()));
    QCOMPARE(grid.textMatrix(0, 1), u"Key"_s);  // the header row never moves
}

void TestFlexGrid::sortMovesColoursAndToolTips()
{
    FlexGrid grid;
    fillKeys(grid, {u"c"_s, u"a"_s, u"b"_s});
    // Row "c" starts at grid row 1 and should end at row 3, taking both coloured cells along.
    grid.setCellForeColorAt(1, 0, 255);        // row "c"
    grid.setCellForeColorAt(1, 1, 255);
    grid.setCellToolTip(2, 1, u"tip of a"_s);  // row "a"
    grid.setSort(FlexGrid::SortStringNoCaseAscending);
    QCOMPARE(column(grid, 1), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    QCOMPARE(grid.cellForeColorAt(3, 0), 255);
    QCOMPARE(grid.cellForeColorAt(3, 1), 255);
    // Row 1 now holds "a", which had no colour, so it reads the default.
    QCOMPARE(grid.cellForeColorAt(1, 1), FlexGrid::SystemWindowText);
    // The tip set on "a" at row 2 travels with it to row 1, and row 3 is left without one.
    QCOMPARE(grid.cellToolTip(1, 1), u"tip of a"_s);
    QCOMPARE(grid.cellToolTip(3, 1), QString());
}

void TestFlexGrid::sortKeepsCurrentAndTopRowIndexes()
{
    FlexGrid grid;
    fillKeys(grid, {u"c"_s, u"a"_s, u"b"_s});
    grid.setRow(1);
    grid.setCol(1);
    grid.setColSel(1);
    // Sorting rearranges the contents beneath fixed positions: Row stays 1 and TopRow stays 2.
    grid.setTopRow(2);
    QSignalSpy current(&grid, &FlexGrid::currentCellChanged);
    grid.setSort(FlexGrid::SortStringNoCaseAscending);
    QCOMPARE(grid.row(), 1);
    QCOMPARE(grid.topRow(), 2);
    QCOMPARE(grid.text(), u"a"_s);  // the row sorted into the current row's place
    // The current cell's contents change without currentCellChanged being emitted.
    QCOMPARE(current.count(), 0);
}

void TestFlexGrid::sortIsALayoutChange_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("order"); // original positions, top to bottom

    // Text comparison ignoring case gives AB, DC1, DC10, DC2, so DC10 precedes DC2.
    QTest::newRow("text ignoring case") << int(FlexGrid::SortStringNoCaseAscending)
                                        << QStringList{u"dc2"_s, u"DC10"_s, u"Dc1"_s, u"ab"_s}
                                        << QStringList{u"3"_s, u"2"_s, u"1"_s, u"0"_s};
    // Letters beyond ASCII compare by their upper-case forms too: "é" sorts as "É".
    QTest::newRow("letters beyond ASCII") << int(FlexGrid::SortStringNoCaseAscending)
                                          << QStringList{u"éb"_s, u"Éa"_s, u"z"_s, u"ÖZ"_s}
                                          << QStringList{u"2"_s, u"1"_s, u"0"_s, u"3"_s};
    // Case-sensitive descending gives c, b, a and then B, since capitals sort before small
    // letters.
    QTest::newRow("text descending, case counts") << int(FlexGrid::SortStringDescending)
                                                  << QStringList{u"b"_s, u"B"_s, u"a"_s, u"c"_s}
                                                  << QStringList{u"3"_s, u"0"_s, u"2"_s, u"1"_s};
    // Numbers come first by value (9, then 10), then texts, with A before x.
    QTest::newRow("generic: numbers first") << int(FlexGrid::SortGenericAscending)
                                            << QStringList{u"x"_s, u"10"_s, u"9"_s, u"A"_s}
                                            << QStringList{u"2"_s, u"1"_s, u"3"_s, u"0"_s};
}

// A sort reorders the same rows: the views hear one layout change (no reset, no data
// change), and every persistent index (a view's current index and selection) follows the
// row it stood for.
void TestFlexGrid::sortIsALayoutChange()
{
    QFETCH(int, kind);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, order);

    FlexGrid grid;
    // The tester checks the model contract after every signal the grid emits and reports failures
    // through QtTest.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    fillKeys(grid, keys);
    std::vector<QPersistentModelIndex> held;
    // Model row r is grid row r + fixedRows, so the held indexes cover only the data rows.
    for (int r = 0; r < grid.rowCount(); ++r)
        held.emplace_back(grid.index(r, 1));
    QSignalSpy before(&grid, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy after(&grid, &QAbstractItemModel::layoutChanged);
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);

    grid.setSort(kind);
    QCOMPARE(column(grid, 0), order);
    QCOMPARE(before.count(), 1);
    QCOMPARE(after.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(reset.count(), 0);
    // Each held index must now point at the row holding its original key, and the grid row it
    // names must carry the original id in column 0.
    for (int original = 0; original < int(held.size()); ++original) {
        QVERIFY(held[size_t(original)].isValid());
        QCOMPARE(held[size_t(original)].column(), 1);
        QCOMPARE(held[size_t(original)].data().toString(), keys.at(original));
        QCOMPARE(grid.textMatrix(held[size_t(original)].row() + grid.fixedRows(), 0), QString::number(original));
    }
}

// The model keeps Qt's contract through every change a grid goes through.
void TestFlexGrid::modelContractHolds()
{
    FlexGrid grid;
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
    grid.setFixedCols(0);
    grid.setCols(5);
    grid.setRows(1);
    grid.appendRows({{u"2"_s, u"b"_s}, {u"1"_s, u"a"_s, u"x"_s}, {u"3"_s, u"c"_s}});
    // Six fields in a five-column grid make the grid wider.
    grid.addItem(u"4\td\te\tf\tg\th"_s); // widens the grid
    grid.setTextMatrix(0, 1, u"Key"_s);
    grid.setTextMatrix(2, 1, u"A"_s);
    grid.setCellForeColorAt(2, 2, 255);
    grid.setCol(1);
    grid.setColSel(1);
    grid.setSort(FlexGrid::SortStringNoCaseDescending);
    grid.setCol(0);
    grid.setColSel(0);
    grid.setSort(FlexGrid::SortGenericAscending);
    grid.setColAlignment(1, FlexGrid::AlignRightCenter);
    {
        // Changes made while off exists go to the tester as a single reset when it is destroyed,
        // as redrawOffNotifiesOnce checks.
        FlexGrid::RedrawOff off(grid);
        grid.setRows(8);
        grid.setTextMatrix(7, 0, u"0"_s);
        grid.setSort(FlexGrid::SortGenericDescending);
    }
    grid.clear();
    grid.setCols(2);
    grid.setRows(3);
    // With no fixed rows every row is a model row, and setRows(0) then leaves an empty model.
    grid.setFixedRows(0);
    grid.setRows(0);
    QCOMPARE(grid.rowCount(), 0);
}

void TestFlexGrid::sortOverKeyRange()
{
    FlexGrid grid;
    grid.setFixedCols(0);
    grid.setCols(3);
    grid.setRows(1);
    // The key spans columns 1 and 2: the tie between the two a rows is broken by column 2, read as
    // numbers, so 9 comes before 10 and the ids are 1, 2, 0.
    grid.appendRows({{u"0"_s, u"b"_s, u"2"_s}, {u"1"_s, u"a"_s, u"9"_s}, {u"2"_s, u"a"_s, u"10"_s}});
    // Col after ColSel: the key still runs from the lower to the higher column.
    grid.setCol(2);
    grid.setColSel(1);
    grid.setSort(FlexGrid::SortGenericAscending);
    QCOMPARE(column(grid, 0), (QStringList{u"1"_s, u"2"_s, u"0"_s}));
}

void TestFlexGrid::alreadySortedIsLeftAlone()
{
    FlexGrid grid;
    // a, A, b, B, b are already in case-free order, so the sort moves nothing and emits no
    // dataChanged.
    fillKeys(grid, {u"a"_s, u"A"_s, u"b"_s, u"B"_s, u"b"_s});
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    grid.setSort(FlexGrid::SortStringNoCaseAscending);
    QCOMPARE(column(grid, 0), (QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    QCOMPARE(changed.count(), 0);
    // Sorting again in the other direction reverses the groups, keeping equal keys in order.
    grid.setSort(FlexGrid::SortStringNoCaseDescending);
    // Descending puts b, B, b (ids 2, 3, 4) ahead of a, A (0, 1).
    QCOMPARE(column(grid, 0), (QStringList{u"2"_s, u"3"_s, u"4"_s, u"0"_s, u"1"_s}));
}

void TestFlexGrid::sortHundredThousandRows()
{
    // The ids count down from 100000 to 1.
    constexpr int count = 100000;
    FlexGrid grid;
    grid.setFixedCols(0);
    grid.setCols(5);
    grid.setRows(1);
    QList<QStringList> rows;
    rows.reserve(count);
    // 7919 shares no factor with 1000, so (i * 7919) % 1000 runs through all 1000 values every
    // 1000 rows, and each clearing number appears 100 times; padding to four digits makes text
    // order match number order.
    for (int i = 0; i < count; ++i) {
        // Ids descending; clearing numbers repeat in groups so that stability shows.
        rows.append({QString::number(count - i), u"DC/%1"_s.arg((i * 7919) % 1000, 4, 10, QLatin1Char('0')),
                     u"15/03/2023"_s, u"Clerk"_s, i % 3 == 0 ? u"Yes"_s : u"No"_s});
    }
    grid.appendRows(rows);
    QCOMPARE(grid.rows(), count + 1);

    grid.setCol(0);
    grid.setColSel(0);
    // The generic sort on the ids reverses the rows, putting 1 at the top and 100000 at the
    // bottom.
    grid.setSort(FlexGrid::SortGenericAscending);
    QCOMPARE(grid.textMatrix(1, 0), u"1"_s);
    QCOMPARE(grid.textMatrix(count, 0), QString::number(count));

    grid.setCol(1);
    grid.setColSel(1);
    // Sorting by clearing number ignoring case must keep the ascending id order among equal
    // numbers.
    grid.setSort(FlexGrid::SortStringNoCaseAscending);
    for (int r = 2; r <= count; ++r) {
        const QString a = grid.textMatrix(r - 1, 1);
        const QString b = grid.textMatrix(r, 1);
        // The keys hold only capitals, digits and a slash, so plain QString ordering agrees with
        // the case-free sort.
        QVERIFY(a <= b);
        if (a == b)  // stable: equal numbers keep the id order of the previous sort
            QVERIFY(grid.textMatrix(r - 1, 0).toInt() < grid.textMatrix(r, 0).toInt());
    }
    // The search sorts again on every keystroke: nothing moves the second time.
    const QString before = grid.textMatrix(50000, 0);
    grid.setSort(FlexGrid::SortStringNoCaseAscending);
    QCOMPARE(grid.textMatrix(50000, 0), before);
}

void TestFlexGrid::rowsAbove16BitRange()
{
    // Row indexes above 32767 must hold for Rows, Row, TopRow, RowSel and addItem.
    FlexGrid grid;
    grid.setFixedCols(0);
    grid.setCols(2);
    grid.setRows(40001);
    grid.setTextMatrix(40000, 1, u"last"_s);
    grid.setRow(40000);
    grid.setTopRow(40000);
    grid.setCol(0);
    grid.setColSel(1);
    grid.setRowSel(39000);
    QCOMPARE(grid.rows(), 40001);
    QCOMPARE(grid.row(), 40000);
    QCOMPARE(grid.topRow(), 40000);
    QCOMPARE(grid.rowSel(), 39000);
    QCOMPARE(grid.textMatrix(grid.row(), 1), u"last"_s);
    // The model leaves out the one fixed row: 40001 grid rows make 40000 model rows.
    QCOMPARE(grid.rowCount(), 40000);
    grid.addItem(u"x\ty"_s);
    QCOMPARE(grid.rows(), 40002);
    QCOMPARE(grid.textMatrix(40001, 1), u"y"_s);
}

void TestFlexGrid::errors_data()
{
    // Each row pairs an action on a default grid with the ModuleError number it must raise, 0 for
    // none.
    QTest::addColumn<GridAction>("action");
    QTest::addColumn<int>("error");
    using Action = GridAction;
    QTest::newRow("read below rows") << Action([](FlexGrid &g) { g.textMatrix(2, 0); }) << 381;
    QTest::newRow("write negative row") << Action([](FlexGrid &g) { g.setTextMatrix(-1, 0, u"x"_s); }) << 381;
    QTest::newRow("read beyond cols") << Action([](FlexGrid &g) { g.textMatrix(0, 2); }) << 381;
    QTest::newRow("width beyond cols") << Action([](FlexGrid &g) { g.setColWidth(2, 100); }) << 381;
    QTest::newRow("colour beyond rows") << Action([](FlexGrid &g) { g.cellForeColorAt(5, 0); }) << 381;
    QTest::newRow("row beyond rows") << Action([](FlexGrid &g) { g.setRow(2); }) << 30009;
    QTest::newRow("top row beyond rows") << Action([](FlexGrid &g) { g.setTopRow(2); }) << 30009;
    QTest::newRow("col beyond cols") << Action([](FlexGrid &g) { g.setColSel(2); }) << 30010;
    QTest::newRow("unknown sort kind") << Action([](FlexGrid &g) { g.setSort(9); }) << 380;
    QTest::newRow("negative rows") << Action([](FlexGrid &g) { g.setRows(-1); }) << 380;
    QTest::newRow("cell in range") << Action([](FlexGrid &g) { g.setTextMatrix(1, 1, u"ok"_s); }) << 0;
}

void TestFlexGrid::errors()
{
    QFETCH(GridAction, action);
    QFETCH(int, error);
    FlexGrid grid;  // 2 rows, 2 columns
    QCOMPARE(errorOf([&] { action(grid); }), error);
    // Neither a failing action nor the in-range write changes the default 2 by 2 shape.
    QCOMPARE(grid.rows(), 2);
    QCOMPARE(grid.cols(), 2);
}

void TestFlexGrid::settingRowCollapsesSelection()
{
    FlexGrid grid;
    grid.setRows(5);
    grid.setCols(3);
    QSignalSpy current(&grid, &FlexGrid::currentCellChanged);
    QSignalSpy selection(&grid, &FlexGrid::selectionChanged);
    // setRow, setCol and setColSel each emit selectionChanged; only the first two also emit
    // currentCellChanged.
    grid.setRow(4);
    grid.setCol(0);
    grid.setColSel(2);
    QCOMPARE(grid.rowSel(), 4);
    QCOMPARE(grid.colSel(), 2);
    QCOMPARE(current.count(), 2);
    QCOMPARE(selection.count(), 3);
    grid.setRow(2);  // a new current row starts a new selection
    QCOMPARE(grid.rowSel(), 2);
    QCOMPARE(grid.colSel(), 0);
    grid.setColSel(0);  // nothing changes, nothing is signalled
    // Only setRow(2) added a signal, bringing the count to 4.
    QCOMPARE(selection.count(), 4);
}

void TestFlexGrid::cellColours()
{
    FlexGrid grid;
    // CellForeColor works on the current cell, here grid cell 1,1, which is model index (0,1)
    // below the header.
    grid.setRow(1);
    grid.setCol(1);
    QCOMPARE(grid.cellForeColor(), FlexGrid::SystemWindowText);
    grid.setCellForeColor(255);
    QCOMPARE(grid.cellForeColor(), 255);
    // Colour 255 reaches views as red through ForegroundRole.
    QCOMPARE(grid.data(grid.index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    QCOMPARE(grid.cellForeColorAt(1, 0), FlexGrid::SystemWindowText);
    // DefaultColor removes the cell's colour: it reads back as SystemWindowText and views get no
    // ForegroundRole value.
    grid.setCellForeColor(FlexGrid::DefaultColor);
    QCOMPARE(grid.cellForeColor(), FlexGrid::SystemWindowText);
    QVERIFY(!grid.data(grid.index(0, 1), Qt::ForegroundRole).isValid());
    grid.setCellForeColorAt(1, 0, 255);
    // clear also drops cell colours.
    grid.clear();
    QCOMPARE(grid.cellForeColorAt(1, 0), FlexGrid::SystemWindowText);
}

void TestFlexGrid::shapeChangesKeepAndClamp()
{
    FlexGrid grid;
    grid.setRows(4);
    grid.setCols(3);
    grid.setTextMatrix(1, 2, u"kept?"_s);
    grid.setTextMatrix(3, 0, u"last"_s);
    grid.setRow(3);
    grid.setCol(2);
    grid.setTopRow(3);
    // Shrinking to three rows clamps Row and TopRow from 3 to 2.
    grid.setRows(3);
    QCOMPARE(grid.row(), 2);
    QCOMPARE(grid.topRow(), 2);
    // Dropping to two columns clamps Col from 2 to 1.
    grid.setCols(2);
    QCOMPARE(grid.col(), 1);
    grid.setCols(3);
    grid.setRows(4);
    QCOMPARE(grid.textMatrix(1, 2), QString());  // cells cut off do not come back
    QCOMPARE(grid.textMatrix(3, 0), QString());
}

void TestFlexGrid::modelShowsDataRowsBelowHeader()
{
    FlexGrid grid;
    grid.setCols(2);
    grid.setRows(3);
    // Row 0 is the header: its texts feed headerData, and model row 0 is grid row 1.
    grid.setTextMatrix(0, 1, u"Clearing No"_s);
    grid.setTextMatrix(1, 1, u"DC/1"_s);
    grid.setTextMatrix(2, 1, u"12"_s);
    grid.setColAlignment(1, FlexGrid::AlignGeneral);
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.headerData(1, Qt::Horizontal).toString(), u"Clearing No"_s);
    QCOMPARE(grid.data(grid.index(0, 1)).toString(), u"DC/1"_s);
    const auto align = [&](int r) { return grid.data(grid.index(r, 1), Qt::TextAlignmentRole).value<Qt::Alignment>(); };
    QVERIFY(align(0) & Qt::AlignLeft);   // general: texts left
    QVERIFY(align(1) & Qt::AlignRight);  // general: numbers right
    grid.setColAlignment(1, FlexGrid::AlignLeftCenter);
    QVERIFY(align(1) & Qt::AlignLeft);
    // The grid-wide tool tip is returned for cell (0,0), which has no tip of its own.
    grid.setToolTipText(u"under the pointer"_s);
    QCOMPARE(grid.data(grid.index(0, 0), Qt::ToolTipRole).toString(), u"under the pointer"_s);
}

void TestFlexGrid::redrawOffNotifiesOnce()
{
    FlexGrid grid;
    grid.setCols(5);
    QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&grid, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&grid, &QAbstractItemModel::dataChanged);
    {
        // While off exists, 1000 row additions and 5000 cell writes emit nothing; on its
        // destruction views get a single modelReset, and redraw is true again.
        FlexGrid::RedrawOff off(grid);
        for (int r = 1; r <= 1000; ++r) {
            // Rows grow one at a time, so row r exists before its cells are written.
            grid.setRows(r + 1);
            for (int c = 0; c < 5; ++c)
                grid.setTextMatrix(r, c, QString::number(r * 10 + c));
        }
    }
    QVERIFY(grid.redraw());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(grid.textMatrix(1000, 4), u"10004"_s);
}

void TestFlexGrid::addItemSplitsTabs()
{
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(1);
    // Each addItem appends one row split at tabs; the trailing tab leaves the third cell empty.
    grid.addItem(u"7\tDC/7\t"_s);
    grid.addItem(u"8\tDC/8\tx\textra"_s);  // more cells than columns widen the grid
    QCOMPARE(grid.rows(), 3);
    QCOMPARE(grid.textMatrix(1, 1), u"DC/7"_s);
    QCOMPARE(grid.textMatrix(1, 2), QString());
    QCOMPARE(grid.cols(), 4);
    QCOMPARE(grid.textMatrix(2, 3), u"extra"_s);
}

QTEST_GUILESS_MAIN(TestFlexGrid)
#include "tst_flexgrid.moc"
