// The browse window's opening: the date window of the list, the list query, filling and
// laying out the grid, the commands by rights and row, cancelled rows, failing loads, the
// routines other windows call on the loaded window, and closing.

#include "BrowseFixture.h"

#include "browse/BrowseRoutines.h"
#include "entry/ModuleForms.h"
#include "widgets/FlexGridView.h"
#include "base/ModuleError.h"
#include "services/clsThemeKit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace dmgclr;
using namespace dmgclr::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QDateTime)

namespace {

struct Commands {
    bool newOn, editOn, deleteOn, printOn;
};

Commands commands(const FrmMaster &w)
{
    return {w.cmdnew()->isEnabled(), w.CmdEdit()->isEnabled(), w.CmdDelete()->isEnabled(), w.cmdPreview()->isEnabled()};
}

QList<int> widths(const FlexGrid &grid)
{
    QList<int> out;
    for (int c = 0; c < grid.cols(); ++c)
        out.append(grid.colWidth(c));
    return out;
}

QStringList comboEntries(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out.append(combo->itemText(i) + u'=' + combo->itemData(i).toString());
    return out;
}

QString longHeader(int length, QChar fill)
{
    return QString(length, fill);
}

} // namespace

class TestBrowseLoad : public QObject {
    Q_OBJECT
private slots:
    void windowAsDesigned();
    void windowResizesAroundTheGrid();
    void narrowWindowKeepsEveryCommandInside();
    void lineUnderTheListTellsDateAndCancelReason();
    void noCaptionClipsAtALargerFont();
    void tabOrder();
    void listsShowAHintUntilChosen();
    void windowSizeRememberedPerUser();

    void dateWindow_data();
    void dateWindow();
    void noSettingsRowMeansNoBackDays();
    void boundIsMidnightOfItsDay();
    void listQueryWordForWord();

    void gridLayout();
    void placeholderRowWhenNothingIsListed();
    void widthsAtTheSixteenBitLimit();
    void userLayoutApplied();
    void columnWidthsTheUserDragsAreRemembered();

    void commandsByRights_data();
    void commandsByRights();
    void cancelledRows();
    void earlierLogInRightsDoNotCarryOver();

    void failingLoad_data();
    void failingLoad();

    void routinesOnTheLoadedWindow();
    void routinesWithoutTheWindow();
    void closeUnloadsAndShowReturns();
};

void TestBrowseLoad::windowAsDesigned()
{
    BrowseFixture f;
    FrmMaster w;
    QCOMPARE(w.windowTitle(), u"Damage Clearance"_s);
    QCOMPARE(w.size(), QSize(960, 584)); // 14400 x 8760 twips
    QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(w.flexMasterView()->objectName(), u"flexMaster"_s);
    QCOMPARE(w.flexMaster().objectName(), u"flexMaster"_s);
    QCOMPARE(w.flexMasterView()->grid(), &w.flexMaster());
    QCOMPARE(w.txtsearch()->maxLength(), 50);
    QVERIFY(!w.cboColNames()->isEditable());
    QVERIFY(!w.cboSearch()->isEditable());
    const QList<QPair<QString, QString>> captions = {
        {u"fraBrowse"_s, u"Browse"_s},   {u"optAscend"_s, u"Ascending"_s}, {u"optDescend"_s, u"Descending"_s},
        {u"lblsearch"_s, u"&Search On:"_s}, {u"cmdnew"_s, u"&New"_s},     {u"CmdEdit"_s, u"&Edit"_s},
        {u"CmdDelete"_s, u"&Delete"_s}, {u"cmdPreview"_s, u"&Print"_s},   {u"CmdClose"_s, u"&Close"_s},
    };
    for (const auto &[name, caption] : captions) {
        QObject *control = w.findChild<QObject *>(name);
        QVERIFY2(control, qPrintable(name));
        const QVariant text = control->property("text").isValid() ? control->property("text") : control->property("title");
        QCOMPARE(text.toString(), caption);
    }
    QVERIFY(w.findChild<QWidget *>(u"Picture1"_s)->isAncestorOf(w.optAscend()));
    QVERIFY(w.findChild<QWidget *>(u"fraBrowse"_s)->isAncestorOf(w.txtsearch()));
    // No button is a default button: Enter in a field never presses one.
    for (QPushButton *button : w.findChildren<QPushButton *>())
        QVERIFY(!button->autoDefault() && !button->isDefault());
}

// The window can be resized and maximised; the grid takes the room, the rest keeps its place.
// A window as narrow as 1024 x 768 at 150 % allows (683 pixels less its frame): the
// commands move under the search frame, and every button lies inside the window.
void TestBrowseLoad::narrowWindowKeepsEveryCommandInside()
{
    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    FrmMaster w;
    QFont font = w.font();
    font.setPointSize(14);
    w.setFont(font);
    w.setMinimumSize(300, 200);
    w.resize(670, 470);
    QVERIFY(showActive(w));
    QCOMPARE(w.width(), 670);
    const QRect inside = w.rect();
    for (const char *name : {"cmdnew", "CmdEdit", "CmdDelete", "cmdPreview", "CmdClose", "txtsearch", "optDescend"}) {
        auto *control = w.findChild<QWidget *>(QString::fromLatin1(name));
        QVERIFY(control);
        const QRect at(control->mapTo(&w, QPoint(0, 0)), control->size());
        QVERIFY2(inside.contains(at), name);
        QVERIFY2(control->width() >= control->minimumSizeHint().width(), name);
    }
    // Wide again: the commands return beside the frame.
    w.setMinimumSize(0, 0);
    w.resize(1300, 700);
    QTRY_VERIFY(w.CmdClose()->mapTo(&w, QPoint(0, 0)).x() > w.findChild<QWidget *>(u"fraBrowse"_s)->geometry().right());
}

// The line under the list: from which date it runs (30 back days here) and, for a
// cancelled clearing, its reason, which its row's tool tip tells too.
void TestBrowseLoad::lineUnderTheListTellsDateAndCancelReason()
{
    BrowseFixture f;
    f.exec(u"insert into ashops (shopid, companyid, shopname) values (1, 1, 'Deira City Shop')"_s);
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    f.addClearing(2, u"DC2"_s, at(2023, 3, 3), u"Admin"_s, true);
    f.exec(u"update LOsShopDamageClearingHeader set dchCancelledRemarks = 'Broken seal' where dchclearingid = 2"_s);
    FrmMaster w;
    FlexGrid &grid = w.flexMaster();
    const QString from = ProcessDate.addDays(-30).toString(u"dd/MM/yyyy"_s);
    grid.setRow(1);
    QCOMPARE(grid.textMatrix(1, 1), u"DC1"_s);
    QString line = w.lblListStatus()->text();
    QVERIFY2(line.contains(u"Clearings dated after "_s + from), qPrintable(line));
    QVERIFY2(line.startsWith(u"Deira City Shop, Admin"_s), qPrintable(line));
    QVERIFY(!line.contains(u"Cancelled"_s));
    grid.setRow(2);
    line = w.lblListStatus()->text();
    QVERIFY2(line.contains(u"Cancelled: Broken seal"_s), qPrintable(line));
    emit w.flexMasterView()->mouseMoved(2, 1);
    QCOMPARE(grid.toolTipText(), u"DC2\nCancelled: Broken seal"_s);
    emit w.flexMasterView()->mouseMoved(1, 1);
    QCOMPARE(grid.toolTipText(), u"DC1"_s);
    QCOMPARE(reportedRoutines(), QStringList());
}

void TestBrowseLoad::windowResizesAroundTheGrid()
{
    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    FrmMaster w;
    QVERIFY(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(w.maximumSize().width() > 2000 && w.maximumSize().height() > 2000);
    QVERIFY(w.minimumSizeHint().width() <= 960 && w.minimumSizeHint().height() <= 584);
    QVERIFY(showActive(w));
    const QSize grid = w.flexMasterView()->size();
    const QSize frame = w.findChild<QWidget *>(u"fraBrowse"_s)->size();
    const QSize button = w.CmdClose()->size();
    w.resize(1300, 800);
    QTRY_COMPARE(w.flexMasterView()->size(), grid + QSize(340, 216));
    QCOMPARE(w.findChild<QWidget *>(u"fraBrowse"_s)->height(), frame.height());
    QCOMPARE(w.CmdClose()->size(), button);
    // The commands stay at the bottom right, under the grid.
    QVERIFY(w.CmdClose()->geometry().right() > 1200);
    QVERIFY(w.CmdClose()->mapTo(&w, QPoint(0, 0)).y() > w.flexMasterView()->geometry().bottom());
    QTRY_COMPARE(w.flexMaster().width(), w.flexMasterView()->width() * FlexGridView::TwipsPerPixel);
    w.showMaximized();
    QVERIFY(w.isVisible());
}

// At a larger font every caption still fits its control.
void TestBrowseLoad::noCaptionClipsAtALargerFont()
{
    const QFont original = QApplication::font();
    QFont large = original;
    large.setPointSizeF(original.pointSizeF() > 0 ? original.pointSizeF() * 1.75 : 16);
    QApplication::setFont(large);
    {
        BrowseFixture f;
        f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
        FrmMaster w;
        QVERIFY(showActive(w));
        for (const QString &name : {u"optAscend"_s, u"optDescend"_s, u"lblsearch"_s, u"cmdnew"_s, u"CmdEdit"_s,
                                    u"CmdDelete"_s, u"cmdPreview"_s, u"CmdClose"_s}) {
            auto *control = w.findChild<QWidget *>(name);
            QVERIFY2(control, qPrintable(name));
            QVERIFY2(control->width() >= control->sizeHint().width(),
                     qPrintable(u"%1: %2 wide, its caption needs %3"_s.arg(name)
                                    .arg(control->width())
                                    .arg(control->sizeHint().width())));
            QVERIFY2(control->height() >= control->minimumSizeHint().height(), qPrintable(name));
        }
        auto *frame = w.findChild<QGroupBox *>(u"fraBrowse"_s);
        QVERIFY(frame->width() >= frame->minimumSizeHint().width());
    }
    QApplication::setFont(original);
}

void TestBrowseLoad::tabOrder()
{
    BrowseFixture f;
    FrmMaster w;
    const QStringList expected{u"flexMaster"_s, u"cboColNames"_s, u"optAscend"_s, u"optDescend"_s, u"cboSearch"_s,
                               u"txtsearch"_s,  u"cmdnew"_s,      u"CmdEdit"_s,   u"CmdDelete"_s,  u"cmdPreview"_s,
                               u"CmdClose"_s};
    QStringList order;
    QWidget *at = w.flexMasterView();
    do {
        if (expected.contains(at->objectName()))
            order.append(at->objectName());
        at = at->nextInFocusChain();
    } while (at != w.flexMasterView() && order.size() < 30);
    QCOMPARE(order, expected);
}

// The sort and search lists show no text until an entry is chosen, only a hint of what
// each does.
void TestBrowseLoad::listsShowAHintUntilChosen()
{
    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    FrmMaster w;
    for (QComboBox *combo : {w.cboColNames(), w.cboSearch()}) {
        QCOMPARE(combo->currentIndex(), -1);
        QCOMPARE(combo->currentText(), QString());
        QVERIFY(!combo->placeholderText().isEmpty());
        QVERIFY(combo->placeholderText() != u"Combo1"_s);
        QVERIFY(!combo->toolTip().isEmpty());
    }
    QVERIFY(w.cboColNames()->placeholderText() != w.cboSearch()->placeholderText());
}

// The size the user leaves the window at is the size it opens at next time, for that user.
void TestBrowseLoad::windowSizeRememberedPerUser()
{
    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    f.exec(u"insert into lousers (userid, shopid, username) values (2, 1, 'Ravi')"_s);
    f.exec(u"insert into louserrights (userid, InterfaceID, FunctionRights) values (2, 1510, 'NEDP')"_s);
    {
        FrmMaster w;
        QVERIFY(showActive(w));
        w.resize(1200, 700);
        QTRY_COMPARE(f.con->open(u"select count(*) from GridLayout where gridname = 'FrmMaster'"_s)->field(0).toInt(), 2);
        w.close();
    }
    {
        FrmMaster w;
        QCOMPARE(w.size(), QSize(1200, 700));
        // The columns share the width the grid has at that size.
        QCOMPARE(w.flexMaster().width(), w.flexMasterView()->width() * FlexGridView::TwipsPerPixel);
        QVERIFY(w.flexMaster().width() > 1100 * FlexGridView::TwipsPerPixel);
        QVERIFY(showActive(w));
        QCOMPARE(w.size(), QSize(1200, 700));
    }
    moduleContext().intUserID = 2;
    {
        FrmMaster w;
        QCOMPARE(w.size(), QSize(960, 584));
    }
    QCOMPARE(reportedRoutines(), QStringList());
}

// --- the date window -------------------------------------------------------------------------

void TestBrowseLoad::dateWindow_data()
{
    QTest::addColumn<bool>("closeRow");
    QTest::addColumn<QVariant>("closeDate");
    QTest::addColumn<QTime>("processTime");
    QTest::addColumn<QDateTime>("expected");

    // 30 back days from 15 March 2023: 13 February 2023.
    QTest::newRow("close date later than the back date")
        << true << QVariant(at(2023, 3, 1)) << QTime(0, 0) << at(2023, 3, 1);
    QTest::newRow("back date later than the close date")
        << true << QVariant(at(2023, 1, 1)) << QTime(0, 0) << at(2023, 2, 13);
    QTest::newRow("close date on the back date") << true << QVariant(at(2023, 2, 13)) << QTime(0, 0) << at(2023, 2, 13);
    QTest::newRow("no close-date row") << false << QVariant() << QTime(0, 0) << at(2023, 2, 13);
    QTest::newRow("close-date row without a date") << true << QVariant() << QTime(0, 0) << at(2023, 2, 13);
    QTest::newRow("time of day kept") << false << QVariant() << QTime(15, 45) << at(2023, 2, 13, 15, 45);
    QTest::newRow("close date later that day than a back date with a time")
        << true << QVariant(at(2023, 2, 13, 18, 0)) << QTime(15, 45) << at(2023, 2, 13, 18, 0);
}

void TestBrowseLoad::dateWindow()
{
    QFETCH(bool, closeRow);
    QFETCH(QVariant, closeDate);
    QFETCH(QTime, processTime);
    QFETCH(QDateTime, expected);

    BrowseFixture f;
    if (closeRow)
        f.setCloseDate(closeDate);
    moduleContext().dtProcessDate = QDateTime(ProcessDate.date(), processTime);
    FrmMaster w;
    QCOMPARE(reportedRoutines(), QStringList());
    QCOMPARE(moduleContext().dtFromDate, expected);
    QCOMPARE(w.fnPopulateDate(), expected);
}

void TestBrowseLoad::noSettingsRowMeansNoBackDays()
{
    BrowseFixture f;
    f.exec(u"delete from LOsSettings"_s);
    f.setCloseDate(at(2023, 1, 1));
    FrmMaster w;
    QCOMPARE(reportedRoutines(), QStringList());
    QCOMPARE(moduleContext().dtFromDate, ProcessDate);
}

void TestBrowseLoad::boundIsMidnightOfItsDay()
{
    BrowseFixture f;
    f.setCloseDate(at(2023, 3, 1)); // later than the back date: the bound is 1 March
    f.addClearing(1, u"DC1"_s, at(2023, 2, 28, 23, 59));
    f.addClearing(2, u"DC2"_s, at(2023, 3, 1));          // the bound day without a time: not listed
    f.addClearing(3, u"DC3"_s, at(2023, 3, 1, 0, 1));    // later that day: listed
    f.addClearing(4, u"DC4"_s, at(2023, 3, 14, 9, 30));
    f.addClearing(5, u"XX5"_s, at(2023, 3, 10), u"Other"_s, false, 2); // another shop
    FrmMaster w;
    QCOMPARE(reportedRoutines(), QStringList());
    QCOMPARE(column(w.flexMaster(), 1), QStringList({u"DC3"_s, u"DC4"_s}));
}

void TestBrowseLoad::listQueryWordForWord()
{
    BrowseFixture f;
    FrmMaster w;
    QCOMPARE(w.strTable, u"LOsShopDamageClearingHeader"_s);
    QCOMPARE(w.strsql,
             u"select dchclearingid,dchclearingno,dchclearingdate,dchclearingdoneby, case dchcancelled when 1 then "
             "'Yes' when 0 then 'No' end from LOsShopDamageClearingHeader where  dchshopid=1 and dchclearingdate > "
             "'20230213' order by dchclearingid "_s);
}

// --- the grid --------------------------------------------------------------------------------

void TestBrowseLoad::gridLayout()
{
    BrowseFixture f;
    f.addClearing(7, u"DC1"_s, at(2023, 3, 2, 10, 0), u"Admin"_s);
    f.addClearing(8, u"DC2"_s, at(2023, 3, 5), u"Ravi Kumar    "_s, true);
    f.addClearing(9, u"DC3"_s, at(2023, 3, 10, 14, 30), u"Admin"_s);
    FrmMaster w;
    QCOMPARE(reportedRoutines(), QStringList());
    const FlexGrid &grid = w.flexMaster();

    QCOMPARE(grid.rows(), 4);
    QCOMPARE(grid.cols(), 5);
    QCOMPARE(grid.fixedRows(), 1);
    QCOMPARE(grid.fixedCols(), 0);
    for (int c = 1; c < 5; ++c)
        QCOMPARE(grid.textMatrix(0, c), ClearingHeaders.at(c));
    QCOMPARE(column(grid, 0), QStringList({u"7"_s, u"8"_s, u"9"_s}));
    QCOMPARE(column(grid, 1), QStringList({u"DC1"_s, u"DC2"_s, u"DC3"_s}));
    QCOMPARE(column(grid, 2), QStringList({u"02/03/2023 10:00:00"_s, u"05/03/2023"_s, u"10/03/2023 14:30:00"_s}));
    QCOMPARE(column(grid, 3), QStringList({u"Admin"_s, u"Ravi Kumar"_s, u"Admin"_s})); // blanks trimmed
    QCOMPARE(column(grid, 4), QStringList({u"No"_s, u"Yes"_s, u"No"_s}));
    for (int c = 0; c < 5; ++c)
        QCOMPARE(grid.colAlignment(c), int(FlexGrid::AlignLeftCenter));

    // Widths: 130 twips a character of the longest text, header or untrimmed value (11, 19,
    // 14 and 9 characters), the id column hidden, and the rest of the grid's 14160 twips
    // (less 55) shared: (14160 - 6890 - 55) / 4 = 1803.75, taken as 1804.
    QCOMPARE(grid.width(), 14160);
    QCOMPARE(widths(grid), QList<int>({0, 1430 + 1804, 2470 + 1804, 1820 + 1804, 1170 + 1804}));

    // The last row is current, at the top and selected across all columns.
    QCOMPARE(grid.row(), 3);
    QCOMPARE(grid.rowSel(), 3);
    QCOMPARE(grid.topRow(), 3);
    QCOMPARE(grid.col(), 0);
    QCOMPARE(grid.colSel(), 4);

    // The sort and search lists: one entry per visible column, none chosen.
    const QStringList entries{u"Clearing No=1"_s, u"Clearing Date=2"_s, u"Done By=3"_s, u"Cancelled=4"_s};
    QCOMPARE(comboEntries(w.cboColNames()), entries);
    QCOMPARE(comboEntries(w.cboSearch()), entries);
    QCOMPARE(w.cboColNames()->currentIndex(), -1);
    QCOMPARE(w.cboSearch()->currentIndex(), -1);

    // The view shows what the grid holds.
    QVERIFY(w.flexMasterView()->isColumnHidden(0));
    QCOMPARE(w.flexMasterView()->model()->rowCount(), 3);
}

void TestBrowseLoad::placeholderRowWhenNothingIsListed()
{
    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 1, 5)); // before the date window
    FrmMaster w;
    QCOMPARE(reportedRoutines(), QStringList());
    const FlexGrid &grid = w.flexMaster();
    QCOMPARE(grid.rows(), 2);
    QCOMPARE(grid.cols(), 5);
    QCOMPARE(column(grid, 0), QStringList({QString()}));
    for (int c = 1; c < 5; ++c) {
        QCOMPARE(grid.textMatrix(0, c), ClearingHeaders.at(c));
        QCOMPARE(grid.textMatrix(1, c), QString());
    }
    QCOMPARE(grid.row(), 1);
    QCOMPARE(grid.colWidth(0), 0);

    QVERIFY(showActive(w));
    const Commands after = commands(w);
    QVERIFY(after.newOn);
    QVERIFY(!after.editOn);
    QVERIFY(!after.deleteOn);
    QVERIFY(!after.printOn);
}

void TestBrowseLoad::widthsAtTheSixteenBitLimit()
{
    // Four headers of 63 characters: 4 x 8190 = 32760 twips, the most a 16-bit sum holds
    // here; nothing is left to share.
    BrowseFixture f;
    f.setCatalogue({u"Id"_s, longHeader(63, u'a'), longHeader(63, u'b'), longHeader(63, u'c'), longHeader(63, u'd')});
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    FrmMaster w;
    QCOMPARE(reportedRoutines(), QStringList());
    QCOMPARE(widths(w.flexMaster()), QList<int>({0, 8190, 8190, 8190, 8190}));
}

void TestBrowseLoad::userLayoutApplied()
{
    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    f.exec(u"insert into GridLayout (userid, companyid, gridname, colindex, colwidth) values (1, 1, 'flexMaster', 3, 5000)"_s);
    FrmMaster w;
    QCOMPARE(reportedRoutines(), QStringList());
    QCOMPARE(w.flexMaster().colWidth(3), 5000);
    QCOMPARE(w.flexMaster().colWidth(0), 0);
}

void TestBrowseLoad::columnWidthsTheUserDragsAreRemembered()
{
    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    const auto storedWidths = [&f] {
        auto rs = f.con->open(u"select count(*) from GridLayout where userid = 1 and gridname = 'flexMaster'"_s);
        return rs->field(0).toInt();
    };
    QList<int> laidOut;
    {
        FrmMaster w;
        QVERIFY(showActive(w));
        laidOut = widths(w.flexMaster());
        QTest::qWait(600);
        QCOMPARE(storedWidths(), 0); // opening and laying out store nothing

        w.flexMasterView()->horizontalHeader()->resizeSection(3, 200); // as a drag of the border does
        QCOMPARE(w.flexMaster().colWidth(3), 200 * FlexGridView::TwipsPerPixel);
        QTRY_VERIFY(storedWidths() > 0);
        QCOMPARE(reportedRoutines(), QStringList());
    }
    FrmMaster again;
    QList<int> expected = laidOut;
    expected[3] = 200 * FlexGridView::TwipsPerPixel;
    QCOMPARE(widths(again.flexMaster()), expected);
}

// --- commands --------------------------------------------------------------------------------

void TestBrowseLoad::commandsByRights_data()
{
    QTest::addColumn<QString>("rights"); // a null text: no rights row at all
    QTest::addColumn<bool>("newOn");
    QTest::addColumn<bool>("editOn");
    QTest::addColumn<bool>("deleteOn");
    QTest::addColumn<bool>("printOn");

    QTest::newRow("NEDP") << u"NEDP"_s << true << true << true << true;
    QTest::newRow("NE") << u"NE"_s << true << true << false << false;
    QTest::newRow("P") << u"P"_s << false << false << false << true;
    QTest::newRow("lower case with blanks") << u" n e d p "_s << true << true << true << true;
    QTest::newRow("empty rights text") << u""_s << false << false << false << false;
    QTest::newRow("no rights row") << QString() << false << false << false << false;
}

void TestBrowseLoad::commandsByRights()
{
    QFETCH(QString, rights);
    QFETCH(bool, newOn);
    QFETCH(bool, editOn);
    QFETCH(bool, deleteOn);
    QFETCH(bool, printOn);

    BrowseFixture f(rights);
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    f.addClearing(2, u"DC2"_s, at(2023, 3, 3));
    FrmMaster w;
    QCOMPARE(reportedRoutines(), QStringList());
    QCOMPARE(moduleContext().strFunctionRights, rights.trimmed().toUpper());

    QVERIFY(showActive(w));
    Commands c = commands(w);
    QCOMPARE(c.newOn, newOn);
    QCOMPARE(c.editOn, editOn);
    QCOMPARE(c.deleteOn, deleteOn);
    QCOMPARE(c.printOn, printOn);

    // Another row: Edit, Delete and Print follow again; New keeps its state.
    QTest::mouseClick(w.flexMasterView()->viewport(), Qt::LeftButton, {},
                      w.flexMasterView()->visualRect(w.flexMaster().index(0, 1)).center());
    QCOMPARE(w.flexMaster().row(), 1);
    c = commands(w);
    QCOMPARE(c.newOn, newOn);
    QCOMPARE(c.editOn, editOn);
    QCOMPARE(c.deleteOn, deleteOn);
    QCOMPARE(c.printOn, printOn);
}

void TestBrowseLoad::cancelledRows()
{
    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    f.addClearing(2, u"DC2"_s, at(2023, 3, 3), u"Admin"_s, true);
    f.addClearing(3, u"DC3"_s, at(2023, 3, 4));
    f.addClearing(4, u"DC4"_s, at(2023, 3, 5), u"Admin"_s, true);
    FrmMaster w;
    QCOMPARE(reportedRoutines(), QStringList());
    FlexGrid &grid = w.flexMaster();

    // Every cell of a cancelled row is red; the others keep the grid's text colour.
    for (int r = 1; r <= 4; ++r) {
        const qint32 expected = grid.textMatrix(r, 4) == u"Yes"_s ? 255 : FlexGrid::SystemWindowText;
        for (int c = 0; c < 5; ++c)
            QCOMPARE(grid.cellForeColorAt(r, c), expected);
    }

    // The last row (cancelled) is selected: Delete is off and the selection stays red.
    QVERIFY(showActive(w));
    QCOMPARE(grid.row(), 4);
    QVERIFY(!w.CmdDelete()->isEnabled());
    QVERIFY(w.CmdEdit()->isEnabled());
    QCOMPARE(grid.foreColorSel(), 255);

    // A clearing that is not cancelled: Delete on, the selection in the highlight text colour.
    grid.setRow(3);
    grid.setColSel(4);
    QVERIFY(w.CmdDelete()->isEnabled());
    QCOMPARE(grid.foreColorSel(), FlexGrid::SystemHighlightText);

    // Several rows selected: cyan.
    grid.setRowSel(1);
    QCOMPARE(grid.foreColorSel(), 0xFFFF00);

    // Back on a cancelled row.
    grid.setRow(2);
    QVERIFY(!w.CmdDelete()->isEnabled());
    QCOMPARE(grid.foreColorSel(), 255);
}

void TestBrowseLoad::earlierLogInRightsDoNotCarryOver()
{
    // An earlier log-in held every right; this load fails before the user's own rights are
    // read (no package settings row), so no right is left behind for the commands.
    BrowseFixture f(u"NEDP"_s);
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    f.exec(u"delete from aPackageSettings"_s);
    moduleContext().strFunctionRights = u"NEDP"_s;
    FrmMaster w;
    QCOMPARE(reportedRoutines(), QStringList({u"FrmMaster/Form_Load "_s}));
    QCOMPARE(moduleContext().strFunctionRights, QString());
    QVERIFY(showActive(w));
    QVERIFY(!w.CmdEdit()->isEnabled());
    QVERIFY(!w.CmdDelete()->isEnabled());
    QVERIFY(!w.cmdPreview()->isEnabled());
}

// --- failing loads -------------------------------------------------------------------------

void TestBrowseLoad::failingLoad_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<int>("rowsListed"); // -1: the grid was never filled
    // How far the load came, in its order: the user's work session opened, the window
    // coloured (right after the date window).
    QTest::addColumn<bool>("sessionOpened");
    QTest::addColumn<bool>("coloured");

    QTest::newRow("catalogue with a further row") << 0 << qint32(ErrorNumber::SubscriptOutOfRange) << 2 << true << true;
    QTest::newRow("visible widths above 32767") << 1 << qint32(ErrorNumber::Overflow) << 2 << true << true;
    QTest::newRow("null back days") << 2 << qint32(94) << -1 << true << false;
    QTest::newRow("audit component cannot be created")
        << 3 << qint32(ErrorNumber::CannotCreateObject) << -1 << false << false;
    QTest::newRow("no package settings row") << 4 << qint32(94) << 2 << true << true;
    QTest::newRow("no connection") << 5 << qint32(ErrorNumber::ConnectionClosed) << -1 << false << false;
    // 300 characters: 39000 twips, wider than the layout's 16-bit sum can hold.
    QTest::newRow("clearing number too long for the layout")
        << 6 << qint32(ErrorNumber::Overflow) << 3 << true << true;
}

void TestBrowseLoad::failingLoad()
{
    QFETCH(int, fault);
    QFETCH(qint32, number);
    QFETCH(int, rowsListed);
    QFETCH(bool, sessionOpened);
    QFETCH(bool, coloured);

    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    f.addClearing(2, u"DC2"_s, at(2023, 3, 3));
    switch (fault) {
    case 0:
        f.setCatalogue(ClearingHeaders + QStringList{u"Remarks"_s});
        break;
    case 1: // 4 x 64 characters: 4 x 8320 = 33280 twips
        f.setCatalogue({u"Id"_s, longHeader(64, u'a'), longHeader(64, u'b'), longHeader(64, u'c'), longHeader(64, u'd')});
        break;
    case 2:
        f.exec(u"update LOsSettings set sNoofBackDays = null"_s);
        break;
    case 3:
        registerComponent(ProgId::AuditKit, [] { return std::shared_ptr<Component>(); });
        break;
    case 4:
        f.exec(u"delete from aPackageSettings"_s);
        break;
    case 5:
        moduleContext().adocon.reset();
        break;
    case 6:
        f.addClearing(3, QString(300, u'9'), at(2023, 3, 4));
        break;
    }

    FrmMaster w;
    QCOMPARE(reportedRoutines(), QStringList({u"FrmMaster/Form_Load "_s}));
    QCOMPARE(reportedNumbers(), QList<qint32>({number}));
    QVERIFY(unhandledMessageBoxes().isEmpty()); // the window shows no message of its own
    auto sessions = f.con->open(u"select count(*) from AuditWorkSession"_s);
    QCOMPARE(sessions->field(0).toInt(), sessionOpened ? 1 : 0);
    QCOMPARE(w.palette().color(QPalette::Window) == clsThemeKit::suitePalette().color(QPalette::Window), coloured);

    // The window still opens, with what was done.
    QVERIFY(showActive(w));
    QVERIFY(w.isVisible());
    const FlexGrid &grid = w.flexMaster();
    if (rowsListed < 0) {
        QCOMPARE(grid.rows(), 2);
        QCOMPARE(grid.textMatrix(1, 0), QString());
    } else {
        QCOMPARE(grid.rows(), rowsListed + 1);
        QCOMPARE(column(grid, 1).mid(0, 2), QStringList({u"DC1"_s, u"DC2"_s}));
    }
    QCOMPARE(clsFaultKit::recentErrors().size(), 1); // activation reports nothing further

    // The rights were never read: every command that needs one fails closed, whatever the
    // user's rights (this user holds them all), also after the grid is clicked.
    for (int pass = 0; pass < 2; ++pass) {
        const Commands c = commands(w);
        QVERIFY(!c.newOn);
        QVERIFY(!c.editOn);
        QVERIFY(!c.deleteOn);
        QVERIFY(!c.printOn);
        QTest::mouseClick(w.flexMasterView()->viewport(), Qt::LeftButton, {},
                          w.flexMasterView()->visualRect(grid.index(0, 1)).center());
    }
    // Ctrl+Enter runs nothing either.
    QTest::keyClick(w.flexMasterView(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(moduleContext().strMode, QString());
}

// --- routines for the other windows --------------------------------------------------------

void TestBrowseLoad::routinesOnTheLoadedWindow()
{
    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    f.addClearing(2, u"DC2"_s, at(2023, 3, 3));
    FrmMaster &w = moduleForms().frmMaster();
    QCOMPARE(moduleForms().loadedFrmMaster(), &w);
    FlexGrid &grid = w.flexMaster();

    // A new clearing is appended and selected.
    f.addClearing(9, u"DC3"_s, at(2023, 3, 14, 11, 0), u"Ravi Kumar"_s);
    moduleContext().strMode = u"N"_s;
    qint32 id = 9;
    UpdateEditedRow(u" dchclearingid = 9"_s, id);
    QCOMPARE(grid.rows(), 4);
    QCOMPARE(grid.textMatrix(3, 0), u"9"_s);
    QCOMPARE(grid.textMatrix(3, 1), u"DC3"_s);
    QCOMPARE(grid.row(), 3);

    // It is cancelled: its row reads "Yes", turns red and Delete goes off.
    f.exec(u"update LOsShopDamageClearingHeader set dchcancelled = 1 where dchclearingid = 9"_s);
    moduleContext().strMode = u"E"_s;
    qint32 none = 0;
    UpdateEditedRow(u" dchclearingid = 9"_s, none);
    QCOMPARE(grid.textMatrix(3, 4), u"Yes"_s);
    w.CmdDelete()->setEnabled(true);
    MarkCancelledRows();
    QVERIFY(!w.CmdDelete()->isEnabled());
    for (int c = 0; c < 5; ++c)
        QCOMPARE(grid.cellForeColorAt(3, c), 255);
    QCOMPARE(grid.cellForeColorAt(2, 1), FlexGrid::SystemWindowText);
    QCOMPARE(reportedRoutines(), QStringList());

    moduleForms().unloadFrmMaster();
    QVERIFY(!moduleForms().loadedFrmMaster());
}

void TestBrowseLoad::routinesWithoutTheWindow()
{
    BrowseFixture f;
    QVERIFY(!moduleForms().loadedFrmMaster());
    qint32 number = 0;
    try {
        MarkCancelledRows();
    } catch (const ModuleError &e) {
        number = e.number();
    }
    QCOMPARE(number, qint32(ErrorNumber::ObjectNotSet));

    qint32 id = 0;
    UpdateEditedRow(u" dchclearingid = 1"_s, id);
    QCOMPARE(reportedRoutines(), QStringList({u"basShopClearing/UpdateEditedRow"_s}));
}

void TestBrowseLoad::closeUnloadsAndShowReturns()
{
    BrowseFixture f;
    f.addClearing(1, u"DC1"_s, at(2023, 3, 2));
    FrmMaster &w = moduleForms().frmMaster();
    bool closedFromInside = false;
    QTimer::singleShot(0, &w, [&] {
        // Esc closes nothing: the window has no cancel button.
        QTest::keyClick(w.txtsearch(), Qt::Key_Escape);
        closedFromInside = !w.isVisible();
        w.CmdClose()->click();
    });
    w.exec(); // returns once Close has unloaded the window
    QVERIFY(!closedFromInside);
    QVERIFY(!w.isVisible());
    moduleForms().unloadFrmMaster();
    QVERIFY(!moduleForms().loadedFrmMaster());
    QCOMPARE(reportedRoutines(), QStringList());
}

QTEST_MAIN(TestBrowseLoad)
#include "tst_browse_load.moc"
