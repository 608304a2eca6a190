// Search and sort in the browse window, and its keyboard: the search by halving lands on the
// first match in any letter case, a date header sorts by the hidden clearing id, the order
// options, Enter moving on from the sort and search controls, Ctrl+D, the grid's tooltip.

#include "BrowseFixture.h"

#include "widgets/FlexGridView.h"
#include <QLabel>

#include "widgets/ReadableColors.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace dmgclr;
using namespace dmgclr::test;
using namespace Qt::StringLiterals;

namespace {

// Clearing numbers in id order (ids 1, 2, ...), all dated inside the date window.
void addNumbers(BrowseFixture &f, const QStringList &numbers)
{
    for (int i = 0; i < numbers.size(); ++i)
        f.addClearing(i + 1, numbers.at(i), at(2023, 3, 1 + i % 14, 9, i % 60));
}

// Searches like the user does: a search column, a text, the key released in the box.
void search(FrmMaster &w, const QString &header, const QString &text)
{
    w.cboSearch()->setCurrentIndex(w.cboSearch()->findText(header));
    w.txtsearch()->setText(text);
    QTest::keyRelease(w.txtsearch(), Qt::Key_A);
}

void sortOn(FrmMaster &w, const QString &header)
{
    const int index = w.cboColNames()->findText(header);
    w.cboColNames()->setCurrentIndex(index);
    emit w.cboColNames()->activated(index);
}

const QStringList MixedNumbers{u"X1"_s, u"ab2"_s, u"AB10"_s, u"Ab3"_s, u"AC1"_s, u"B1"_s, u"aa9"_s, u"AB1"_s};

} // namespace

class TestBrowseSearchSort : public QObject {
    Q_OBJECT
private slots:
    void searchLandsOnFirstMatch_data();
    void searchLandsOnFirstMatch();
    void searchNumericColumn_data();
    void searchNumericColumn();
    void searchWithoutMatchKeepsTheRow_data();
    void searchWithoutMatchKeepsTheRow();
    void searchNeedsColumnAndText();
    void searchOnPlaceholderRow();
    void searchKeepsCommandsInStep();
    void searchBoxTakesFiftyCharacters();

    void sortKeepsTheCurrentClearing_data();
    void sortKeepsTheCurrentClearing();
    void selectionColourFollowsTheRow_data();
    void selectionColourFollowsTheRow();
    void cancelledSelectionIsReadable_data();
    void cancelledSelectionIsReadable();
    void sortOnColumn_data();
    void sortOnColumn();
    void dateHeaderSortsByClearingId();
    void orderOptionClearsSortColumn();

    void enterMovesOnFromSortAndSearchControls();
    void ctrlDPutsFocusOnGrid();
    void tooltipShowsCellUnderMouse();
};

// --- search --------------------------------------------------------------------------------

void TestBrowseSearchSort::searchLandsOnFirstMatch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");

    // Sorted as text ignoring case: aa9 AB1 AB10 ab2 Ab3 AC1 B1 X1.
    QTest::newRow("prefix in lower case") << u"ab"_s << u"AB1"_s;
    QTest::newRow("prefix in upper case") << u"AB"_s << u"AB1"_s;
    QTest::newRow("two rows begin with the text") << u"ab1"_s << u"AB1"_s;
    QTest::newRow("whole number, other case") << u"AB2"_s << u"ab2"_s;
    QTest::newRow("first row") << u"A"_s << u"aa9"_s;
    QTest::newRow("last row") << u"x"_s << u"X1"_s;
    QTest::newRow("single letter in the middle") << u"b"_s << u"B1"_s;
    // The cell is cut to the length of the text as typed, the text compared trimmed.
    QTest::newRow("trailing blank, whole cell") << u"x1 "_s << u"X1"_s;
}

void TestBrowseSearchSort::searchLandsOnFirstMatch()
{
    QFETCH(QString, text);
    QFETCH(QString, found);

    BrowseFixture f;
    addNumbers(f, MixedNumbers);
    FrmMaster w;
    search(w, u"Clearing No"_s, text);

    const FlexGrid &grid = w.flexMaster();
    QCOMPARE(column(grid, 1),
             QStringList({u"aa9"_s, u"AB1"_s, u"AB10"_s, u"ab2"_s, u"Ab3"_s, u"AC1"_s, u"B1"_s, u"X1"_s}));
    QCOMPARE(grid.textMatrix(grid.row(), 1), found);
    // The whole row is selected and at the top of the view.
    QCOMPARE(grid.rowSel(), grid.row());
    QCOMPARE(grid.col(), 0);
    QCOMPARE(grid.colSel(), grid.cols() - 1);
    QCOMPARE(grid.topRow(), grid.row());
    QCOMPARE(reportedRoutines(), QStringList());
}

void TestBrowseSearchSort::searchNumericColumn_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");

    // Sorted as text: 100 12 5 7; the middle cell is a number, so numbers are compared.
    const QStringList numbers{u"5"_s, u"12"_s, u"100"_s, u"7"_s};
    QTest::newRow("number in the middle") << numbers << u"12"_s << u"12"_s;
    QTest::newRow("last number") << numbers << u"7"_s << u"7"_s;
    QTest::newRow("leading digits of a longer number") << numbers << u"10"_s << u"100"_s;
}

void TestBrowseSearchSort::searchNumericColumn()
{
    QFETCH(QStringList, numbers);
    QFETCH(QString, text);
    QFETCH(QString, found);

    BrowseFixture f;
    addNumbers(f, numbers);
    FrmMaster w;
    search(w, u"Clearing No"_s, text);
    const FlexGrid &grid = w.flexMaster();
    QCOMPARE(column(grid, 1), QStringList({u"100"_s, u"12"_s, u"5"_s, u"7"_s}));
    QCOMPARE(grid.textMatrix(grid.row(), 1), found);
}

void TestBrowseSearchSort::searchWithoutMatchKeepsTheRow_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing begins with it") << u"zz"_s;
    QTest::newRow("longer than every cell") << u"AB10XYZ"_s;
    QTest::newRow("blanks around a prefix") << u" ac "_s;
    QTest::newRow("apostrophes") << u"a'b''c"_s;
    QTest::newRow("percent signs") << u"%AB%"_s;
    QTest::newRow("fifty characters") << QString(50, u'q');
}

void TestBrowseSearchSort::searchWithoutMatchKeepsTheRow()
{
    QFETCH(QString, text);

    BrowseFixture f;
    addNumbers(f, MixedNumbers);
    FrmMaster w;
    FlexGrid &grid = w.flexMaster();
    const QString before = grid.textMatrix(grid.row(), 0);
    search(w, u"Clearing No"_s, text);
    // The grid stands sorted on the column; the clearing that was current stays current.
    QCOMPARE(grid.textMatrix(1, 1), u"aa9"_s);
    QCOMPARE(grid.textMatrix(grid.row(), 0), before);
    QCOMPARE(grid.rowSel(), grid.row());
    QCOMPARE(grid.col(), 1);
    QCOMPARE(grid.rows(), 9);
    // Said on the line under the list, without a message box; a search that finds
    // something takes the note away.
    QVERIFY2(w.lblListStatus()->text().contains(u"not found in Clearing No"_s), qPrintable(w.lblListStatus()->text()));
    search(w, u"Clearing No"_s, u"ab"_s);
    QVERIFY(!w.lblListStatus()->text().contains(u"not found"_s));
    QCOMPARE(reportedRoutines(), QStringList());
}

void TestBrowseSearchSort::searchNeedsColumnAndText()
{
    BrowseFixture f;
    addNumbers(f, MixedNumbers);
    FrmMaster w;
    FlexGrid &grid = w.flexMaster();
    const QStringList idOrder = column(grid, 1);

    // No search column chosen: nothing is sorted or searched.
    w.txtsearch()->setText(u"ab"_s);
    QTest::keyRelease(w.txtsearch(), Qt::Key_B);
    QCOMPARE(column(grid, 1), idOrder);

    // Only blanks: no search either.
    search(w, u"Clearing No"_s, u"   "_s);
    QCOMPARE(column(grid, 1), idOrder);
    QCOMPARE(grid.row(), 8);
}

void TestBrowseSearchSort::searchOnPlaceholderRow()
{
    BrowseFixture f;
    FrmMaster w;
    QVERIFY(showActive(w));
    search(w, u"Clearing No"_s, u"DC"_s);
    search(w, u"Done By"_s, u"'%"_s);
    const FlexGrid &grid = w.flexMaster();
    QCOMPARE(grid.rows(), 2);
    QCOMPARE(grid.row(), 1);
    QVERIFY(!w.CmdEdit()->isEnabled());
    QVERIFY(!w.CmdDelete()->isEnabled());
    QVERIFY(!w.cmdPreview()->isEnabled());
    QCOMPARE(reportedRoutines(), QStringList());
}

void TestBrowseSearchSort::searchKeepsCommandsInStep()
{
    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2), u"Admin"_s, true);
    f.addClearing(2, u"DC2"_s, at(2023, 3, 3));
    FrmMaster w;
    QVERIFY(showActive(w));
    QVERIFY(w.CmdDelete()->isEnabled()); // DC2, not cancelled

    search(w, u"Clearing No"_s, u"dc1"_s);
    QCOMPARE(w.flexMaster().textMatrix(w.flexMaster().row(), 1), u"DC1"_s);
    QVERIFY(!w.CmdDelete()->isEnabled());
    QCOMPARE(w.flexMaster().foreColorSel(), 255);

    search(w, u"Clearing No"_s, u"dc2"_s);
    QVERIFY(w.CmdDelete()->isEnabled());
}

void TestBrowseSearchSort::searchBoxTakesFiftyCharacters()
{
    BrowseFixture f;
    FrmMaster w;
    w.txtsearch()->setFocus();
    w.txtsearch()->insert(QString(60, u'x'));
    QCOMPARE(w.txtsearch()->text().size(), 50);
}

// --- sort ----------------------------------------------------------------------------------

void TestBrowseSearchSort::sortKeepsTheCurrentClearing_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<int>("pickedRow");

    QTest::newRow("number, from the last row") << u"Clearing No"_s << false << 0;
    QTest::newRow("number descending, from the first row") << u"Clearing No"_s << true << 1;
    QTest::newRow("done by, from a middle row") << u"Done By"_s << false << 150;
    QTest::newRow("date header (by id), descending") << u"Clearing Date"_s << true << 40;
}

// After a sort the clearing that was current is still current, selected and in view.
void TestBrowseSearchSort::sortKeepsTheCurrentClearing()
{
    QFETCH(QString, header);
    QFETCH(bool, descending);
    QFETCH(int, pickedRow);

    BrowseFixture f;
    QStringList numbers;
    for (int i = 0; i < 300; ++i) // numbers out of id order, names in groups
        numbers.append(u"DC%1"_s.arg((i * 37) % 300));
    for (int i = 0; i < numbers.size(); ++i)
        f.addClearing(i + 1, numbers.at(i), at(2023, 3, 1 + i % 14, 9, i % 60), i % 3 ? u"Ravi"_s : u"Admin"_s);
    FrmMaster w;
    QVERIFY(showActive(w));
    FlexGrid &grid = w.flexMaster();
    if (pickedRow > 0) {
        grid.setRow(pickedRow);
        grid.setColSel(4);
    }
    const QString id = grid.textMatrix(grid.row(), 0);
    if (descending)
        w.optDescend()->click();
    sortOn(w, header);
    QCOMPARE(reportedRoutines(), QStringList());
    QCOMPARE(grid.textMatrix(grid.row(), 0), id);
    QCOMPARE(grid.rowSel(), grid.row());
    const int visible = w.flexMasterView()->visibleRowCount();
    QVERIFY2(grid.topRow() <= grid.row() && grid.row() < grid.topRow() + visible,
             qPrintable(u"row %1, top %2, %3 visible"_s.arg(grid.row()).arg(grid.topRow()).arg(visible)));
    // The view shows the same clearing as current once it has caught up.
    QTRY_COMPARE(w.flexMasterView()->currentIndex().row(), grid.row() - 1);
}

void TestBrowseSearchSort::selectionColourFollowsTheRow_data()
{
    QTest::addColumn<QStringList>("steps"); // "sort HEADER", "desc", "asc", "search HEADER TEXT", "pick N"

    QTest::newRow("sort by number") << QStringList{u"pick 2"_s, u"sort Clearing No"_s};
    QTest::newRow("sort by number descending") << QStringList{u"desc"_s, u"sort Clearing No"_s};
    QTest::newRow("sort by cancelled flag") << QStringList{u"pick 3"_s, u"sort Cancelled"_s, u"desc"_s,
                                                          u"sort Cancelled"_s};
    QTest::newRow("search lands on a cancelled row") << QStringList{u"search Clearing No b"_s};
    QTest::newRow("search lands on an ordinary row") << QStringList{u"pick 1"_s, u"search Clearing No c"_s};
    QTest::newRow("search without a match") << QStringList{u"pick 1"_s, u"search Clearing No zz"_s};
    QTest::newRow("search, then sort") << QStringList{u"search Clearing No b"_s, u"desc"_s, u"sort Done By"_s};
}

// Whatever sort or search has done, the selection's text colour is that of the row under
// it: red on a cancelled clearing, the highlight text colour on any other.
void TestBrowseSearchSort::selectionColourFollowsTheRow()
{
    QFETCH(QStringList, steps);

    BrowseFixture f;
    // Ids in an order unlike numbers and names, every other clearing cancelled.
    f.addClearing(1, u"D"_s, at(2023, 3, 2), u"Zed"_s, true);
    f.addClearing(2, u"A"_s, at(2023, 3, 3), u"Amy"_s, false);
    f.addClearing(3, u"B"_s, at(2023, 3, 4), u"Bob"_s, true);
    f.addClearing(4, u"C"_s, at(2023, 3, 5), u"Cat"_s, false);
    f.addClearing(5, u"E"_s, at(2023, 3, 6), u"Dan"_s, true);
    FrmMaster w;
    QVERIFY(showActive(w));
    FlexGrid &grid = w.flexMaster();
    for (const QString &step : steps) {
        const QStringList words = step.split(u' ');
        if (words[0] == u"pick") {
            QTest::mouseClick(w.flexMasterView()->viewport(), Qt::LeftButton, {},
                              w.flexMasterView()->visualRect(grid.index(words[1].toInt() - 1, 1)).center());
        } else if (words[0] == u"desc") {
            w.optDescend()->click();
        } else if (words[0] == u"asc") {
            w.optAscend()->click();
        } else if (words[0] == u"sort") {
            sortOn(w, words.mid(1).join(u' '));
        } else if (words[0] == u"search") {
            search(w, words.mid(1, 2).join(u' '), words.value(3));
        }
        const bool cancelled = grid.textMatrix(grid.row(), 4) == u"Yes"_s;
        QCOMPARE(grid.rowSel(), grid.row());
        QVERIFY2(grid.foreColorSel() == (cancelled ? 255 : FlexGrid::SystemHighlightText),
                 qPrintable(u"after \"%1\": row %2 (%3) has selection colour %4"_s.arg(step)
                                .arg(grid.row())
                                .arg(grid.textMatrix(grid.row(), 1))
                                .arg(grid.foreColorSel())));
        QCOMPARE(w.CmdDelete()->isEnabled(), !cancelled);
    }
    QCOMPARE(reportedRoutines(), QStringList());
}

void TestBrowseSearchSort::cancelledSelectionIsReadable_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light desktop colours") << false;
    QTest::newRow("dark desktop colours") << true;
}

// A selected cancelled clearing keeps red text that reads on its selection background
// (contrast of at least 4.5:1), under light and dark desktop colours alike.
void TestBrowseSearchSort::cancelledSelectionIsReadable()
{
    QFETCH(bool, dark);

    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    f.addClearing(2, u"DC2"_s, at(2023, 3, 3), u"Admin"_s, true);
    FrmMaster w;
    QPalette palette = w.flexMasterView()->palette();
    if (dark) {
        palette.setColor(QPalette::Base, QColor(0x19, 0x19, 0x19));
        palette.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
        palette.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
        palette.setColor(QPalette::HighlightedText, Qt::white);
    } else {
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
        palette.setColor(QPalette::HighlightedText, Qt::white);
    }
    w.flexMasterView()->setPalette(palette);
    QVERIFY(showActive(w));
    const FlexGrid &grid = w.flexMaster();
    QCOMPARE(grid.textMatrix(grid.row(), 4), u"Yes"_s);
    QCOMPARE(grid.foreColorSel(), 255);

    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const auto colors = w.flexMasterView()->selectionColors(palette, group);
        QVERIFY(colors);
        const double ratio = contrastRatio(colors->text, colors->background);
        QVERIFY2(ratio >= 4.5, qPrintable(u"contrast %1 of %2 on %3"_s.arg(ratio).arg(colors->text.name(),
                                                                                     colors->background.name())));
        // Still red: a red hue, red well above green and blue.
        const QColor text = colors->text.toHsl();
        QVERIFY(text.hslHueF() < 0.02f || text.hslHueF() > 0.98f);
        QVERIFY(text.red() > 2 * std::max(1, std::max(text.green(), text.blue())) || text.red() - text.green() > 100);
        // Still shown as selected: not the plain background.
        QVERIFY(colors->background != palette.color(group, QPalette::Base));
    }
    // The painted row: its red text is drawn on a background it reads on.
    const QImage image = w.flexMasterView()->viewport()->grab().toImage();
    const QRect cell = w.flexMasterView()->visualRect(grid.index(grid.row() - 1, 1));
    const QColor painted = image.pixelColor(cell.left() + 1, cell.center().y());
    QCOMPARE(painted.name(), w.flexMasterView()->selectionColors(palette, QPalette::Active)->background.name());

    // An ordinary selected row keeps the desktop's own selection colours.
    w.flexMaster().setRow(1);
    QCOMPARE(w.flexMaster().foreColorSel(), FlexGrid::SystemHighlightText);
    QVERIFY(!w.flexMasterView()->selectionColors(palette, QPalette::Active));
}

void TestBrowseSearchSort::sortOnColumn_data()
{
    QTest::addColumn<bool>("descending");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("order");

    QTest::newRow("ascending") << false << int(FlexGrid::SortStringNoCaseAscending)
                               << QStringList({u"aa9"_s, u"AB1"_s, u"AB10"_s, u"ab2"_s, u"Ab3"_s, u"AC1"_s, u"B1"_s, u"X1"_s});
    QTest::newRow("descending") << true << int(FlexGrid::SortStringNoCaseDescending)
                                << QStringList({u"X1"_s, u"B1"_s, u"AC1"_s, u"Ab3"_s, u"ab2"_s, u"AB10"_s, u"AB1"_s, u"aa9"_s});
}

void TestBrowseSearchSort::sortOnColumn()
{
    QFETCH(bool, descending);
    QFETCH(int, kind);
    QFETCH(QStringList, order);

    BrowseFixture f;
    addNumbers(f, MixedNumbers);
    FrmMaster w;
    if (descending)
        w.optDescend()->click();
    sortOn(w, u"Clearing No"_s);
    const FlexGrid &grid = w.flexMaster();
    QCOMPARE(grid.sort(), kind);
    QCOMPARE(column(grid, 1), order);
    // Rows move whole: ids stay with their numbers.
    QCOMPARE(grid.textMatrix(order.indexOf(u"X1"_s) + 1, 0), u"1"_s);
    QCOMPARE(reportedRoutines(), QStringList());
}

void TestBrowseSearchSort::dateHeaderSortsByClearingId()
{
    // Ids rise with the clearing date; as texts "02/01/2023" sorts before "15/12/2022".
    BrowseFixture f(u"NEDP"_s, 120);
    f.addClearing(1, u"DC1"_s, at(2022, 12, 15, 10, 0));
    f.addClearing(2, u"DC2"_s, at(2023, 1, 2, 10, 0));
    f.addClearing(3, u"DC3"_s, at(2023, 1, 29, 9, 0));
    FrmMaster w;
    FlexGrid &grid = w.flexMaster();
    w.optDescend()->click();
    sortOn(w, u"Clearing No"_s);
    QCOMPARE(column(grid, 1), QStringList({u"DC3"_s, u"DC2"_s, u"DC1"_s}));

    w.optAscend()->click();
    sortOn(w, u"Clearing Date"_s);
    QCOMPARE(grid.sort(), int(FlexGrid::SortGenericAscending)); // the id is a number
    QCOMPARE(grid.col(), 0);
    QCOMPARE(grid.colSel(), 0);
    QCOMPARE(column(grid, 0), QStringList({u"1"_s, u"2"_s, u"3"_s}));
    QCOMPARE(column(grid, 2), QStringList({u"15/12/2022 10:00:00"_s, u"02/01/2023 10:00:00"_s, u"29/01/2023 09:00:00"_s}));

    w.optDescend()->click();
    sortOn(w, u"Clearing Date"_s);
    QCOMPARE(grid.sort(), int(FlexGrid::SortGenericDescending));
    QCOMPARE(column(grid, 0), QStringList({u"3"_s, u"2"_s, u"1"_s}));
}

void TestBrowseSearchSort::orderOptionClearsSortColumn()
{
    BrowseFixture f;
    addNumbers(f, MixedNumbers);
    FrmMaster w;
    FlexGrid &grid = w.flexMaster();
    sortOn(w, u"Clearing No"_s);
    const QStringList sorted = column(grid, 1);
    QCOMPARE(w.cboColNames()->currentIndex(), 0);

    // A new order moves nothing until a sort column is chosen again.
    w.optDescend()->click();
    QCOMPARE(w.cboColNames()->currentIndex(), -1);
    QCOMPARE(column(grid, 1), sorted);
    w.optAscend()->click();
    QCOMPARE(w.cboColNames()->currentIndex(), -1);
    QCOMPARE(column(grid, 1), sorted);
    QCOMPARE(reportedRoutines(), QStringList());
}

// --- keyboard and mouse ----------------------------------------------------------------------

void TestBrowseSearchSort::enterMovesOnFromSortAndSearchControls()
{
    BrowseFixture f;
    addNumbers(f, MixedNumbers);
    FrmMaster w;
    QVERIFY(showActive(w));

    const QList<QPair<QWidget *, QWidget *>> steps = {
        {w.cboColNames(), w.optAscend()},
        {w.optAscend(), w.cboSearch()},   // Tab passes the unchecked option
        {w.cboSearch(), w.txtsearch()},
        {w.txtsearch(), w.cmdnew()},
    };
    for (const auto &[from, to] : steps) {
        from->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), from);
        QTest::keyClick(from, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), to);
    }
    // Enter in the search box neither searched the grid away nor pressed a button.
    QVERIFY(w.isVisible());
    QCOMPARE(reportedRoutines(), QStringList());
}

void TestBrowseSearchSort::ctrlDPutsFocusOnGrid()
{
    BrowseFixture f;
    addNumbers(f, MixedNumbers);
    FrmMaster w;
    QVERIFY(showActive(w));
    for (QWidget *from : QList<QWidget *>{w.txtsearch(), w.cboSearch(), w.CmdClose()}) {
        from->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), from);
        const QString textBefore = w.txtsearch()->text();
        QTest::keyClick(from, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.flexMasterView()));
        QCOMPARE(w.txtsearch()->text(), textBefore); // the key went no further
    }
    QVERIFY(w.isVisible());
}

void TestBrowseSearchSort::tooltipShowsCellUnderMouse()
{
    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2), u"Admin"_s);
    f.addClearing(2, u"DC2"_s, at(2023, 3, 3), u"Ravi Kumar"_s);
    FrmMaster w;
    QVERIFY(showActive(w));
    FlexGridView *view = w.flexMasterView();
    QTest::mouseMove(view->viewport(), view->visualRect(w.flexMaster().index(0, 3)).center());
    QTRY_COMPARE(w.flexMaster().toolTipText(), u"Admin"_s);
    QTest::mouseMove(view->viewport(), view->visualRect(w.flexMaster().index(1, 1)).center());
    QTRY_COMPARE(w.flexMaster().toolTipText(), u"DC2"_s);
}

QTEST_MAIN(TestBrowseSearchSort)
#include "tst_browse_searchsort.moc"
