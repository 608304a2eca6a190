/*
 * Unit tests for ListView, a list model whose items and column positions are numbered from 1,
 * checked without any window. Each test builds a list, most often with the editor's eight columns.
 * It then drives the list through its public calls and compares item texts, selection, widths,
 * tooltips and signals. Failing calls throw ModuleError, and errorOf reduces that to its number so
 * that data rows can give 0 for "no error". The sorting tests show that setSortKey and setSorted
 * together reorder the items, and that selection and tooltips move with their items.
 */
#include "platform/ListView.h"
#include "base/ModuleError.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

using ListAction = std::function<void(ListView &)>;

// The editor's item list: eight columns, three of them hidden.
void addEditorColumns(ListView &list)
{
    // Widths are in twips, and a width of 0 hides a column: here positions 2, 6 and 7.
    list.addColumnHeader(u"SlNo"_s, 700);
    list.addColumnHeader(u"Item Code"_s, 0);
    list.addColumnHeader(u"Item Description"_s, 7900);
    list.addColumnHeader(u"Damage Qty"_s, 1240, ListView::AlignRight);
    list.addColumnHeader(u"Writeoff Qty"_s, 1240, ListView::AlignRight);
    list.addColumnHeader(u"ShipmentId"_s, 0);
    list.addColumnHeader(u"ItemID"_s, 0);
    list.addColumnHeader(u"Unit"_s, 1350);
}

// Collects each item's text in display order, from 1 to itemCount(); an empty list gives an empty
// QStringList.
QStringList texts(const ListView &list)
{
    QStringList out;
    for (int i = 1; i <= list.itemCount(); ++i)
        out.append(list.itemText(i));
    return out;
}

// Returns the ModuleError number the action threw, or 0 when it finished; an exception of any
// other type passes through to the test.
int errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ModuleError &e) {
        return e.number();
    }
    return 0;
}

} // namespace

// Registering the std::function alias lets errors_data store actions in a QTest data column.
Q_DECLARE_METATYPE(ListAction)

class TestListView : public QObject {
    Q_OBJECT
private slots:
    void hiddenColumnsKeepTheirCells();
    void removeItem_data();
    void removeItem();
    void errors_data();
    void errors();
    void sortByClickedColumn();
    void sortSelectionAndToolTipsFollowItems();
    void modelData();
};

void TestListView::hiddenColumnsKeepTheirCells()
{
    ListView list;
    addEditorColumns(list);
    list.appendItem({u"1"_s, u"IC-9"_s, u"Soap"_s, u"3.000"_s, u"3.000"_s, u"44"_s, u"9"_s, u"PCS"_s});
    // columnWidth takes the 1-based position: 2 is "Item Code" and 6 is "ShipmentId", both added
    // with width 0, while 3 is "Item Description" at 7900.
    QCOMPARE(list.columnWidth(2), 0);
    QCOMPARE(list.columnWidth(6), 0);
    QCOMPARE(list.columnWidth(3), 7900);
    // Sub-item k is column position k+1, so sub-item 5 is the hidden "ShipmentId" cell of the
    // appended row.
    QCOMPARE(list.subItem(1, 5), u"44"_s);  // hidden columns still hold their values
    QCOMPARE(list.subItem(1, 6), u"9"_s);
    // The spy is created after the items are added, so it counts only the width change; setting a
    // width must emit columnLayoutChanged exactly once.
    QSignalSpy layout(&list, &ListView::columnLayoutChanged);
    list.setColumnWidth(3, 0);
    QCOMPARE(list.columnWidth(3), 0);
    QCOMPARE(layout.count(), 1);
}

void TestListView::removeItem_data()
{
    // Each row gives the selection before, the item removed, the selection after and the texts
    // left, all 1-based, with 0 meaning nothing selected.
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("expectedSelected");
    QTest::addColumn<QStringList>("expectedTexts");
    const QStringList all{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    QTest::newRow("selected in the middle") << 2 << 2 << 2 << QStringList{u"a"_s, u"c"_s, u"d"_s};
    // Removing the selected last item moves the selection to the new last item, 4 to 3.
    QTest::newRow("selected last") << 4 << 4 << 3 << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // Removing an item before the selection shifts the selection down by one, 3 to 2, so it still
    // points at "c".
    QTest::newRow("before the selected") << 3 << 1 << 2 << QStringList{u"b"_s, u"c"_s, u"d"_s};
    QTest::newRow("after the selected") << 1 << 4 << 1 << QStringList{u"a"_s, u"b"_s, u"c"_s};
    // With nothing selected, a removal leaves selectedIndex at 0.
    QTest::newRow("nothing selected") << 0 << 2 << 0 << QStringList{u"a"_s, u"c"_s, u"d"_s};
}

void TestListView::removeItem()
{
    QFETCH(int, selected);
    QFETCH(int, removed);
    QFETCH(int, expectedSelected);
    QFETCH(QStringList, expectedTexts);
    ListView list;
    list.addColumnHeader(u"SlNo"_s, 700);
    // Each inner list holds one item's cells; only the item text is given, so every sub-item stays
    // empty.
    list.appendItems({{u"a"_s}, {u"b"_s}, {u"c"_s}, {u"d"_s}});
    list.setSelectedIndex(selected);
    list.removeItem(removed);
    QCOMPARE(texts(list), expectedTexts);
    QCOMPARE(list.selectedIndex(), expectedSelected);
}

void TestListView::errors_data()
{
    // Each row pairs an action with the ModuleError number it must raise, or 0; errors() runs it
    // on the eight editor columns holding two items.
    QTest::addColumn<ListAction>("action");
    QTest::addColumn<int>("error");
    // The first column can only be left-aligned: 1 (right) and 2 (centre) raise 380, while 0 is
    // accepted.
    QTest::newRow("first column right-aligned") << ListAction([](ListView &l) { l.setColumnAlignment(1, 1); }) << 380;
    QTest::newRow("first column centred") << ListAction([](ListView &l) { l.setColumnAlignment(1, 2); }) << 380;
    QTest::newRow("first column left") << ListAction([](ListView &l) { l.setColumnAlignment(1, 0); }) << 0;
    QTest::newRow("other column right") << ListAction([](ListView &l) { l.setColumnAlignment(2, 1); }) << 0;
    // Alignment values above 2 are rejected in any column.
    QTest::newRow("unknown alignment") << ListAction([](ListView &l) { l.setColumnAlignment(2, 3); }) << 380;
    // A column position outside 1 to 8, an item index beyond itemCount, and a selection beyond the
    // item count all raise 35600.
    QTest::newRow("column position 0") << ListAction([](ListView &l) { l.setColumnWidth(0, 100); }) << 35600;
    QTest::newRow("column beyond headers") << ListAction([](ListView &l) { l.setColumnWidth(9, 100); }) << 35600;
    QTest::newRow("item beyond count") << ListAction([](ListView &l) { l.itemText(3); }) << 35600;
    QTest::newRow("select beyond count") << ListAction([](ListView &l) { l.setSelectedIndex(3); }) << 35600;
    // Sub-item indexes run from 1 to 7, one fewer than the headers; outside that range, and for an
    // item with 9 cells against 8 headers, the error is 380.
    QTest::newRow("sub-item 0") << ListAction([](ListView &l) { l.setSubItem(1, 0, u"x"_s); }) << 380;
    QTest::newRow("sub-item beyond headers") << ListAction([](ListView &l) { l.subItem(1, 8); }) << 380;
    QTest::newRow("too many cells") << ListAction([](ListView &l) { l.appendItem(QStringList(9, u"x"_s)); }) << 380;
}

void TestListView::errors()
{
    QFETCH(ListAction, action);
    QFETCH(int, error);
    ListView list;
    addEditorColumns(list);
    list.appendItems({{u"1"_s}, {u"2"_s}});
    QCOMPARE(errorOf([&] { action(list); }), error);
    // After a failing action the two items and the first column's left alignment are unchanged, so
    // a rejected call leaves no partial effect.
    QCOMPARE(list.itemCount(), 2);
    QCOMPARE(list.columnAlignment(1), int(ListView::AlignLeft));
}

void TestListView::sortByClickedColumn()
{
    ListView list;
    addEditorColumns(list);
    list.appendItems({{u"1"_s, u"A"_s, u"Soap"_s, u"9.000"_s},
                      {u"2"_s, u"B"_s, u"Salt"_s, u"10.000"_s},
                      {u"3"_s, u"C"_s, u"rice"_s, u"9.000"_s}});
    // A click on "Damage Qty" (sub-item 3): plain text order, ascending, stable.
    list.setSortKey(3);
    list.setSorted(true);
    // As text, "10.000" sorts before "9.000", and the two equal "9.000" items keep their order, 1
    // then 3, which gives 2, 1, 3.
    QCOMPARE(texts(list), (QStringList{u"2"_s, u"1"_s, u"3"_s}));
    // A click on "Item Description": case does not count.
    list.setSortKey(2);
    // "rice", "Salt" and "Soap" compared without case give 3, 2, 1; while sorting is on, a new key
    // sorts the list again at once.
    QCOMPARE(texts(list), (QStringList{u"3"_s, u"2"_s, u"1"_s}));
    // Sorting switched off leaves the order; switching it on again keeps a sorted list.
    list.setSorted(false);
    list.appendItem({u"4"_s, u"D"_s, u"Apples"_s});
    // With sorting off, the appended item stays at the end, position 4.
    QCOMPARE(list.itemText(4), u"4"_s);
    list.setSorted(true);
    // Turning sorting back on moves "Apples" to the front.
    QCOMPARE(texts(list), (QStringList{u"4"_s, u"3"_s, u"2"_s, u"1"_s}));
}

void TestListView::sortSelectionAndToolTipsFollowItems()
{
    ListView list;
    addEditorColumns(list);
    list.appendItems({{u"1"_s, u""_s, u"b"_s}, {u"2"_s, u""_s, u"a"_s}});
    list.setSelectedIndex(1);
    list.setToolTip(1, 2, u"tip of b"_s);
    QSignalSpy selected(&list, &ListView::selectedIndexChanged);
    list.setSortKey(2);
    // Sorting on sub-item 2 ("b", "a") swaps the two items; selection and tooltip travel with item
    // "1" from position 1 to 2.
    list.setSorted(true);
    QCOMPARE(list.selectedIndex(), 2);
    QCOMPARE(list.itemText(list.selectedIndex()), u"1"_s);
    QCOMPARE(list.toolTip(2, 2), u"tip of b"_s);
    QCOMPARE(list.toolTip(1, 2), QString());
    // The move of the selection emits selectedIndexChanged exactly once.
    QCOMPARE(selected.count(), 1);
}

void TestListView::modelData()
{
    ListView list;
    addEditorColumns(list);
    list.appendItem({u"1"_s, u"IC"_s, u"Soap"_s, u"3.000"_s});
    list.setToolTip(1, 3, u"3.000"_s);
    // As an item model, the list uses 0-based columns, so model column k is position k+1 and
    // sub-item k; column 3 is "Damage Qty".
    QCOMPARE(list.columnCount(), 8);
    QCOMPARE(list.headerData(3, Qt::Horizontal).toString(), u"Damage Qty"_s);
    QCOMPARE(list.data(list.index(0, 2)).toString(), u"Soap"_s);
    // Model column 7, "Unit", is empty because the item supplied only four cells.
    QCOMPARE(list.data(list.index(0, 7)).toString(), QString());
    QVERIFY(list.data(list.index(0, 3), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    QCOMPARE(list.data(list.index(0, 3), Qt::ToolTipRole).toString(), u"3.000"_s);
    // A cell without a tooltip gives an invalid QVariant, not an empty string.
    QVERIFY(!list.data(list.index(0, 2), Qt::ToolTipRole).isValid());
    // clear() drops the items and the selection but keeps all eight column headers.
    list.clear();
    QCOMPARE(list.itemCount(), 0);
    QCOMPARE(list.columnHeaderCount(), 8);
    QCOMPARE(list.selectedIndex(), 0);
}

// Runs under QCoreApplication, so these tests need no widgets or display.
QTEST_GUILESS_MAIN(TestListView)
#include "tst_listview.moc"
