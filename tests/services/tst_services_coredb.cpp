// clsCoreDb: lookups, next numbers and list filling over an in-memory database.

#include "ServicesTestDb.h"

#include "platform/ListView.h"
#include "services/clsCoreDb.h"

#include <QtTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// A list laid out like the editor's: eight columns.
void addEightColumns(ListView &list)
{
    // Eight headers match what itemRow reads back (column 0 text plus subitems 1 to 7) and the
    // eight expressions PopulateListview is given; no check looks at the width of 1000.
    for (int c = 0; c < 8; ++c)
        list.addColumnHeader(u"Col "_s + QString::number(c), 1000);
}

// A result that fails on reaching a given row, as a connection dropping mid-read does.
class BreakingRecordset : public Recordset {
public:
    // failingRow counts from 1 like m_row: a value of 4 lets rows 1 to 3 be read and throws on the
    // fourth.
    explicit BreakingRecordset(int failingRow) : m_failingRow(failingRow) {}
    // The end is never reported, so a fill over this result can only stop through the exception
    // field raises.
    bool eof() const override { return false; }
    void moveNext() override { ++m_row; }
    void moveFirst() override { m_row = 1; }
    int fieldCount() const override { return 1; }
    QString fieldName(int) const override { return u"code"_s; }
    // Row n yields "C" followed by n, so the code column reads C1, C2, ...; once m_row reaches
    // m_failingRow every read throws the CommandFailed error a lost connection gives.
    QVariant field(int) const override
    {
        if (m_row >= m_failingRow)
            throw ModuleError(ErrorNumber::CommandFailed, u"test"_s, u"connection lost"_s);
        return QString(u"C"_s + QString::number(m_row));
    }
    // Named reads go to column 0, so whatever expression the fill asks for gets the same code
    // value or the same throw.
    QVariant field(QStringView) const override { return field(0); }
    // -1 gives no row total, so nothing about the count can be learnt before reading.
    int recordCount() override { return -1; }
    void addNew() override {}
    void setField(QStringView, const QVariant &) override {}
    void update() override {}
    void close() override {}

private:
    int m_failingRow;
    int m_row = 1;
};

// Opens ignore the SQL and the parameters, and each returns a new BreakingRecordset failing at the
// same row; commands and transactions do nothing, so only reading rows can fail.
class BreakingConnection : public Connection {
public:
    explicit BreakingConnection(int failingRow) : m_failingRow(failingRow) {}
    bool isOpen() const override { return true; }
    int execute(const QString &, const QVariantList &) override { return 0; }
    std::unique_ptr<Recordset> open(const QString &, CursorType, LockType, const QVariantList &) override
    {
        return std::make_unique<BreakingRecordset>(m_failingRow);
    }
    int beginTrans() override { return 1; }
    void commitTrans() override {}
    void rollbackTrans() override {}
    int transactionLevel() const override { return 0; }
    void setCommandTimeout(int) override {}
    int commandTimeout() const override { return 30; }
    QVariant callProcedure(const QString &, const QVariantList &) override { return {}; }

private:
    int m_failingRow;
};

} // namespace

// init runs before every test function and every data row, so each case starts from a freshly
// migrated database; m_con is the same shared connection placed in m_db.adocon, which lets tests
// write rows directly and read them back through clsCoreDb.
class TestCoreDb : public QObject {
    Q_OBJECT
private:
    std::shared_ptr<SqliteConnection> m_con;
    clsCoreDb m_db;

    // Items are counted from 1, as callers pass i + 1; the row is the item's own text followed by
    // subitems 1 to 7.
    QStringList itemRow(const ListView &list, int item) const
    {
        QStringList row{list.itemText(item)};
        for (int c = 1; c <= 7; ++c)
            row << list.subItem(item, c);
        return row;
    }

private slots:
    void init()
    {
        // A new connection per case, so rows inserted by one test or data row never reach the
        // next.
        m_con = test::migratedDatabase();
        // User 2 exists in shops 10 and 20, so a lookup by userid alone matches two rows and the
        // cases below add shopid; shop 10 holds two users, which gives count(*) = 2.
        const QVariantList users{1, 10, QStringLiteral("Anne"), 2, 10, QStringLiteral("Bob"), 2, 20,
                                 QStringLiteral("Bea O'Hara")};
        m_con->execute(QStringLiteral("insert into lousers(userid, shopid, username) values(?, ?, ?), (?, ?, ?), (?, ?, ?)"),
                       users);
        // tstock is created with a native statement and holds no rows until populateListview
        // inserts them.
        m_con->executeNative(QStringLiteral("create table tstock(itemid integer, code text, name text,"
                                            " qty decimal(18,3), unit text, note text)"));
        // A fresh clsCoreDb drops any strTableName or other state a previous case set, before it
        // is given the new connection.
        m_db = clsCoreDb();
        m_db.adocon = m_con;
    }

    // The table text may carry its own where, and the condition is then joined to it whatever the
    // case of WHERE; e.g. "LOUSERS where userid=2" with " shopid = 10" leaves only user 2 of shop
    // 10.
    void fnreturnfield_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QVariant>("expected"); // invalid: a null answer

        QTest::newRow("condition") << "lousers" << "username" << " userid=2 and shopid=20" << QVariant(u"Bea O'Hara"_s);
        QTest::newRow("table carries its where") << "LOUSERS where userid=1 and shopid = 10" << "username" << ""
                                                  << QVariant(u"Anne"_s);
        QTest::newRow("own where joined with condition") << "LOUSERS where userid=2" << "username" << " shopid = 10"
                                                         << QVariant(u"Bob"_s);
        QTest::newRow("upper-case WHERE joined") << "lousers WHERE userid=2" << "username" << " shopid=20"
                                                 << QVariant(u"Bea O'Hara"_s);
        // count(*) over shop 10 counts users 1 and 2; the next row counts user 2 in both shops;
        // both come to 2.
        QTest::newRow("expression") << "lousers" << "count(*)" << " shopid=10" << QVariant(2);
        QTest::newRow("expression, own where") << "Lousers where userid=2" << "count(*)" << "" << QVariant(2);
        QTest::newRow("no row") << "lousers" << "username" << " userid=99" << QVariant();
        // The own where and the condition each match a row, but no row meets both, so the answer
        // is null.
        QTest::newRow("no row, own where") << "LOUSERS where userid=1" << "username" << " shopid = 20" << QVariant();
        // Two blanks are not empty, so the two-argument call is taken and the blank condition must
        // change nothing.
        QTest::newRow("blank condition ignored") << "lousers where userid=1" << "username" << "  " << QVariant(u"Anne"_s);
    }
    void fnreturnfield()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, condition);
        QFETCH(QVariant, expected);

        m_db.strTableName = table;
        // An empty condition picks the one-argument overload, so both overloads are driven over
        // the same tables.
        const QVariant value = condition.isEmpty() ? m_db.fnreturnfield(column) : m_db.fnreturnfield(column, condition);
        // Values are compared as text, so the integer from count(*) matches the expected 2 however
        // it is typed.
        if (!expected.isValid()) {
            QVERIFY2(value.isNull(), qPrintable(value.toString()));
        } else {
            QVERIFY(!value.isNull());
            QCOMPARE(value.toString(), expected.toString());
        }
    }

    void fnreturnfieldNullValueIsNull()
    {
        // The row exists but its column is NULL, so the answer must be null just as when no row
        // matches.
        m_con->execute(QStringLiteral("insert into LOsSettings(shopid, sNoofBackDays) values(?, ?)"), {10, QVariant()});
        m_db.strTableName = QStringLiteral("LOsSettings");
        QVERIFY(m_db.fnreturnfield(QStringLiteral("sNoofBackDays"), QStringLiteral(" shopid=10")).isNull());
    }

    // Without a connection object the error is ObjectNotSet; with one, the unknown column makes
    // the engine fail and CommandFailed is raised.
    void failuresAreRaised_data()
    {
        QTest::addColumn<bool>("withConnection");
        QTest::addColumn<qint32>("number");
        QTest::newRow("no connection object") << false << ErrorNumber::ObjectNotSet;
        QTest::newRow("unknown column") << true << ErrorNumber::CommandFailed;
    }
    void failuresAreRaised()
    {
        QFETCH(bool, withConnection);
        QFETCH(qint32, number);
        // Resetting adocon leaves m_db with no connection; init restores one for the next row.
        if (!withConnection)
            m_db.adocon.reset();
        m_db.strTableName = QStringLiteral("lousers");
        try {
            m_db.fnreturnfield(QStringLiteral("nosuchcolumn"));
            // Reached only when the lookup returns instead of throwing.
            QFAIL("no error raised");
        } catch (const ModuleError &e) {
            QCOMPARE(e.number(), number);
        }
    }

    // The next number is the column's maximum plus one, or 1 when nothing matches: users top out
    // at 2, giving 3; shop 10 with userid < 2 leaves a maximum of 1, giving 2; shop 99 has no
    // rows, giving 1.
    void fnGetNextMaxNo_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<qint32>("expected");
        QTest::newRow("empty table") << "LOsShopDamageClearingHeader" << "dchclearingID" << 1;
        QTest::newRow("filled table") << "lousers" << "userid" << 3;
        QTest::newRow("table with its own where") << "lousers where shopid=10 and userid < 2" << "userid" << 2;
        QTest::newRow("where without a row") << "lousers where shopid=99" << "userid" << 1;
    }
    void fnGetNextMaxNo()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(qint32, expected);
        m_db.strTableName = table;
        const QVariant next = m_db.fnGetNextMaxNo(column);
        QCOMPARE(next.toInt(), expected);
    }

    // Each of the eight expressions fills one column: slno in any case gives the running number 1,
    // 2, ..., an empty one leaves the cell null, and any other is read from the row; qty > 0 drops
    // Cheese, and 2.5 and 1.0 show as "2.5" and "1".
    void populateListview_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("expressions");
        QTest::addColumn<QList<QStringList>>("expected");

        const QStringList standard{u"slno"_s, u"code"_s, u"name"_s, u"qty"_s,
                                   u"qty"_s, u"note"_s, u"itemid"_s, u"unit"_s};
        QTest::newRow("slno, nulls, eight columns")
            << "qty > 0 order by itemid" << standard
            << QList<QStringList>{
                   {u"1"_s, u"A1"_s, u"Apple 'red'"_s, u"2.5"_s, u"2.5"_s, u"note"_s, u"1"_s, u"kg"_s},
                   {u"2"_s, u"B2"_s, u"Bread"_s, u"1"_s, u"1"_s, QString(), u"3"_s, QString()}};
        // slno may sit in any column and more than once; each gives 1 for the single row.
        QTest::newRow("slno elsewhere, upper case")
            << "itemid = 3" << QStringList{u"code"_s, u"SLNO"_s, u"name"_s, u""_s, u""_s, u""_s, u""_s, u"slno"_s}
            << QList<QStringList>{{u"B2"_s, u"1"_s, u"Bread"_s, QString(), QString(), QString(), QString(), u"1"_s}};
        // No rows means an empty list, the left-over item included.
        QTest::newRow("condition without rows") << "qty > 100" << standard << QList<QStringList>{};
        // With no condition all three rows come back in itemid order 1, 2, 3, which is also their
        // insertion order.
        QTest::newRow("no condition") << "" << QStringList{u"slno"_s, u"code"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s}
                                      << QList<QStringList>{{u"1"_s, u"A1"_s, QString(), QString(), QString(), QString(), QString(), QString()},
                                                            {u"2"_s, u"C3"_s, QString(), QString(), QString(), QString(), QString(), QString()},
                                                            {u"3"_s, u"B2"_s, QString(), QString(), QString(), QString(), QString(), QString()}};
    }
    void populateListview()
    {
        QFETCH(QString, condition);
        QFETCH(QStringList, expressions);
        QFETCH(QList<QStringList>, expected);

        // Inserted in every run because init gives each data row an empty tstock; Cheese has qty
        // 0, and Bread has a null unit and note.
        m_con->execute(QStringLiteral("insert into tstock(itemid, code, name, qty, unit, note) values"
                                      "(?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, ?), (?, ?, ?, ?, ?, ?)"),
                       {1, u"A1"_s, u"Apple 'red'"_s, 2.5, u"kg"_s, u"note"_s,
                        2, u"C3"_s, u"Cheese"_s, 0.0, u"pc"_s, QVariant(),
                        3, u"B2"_s, u"Bread"_s, 1.0, QVariant(), QVariant()});
        ListView list;
        addEightColumns(list);
        list.addItem(QStringLiteral("left over")); // emptied by the fill
        m_db.PopulateListview(list, QStringLiteral("tstock"), condition, expressions[0], expressions[1],
                              expressions[2], expressions[3], expressions[4], expressions[5], expressions[6],
                              expressions[7]);
        // The count alone shows the left-over item was removed, since no expected list holds it.
        QCOMPARE(list.itemCount(), int(expected.size()));
        // List items start at 1, expected rows at 0.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(itemRow(list, i + 1), expected[i]);
    }

    // The unknown column in the condition makes the query fail, and the fill must pass that on as
    // ModuleError.
    void populateListviewFailureRaised()
    {
        ListView list;
        addEightColumns(list);
        QString condition = QStringLiteral("nosuchcolumn = 1");
        QVERIFY_THROWS_EXCEPTION(ModuleError,
                                 m_db.PopulateListview(list, QStringLiteral("tstock"), condition, u"slno"_s,
                                                       u"code"_s, u""_s, u""_s, u""_s, u""_s, u""_s, u""_s));
    }

    // With failingRow n, rows 1 to n - 1 are read before the throw: none, three, or 9999.
    void populateListviewKeepsRowsReadBeforeAFailure_data()
    {
        QTest::addColumn<int>("failingRow");
        QTest::newRow("first row") << 1;
        QTest::newRow("within the first batch") << 4;
        QTest::newRow("after several batches") << 10000;
    }
    void populateListviewKeepsRowsReadBeforeAFailure()
    {
        QFETCH(int, failingRow);
        ListView list;
        addEightColumns(list);
        // The connection is swapped after init, so the table name t and the empty condition never
        // reach a database.
        m_db.adocon = std::make_shared<BreakingConnection>(failingRow);
        QString condition;
        QVERIFY_THROWS_EXCEPTION(ModuleError,
                                 m_db.PopulateListview(list, u"t"_s, condition, u"slno"_s, u"code"_s, u""_s, u""_s,
                                                       u""_s, u""_s, u""_s, u""_s));
        // Rows added before the failure stay; e.g. failingRow 4 leaves three items, the last
        // showing slno "3" and code "C3".
        QCOMPARE(list.itemCount(), failingRow - 1);
        // With failingRow 1 there is no item to inspect.
        if (failingRow > 1) {
            QCOMPARE(list.itemText(failingRow - 1), QString::number(failingRow - 1));
            QCOMPARE(list.subItem(failingRow - 1, 1), u"C"_s + QString::number(failingRow - 1));
        }
    }

    // When column 0 holds the numbers 1 to n, removing the selected item lowers every number above
    // the removed one by one, each staying on its row: "3","1","2" losing "1" becomes "2","1".
    // Letters or a gap such as 1,2,5 leave the texts as they were, and selection 0 removes
    // nothing.
    void fnDeleteListview_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("middle of running numbers") << QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s} << 2
                                                   << QStringList{u"1"_s, u"2"_s, u"3"_s};
        QTest::newRow("last") << QStringList{u"1"_s, u"2"_s} << 2 << QStringList{u"1"_s};
        QTest::newRow("only item") << QStringList{u"1"_s} << 1 << QStringList{};
        QTest::newRow("numbers out of order keep their rows") << QStringList{u"3"_s, u"1"_s, u"2"_s} << 2
                                                              << QStringList{u"2"_s, u"1"_s};
        QTest::newRow("not running numbers: left alone") << QStringList{u"A"_s, u"B"_s, u"C"_s} << 1
                                                         << QStringList{u"B"_s, u"C"_s};
        QTest::newRow("gap: left alone") << QStringList{u"1"_s, u"2"_s, u"5"_s} << 1
                                         << QStringList{u"2"_s, u"5"_s};
        QTest::newRow("nothing selected") << QStringList{u"1"_s, u"2"_s} << 0 << QStringList{u"1"_s, u"2"_s};
    }
    void fnDeleteListview()
    {
        QFETCH(QStringList, texts);
        QFETCH(int, selected);
        QFETCH(QStringList, expected);

        ListView list;
        addEightColumns(list);
        for (const QString &t : texts) {
            const int item = list.addItem(t);
            // Subitem 2 records each row's original text, so the rows can still be told apart
            // after renumbering.
            list.setSubItem(item, 2, u"row "_s + t);
        }
        list.setSelectedIndex(selected);
        m_db.fnDeleteListview(true, list, true);

        QStringList after;
        for (int i = 1; i <= list.itemCount(); ++i)
            after << list.itemText(i);
        QCOMPARE(after, expected);

        // The remaining rows are the ones not selected, in their order.
        QStringList rows;
        for (int i = 1; i <= list.itemCount(); ++i)
            rows << list.subItem(i, 2);
        QStringList expectedRows;
        // The expected rows skip the selected position and keep the rest in order, so both content
        // and order are checked.
        for (int i = 0; i < texts.size(); ++i)
            if (i + 1 != selected)
                expectedRows << u"row "_s + texts[i];
        QCOMPARE(rows, expectedRows);
    }

    // Text order puts "10" right after "1", so the item holding "2" is the third, not the second;
    // the test finds it by its text once sorted.
    void fnDeleteListviewOnSortedList()
    {
        // Sorted by the number's text ("1", "10", "2", ...): the removal renumbers and every
        // row keeps its own content.
        ListView list;
        addEightColumns(list);
        for (int n = 1; n <= 10; ++n) {
            const int item = list.addItem(QString::number(n));
            list.setSubItem(item, 1, u"row "_s + QString::number(n));
        }
        // Sorting is switched on after all ten items exist, which moves them out of insertion
        // order.
        list.setSortKey(0);
        list.setSorted(true);
        int itemOfTwo = 0;
        for (int i = 1; i <= list.itemCount(); ++i)
            if (list.itemText(i) == u"2"_s)
                itemOfTwo = i;
        QVERIFY(itemOfTwo > 0);
        list.setSelectedIndex(itemOfTwo);
        m_db.fnDeleteListview(true, list, true);

        // After "2" is removed, 3 to 10 drop to 2 to 9, leaving nine items numbered 1 to 9, each
        // still showing the row text it was added with: n + 1 for n of 2 and above.
        QCOMPARE(list.itemCount(), 9);
        QSet<int> numbers;
        for (int i = 1; i <= list.itemCount(); ++i) {
            const int n = list.itemText(i).toInt();
            numbers.insert(n);
            QCOMPARE(list.subItem(i, 1), u"row "_s + QString::number(n >= 2 ? n + 1 : n));
        }
        QCOMPARE(numbers.size(), 9);
        // No number fell to 0, and 10 no longer appears because it was renumbered to 9.
        QVERIFY(!numbers.contains(0) && !numbers.contains(10));
    }
};

QTEST_GUILESS_MAIN(TestCoreDb)
#include "tst_services_coredb.moc"
