/*
 * GUI tests for the widgets built on the models: the FlexGridView and ListViewView that mirror a
 * FlexGrid or a ListView, Enter handling, window fitting, the lock-wait notice, Qt message boxes,
 * modal-window watching and the mouse pointer. A view is attached with setGrid or setList and then
 * follows model changes once events are processed. Clicks and scrolling write the current cell,
 * selection and top row back to the model. Grid row 0 holds the headings and list items are
 * 1-based, so model row n appears as view row n−1. cleanup runs after each test and requires that
 * no top-level widget and no override cursor be left behind.
 */
#include "widgets/FlexGridView.h"
#include "platform/Keystrokes.h"
#include "widgets/ListViewView.h"
#include "widgets/ModalWindows.h"
#include "widgets/MousePointer.h"
#include "base/MsgBox.h"
#include "widgets/QtMessageBoxHandler.h"
#include "widgets/ScreenFit.h"
#include "widgets/EnterPressesButtons.h"
#include "widgets/LockWaitNotice.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QHBoxLayout>
#include <QToolButton>
#include <QTest>
#include <QVBoxLayout>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// The Enter-as-Tab rule as the windows attach it to their fields: Enter sends a Tab and is
// otherwise left alone.
class EnterAsTabFilter : public QObject {
public:
    using QObject::QObject;
    // Returning false lets the field still receive the Enter; the Tab from sendTab takes effect
    // only after the event loop runs, as the first test checks.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && keyAscii(static_cast<QKeyEvent *>(event)) == 13)
            sendTab();
        return false;
    }
};

// A browse-like grid: header row, hidden id column, `count` data rows.
void fillGrid(FlexGrid &grid, int count)
{
    // Row 0 holds the headings, so data rows are 1 to count and a view shows count rows; column 0
    // gets width 0 below, which hides the id.
    grid.setFixedCols(0);
    grid.setCols(5);
    grid.setRows(1);
    const QStringList headers{u"Id"_s, u"Clearing No"_s, u"Date"_s, u"Done By"_s, u"Cancelled"_s};
    for (int c = 0; c < 5; ++c)
        grid.setTextMatrix(0, c, headers.at(c));
    QList<QStringList> rows;
    for (int i = 1; i <= count; ++i)
        rows.append({QString::number(i), u"DC/%1"_s.arg(i), u"15/03/2023"_s, u"Clerk"_s, u"No"_s});
    grid.appendRows(rows);
    // Widths are in twips: 1500 gives 100 pixels at the 15 twips per pixel the tests rely on.
    grid.setColWidth(0, 0);
    for (int c = 1; c < 5; ++c)
        grid.setColWidth(c, 1500);
}

// Counts pixels of a strong red in an image region.
int redPixels(const QImage &image, const QRect &area)
{
    // QRect's bottom() and right() are the last pixels inside the rect, hence the <= bounds; the
    // thresholds accept anti-aliased shades of red but exclude black, white and grey.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestPlatformGui : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void enterMovesToNextFieldAfterTheEvent();
    void gridViewLayout();
    void gridViewFollowsGrid();
    void gridViewClickSetsCurrentCell();
    void gridViewScrollSetsTopRow();
    void gridViewEventsAndFocus();
    void gridViewPaintsSelectionWithForeColorSel_data();
    void gridViewPaintsSelectionWithForeColorSel();
    void listViewLayoutAndSelection();
    void listViewColumnClickAndRemoval();
    void listViewHeadingsWholeInALargeFont();
    void windowFittedToTheScreen_data();
    void windowFittedToTheScreen();
    void lockWaitShownAfterASecond();
    void enterPressesTheFocusedButton();
    void qtMessageBox();
    void nestedModalWindows();
    void unexpectedModalIsClosed();
    void screenPointerBalanced_data();
    void screenPointerBalanced();
    void widgetPointerSetAndCleared();
};

void TestPlatformGui::cleanup()
{
    // Events are processed first so that deferred deletions, such as windows closed with
    // WA_DeleteOnClose, happen before the checks.
    QCoreApplication::processEvents();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestPlatformGui::enterMovesToNextFieldAfterTheEvent()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    EnterAsTabFilter filter;
    QList<QLineEdit *> edits;
    for (int i = 0; i < 3; ++i) {
        auto *edit = new QLineEdit(&dialog);
        // One filter object serves all three fields.
        edit->installEventFilter(&filter);
        layout->addWidget(edit);
        edits.append(edit);
    }
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    edits[0]->setFocus();
    QCOMPARE(QApplication::focusWidget(), edits[0]);

    // Return gives keyAscii 13, so the filter sends a Tab.
    QTest::keyClick(edits[0], Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edits[0]);  // queued: the Enter event finishes first
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), edits[1]);
    QTest::keyClick(edits[1], Qt::Key_A);             // other keys do not move
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), edits[1]);
    QCOMPARE(edits[1]->text(), u"a"_s);
    QTest::keyClick(edits[1], Qt::Key_Enter);         // the keypad's Enter too
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), edits[2]);
    QTest::keyClick(edits[2], Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), edits[0]);  // round to the first field
}

void TestPlatformGui::gridViewLayout()
{
    FlexGrid grid;
    fillGrid(grid, 3);
    grid.setColWidth(2, 1800);
    FlexGridView view;
    view.setGrid(&grid);
    QVERIFY(view.isColumnHidden(0));
    QVERIFY(!view.isColumnHidden(1));
    // 1800 twips at 15 twips a pixel gives 120, just as 900 gives 60 below.
    QCOMPARE(view.columnWidth(2), 120);  // 1800 twips
    // The heading row is served as headerData, so the model has 3 rows for 3 data rows.
    QCOMPARE(view.model()->rowCount(), 3);
    QCOMPARE(view.model()->headerData(1, Qt::Horizontal).toString(), u"Clearing No"_s);
    // A width change on the grid hides or shows the view column at once, with no event processing.
    grid.setColWidth(2, 0);
    QVERIFY(view.isColumnHidden(2));
    grid.setColWidth(2, 900);
    QVERIFY(!view.isColumnHidden(2));
    QCOMPARE(view.columnWidth(2), 60);
}

void TestPlatformGui::gridViewFollowsGrid()
{
    FlexGrid grid;
    fillGrid(grid, 200);
    FlexGridView view;
    view.setGrid(&grid);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // As after filling: the last row current and at the top, whole row selected.
    grid.setRow(grid.rows() - 1);
    grid.setTopRow(grid.row());
    grid.setCol(0);
    // Selecting from column 0 to the last column spans the row, which the view shows as one
    // selected row.
    grid.setColSel(grid.cols() - 1);
    QCoreApplication::processEvents();
    QCOMPARE(view.currentIndex().row(), 199);
    QCOMPARE(view.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(view.selectionModel()->selectedRows().first().row(), 199);
    // A last row placed at the top cannot scroll past the end, so the scroll bar sits at its
    // maximum.
    QCOMPARE(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    // A jump to row 50 at the top.
    grid.setRow(50);
    grid.setTopRow(50);
    QCoreApplication::processEvents();
    // Grid top row 50 is view row 49, and here the scroll value counts rows, so it is 49 as well.
    QCOMPARE(view.verticalScrollBar()->value(), 49);
    QCOMPARE(view.rowAt(0), 49);
    // A range of rows selected from code.
    grid.setRowSel(53);
    QCoreApplication::processEvents();
    QCOMPARE(view.selectionModel()->selectedRows().size(), 4);
    QCOMPARE(grid.topRow(), 50);  // nothing was written back while following
}

void TestPlatformGui::gridViewClickSetsCurrentCell()
{
    FlexGrid grid;
    fillGrid(grid, 10);
    FlexGridView view;
    view.setGrid(&grid);
    view.resize(500, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QStringList events;
    connect(&grid, &FlexGrid::currentCellChanged, this, [&] { events << u"RowColChange"_s; });
    connect(&grid, &FlexGrid::selectionChanged, this, [&] { events << u"SelChange"_s; });
    connect(&view, &FlexGridView::gridClicked, this, [&] { events << u"Click"_s; });
    // Model row 3 is grid row 4, because the heading row is not a model row.
    const QRect cell = view.visualRect(grid.index(3, 2));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(grid.row(), 4);
    QCOMPARE(grid.col(), 2);
    QCOMPARE(grid.rowSel(), 4);
    // text() reads the current cell, here column 2, the date.
    QCOMPARE(grid.text(), u"15/03/2023"_s);
    // A click reports the cell change first, then the selection change, then the click itself.
    QCOMPARE(events, (QStringList{u"RowColChange"_s, u"SelChange"_s, u"Click"_s}));
    QCOMPARE(view.selectionModel()->selectedRows().size(), 1);  // the whole row
    // Shift+click extends the selection over rows 4 to 6.
    const QRect lower = view.visualRect(grid.index(5, 1));
    // Shift+click on model row 5, grid row 6, keeps row 4 as the other end; min and max are used
    // because the test does not fix which of row and rowSel holds the anchor.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, lower.center());
    QCOMPARE(std::min(grid.row(), grid.rowSel()), 4);
    QCOMPARE(std::max(grid.row(), grid.rowSel()), 6);
}

void TestPlatformGui::gridViewScrollSetsTopRow()
{
    FlexGrid grid;
    fillGrid(grid, 40000);
    FlexGridView view;
    view.setGrid(&grid);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Scroll value 35000 is view row 35000, grid row 35001, and it is written to topRow at once,
    // even with 40000 rows.
    view.verticalScrollBar()->setValue(35000);
    QCOMPARE(grid.topRow(), 35001);
    grid.setRow(39999);
    grid.setTopRow(39999);
    QCoreApplication::processEvents();
    QCOMPARE(view.currentIndex().row(), 39998);
    // The last row cannot sit at the top of a 200-pixel view, so the view scrolls as far as it can
    // and its top row ends up past 39900.
    QVERIFY(view.rowAt(0) > 39900);
}

void TestPlatformGui::gridViewEventsAndFocus()
{
    FlexGrid grid;
    fillGrid(grid, 5);
    FlexGridView view;
    view.setGrid(&grid);
    view.resize(500, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));

    QSignalSpy pressed(&view, &FlexGridView::keyPressed);
    QSignalSpy down(&view, &FlexGridView::keyDown);
    // keyPressed comes only for keys with an ASCII code: Return gives 13 and Ctrl+Return gives 10,
    // while Delete gives none; keyDown comes for all three, with key code and shift mask.
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(pressed.count(), 2);
    QCOMPARE(pressed.at(0).at(0).toInt(), 13);
    QCOMPARE(pressed.at(1).at(0).toInt(), 10);
    QCOMPARE(down.at(1).at(0).toInt(), vbKeyDelete);
    // The third keyDown, Ctrl+Return, carries vbCtrlMask as its shift argument.
    QCOMPARE(down.at(2).at(1).toInt(), vbCtrlMask);

    QSignalSpy moved(&view, &FlexGridView::mouseMoved);
    const QRect cell = view.visualRect(grid.index(1, 3));
    QTest::mouseMove(view.viewport(), cell.center());
    QTRY_VERIFY(moved.count() > 0);
    // mouseMoved carries grid row 2 for model row 1, and column 3.
    QCOMPARE(moved.last().at(0).toInt(), 2);
    QCOMPARE(moved.last().at(1).toInt(), 3);
    QCOMPARE(view.mouseRow(), 2);

    QSignalSpy doubled(&view, &FlexGridView::gridDoubleClicked);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(doubled.count(), 1);

    QLineEdit other;
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.clearFocus();
    // After focus has left for another window and come back, giving focus to the grid moves it to
    // its view.
    grid.setFocus();
    QVERIFY(view.hasFocus());
}

void TestPlatformGui::gridViewPaintsSelectionWithForeColorSel_data()
{
    QTest::addColumn<qint32>("foreColorSel");
    QTest::addColumn<bool>("redExpected");
    // 255 is the red that the row is painted with below; SystemHighlightText paints the selection
    // in the palette's highlight text colour.
    QTest::newRow("red cell colour") << qint32(255) << true;
    QTest::newRow("highlight text") << FlexGrid::SystemHighlightText << false;
}

void TestPlatformGui::gridViewPaintsSelectionWithForeColorSel()
{
    QFETCH(qint32, foreColorSel);
    QFETCH(bool, redExpected);
    FlexGrid grid;
    fillGrid(grid, 3);
    for (int c = 0; c < grid.cols(); ++c)
        grid.setCellForeColorAt(2, c, 255);  // a cancelled clearing
    FlexGridView view;
    view.setGrid(&grid);
    view.resize(500, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The area spans columns 1 to 4 of that row; column 0 is hidden.
    const QRect rowArea = view.visualRect(grid.index(1, 1)).united(view.visualRect(grid.index(1, 4)));
    // Not selected: the row's own red text shows.
    grid.setRow(1);
    QCoreApplication::processEvents();
    QVERIFY(redPixels(view.viewport()->grab().toImage(), rowArea) > 0);
    // Selected: painted with ForeColorSel.
    grid.setRow(2);
    grid.setCol(0);
    grid.setColSel(4);
    grid.setForeColorSel(foreColorSel);
    QCoreApplication::processEvents();
    // A selected row is painted with ForeColorSel over its own cell colours, so red shows only
    // when ForeColorSel is red.
    QCOMPARE(redPixels(view.viewport()->grab().toImage(), rowArea) > 0, redExpected);
}

void TestPlatformGui::listViewLayoutAndSelection()
{
    ListView list;
    list.addColumnHeader(u"SlNo"_s, 700);
    list.addColumnHeader(u"Item Code"_s, 0);
    list.addColumnHeader(u"Item Description"_s, 3000);
    list.addColumnHeader(u"Damage Qty"_s, 1240, ListView::AlignRight);
    list.appendItems({{u"1"_s, u"A"_s, u"Soap"_s, u"9.000"_s}, {u"2"_s, u"B"_s, u"Salt"_s, u"10.000"_s}});
    ListViewView view;
    view.setList(&list);
    view.resize(500, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // A width of 0 hides position 2, which is view column 1.
    QVERIFY(view.isColumnHidden(1));
    // 3000 twips gives 200 pixels.
    QCOMPARE(view.columnWidth(2), 200);
    // setColumnWidth takes the 1-based position, so 4 hides view column 3.
    list.setColumnWidth(4, 0);
    QVERIFY(view.isColumnHidden(3));

    list.setSelectedIndex(2);
    // Item 2 is view row 1.
    QCOMPARE(view.currentIndex().row(), 1);
    QSignalSpy clicked(&view, &ListViewView::itemClicked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(list.index(0, 0)).center());
    QCOMPARE(list.selectedIndex(), 1);
    QCOMPARE(clicked.count(), 1);
    // itemClicked carries the 1-based index of the item clicked.
    QCOMPARE(clicked.first().first().toInt(), 1);

    QSignalSpy mouse(&view, &ListViewView::mousePressed);
    QTest::mousePress(view.viewport(), Qt::RightButton, {}, view.visualRect(list.index(1, 0)).center());
    QTest::mouseRelease(view.viewport(), Qt::RightButton, {}, view.visualRect(list.index(1, 0)).center());
    // A right press and release together give one mousePressed, carrying item 2.
    QCOMPARE(mouse.count(), 1);
    QCOMPARE(mouse.first().at(0).toInt(), 2);
}

void TestPlatformGui::listViewColumnClickAndRemoval()
{
    ListView list;
    list.addColumnHeader(u"SlNo"_s, 700);
    list.addColumnHeader(u"Item Description"_s, 3000);
    list.addColumnHeader(u"Damage Qty"_s, 1240, ListView::AlignRight);
    list.appendItems({{u"1"_s, u"Soap"_s, u"9.000"_s}, {u"2"_s, u"Salt"_s, u"10.000"_s}, {u"3"_s, u"Rice"_s, u"1.000"_s}});
    ListViewView view;
    view.setList(&list);
    view.resize(500, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The window sorts when told of the click.
    connect(&view, &ListViewView::columnClicked, &list, [&list](int position) {
        // columnClicked passes the 1-based position, while the sort key is a sub-item, hence the
        // −1.
        list.setSortKey(position - 1);
        list.setSorted(true);
    });
    list.setSelectedIndex(1);  // "Soap"
    // View section 2 is "Damage Qty", position 3, so the sort key becomes 2.
    const int x = view.header()->sectionViewportPosition(2) + 5;
    QTest::mouseClick(view.header()->viewport(), Qt::LeftButton, {}, QPoint(x, view.header()->height() / 2));
    QCOMPARE(list.sortKey(), 2);
    // As text, "1.000" < "10.000" < "9.000".
    QCOMPARE(list.subItem(1, 2), u"1.000"_s);
    QCOMPARE(list.subItem(2, 2), u"10.000"_s);
    QCOMPARE(list.subItem(3, 2), u"9.000"_s);
    // "Soap" (9.000) was item 1 and is now item 3, which is view row 2.
    QCOMPARE(list.selectedIndex(), 3);
    QCOMPARE(view.currentIndex().row(), 2);
    // Removing the selected (last) item selects the one before it, in the view too.
    list.removeSelectedItem();
    QCOMPARE(list.itemCount(), 2);
    QCOMPARE(list.selectedIndex(), 2);
    QCOMPARE(view.currentIndex().row(), 1);
    QCOMPARE(view.selectionModel()->selectedRows().size(), 1);
}

void TestPlatformGui::listViewHeadingsWholeInALargeFont()
{
    // Widths stored in twips were made for a small font: with a 14 pt font the headings
    // still show whole, and a hidden column stays hidden.
    ListView list;
    list.addColumnHeader(u"SlNo"_s, 700);
    list.addColumnHeader(u"Item Code"_s, 0);
    list.addColumnHeader(u"Damage Qty"_s, 1240, ListView::AlignRight);
    list.addColumnHeader(u"Writeoff Qty"_s, 1240, ListView::AlignRight);
    ListViewView view;
    QFont font = view.font();
    font.setPointSize(14);
    view.setFont(font);
    view.setList(&list);
    view.resize(700, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QFontMetrics metrics(view.header()->font());
    // Positions 3 and 4 are the two quantity columns, whose stored 1240 twips would be narrow for
    // a 14 pt heading.
    for (int column : {2, 3}) {
        const QString text = list.headerData(column, Qt::Horizontal).toString();
        QVERIFY2(view.columnWidth(column) > metrics.horizontalAdvance(text),
                 qPrintable(text + u" is "_s + QString::number(view.columnWidth(column)) + u" wide"_s));
    }
    QVERIFY(view.isColumnHidden(1));
    // A width wider than the heading is kept as stored.
    list.setColumnWidth(3, 6000);
    // 6000 twips gives 400 pixels, wider than the heading, so it is kept.
    QCOMPARE(view.columnWidth(2), 400);
    // On a narrow list the widest column gives way, so the quantities stay in view.
    view.resize(400, 200);
    // The refit happens on a later event, hence QTRY.
    QTRY_VERIFY(view.header()->length() <= view.viewport()->width());
    QVERIFY(view.columnWidth(2) < 400);
    view.resize(900, 200);
    // Once there is room again, the stored width comes back.
    QTRY_COMPARE(view.columnWidth(2), 400);
}

void TestPlatformGui::windowFittedToTheScreen_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("fitted");
    // 1024 x 768 at 150 % less a frame: 675 x 480.
    QTest::newRow("browse at design size") << QSize(960, 584) << QSize(863, 192) << QSize(675, 480) << QSize(675, 480);
    // Room wins over a minimum that does not fit: each dimension takes the larger of wanted and
    // minimum, capped at the room, so 838×505 becomes 675×480.
    QTest::newRow("editor minimum larger") << QSize(838, 505) << QSize(838, 505) << QSize(675, 480) << QSize(675, 480);
    QTest::newRow("fits already") << QSize(360, 153) << QSize(300, 120) << QSize(675, 480) << QSize(360, 153);
    QTest::newRow("grows to its minimum") << QSize(100, 80) << QSize(300, 120) << QSize(675, 480) << QSize(300, 120);
}

void TestPlatformGui::windowFittedToTheScreen()
{
    QFETCH(QSize, wanted);
    QFETCH(QSize, minimum);
    QFETCH(QSize, room);
    QFETCH(QSize, fitted);
    QCOMPARE(fittedWindowSize(wanted, minimum, room), fitted);
}

void TestPlatformGui::lockWaitShownAfterASecond()
{
    // A short wait shows nothing; a longer one says so at the foot of the window in front,
    // with its length, and goes with the wait.
    QDialog window;
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // A 300 ms wait shows no notice, while 2400 ms does.
    showLockWait(300);
    QVERIFY(!lockWaitNotice());
    showLockWait(2400);
    QLabel *notice = lockWaitNotice();
    QVERIFY(notice);
    QCOMPARE(notice->window(), &window);
    QVERIFY(notice->isVisible());
    // The length is shown in whole seconds: 2400 ms as 2 s, 3100 ms as 3 s.
    QVERIFY2(notice->text().contains(u"another till"_s) && notice->text().contains(u"2 s"_s), qPrintable(notice->text()));
    QVERIFY(window.rect().contains(notice->geometry()));
    QTest::qWait(300);
    // A later call while the notice is up updates its text.
    showLockWait(3100);
    QVERIFY(lockWaitNotice()->text().contains(u"3 s"_s));
    endLockWait();
    QVERIFY(!lockWaitNotice());
}

void TestPlatformGui::enterPressesTheFocusedButton()
{
    // The behaviour is installed for the whole application; autoDefault is turned off so the
    // dialog's own default-button handling presses nothing, and every click counted comes from the
    // installed rule.
    installEnterPressesButtons();
    QDialog window;
    auto *first = new QToolButton(&window);   // the write-off dialog's |<
    auto *close = new QPushButton(u"&Close"_s, &window);
    close->setAutoDefault(false);
    auto *ok = new QPushButton(u"&Ok"_s, &window);
    ok->setAutoDefault(false);
    // The property marks a button on which Enter moves to the next field instead of pressing it.
    ok->setProperty(EnterMovesOnProperty, true);
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(close);
    layout->addWidget(ok);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy firstClicked(first, &QAbstractButton::clicked);
    QSignalSpy closeClicked(close, &QAbstractButton::clicked);
    QSignalSpy okClicked(ok, &QAbstractButton::clicked);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);
    close->setFocus();
    // The keypad Enter presses the button too.
    QTest::keyClick(close, Qt::Key_Enter, Qt::KeypadModifier);
    // Where Enter moves on, it does not press; Ctrl+Enter is left to the window.
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    close->setFocus();
    QTest::keyClick(close, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(firstClicked.count(), 1);
    QCOMPARE(closeClicked.count(), 1);
    QCOMPARE(okClicked.count(), 0);
}

void TestPlatformGui::qtMessageBox()
{
    QtMessageBoxHandler handler;
    MessageBoxHandlerScope scope(handler);
    // The watcher runs one queued action for each modal window shown, in order.
    ModalWatcher watcher;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString defaultText;
    watcher.onModalShown([&](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        QVERIFY(box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
        // Clicking Yes ends the box, so MsgBox returns vbYes.
        box->button(QMessageBox::Yes)->click();
    });
    const int answer = MsgBox(u"Are you sure you want to Delete the entry of - 'DC/1' ?"_s,
                              vbYesNo | vbCritical | vbDefaultButton2, u"Shop Clearing"_s);
    QCOMPARE(answer, vbYes);
    QCOMPARE(title, u"Shop Clearing"_s);
    QCOMPARE(text, u"Are you sure you want to Delete the entry of - 'DC/1' ?"_s);
    // vbCritical maps to the Critical icon, and vbDefaultButton2 makes No the default button.
    QCOMPARE(icon, QMessageBox::Critical);
    QVERIFY(defaultText.contains(u"No"_s));
    // Esc on an OK/Cancel box answers Cancel.
    watcher.onModalShown([](QWidget *window) { QTest::keyClick(window, Qt::Key_Escape); });
    QCOMPARE(MsgBox(u"Proceed?"_s, vbOKCancel | vbQuestion, u"Shop"_s), vbCancel);
    // Both boxes found an action, so neither was closed as unexpected.
    QVERIFY(watcher.unexpected().isEmpty());
}

void TestPlatformGui::nestedModalWindows()
{
    QWidget owner;
    owner.setWindowTitle(u"Browse"_s);
    owner.show();
    QDialog *editor = new QDialog;
    // The editor is on the heap with WA_DeleteOnClose so that closing it deletes it; the QPointer
    // below checks this.
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowTitle(u"Damage Clearing"_s);
    auto *open = new QPushButton(u"F10"_s, editor);
    QStringList steps;
    connect(open, &QPushButton::clicked, editor, [&steps, editor] {
        QDialog writeOff(editor);
        writeOff.setWindowTitle(u"Cleared Quantity"_s);
        steps << u"write-off opened"_s;
        // This nested modal opens inside the first watcher action and is taken by the second
        // action.
        const int result = showModal(&writeOff, nullptr);
        steps << (result == QDialog::Accepted ? u"write-off accepted"_s : u"write-off rejected"_s);
    });

    ModalWatcher watcher;
    watcher.onModalShown([&](QWidget *window) {
        steps << u"in "_s + window->windowTitle();
        // showModal with an owner makes it the dialog's parent.
        QCOMPARE(window->parentWidget(), &owner);
        window->findChild<QPushButton *>()->click();  // opens the nested dialog; returns when it closed
        steps << u"back in "_s + window->windowTitle();
        static_cast<QDialog *>(window)->accept();
    });
    watcher.onModalShown([&](QWidget *window) {
        steps << u"in "_s + window->windowTitle();
        // The nested dialog is the active modal window while its action runs.
        QVERIFY(QApplication::activeModalWidget() == window);
        static_cast<QDialog *>(window)->accept();
    });
    QPointer<QDialog> guard(editor);
    const int result = showModal(editor, &owner);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(steps, (QStringList{u"in Damage Clearing"_s, u"write-off opened"_s, u"in Cleared Quantity"_s,
                                 u"write-off accepted"_s, u"back in Damage Clearing"_s}));
    // Both queued actions were used.
    QCOMPARE(watcher.pendingActions(), 0);
    QCOMPARE(watcher.shownTitles(), (QStringList{u"Damage Clearing"_s, u"Cleared Quantity"_s}));
    QTRY_VERIFY(!guard);  // deleted on close
}

void TestPlatformGui::unexpectedModalIsClosed()
{
    ModalWatcher watcher;
    QDialog dialog;
    dialog.setWindowTitle(u"Reason for deletion"_s);
    // With no action queued, the dialog is closed as Rejected and its title is listed as
    // unexpected.
    QCOMPARE(showModal(&dialog, nullptr), int(QDialog::Rejected));
    QCOMPARE(watcher.unexpected(), QStringList{u"Reason for deletion"_s});
    // An action that fails is recorded and its window closed.
    watcher.onModalShown([](QWidget *) { throw std::runtime_error("grid refused"); });
    QCOMPARE(showModal(&dialog, nullptr), int(QDialog::Rejected));
    QCOMPARE(watcher.failures(), QStringList{u"grid refused"_s});
}

void TestPlatformGui::screenPointerBalanced_data()
{
    QTest::addColumn<QList<int>>("sequence");
    QTest::addColumn<bool>("overrideLeft");
    // The pointers are stored as ints so that they fit a QList<int> data column.
    const int h = int(Pointer::Hourglass), d = int(Pointer::Default), a = int(Pointer::Arrow);
    QTest::newRow("hourglass then default") << QList<int>{h, d} << false;
    // Hourglass calls do not nest: one Default clears two Hourglass calls.
    QTest::newRow("hourglass twice, default once") << QList<int>{h, h, d} << false;
    QTest::newRow("default without hourglass") << QList<int>{d, d} << false;
    // An Arrow set in between leaves no override once Default is set.
    QTest::newRow("hourglass, arrow, default") << QList<int>{h, a, d} << false;
    // Hourglass as the last call leaves a wait-cursor override, which is cleared below before
    // cleanup checks it.
    QTest::newRow("hourglass left on") << QList<int>{d, h} << true;
}

void TestPlatformGui::screenPointerBalanced()
{
    QFETCH(QList<int>, sequence);
    QFETCH(bool, overrideLeft);
    for (int p : sequence)
        setScreenPointer(Pointer(p));
    QCOMPARE(QApplication::overrideCursor() != nullptr, overrideLeft);
    if (overrideLeft)
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // screenPointer reports the pointer set last.
    QCOMPARE(int(screenPointer()), sequence.last());
    setScreenPointer(Pointer::Default);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    {
        // The scope sets an override for its lifetime and removes it when it ends.
        ScreenPointerScope busy;
        QVERIFY(QApplication::overrideCursor() != nullptr);
    }
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestPlatformGui::widgetPointerSetAndCleared()
{
    QWidget window;
    // The pointer is set as the widget's own cursor, not as an application override.
    setWidgetPointer(&window, Pointer::Hourglass);
    QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
    QCOMPARE(widgetPointer(&window), Pointer::Hourglass);
    setWidgetPointer(&window, Pointer::Default);
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(widgetPointer(&window), Pointer::Default);
}

// Creates a QApplication, since these tests show widgets.
QTEST_MAIN(TestPlatformGui)
#include "tst_platform_gui.moc"
