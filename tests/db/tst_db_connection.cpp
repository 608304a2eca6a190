// The SQLite connection: values in and out, results, transactions, failures and editing.

#include "database/sqlite/SqliteConnection.h"

#include <QtTest>

#include <QTemporaryDir>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// Runs action and returns the number of the ModuleError it throws, or 0 when it returns normally;
// when description is given it also receives the error's text. Exceptions of any other type are
// not caught and reach the test framework, so the test fails instead of reading 0.
qint32 errorOf(const std::function<void()> &action, QString *description = nullptr)
{
    try {
        action();
    } catch (const ModuleError &e) {
        if (description)
            *description = e.description();
        return e.number();
    }
    // 0 also means "no error", so callers that accept any failure check for a nonzero number
    // rather than a particular one.
    return 0;
}

// Reads the first column of the first row of a count(*) query. The table name is joined into the
// text because SQL cannot bind a table name as a parameter, so callers pass fixed names only.
int count(Connection &db, const QString &table)
{
    return db.open(u"select count(*) from "_s + table)->field(0).toInt();
}

} // namespace

// Qt Test runs each private slot as a test and calls init before every test and every data row, so
// each case starts on a fresh database.
class TestDbConnection : public QObject {
    Q_OBJECT
private slots:
    void init();
    void parametersStoredVerbatim_data();
    void parametersStoredVerbatim();
    void valuesReadTyped_data();
    void valuesReadTyped();
    void fieldsByNameAndAtEnd();
    void cursors();
    void sameStatementOpenTwice();
    void transactionsRollBack_data();
    void transactionsRollBack();
    void guardRollsBackOnException();
    void transactionWithoutBegin();
    void failuresCarryNumbers_data();
    void failuresCarryNumbers();
    void busyDatabaseWaitsThenFails();
    void editableRecordsetAddsAndChanges();
    void editableRecordsetBeforeReading();
    void readOnlyResultRefusesEdits();
    void openFailures_data();
    void openFailures();
    void unopenedConnectionRefusesEverything();

private:
    // Replaced in every init; the shared_ptr releases the previous connection when it is
    // reassigned.
    std::shared_ptr<SqliteConnection> m_db;
};

void TestDbConnection::init()
{
    m_db = SqliteConnection::openInMemory();
    // name is case-blind and unique, which later tests rely on: 'CHANGED' collides with 'changed',
    // and a second 'inner' fails in the guard test. qty is NOT NULL with default 0, so a row added
    // without qty still gets a value.
    m_db->execute(u"create table T (id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE, qty DECIMAL(18,3) NOT NULL "
                  "DEFAULT 0, d DATETIME, n INTEGER, r REAL, UNIQUE(name))"_s);
}

void TestDbConnection::parametersStoredVerbatim_data()
{
    // Each row is a text that would break or change a statement if it were pasted into the SQL
    // instead of bound.
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophes") << u"O'Brien's 'shop'"_s;
    QTest::newRow("statement") << u"x'); delete from T; --"_s;
    QTest::newRow("marks and functions") << u"? isnull(a,b) '20230301' /* c */"_s;
    QTest::newRow("unicode") << u"Grüße – ½ kg"_s;
    QTest::newRow("empty") << u""_s;
    QTest::newRow("blanks kept") << u"  a  "_s;
}

void TestDbConnection::parametersStoredVerbatim()
{
    QFETCH(QString, text);
    // Row 1 is in place first, so a final count of 2 shows the bound text added one row and
    // removed none, even the text that carries a delete.
    m_db->execute(u"insert into T (id, name) values (1, 'keep')"_s);
    // execute returns the number of rows changed, here 1.
    QCOMPARE(m_db->execute(u"insert into T (id, name) values (?, ?)"_s, {2, text}), 1);
    // The lookup binds the same text. name is NOCASE, so a case change would still match; the
    // field comparison below checks the exact characters.
    auto rs = m_db->open(u"select name from T where name = ?"_s, CursorType::ForwardOnly, LockType::ReadOnly, {text});
    QVERIFY(!rs->eof());
    QCOMPARE(rs->field(0).toString(), text);
    QCOMPARE(count(*m_db, u"T"_s), 2);
}

void TestDbConnection::valuesReadTyped_data()
{
    // Each row stores a value in one column and expects a value and type back. For example, 5 in
    // the DECIMAL qty column comes back as double 5.0, true in n comes back as int 1, and a plain
    // date comes back as a date-time at midnight.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("integer") << u"n"_s << QVariant(5) << QVariant(5);
    QTest::newRow("big integer") << u"n"_s << QVariant(qint64(5000000000)) << QVariant(qint64(5000000000));
    QTest::newRow("decimal whole") << u"qty"_s << QVariant(5) << QVariant(5.0);
    QTest::newRow("decimal") << u"qty"_s << QVariant(2.5) << QVariant(2.5);
    QTest::newRow("real") << u"r"_s << QVariant(0.1) << QVariant(0.1);
    QTest::newRow("text") << u"name"_s << QVariant(u"x"_s) << QVariant(u"x"_s);
    QTest::newRow("null") << u"name"_s << QVariant() << QVariant();
    QTest::newRow("bool") << u"n"_s << QVariant(true) << QVariant(1);
    const QDateTime stamp(QDate(2023, 3, 1), QTime(10, 5, 7));
    QTest::newRow("date-time") << u"d"_s << QVariant(stamp) << QVariant(stamp);
    QTest::newRow("date") << u"d"_s << QVariant(QDate(2023, 3, 1)) << QVariant(QDateTime(QDate(2023, 3, 1), QTime(0, 0)));
    // Text shaped like a stored date-time in column d reads back as QDateTime, while text that
    // does not parse, such as "soon", stays a string.
    QTest::newRow("date text") << u"d"_s << QVariant(u"2023-03-01 10:05:07"_s) << QVariant(stamp);
    QTest::newRow("text in date column") << u"d"_s << QVariant(u"soon"_s) << QVariant(u"soon"_s);
}

void TestDbConnection::valuesReadTyped()
{
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);
    // Only the value is bound; the column name is joined into the text.
    m_db->execute(u"insert into T (id, "_s + column + u") values (1, ?)"_s, {stored});
    // The view repeats every check through V, so a column read through the view must produce the
    // same type as the same column read from T.
    m_db->execute(u"create view V as select * from T"_s);
    for (const QString &source : {u"T"_s, u"V"_s}) {
        // Both cursor kinds must return the same value and type.
        for (CursorType cursor : {CursorType::ForwardOnly, CursorType::Keyset}) {
            auto rs = m_db->open(u"select "_s + column + u" from "_s + source, cursor);
            const QVariant v = rs->field(0);
            // A null expectation needs an invalid QVariant; the type and equality checks are
            // skipped for it.
            if (!expected.isValid()) {
                QVERIFY(!v.isValid());
                continue;
            }
            // typeId is compared first because QVariant equality compares numbers across types, so
            // int 5 would otherwise pass where double 5.0 is expected.
            QCOMPARE(v.typeId(), expected.typeId());
            QCOMPARE(v, expected);
            // Date-times are also checked field by field, because QDateTime equality compares
            // instants and would accept different wall times in different zones.
            if (expected.typeId() == QMetaType::QDateTime) {
                // Same wall time, and written back it is stored as it was read.
                QCOMPARE(v.toDateTime().date(), expected.toDateTime().date());
                QCOMPARE(v.toDateTime().time(), expected.toDateTime().time());
                QCOMPARE(SqliteConnection::storedText(v), SqliteConnection::storedText(expected));
            }
        }
    }
    // The stored form of a date is the one text form.
    if (stored.typeId() == QMetaType::QDateTime || stored.typeId() == QMetaType::QDate) {
        // typeof reports SQLite's storage class, so this checks that the date went in as text and
        // not as a number.
        auto rs = m_db->open(u"select typeof(d) || ':' || d from T"_s);
        QCOMPARE(rs->field(0).toString(), u"text:"_s + SqliteConnection::storedText(stored));
        // The pattern fixes that text to yyyy-MM-dd HH:mm:ss with no fraction or zone, e.g.
        // 2023-03-01 00:00:00 for the plain date row.
        QVERIFY(rs->field(0).toString().contains(QRegularExpression(u"^text:\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s)));
    }
}

void TestDbConnection::fieldsByNameAndAtEnd()
{
    m_db->execute(u"insert into T (id, name) values (1, 'a')"_s);
    auto rs = m_db->open(u"select id, name as ItemName from T"_s);
    // Lookup by name ignores case, so ITEMNAME and itemname both find the alias, while fieldName
    // returns the alias as it was written.
    QCOMPARE(rs->field(u"ITEMNAME").toString(), u"a"_s);
    QCOMPARE(rs->field(u"itemname").toString(), u"a"_s);
    QCOMPARE(rs->fieldName(1), u"ItemName"_s);
    QCOMPARE(errorOf([&] { rs->field(u"missing"); }), ErrorNumber::ItemNotFound);
    // An index past the last field (7, where there are 2) gives ItemNotFound, the same number as
    // an unknown name.
    QCOMPARE(errorOf([&] { rs->field(7); }), ErrorNumber::ItemNotFound);
    // There is only one row, so a single moveNext reaches eof.
    rs->moveNext();
    QVERIFY(rs->eof());
    // At eof, reading a field and moving again both give NoCurrentRecord. fieldCount still
    // answers, because it depends on the columns and not on the row.
    QCOMPARE(errorOf([&] { rs->field(0); }), ErrorNumber::NoCurrentRecord);
    QCOMPARE(errorOf([&] { rs->moveNext(); }), ErrorNumber::NoCurrentRecord);
    QCOMPARE(rs->fieldCount(), 2);

    // A keyset result with no rows starts at eof. There a name lookup reports NoCurrentRecord
    // rather than ItemNotFound, even though id is a real column.
    auto keyset = m_db->open(u"select id from T where id = 99"_s, CursorType::Keyset, LockType::ReadOnly);
    QVERIFY(keyset->eof());
    QCOMPARE(errorOf([&] { keyset->field(u"id"); }), ErrorNumber::NoCurrentRecord);
}

void TestDbConnection::cursors()
{
    for (int i = 1; i <= 3; ++i)
        m_db->execute(u"insert into T (id, name) values (?, ?)"_s, {i, u"n%1"_s.arg(i)});
    auto forward = m_db->open(u"select id from T order by id"_s);
    // A forward-only result does not know its row count and reports -1.
    QCOMPARE(forward->recordCount(), -1);
    forward->moveFirst(); // still on the first row: allowed
    forward->moveNext();
    // Once moveNext has left the first row, moveFirst must throw; any nonzero number is accepted.
    QVERIFY(errorOf([&] { forward->moveFirst(); }) != 0);

    // Keyset and static results hold all rows, so they report 3 and can return to the first row
    // after reaching eof.
    for (CursorType cursor : {CursorType::Keyset, CursorType::Static}) {
        auto rs = m_db->open(u"select id from T order by id"_s, cursor, LockType::Optimistic);
        QCOMPARE(rs->recordCount(), 3);
        QList<int> ids;
        for (; !rs->eof(); rs->moveNext())
            ids << rs->field(0).toInt();
        rs->moveFirst();
        QCOMPARE(rs->field(0).toInt(), 1);
        QCOMPARE(ids, (QList<int>{1, 2, 3}));
    }
}

void TestDbConnection::sameStatementOpenTwice()
{
    for (int i = 1; i <= 3; ++i)
        m_db->execute(u"insert into T (id, name) values (?, ?)"_s, {i, u"n%1"_s.arg(i)});
    const QString sql = u"select id from T order by id"_s;
    int pairs = 0;
    // Two results of the same SQL text are open at once on one connection. With 3 rows each, 3
    // outer times 3 inner gives 9 pairs, which checks that opening the inner result neither ends
    // nor moves the outer one.
    for (auto outer = m_db->open(sql); !outer->eof(); outer->moveNext()) {
        for (auto inner = m_db->open(sql); !inner->eof(); inner->moveNext()) {
            // The outer field is read while the inner result is open, so it must still be
            // readable.
            QVERIFY(outer->field(0).toInt() >= 1);
            ++pairs;
        }
    }
    QCOMPARE(pairs, 9);
}

void TestDbConnection::transactionsRollBack_data()
{
    // Steps: b begin, c commit, r rollback, digits insert that id.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QList<int>>("kept");
    // For example, "b1b2rc" begins, inserts 1, begins again, inserts 2, rolls back the inner level
    // (dropping 2) and commits the outer level, which keeps only 1.
    QTest::newRow("rollback") << u"b1r"_s << QList<int>{};
    QTest::newRow("commit") << u"b1c"_s << QList<int>{1};
    QTest::newRow("inner rolled back, outer committed") << u"b1b2rc"_s << QList<int>{1};
    // An inner commit does not make its rows permanent: rolling back the outer level still drops
    // both rows.
    QTest::newRow("inner committed, outer rolled back") << u"b1b2cr"_s << QList<int>{};
    QTest::newRow("three levels") << u"b1b2b3rcc"_s << QList<int>{1, 2};
    // A row inserted before any begin lies outside the transaction and survives the rollback.
    QTest::newRow("outside then rollback") << u"1b2r"_s << QList<int>{1};
}

void TestDbConnection::transactionsRollBack()
{
    QFETCH(QString, steps);
    QFETCH(QList<int>, kept);
    // beginTrans returns the new nesting depth, so the expected level follows every step and is
    // compared after each one.
    int expectedLevel = 0;
    for (QChar step : steps) {
        if (step == u'b') {
            QCOMPARE(m_db->beginTrans(), ++expectedLevel);
        } else if (step == u'c') {
            m_db->commitTrans();
            --expectedLevel;
        } else if (step == u'r') {
            m_db->rollbackTrans();
            --expectedLevel;
        } else {
            // Every other character is a digit: its value is the id and the character itself is
            // the name, so each row gets a different name.
            m_db->execute(u"insert into T (id, name) values (?, ?)"_s, {step.digitValue(), QString(step)});
        }
        QCOMPARE(m_db->transactionLevel(), expectedLevel);
    }
    QList<int> ids;
    for (auto rs = m_db->open(u"select id from T order by id"_s); !rs->eof(); rs->moveNext())
        ids << rs->field(0).toInt();
    QCOMPARE(ids, kept);
}

void TestDbConnection::guardRollsBackOnException()
{
    // The guard below opens a nested level inside an outer transaction that was begun by hand.
    m_db->beginTrans();
    m_db->execute(u"insert into T (id, name) values (1, 'outer')"_s);
    try {
        TransactionGuard guard(*m_db);
        m_db->execute(u"insert into T (id, name) values (2, 'inner')"_s);
        m_db->execute(u"insert into T (id, name) values (3, 'inner')"_s); // duplicate name
        guard.commit();
        QFAIL("the duplicate was accepted");
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), ErrorNumber::IntegrityViolation);
    }
    QCOMPARE(m_db->transactionLevel(), 1);
    QCOMPARE(count(*m_db, u"T"_s), 1);
    // Rolling back the outer level then removes row 1 as well, leaving 0 rows.
    m_db->rollbackTrans();
    QCOMPARE(count(*m_db, u"T"_s), 0);

    {
        // A guard begun with no outer transaction and then committed keeps its row and brings the
        // level back to 0.
        TransactionGuard guard(*m_db);
        m_db->execute(u"insert into T (id, name) values (4, 'kept')"_s);
        guard.commit();
    }
    QCOMPARE(count(*m_db, u"T"_s), 1);
    QCOMPARE(m_db->transactionLevel(), 0);
}

void TestDbConnection::transactionWithoutBegin()
{
    // With no transaction open, commit and rollback both throw CommandFailed, and the level stays
    // at 0 instead of going negative.
    QCOMPARE(errorOf([&] { m_db->commitTrans(); }), ErrorNumber::CommandFailed);
    QCOMPARE(errorOf([&] { m_db->rollbackTrans(); }), ErrorNumber::CommandFailed);
    QCOMPARE(m_db->transactionLevel(), 0);
}

void TestDbConnection::failuresCarryNumbers_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("message");
    // Row 1 with name 'a' is inserted before each case, so 'A' collides through the case-blind
    // unique name, and id 1 collides on the key.
    QTest::newRow("unique key") << u"insert into T (id, name) values (2, 'A')"_s << ErrorNumber::IntegrityViolation
                                << u"UNIQUE constraint failed"_s;
    QTest::newRow("primary key") << u"insert into T (id, name) values (1, 'b')"_s << ErrorNumber::IntegrityViolation
                                 << u"constraint failed"_s;
    QTest::newRow("not null") << u"insert into T (id, name, qty) values (3, 'c', null)"_s
                              << ErrorNumber::IntegrityViolation << u"NOT NULL"_s;
    QTest::newRow("syntax") << u"selec * from T"_s << ErrorNumber::CommandFailed << u"syntax error"_s;
    QTest::newRow("no table") << u"select * from Missing"_s << ErrorNumber::CommandFailed << u"no such table"_s;
    // convert is not a SQLite function; the connection must translate it and report 'a', which
    // cannot become an int, as CommandFailed.
    QTest::newRow("conversion") << u"select convert(int, name) from T"_s << ErrorNumber::CommandFailed
                                << u"Conversion failed"_s;
}

void TestDbConnection::failuresCarryNumbers()
{
    QFETCH(QString, sql);
    QFETCH(qint32, number);
    QFETCH(QString, message);
    m_db->execute(u"insert into T (id, name) values (1, 'a')"_s);
    // Each statement runs through both execute and open, and both paths must raise the same
    // number, source and text.
    for (bool asQuery : {false, true}) {
        try {
            if (asQuery)
                m_db->open(sql);
            else
                m_db->execute(sql);
            QFAIL("the statement did not fail");
        } catch (const ModuleError &e) {
            QCOMPARE(e.number(), number);
            QCOMPARE(e.source(), SqliteConnection::errorSource());
            // When the fragment is missing, QVERIFY2 prints the actual description.
            QVERIFY2(e.description().contains(message), qPrintable(e.description()));
        }
    }
    // Only the starting row remains after every failure, so a failed statement writes nothing.
    QCOMPARE(count(*m_db, u"T"_s), 1);
}

void TestDbConnection::busyDatabaseWaitsThenFails()
{
    // A file is needed because the two connections must share one database; separate in-memory
    // SQLite connections each get a database of their own.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"busy.db"_s);
    {
        auto first = SqliteConnection::create(path);
        first->execute(u"create table B (id INTEGER PRIMARY KEY, who TEXT)"_s);
    }
    auto first = SqliteConnection::openExisting(path);
    auto second = SqliteConnection::openExisting(path);
    // The default timeout is 30; lowering it to 1 makes the blocked write give up quickly.
    QCOMPARE(second->commandTimeout(), 30);
    second->setCommandTimeout(1);
    // first's open transaction with a pending insert holds SQLite's write lock. second's insert
    // waits out its timeout and fails with CommandFailed, and its begin is refused too, leaving
    // its level at 0.
    first->beginTrans();
    first->execute(u"insert into B values (1, 'first')"_s);
    QCOMPARE(errorOf([&] { second->execute(u"insert into B values (2, 'second')"_s); }), ErrorNumber::CommandFailed);
    QCOMPARE(errorOf([&] { second->beginTrans(); }), ErrorNumber::CommandFailed);
    QCOMPARE(second->transactionLevel(), 0);
    // After first commits, the same insert by second succeeds, and both connections then see 2
    // rows.
    first->commitTrans();
    second->execute(u"insert into B values (2, 'second')"_s);
    QCOMPARE(count(*first, u"B"_s), 2);
    QCOMPARE(count(*second, u"B"_s), 2);
}

void TestDbConnection::editableRecordsetAddsAndChanges()
{
    m_db->execute(u"insert into T (id, name, qty) values (1, 'old', 1)"_s);
    // A keyset cursor with an optimistic lock over select * gives an editable result.
    auto rs = m_db->open(u"select * from T where id > 0"_s, CursorType::Keyset, LockType::Optimistic);
    QCOMPARE(rs->recordCount(), 1);
    rs->addNew();
    // Fields are set by name in any case ("ID"), and update writes the new row.
    rs->setField(u"ID", 7);
    rs->setField(u"name", u"it's new"_s);
    rs->setField(u"d", QDateTime(QDate(2023, 3, 1), QTime(10, 0)));
    rs->update();
    // After update the result sits on the added row and reads back stored values, and the count
    // grows to 2.
    QVERIFY(!rs->eof());
    QCOMPARE(rs->field(u"id").toInt(), 7);
    QCOMPARE(rs->field(u"qty").toDouble(), 0.0); // the column default, read back
    QCOMPARE(rs->recordCount(), 2);

    // setField on the current row followed by update changes that row in place; moveFirst then
    // reaches the original row for a second edit.
    rs->setField(u"qty", 2.5);
    rs->update();
    rs->moveFirst();
    QCOMPARE(rs->field(u"name").toString(), u"old"_s);
    rs->setField(u"name", u"changed"_s);
    rs->update();
    rs->close();

    // A separate result confirms that all three edits reached the table: the changed name, qty 2.5
    // and the date-time.
    auto check = m_db->open(u"select id, name, qty, d from T order by id"_s, CursorType::Keyset);
    QCOMPARE(check->field(1).toString(), u"changed"_s);
    check->moveNext();
    QCOMPARE(check->field(0).toInt(), 7);
    QCOMPARE(check->field(1).toString(), u"it's new"_s);
    QCOMPARE(check->field(2).toDouble(), 2.5);
    QCOMPARE(check->field(3).toDateTime(), QDateTime(QDate(2023, 3, 1), QTime(10, 0)));

    // A duplicate added through the recordset fails like any insert and writes nothing.
    auto again = m_db->open(u"select * from T"_s, CursorType::Keyset, LockType::Optimistic);
    again->addNew();
    again->setField(u"id", 8);
    // "CHANGED" equals the existing "changed" under NOCASE, so the unique name is what refuses
    // this row.
    again->setField(u"name", u"CHANGED"_s);
    QCOMPARE(errorOf([&] { again->update(); }), ErrorNumber::IntegrityViolation);
    QCOMPARE(count(*m_db, u"T"_s), 2);
    // An unknown column name in setField gives ItemNotFound.
    QCOMPARE(errorOf([&] { again->setField(u"nosuch", 1); }), ErrorNumber::ItemNotFound);
}

void TestDbConnection::editableRecordsetBeforeReading()
{
    // Rows added before the result was read, then the result read: the new rows are in it.
    auto rs = m_db->open(u"select * from T"_s, CursorType::Keyset, LockType::Optimistic);
    // Each added row becomes the current row right after update, so its name can be read back at
    // once.
    for (int i = 1; i <= 3; ++i) {
        rs->addNew();
        rs->setField(u"id", i);
        rs->setField(u"name", u"n%1"_s.arg(i));
        rs->update();
        QCOMPARE(rs->field(u"name").toString(), u"n%1"_s.arg(i));
    }
    // All three added rows are counted, and the result stays on the last one added, id 3; one
    // moveNext then reaches eof.
    QCOMPARE(rs->recordCount(), 3);
    QCOMPARE(rs->field(u"id").toInt(), 3);
    rs->moveNext();
    QVERIFY(rs->eof());

    // Editing the row of an edited result that has no row: nothing to edit.
    auto none = m_db->open(u"select * from T where id = 99"_s, CursorType::Keyset, LockType::Optimistic);
    QVERIFY(none->eof());
    // The refusal is NoCurrentRecord, not a lock or column error.
    QCOMPARE(errorOf([&] { none->setField(u"name", u"x"_s); }), ErrorNumber::NoCurrentRecord);
}

void TestDbConnection::readOnlyResultRefusesEdits()
{
    m_db->execute(u"insert into T (id, name) values (1, 'a')"_s);
    m_db->execute(u"create view V as select * from T"_s);
    // Three results that cannot be edited: a ReadOnly lock, an Optimistic select that leaves out
    // columns, and a view. Each still reads normally, but addNew and setField must throw.
    for (const auto &[sql, lock] : {std::pair{u"select * from T"_s, LockType::ReadOnly},
                                    std::pair{u"select id, name from T"_s, LockType::Optimistic},
                                    std::pair{u"select * from V"_s, LockType::Optimistic}}) {
        auto rs = m_db->open(sql, CursorType::Keyset, lock);
        QCOMPARE(rs->field(u"name").toString(), u"a"_s);
        QVERIFY(errorOf([&] { rs->addNew(); }) != 0);
        QVERIFY(errorOf([&] { rs->setField(u"name", u"b"_s); }) != 0);
    }
    // The refused edits changed nothing, so the name is still 'a'.
    QCOMPARE(m_db->open(u"select name from T"_s)->field(0).toString(), u"a"_s);
}

void TestDbConnection::openFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Each row names a file state to prepare and a fragment that the error text must contain.
    QTest::newRow("missing") << u"missing"_s << u"does not exist"_s;
    QTest::newRow("empty file") << u"empty"_s << u"not a SQLite database"_s;
    QTest::newRow("text file") << u"text"_s << u"not a SQLite database"_s;
    QTest::newRow("damaged database") << u"damaged"_s << u"not a usable database"_s;
    QTest::newRow("folder") << u"folder"_s << u"not a database file"_s;
    QTest::newRow("create over a file") << u"create"_s << u"already exists"_s;
}

void TestDbConnection::openFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The path lies inside the temporary folder, which is removed with its contents when dir goes
    // out of scope.
    const QString path = dir.filePath(u"shop.db"_s);
    auto write = [&](const QByteArray &bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // "damaged" writes 4096 bytes: the 16-byte header text including its terminating zero,
    // followed by 4080 filler bytes.
    if (kind == u"empty")
        write({});
    else if (kind == u"text" || kind == u"create")
        write("not a database at all, just some text\n");
    else if (kind == u"damaged")
        write(QByteArray("SQLite format 3", 16) + QByteArray(4080, '\x5a'));
    else if (kind == u"folder")
        QVERIFY(QDir(dir.path()).mkdir(u"shop.db"_s));
    // The bytes present before the attempt are kept so the end of the test can show that a failed
    // open left the file unchanged; a folder or a missing path gives an empty array.
    const QByteArray before = QFileInfo(path).isFile() ? [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }()
                                                       : QByteArray();
    QString description;
    const qint32 number = errorOf(
        [&] {
            // create must refuse an existing file, and openExisting must refuse anything that is
            // not a usable database.
            if (kind == u"create")
                SqliteConnection::create(path);
            else
                SqliteConnection::openExisting(path);
        },
        &description);
    // Every kind reports the same OpenFailed number; only the text differs, and it must name the
    // path.
    QCOMPARE(number, SqliteConnection::OpenFailed);
    QVERIFY2(description.contains(message), qPrintable(description));
    QVERIFY2(description.contains(path), qPrintable(description));
    if (kind == u"missing")
        QVERIFY(!QFileInfo::exists(path)); // never created by opening
    if (QFileInfo(path).isFile()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before); // left as it was
    }
}

void TestDbConnection::unopenedConnectionRefusesEverything()
{
    auto db = makeUnopenedConnection();
    QVERIFY(!db->isOpen());
    // Every operation must be refused in the same way, including constructing a TransactionGuard,
    // which begins a level.
    const std::vector<std::function<void()>> calls = {
        [&] { db->execute(u"select 1"_s); },
        [&] { db->open(u"select 1"_s); },
        [&] { db->beginTrans(); },
        [&] { db->commitTrans(); },
        [&] { db->rollbackTrans(); },
        [&] { db->callProcedure(u"spupdateshopstock"_s, {}); },
        [&] { TransactionGuard guard(*db); },
    };
    // Each call must throw; a call that returns reaches QFAIL. The number, source and text are
    // fixed and compared exactly.
    for (const auto &call : calls) {
        try {
            call();
            QFAIL("the unopened connection did not refuse");
        } catch (const ModuleError &e) {
            QCOMPARE(e.number(), ErrorNumber::ConnectionClosed);
            QCOMPARE(e.source(), u"ADODB.Connection"_s);
            QCOMPARE(e.description(), u"Operation is not allowed when the object is closed."_s);
        }
    }
}

// Builds a main function without a GUI application object; it runs every private slot in order.
QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_db_connection.moc"
