// clsGridKit: per-user column widths of a grid.

#include "ServicesTestDb.h"

#include "platform/FlexGrid.h"
#include "services/clsGridKit.h"

#include <QtTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// The browse grid as its layout leaves it: hidden id column, four visible columns.
void shapeGrid(FlexGrid &grid, const QString &name = u"flexMaster"_s)
{
    // The object name is the key that stored rows are matched on: the flexOther row in
    // fnGridSettingsAppliesStoredWidths never reaches a grid shaped as flexMaster.
    grid.setObjectName(name);
    grid.setRows(2);
    grid.setCols(5);
    // Column 0 has width 0 because it is the hidden id column. The tests expect it to stay 0 after
    // loading, and expect it never to be written to GridLayout.
    const QList<int> widths{0, 1000, 1200, 1300, 1400};
    for (int c = 0; c < widths.size(); ++c)
        grid.setColWidth(c, widths[c]);
}

QList<int> widthsOf(const FlexGrid &grid)
{
    QList<int> widths;
    for (int c = 0; c < grid.cols(); ++c)
        widths << grid.colWidth(c);
    return widths;
}

} // namespace

class TestGridKit : public QObject {
    Q_OBJECT
private:
    std::shared_ptr<SqliteConnection> m_db;
    std::shared_ptr<Connection> m_con;

    // Writes one GridLayout row straight to the database without clsGridKit, so the loading side
    // is tested on its own data.
    void store(int user, int company, const QString &grid, int col, int width)
    {
        m_db->execute(u"insert into GridLayout(userid, companyid, gridname, colindex, colwidth) values(?, ?, ?, ?, ?)"_s,
                      {user, company, grid, col, width});
    }

private slots:
    void init()
    {
        // init runs before every test, so each test starts on a fresh migrated database. m_con
        // shares ownership of that same connection through its base type.
        m_db = test::migratedDatabase();
        m_con = m_db;
    }

    // Only rows for user 7, company 1 and flexMaster may apply, and only positive widths on
    // existing, visible columns. So column 1 becomes 2000, columns 3 and 4 keep 1300 and 1400, and
    // column 9 is skipped.
    void fnGridSettingsAppliesStoredWidths()
    {
        store(7, 1, u"flexMaster"_s, 0, 500);   // hidden column: stays hidden
        store(7, 1, u"flexMaster"_s, 1, 2000);
        store(7, 1, u"flexMaster"_s, 3, 0);     // no width of 0 from the store
        store(7, 1, u"flexMaster"_s, 4, -5);
        store(7, 1, u"flexMaster"_s, 9, 800);   // no such column
        store(8, 1, u"flexMaster"_s, 2, 3333);  // another user
        store(7, 2, u"flexMaster"_s, 2, 4444);  // another company
        store(7, 1, u"flexOther"_s, 2, 5555);   // another grid

        FlexGrid grid;
        shapeGrid(grid);
        const Connection *before = m_con.get();
        clsGridKit().fnGridSettings(7, 1, grid, m_con);

        QCOMPARE(widthsOf(grid), (QList<int>{0, 2000, 1200, 1300, 1400}));
        // The call must leave the caller's shared pointer on the same connection object.
        QCOMPARE(m_con.get(), before);
    }

    void savedWidthsComeBack()
    {
        FlexGrid grid;
        shapeGrid(grid);
        grid.setColWidth(2, 2222);
        clsGridKit kit;
        // The first save writes one row for each visible column (columns 1 to 4), with 2222 for
        // column 2.
        kit.saveGridSettings(7, 1, grid, *m_con);
        grid.setColWidth(3, 3333);
        kit.saveGridSettings(7, 1, grid, *m_con); // second save updates the stored rows

        FlexGrid fresh;
        shapeGrid(fresh);
        kit.fnGridSettings(7, 1, fresh, m_con);
        QCOMPARE(widthsOf(fresh), (QList<int>{0, 1000, 2222, 3333, 1400}));
        // The hidden column is never saved.
        QCOMPARE(test::scalar(*m_con, u"select count(*) from GridLayout where colindex = 0"_s).toInt(), 0);
        // There are 4 rows, not 8, so the second save updated the first save's rows instead of
        // adding new ones.
        QCOMPARE(test::scalar(*m_con, u"select count(*) from GridLayout"_s).toInt(), 4);
    }

    void noStoredLayoutChangesNothing()
    {
        FlexGrid grid;
        shapeGrid(grid);
        clsGridKit().fnGridSettings(7, 1, grid, m_con);
        // With no stored rows the widths that shapeGrid set stay as they are.
        QCOMPARE(widthsOf(grid), (QList<int>{0, 1000, 1200, 1300, 1400}));
    }

    void failuresAreRaised()
    {
        FlexGrid grid;
        shapeGrid(grid);
        std::shared_ptr<Connection> none;
        // An empty pointer and a connection that was never opened both raise ModuleError.
        QVERIFY_THROWS_EXCEPTION(ModuleError, clsGridKit().fnGridSettings(7, 1, grid, none));
        std::shared_ptr<Connection> unopened = makeUnopenedConnection();
        QVERIFY_THROWS_EXCEPTION(ModuleError, clsGridKit().fnGridSettings(7, 1, grid, unopened));
        // Neither failure touched the grid's widths.
        QCOMPARE(widthsOf(grid), (QList<int>{0, 1000, 1200, 1300, 1400}));
    }
};

QTEST_GUILESS_MAIN(TestGridKit)
#include "tst_services_gridkit.moc"
