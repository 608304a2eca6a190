// Rights test, cancelled rows of the browse grid, user names and the text search.

#include "ModuleTestDb.h"

#include "module/basShopClearing.h"
#include "platform/FlexGrid.h"

#include <QObject>
#include <QTemporaryDir>
#include <QTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// A browse grid: header row, columns id, number, date, done by, cancelled; one data row per
// flag ("Yes"/"No"), ids from 1.
void fillBrowseGrid(FlexGrid &grid, const QStringList &cancelledFlags)
{
    // Headings go in row 0; each flag gives one data row numbered from 1, placed as given so tests
    // can pass lower-case or empty flags.
    grid.setFixedCols(0);
    grid.setCols(5);
    grid.setRows(1);
    const QStringList headings{u"Id"_s, u"Clearing No"_s, u"Clearing Date"_s, u"Done By"_s, u"Cancelled"_s};
    for (int c = 0; c < headings.size(); ++c)
        grid.setTextMatrix(0, c, headings.at(c));
    QList<QStringList> rows;
    for (int i = 0; i < cancelledFlags.size(); ++i) {
        rows.append({QString::number(i + 1), u"DC/%1"_s.arg(i + 1), u"01/03/2023"_s, u"Ahmed"_s,
                     cancelledFlags.at(i)});
    }
    grid.appendRows(rows);
}

} // namespace

class TestModuleRights : public QObject {
    Q_OBJECT
private slots:
    void init() { test::freshModuleContext(); }

    void userRights_data();
    void userRights();
    void adminGrantsNothingInBothRoutines();
    void readOnlyDatabaseGrantsNoWriting_data();
    void readOnlyDatabaseGrantsNoWriting();

    void markCancelledRowsPaintsAndSelects();
    void markCancelledRowsDeleteRule_data();
    void markCancelledRowsDeleteRule();
    void markCancelledRowsOnPlaceholderGrid();
    void markCancelledRowsLargeGrid();
    void markCancelledRowsNarrowGridRaises();

    void userName_data();
    void userName();

    void inStr_data();
    void inStr();
};

void TestModuleRights::userRights_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("letterAfter");
    QTest::addColumn<QString>("rightsAfter");

    // The rights text is expected trimmed and upper-cased in place, and the letter likewise.
    // Several letters are granted only as one run in the same order, e.g. ED within NEDP but not
    // DE or NP. ADMIN as the whole text grants nothing, while ADMINS is read as plain letters and
    // grants D; an empty letter is refused.
    const QString lower = u"  nedp  "_s;
    QTest::newRow("lower case with blanks, N") << lower << u"N"_s << true << u"N"_s << u"NEDP"_s;
    QTest::newRow("lower case with blanks, E") << lower << u"E"_s << true << u"E"_s << u"NEDP"_s;
    QTest::newRow("lower case with blanks, D") << lower << u"D"_s << true << u"D"_s << u"NEDP"_s;
    QTest::newRow("lower case with blanks, P") << lower << u"P"_s << true << u"P"_s << u"NEDP"_s;
    QTest::newRow("lower-case letter with blanks") << lower << u" p "_s << true << u"P"_s << u"NEDP"_s;
    QTest::newRow("N and E only, N") << u"NE"_s << u"N"_s << true << u"N"_s << u"NE"_s;
    QTest::newRow("N and E only, E") << u"NE"_s << u"E"_s << true << u"E"_s << u"NE"_s;
    QTest::newRow("N and E only, D") << u"NE"_s << u"D"_s << false << u"D"_s << u"NE"_s;
    QTest::newRow("N and E only, P") << u"NE"_s << u"P"_s << false << u"P"_s << u"NE"_s;
    // A null rights text stays empty and a blank one becomes empty; neither grants anything.
    QTest::newRow("no rights row") << QString() << u"N"_s << false << u"N"_s << QString();
    QTest::newRow("blank rights") << u"   "_s << u"E"_s << false << u"E"_s << QString();
    QTest::newRow("two letters together") << u"NEDP"_s << u"ed"_s << true << u"ED"_s << u"NEDP"_s;
    QTest::newRow("two letters reversed") << u"NEDP"_s << u"DE"_s << false << u"DE"_s << u"NEDP"_s;
    QTest::newRow("two letters apart") << u"NEDP"_s << u"NP"_s << false << u"NP"_s << u"NEDP"_s;
    QTest::newRow("order of letters does not matter") << u"PDEN"_s << u"E"_s << true << u"E"_s << u"PDEN"_s;
    QTest::newRow("empty letter") << u"NEDP"_s << u"  "_s << false << QString() << u"NEDP"_s;
    QTest::newRow("ADMIN, D") << u"ADMIN"_s << u"D"_s << false << u"D"_s << u"ADMIN"_s;
    QTest::newRow("ADMIN, N") << u"ADMIN"_s << u"N"_s << false << u"N"_s << u"ADMIN"_s;
    QTest::newRow("admin with blanks, E") << u" admin "_s << u"E"_s << false << u"E"_s << u"ADMIN"_s;
    QTest::newRow("ADMINS is a list of letters") << u"ADMINS"_s << u"D"_s << true << u"D"_s << u"ADMINS"_s;
}

void TestModuleRights::userRights()
{
    QFETCH(QString, rights);
    QFETCH(QString, letter);
    QFETCH(bool, granted);
    QFETCH(QString, letterAfter);
    QFETCH(QString, rightsAfter);

    // fnUSerRights rewrites both the letter it is given and the rights text in the context, so the
    // test checks each afterwards.
    moduleContext().strFunctionRights = rights;
    QCOMPARE(fnUSerRights(letter), granted);
    QCOMPARE(letter, letterAfter);
    QCOMPARE(moduleContext().strFunctionRights, rightsAfter);
    // hasRight gets the original, unnormalised rights text, so it must apply the same trimming and
    // case rules itself to agree with fnUSerRights.
    QCOMPARE(hasRight(letterAfter, rights), granted);
    QVERIFY(test::reportedRoutines().isEmpty());
}

void TestModuleRights::adminGrantsNothingInBothRoutines()
{
    // The rights test and the Delete refresh answer alike for the ADMIN marker, whether or
    // not the rights test has rewritten the text first.
    for (const QString &rights : {u"ADMIN"_s, u" admin"_s}) {
        // The Delete refresh runs before and after the rights test, because the rights test
        // rewrites " admin" to ADMIN in the context; Delete must stay disabled in both states.
        moduleContext().strFunctionRights = rights;
        FlexGrid grid;
        fillBrowseGrid(grid, {u"No"_s});
        grid.setRow(1);
        QObject cmdDelete;
        // cmdDelete is a plain QObject; only its enabled property is read. Starting at false shows
        // that the refresh never turns it on here.
        cmdDelete.setProperty("enabled", false);
        MarkCancelledRows(grid, &cmdDelete);
        QCOMPARE(cmdDelete.property("enabled").toBool(), false);

        QString letter = u"D"_s;
        QCOMPARE(fnUSerRights(letter), false);
        MarkCancelledRows(grid, &cmdDelete);
        QCOMPARE(cmdDelete.property("enabled").toBool(), false);
    }
}

void TestModuleRights::readOnlyDatabaseGrantsNoWriting_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("granted");
    // The rights are NEDP, so only the read-only database can explain a refusal; printing is still
    // expected to be granted.
    QTest::newRow("new") << u"N"_s << false;
    QTest::newRow("edit") << u"e"_s << false;
    QTest::newRow("delete") << u"D"_s << false;
    QTest::newRow("print") << u"P"_s << true;
}

// A database opened for browsing only: the writing commands are never granted, by the rights
// test nor by the Delete refresh on an open row.
void TestModuleRights::readOnlyDatabaseGrantsNoWriting()
{
    QFETCH(QString, letter);
    QFETCH(bool, granted);
    // The database is created and migrated in an inner block so that connection is closed before
    // the file is opened again read-only.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ro.db"_s);
    {
        auto db = SqliteConnection::create(path);
        migrateSchema(*db);
    }
    SqliteConnection::OpenOptions options;
    options.readOnly = true;
    moduleContext().adocon = SqliteConnection::openExisting(path, options);
    moduleContext().strFunctionRights = u"NEDP"_s;

    QCOMPARE(fnUSerRights(letter), granted);

    FlexGrid grid;
    fillBrowseGrid(grid, {u"No"_s});
    grid.setRow(1);
    QObject cmdDelete;
    cmdDelete.setProperty("enabled", false);
    MarkCancelledRows(grid, &cmdDelete);
    QCOMPARE(cmdDelete.property("enabled").toBool(), false);
    // Drops the connection while the temporary directory still exists, since dir is removed when
    // the function returns.
    moduleContext().adocon.reset();
}

void TestModuleRights::markCancelledRowsPaintsAndSelects()
{
    moduleContext().strFunctionRights = u"NEDP"_s;
    FlexGrid grid;
    // Rows 2 and 3 are cancelled and row 5 with lower-case "no" counts as open; a cancelled
    // current row is expected to disable Delete, though it starts enabled.
    fillBrowseGrid(grid, {u"No"_s, u"Yes"_s, u"Yes"_s, u"No"_s, u"no"_s});
    grid.setCellForeColorAt(1, 2, 0x00FF00);   // a colour of its own on a row that stays
    grid.setRow(2);                           // a cancelled clearing is current
    grid.setTopRow(1);
    QObject cmdDelete;
    cmdDelete.setProperty("enabled", true);

    MarkCancelledRows(grid, &cmdDelete);

    QCOMPARE(cmdDelete.property("enabled").toBool(), false);
    for (int row = 0; row < grid.rows(); ++row) {
        const bool cancelled = row == 2 || row == 3;
        for (int col = 0; col < grid.cols(); ++col) {
            // Every cell of a cancelled row is expected at 255 across all five columns; every
            // other cell, header included, at SystemWindowText unless it had its own colour.
            qint32 expected = cancelled ? 255 : FlexGrid::SystemWindowText;
            if (row == 1 && col == 2)
                expected = 0x00FF00;
            QCOMPARE(grid.cellForeColorAt(row, col), expected);
        }
    }
    // After painting, the last data row becomes current and is scrolled to the top, with the
    // selection spanning columns 0 to 4.
    QCOMPARE(grid.row(), 5);
    QCOMPARE(grid.topRow(), 5);
    QCOMPARE(grid.col(), 0);
    QCOMPARE(grid.rowSel(), 5);
    QCOMPARE(grid.colSel(), 4);
}

void TestModuleRights::markCancelledRowsDeleteRule_data()
{
    QTest::addColumn<QString>("currentFlag");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<bool>("enabledAfter");

    // A cancelled current row always disables Delete. On an open row with the D right it is
    // enabled; without that right it is left as it was. The flag is compared case-sensitively, so
    // "yes" counts as open.
    QTest::newRow("cancelled row, full rights") << u"Yes"_s << u"NEDP"_s << true << false;
    QTest::newRow("open row, delete right") << u"No"_s << u"NEDP"_s << false << true;
    QTest::newRow("open row, lower-case delete right") << u"No"_s << u" d "_s << false << true;
    QTest::newRow("open row, no delete right, was enabled") << u"No"_s << u"NEP"_s << true << true;
    QTest::newRow("open row, no delete right, was disabled") << u"No"_s << u"NEP"_s << false << false;
    QTest::newRow("open row, ADMIN") << u"No"_s << u"ADMIN"_s << false << false;
    QTest::newRow("open row, no rights") << u"No"_s << QString() << false << false;
    QTest::newRow("flag compared exactly") << u"yes"_s << u"NEDP"_s << false << true;
}

void TestModuleRights::markCancelledRowsDeleteRule()
{
    QFETCH(QString, currentFlag);
    QFETCH(QString, rights);
    QFETCH(bool, enabledBefore);
    QFETCH(bool, enabledAfter);

    moduleContext().strFunctionRights = rights;
    FlexGrid grid;
    fillBrowseGrid(grid, {currentFlag, u"Yes"_s});
    grid.setRow(1);
    QObject cmdDelete;
    cmdDelete.setProperty("enabled", enabledBefore);
    MarkCancelledRows(grid, &cmdDelete);
    QCOMPARE(cmdDelete.property("enabled").toBool(), enabledAfter);

    // On an open row, Delete is granted exactly when the rights test grants it.
    if (currentFlag != u"Yes"_s && !enabledBefore) {
        // Reached only when the button started disabled, since a button left enabled without the
        // right would not agree with fnUSerRights.
        QString letter = u"D"_s;
        QCOMPARE(fnUSerRights(letter), enabledAfter);
    }
}

void TestModuleRights::markCancelledRowsOnPlaceholderGrid()
{
    // One data row with an empty id and an empty flag: the current row stays 1, the selection
    // still spans to column 4 and the flag cell keeps the normal colour.
    moduleContext().strFunctionRights = u"D"_s;
    FlexGrid grid;
    fillBrowseGrid(grid, {QString()});
    grid.setTextMatrix(1, 0, QString());
    QObject cmdDelete;
    cmdDelete.setProperty("enabled", false);
    MarkCancelledRows(grid, &cmdDelete);
    QCOMPARE(grid.row(), 1);
    QCOMPARE(grid.colSel(), 4);
    QCOMPARE(grid.cellForeColorAt(1, 4), FlexGrid::SystemWindowText);
}

void TestModuleRights::markCancelledRowsLargeGrid()
{
    moduleContext().strFunctionRights = u"NEDP"_s;
    // Every seventh of 40000 rows is cancelled, giving 5714 such rows and 28570 cells at 255; the
    // current row 3 is open and D is granted, so Delete is expected enabled.
    const int count = 40000;
    QStringList flags;
    flags.reserve(count);
    for (int i = 1; i <= count; ++i)
        flags.append(i % 7 == 0 ? u"Yes"_s : u"No"_s);
    FlexGrid grid;
    fillBrowseGrid(grid, flags);
    grid.setRow(3);
    QObject cmdDelete;
    cmdDelete.setProperty("enabled", false);

    MarkCancelledRows(grid, &cmdDelete);

    QCOMPARE(cmdDelete.property("enabled").toBool(), true);
    int redCells = 0;
    for (int row = 1; row < grid.rows(); ++row) {
        for (int col = 0; col < grid.cols(); ++col) {
            const bool red = grid.cellForeColorAt(row, col) == 255;
            QCOMPARE(red, row % 7 == 0);
            redCells += red ? 1 : 0;
        }
    }
    QCOMPARE(redCells, (count / 7) * 5);
    // Row 0 is the header, so the last data row is numbered count.
    QCOMPARE(grid.row(), count);
    QCOMPARE(grid.topRow(), count);
    QCOMPARE(grid.rowSel(), count);
    QCOMPARE(grid.colSel(), 4);
}

void TestModuleRights::markCancelledRowsNarrowGridRaises()
{
    // Three columns are fewer than the five the routine reads; error 381 is expected.
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(3);
    QObject cmdDelete;
    QCOMPARE(test::errorOf([&] { MarkCancelledRows(grid, &cmdDelete); }), 381);
}

void TestModuleRights::userName_data()
{
    QTest::addColumn<qint32>("userId");
    QTest::addColumn<QString>("name");
    QTest::newRow("known user") << 7 << u"Ahmed Rashid"_s;
    QTest::newRow("user of another shop") << 8 << u"Fatima Noor"_s;
    QTest::newRow("no such user") << 99 << QString();
    QTest::newRow("negative id") << -1 << QString();
}

void TestModuleRights::userName()
{
    QFETCH(qint32, userId);
    QFETCH(QString, name);
    Connection &con = *moduleContext().adocon;
    // init gives a fresh context, so the users are added on every run of this test; the name is
    // looked up by id whatever the shop, and an unknown or negative id gives an empty string.
    test::exec(con, u"insert into lousers (userid, shopid, username) values (?, ?, ?)"_s, {7, 1, u"Ahmed Rashid"_s});
    test::exec(con, u"insert into lousers (userid, shopid, username) values (?, ?, ?)"_s, {8, 2, u"Fatima Noor"_s});
    QCOMPARE(fnGetUserName(userId), name);
}

void TestModuleRights::inStr_data()
{
    QTest::addColumn<QString>("sought");
    QTest::addColumn<QString>("searched");
    QTest::addColumn<bool>("found");
    // A case-sensitive search for the whole sought text: an empty searched text, or a sought text
    // longer than it, gives false.
    QTest::newRow("empty searched text") << u"D"_s << QString() << false;
    QTest::newRow("letter in rights") << u"D"_s << u"NEDP"_s << true;
    QTest::newRow("case matters") << u"d"_s << u"NEDP"_s << false;
    QTest::newRow("not present") << u"X"_s << u"NEDP"_s << false;
    QTest::newRow("two letters") << u"ED"_s << u"NEDP"_s << true;
    QTest::newRow("longer than searched") << u"NEDPX"_s << u"NEDP"_s << false;
}

void TestModuleRights::inStr()
{
    QFETCH(QString, sought);
    QFETCH(QString, searched);
    QFETCH(bool, found);
    // The first argument is the text looked for and the second the text searched.
    QCOMPARE(fnInStr(sought, searched), found);
}

QTEST_GUILESS_MAIN(TestModuleRights)
#include "tst_module_rights.moc"
