// Migrations, constraints and the script splitter of the database schema.

#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"

#include <QtTest>

using namespace dmgclr;

namespace {

// Returns the first column of the first row as an int, or -1 when the query yields no row, so a
// missing row can't be mistaken for a count of zero; the recordset is closed before returning so
// no cursor stays open on the in-memory database.
int count(Connection &db, const QString &sql, const QVariantList &params = {})
{
    auto rs = db.open(sql, CursorType::ForwardOnly, LockType::ReadOnly, params);
    const int n = rs->eof() ? -1 : rs->field(0).toInt();
    rs->close();
    return n;
}

// Counts tables, views and indexes, not triggers, in sqlite_master; the tests compare this number
// before and after a migration attempt to show that nothing was added or left behind.
int objectCount(Connection &db)
{
    return count(db, QStringLiteral("select count(*) from sqlite_master where type in ('table', 'view', 'index')"));
}

} // namespace

// Each slot opens its own in-memory SQLite database, so no test sees another's tables, rows or
// version.
class tst_Schema : public QObject {
    Q_OBJECT

private slots:
    void migrationCreatesEveryObject_data();
    void migrationCreatesEveryObject();
    void migrationRunsOnceOnly();
    void newerDatabaseIsRefused();
    void failingStepLeavesNothingBehind();
    void overLongTextIsRefused_data();
    void overLongTextIsRefused();
    void keysAndFlagsAreEnforced();
    void textComparesWithoutCase();
    void splitStatements_data();
    void splitStatements();
};

// One data row per name, tagged with the name itself; several names differ only in case, so each
// spelling is checked on its own.
void tst_Schema::migrationCreatesEveryObject_data()
{
    // Every table and view the module reads or writes, spelled as its statements spell them.
    QTest::addColumn<QString>("name");
    // Names such as lousers and LOUSERS, or aPAckageSettings and apackagesettings, are distinct
    // strings and so distinct rows; each must resolve to an object after migration.
    const QStringList names = {
        QStringLiteral("LOsShopDamageClearingHeader"), QStringLiteral("losShopDamageClearingHeader"),
        QStringLiteral("LosShopDamageClearingheader"), QStringLiteral("LOsShopDamageClearingDetails"),
        QStringLiteral("vwshopdamageclearing"), QStringLiteral("vwInquiryShopStock"),
        QStringLiteral("vwItemDescription"), QStringLiteral("vwitemdescriptionPrint"),
        QStringLiteral("vwshopCloseDate"), QStringLiteral("aItem"), QStringLiteral("aUnit"),
        QStringLiteral("ashops"), QStringLiteral("acountrymaster"), QStringLiteral("acity"),
        QStringLiteral("acompanymaster"), QStringLiteral("aDepartmentMaster"), QStringLiteral("avendormaster"),
        QStringLiteral("acustomermaster"), QStringLiteral("aaccountmaster"), QStringLiteral("aSettings"),
        QStringLiteral("ExchangeRateDetail"), QStringLiteral("ExchangeRate"), QStringLiteral("aPAckageSettings"),
        QStringLiteral("apackagesettings"), QStringLiteral("LOsSettings"), QStringLiteral("ashopprintmessages"),
        QStringLiteral("lousers"), QStringLiteral("LOUSERS"), QStringLiteral("aUsers"),
        QStringLiteral("louserrights"), QStringLiteral("aPrefix"), QStringLiteral("aFinancialYear"),
        QStringLiteral("atables"), QStringLiteral("atablecolumns"), QStringLiteral("alistviewheader"),
        QStringLiteral("alistviewdetails"), QStringLiteral("ShopStock"), QStringLiteral("ShopStockLedger"),
        QStringLiteral("ashipment"), QStringLiteral("ashopclosedate"), QStringLiteral("AuditWorkSession"),
        QStringLiteral("AuditRecord"), QStringLiteral("ErrorLog"), QStringLiteral("GridLayout"),
        QStringLiteral("SchemaVersion"),
    };
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

// Migrates a blank database from version 0 to the current one, then selects from the row's name;
// an unknown name makes the query fail and so fails the row.
void tst_Schema::migrationCreatesEveryObject()
{
    QFETCH(QString, name);
    auto db = SqliteConnection::openInMemory();
    QCOMPARE(databaseSchemaVersion(*db), 0);
    QCOMPARE(migrateSchema(*db), currentSchemaVersion());
    QCOMPARE(databaseSchemaVersion(*db), currentSchemaVersion());
    QVERIFY(currentSchemaVersion() >= 1);
    // Readable under that spelling; a fresh database holds no rows except its version.
    const int rows = count(*db, QStringLiteral("select count(*) from ") + name);
    // The case-insensitive compare means any spelling of SchemaVersion expects its single version
    // row, e.g. 1 row, while every other object expects 0.
    QCOMPARE(rows, name.compare(u"SchemaVersion", Qt::CaseInsensitive) == 0 ? 1 : 0);
}

// A second migrateSchema on an up-to-date database must change nothing: the same object count,
// still one version row, the unit row inserted in between kept, and no transaction left open.
void tst_Schema::migrationRunsOnceOnly()
{
    auto db = SqliteConnection::openInMemory();
    QCOMPARE(migrateSchema(*db), currentSchemaVersion());
    const int objects = objectCount(*db);
    // A row added between the two runs shows the second run neither recreates nor empties the
    // tables.
    db->execute(QStringLiteral("insert into aUnit (UnitId, UnitCode) values (?, ?)"), {1, QStringLiteral("PCS")});

    QCOMPARE(migrateSchema(*db), currentSchemaVersion());
    QCOMPARE(objectCount(*db), objects);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from SchemaVersion")), 1);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from aUnit")), 1);
    QCOMPARE(db->transactionLevel(), 0);
}

// A stored version one above currentSchemaVersion() must be refused with a ModuleError whose
// description names that number and the word "newer", and the refused run must leave the version,
// the objects and the transaction level as they were.
void tst_Schema::newerDatabaseIsRefused()
{
    auto db = SqliteConnection::openInMemory();
    // The return value is not needed here; the call only builds the schema so its version can be
    // overwritten.
    migrateSchema(*db);
    const int newer = currentSchemaVersion() + 1;
    db->execute(QStringLiteral("update SchemaVersion set version = ?"), {newer});
    const int objects = objectCount(*db);

    // A flag and a try block are used rather than QVERIFY_THROWS_EXCEPTION so the error's
    // description can be checked.
    bool refused = false;
    try {
        migrateSchema(*db);
    } catch (const ModuleError &error) {
        refused = true;
        QVERIFY2(error.description().contains(QString::number(newer)), qPrintable(error.description()));
        QVERIFY2(error.description().contains(u"newer"), qPrintable(error.description()));
    }
    QVERIFY(refused);
    QCOMPARE(databaseSchemaVersion(*db), newer);
    QCOMPARE(objectCount(*db), objects);
    QCOMPARE(db->transactionLevel(), 0);
}

// A conflicting aItem table makes migration throw part way through; the checks after it show the
// whole step was rolled back: version still 0, no transaction open, and only the one pre-existing
// table.
void tst_Schema::failingStepLeavesNothingBehind()
{
    // A table already present under one of the schema's names makes the step fail halfway.
    auto db = SqliteConnection::openInMemory();
    db->execute(QStringLiteral("create table aItem (x integer)"));
    QVERIFY_THROWS_EXCEPTION(ModuleError, migrateSchema(*db));
    QCOMPARE(db->transactionLevel(), 0);
    QCOMPARE(databaseSchemaVersion(*db), 0);
    QCOMPARE(objectCount(*db), 1); // only the table that was there before
}

// Each row gives a header text column and the largest number of characters it must accept.
void tst_Schema::overLongTextIsRefused_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("limit");
    QTest::newRow("done by") << QStringLiteral("dchclearingdoneby") << 50;
    QTest::newRow("remarks") << QStringLiteral("dchRemarks") << 250;
    QTest::newRow("cancel reason") << QStringLiteral("dchCancelledRemarks") << 200;
}

// Fills the column with exactly limit copies of U+00E9, which takes two bytes in UTF-8, so e.g. 50
// characters are 100 bytes and a limit counted in bytes would reject it; one character more must
// fail with IntegrityViolation.
void tst_Schema::overLongTextIsRefused()
{
    QFETCH(QString, column);
    QFETCH(int, limit);
    auto db = SqliteConnection::openInMemory();
    migrateSchema(*db);
    db->execute(QStringLiteral("insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, "
                               "dchclearingdate, dchcancelled) values (?, ?, ?, ?, ?)"),
                {1, QStringLiteral("DC1"), 1, QDateTime(QDate(2024, 5, 2), QTime(10, 0)), 0});
    const QString update = QStringLiteral("update LOsShopDamageClearingHeader set ") + column
        + QStringLiteral(" = ? where dchclearingid = 1");

    // Counted in characters, not bytes.
    const QString longest = QString(limit, QChar(0x00E9));
    // execute returns the affected row count, 1 for the single header row.
    QCOMPARE(db->execute(update, {longest}), 1);
    try {
        db->execute(update, {QString(longest + u'x')});
        // QFAIL returns from the test function, so reaching it means the over-long update was
        // accepted.
        QFAIL("over-long text was stored");
    } catch (const ModuleError &error) {
        QCOMPARE(error.number(), ErrorNumber::IntegrityViolation);
    }
    auto rs = db->open(QStringLiteral("select ") + column + QStringLiteral(" from LOsShopDamageClearingHeader"));
    // The refused update must leave the earlier value in place, e.g. the 50-character string for
    // the done-by column.
    QCOMPARE(rs->field(0).toString(), longest);
}

// A second header with clearing id 7 is refused even with another number and shop, a cancelled
// flag of 2 is refused where 0 was accepted, and a detail row repeating clearing, shop, item and
// shipment is refused even with other quantities.
void tst_Schema::keysAndFlagsAreEnforced()
{
    auto db = SqliteConnection::openInMemory();
    migrateSchema(*db);
    const QString header = QStringLiteral("insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, "
                                          "dchshopid, dchclearingdate, dchcancelled) values (?, ?, ?, ?, ?)");
    const QDateTime when(QDate(2024, 5, 2), QTime(10, 0));
    db->execute(header, {7, QStringLiteral("DC1"), 1, when, 0});
    QVERIFY_THROWS_EXCEPTION(ModuleError, db->execute(header, {7, QStringLiteral("DC2"), 2, when, 0}));
    QVERIFY_THROWS_EXCEPTION(ModuleError, db->execute(header, {8, QStringLiteral("DC2"), 1, when, 2}));

    const QString detail = QStringLiteral("insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, "
                                          "dcditemid, dcdShipmentID, dcdAvailableQty, dcdwriteoffqty) "
                                          "values (?, ?, ?, ?, ?, ?)");
    db->execute(detail, {7, 1, 100, 5, 3.5, 1.25});
    // Accepted because only the shipment differs from the row before.
    db->execute(detail, {7, 1, 100, 6, 2.0, 2.0}); // same item, other shipment
    QVERIFY_THROWS_EXCEPTION(ModuleError, db->execute(detail, {7, 1, 100, 5, 1.0, 1.0}));

    // Decimal quantities keep their fractions.
    auto rs = db->open(QStringLiteral("select sum(dcdwriteoffqty) from LOsShopDamageClearingDetails"));
    // 1.25 + 2.0 = 3.25, exact in binary floating point, so an exact compare holds only if neither
    // fraction was truncated.
    QCOMPARE(rs->field(0).toDouble(), 3.25);
}

// Text comparisons must ignore case, e.g. 'RAVI KUMAR' finds 'Ravi Kumar', and must ignore
// trailing blanks, in literals and in bound parameters alike.
void tst_Schema::textComparesWithoutCase()
{
    auto db = SqliteConnection::openInMemory();
    migrateSchema(*db);
    db->execute(QStringLiteral("insert into lousers (userid, shopid, username) values (?, ?, ?)"),
                {1, 1, QStringLiteral("Ravi Kumar")});
    db->execute(QStringLiteral("insert into alistviewheader (lvwid, lvwtransname, lvwname, lvwmodulename) "
                               "values (?, ?, ?, ?)"),
                {1, QStringLiteral("DamageClearingShop"), QStringLiteral("lvwItems"), QStringLiteral("frmDamageClearing")});
    QCOMPARE(count(*db, QStringLiteral("select count(*) from lousers where username = 'RAVI KUMAR'")), 1);
    QCOMPARE(count(*db, QStringLiteral("select count(*) from alistviewheader where lvwname = 'LVWITEMS'")), 1);
    // Trailing blanks do not count, and case is ignored beyond ASCII letters, as on the server.
    QCOMPARE(count(*db, QStringLiteral("select count(*) from lousers where username = 'Ravi Kumar '")), 1);
    // A non-ASCII name checks that case folding covers É and é, not only A to Z.
    db->execute(QStringLiteral("insert into lousers (userid, shopid, username) values (?, ?, ?)"),
                {2, 1, QStringLiteral("Élodie")});
    QCOMPARE(count(*db, QStringLiteral("select count(*) from lousers where username = 'élodie'")), 1);
    // Bound upper-case value with two trailing blanks; both differences must be ignored.
    QCOMPARE(count(*db, QStringLiteral("select count(*) from lousers where username = ?"), {QStringLiteral("ÉLODIE  ")}), 1);
}

// Each row pairs a script with the statements it must split into, trimmed, without their final
// semicolon, with comments and empty statements dropped.
void tst_Schema::splitStatements_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("two statements, last without ;")
        << QStringLiteral("create table a (x int);\n  create table b (y int)  ")
        << QStringList{QStringLiteral("create table a (x int)"), QStringLiteral("create table b (y int)")};
    // Semicolons inside single-quoted strings, including a doubled quote, inside double-quoted
    // names and inside square-bracketed names must not end a statement.
    QTest::newRow("; inside quotes")
        << QStringLiteral("insert into a values ('x;y', 'it''s;');insert into \"b;c\" values (1);select [d;e] from f;")
        << QStringList{QStringLiteral("insert into a values ('x;y', 'it''s;')"),
                       QStringLiteral("insert into \"b;c\" values (1)"), QStringLiteral("select [d;e] from f")};
    // Both comment styles are removed, semicolons inside them ignored, and the empty statements
    // left by ";;" vanish.
    QTest::newRow("comments dropped")
        << QStringLiteral("-- a comment; with a semicolon\ncreate table a (x int); /* more; */ ;;\n-- end")
        << QStringList{QStringLiteral("create table a (x int)")};
    // Semicolons between a trigger's begin and end stay inside one statement; the inner "case ...
    // end" must not be taken as the trigger's end, and a view holding "case ... end" is split
    // normally.
    QTest::newRow("trigger body kept whole")
        << QStringLiteral("create trigger t after insert on a begin\n"
                          "  update b set y = case when new.x > 0 then 1 else 0 end;\n"
                          "  delete from c;\n"
                          "end;\n"
                          "create view v as select case x when 1 then 'a;' end from a;")
        << QStringList{QStringLiteral("create trigger t after insert on a begin\n"
                                      "  update b set y = case when new.x > 0 then 1 else 0 end;\n"
                                      "  delete from c;\n"
                                      "end"),
                       QStringLiteral("create view v as select case x when 1 then 'a;' end from a")};
    // Upper-case keywords with TEMP between CREATE and TRIGGER must still be recognised as a
    // trigger.
    QTest::newRow("temporary trigger")
        << QStringLiteral("CREATE TEMP TRIGGER t BEFORE DELETE ON a BEGIN SELECT 1; END; SELECT 2;")
        << QStringList{QStringLiteral("CREATE TEMP TRIGGER t BEFORE DELETE ON a BEGIN SELECT 1; END"),
                       QStringLiteral("SELECT 2")};
    // A script of only blanks, a semicolon and a comment yields no statements.
    QTest::newRow("empty") << QStringLiteral(" ;\n -- nothing\n") << QStringList{};
}

void tst_Schema::splitStatements()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    QCOMPARE(splitSqlStatements(script), expected);
}

QTEST_GUILESS_MAIN(tst_Schema)
#include "tst_schema.moc"
