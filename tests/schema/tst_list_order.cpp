// The browse window's list query reads a shop's clearings in id order from an index, with no
// sort, and a database made before that index gets it by its migration step, its list
// unchanged: on each database.

#include "OldDatabase.h"

#include "clearing/ClearingStore.h"
#include "services/ModuleContext.h"

#include <QtTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

constexpr int OldVersion = 5;
const QString IndexName = u"ix_LOsShopDamageClearingHeader_shoplist"_s;

// A statement in the engine's own dialect ("?" on SQLite, "$1" on the server).
std::unique_ptr<Recordset> native(Connection &db, const QString &sql, const QVariantList &params = {})
{
    if (auto *lite = dynamic_cast<SqliteConnection *>(&db))
        return lite->openNative(sql, CursorType::ForwardOnly, LockType::ReadOnly, params);
    return dynamic_cast<PgConnection &>(db).openNative(sql, params);
}

void executeNative(Connection &db, const QString &sql)
{
    if (auto *lite = dynamic_cast<SqliteConnection *>(&db))
        lite->executeNative(sql);
    else
        dynamic_cast<PgConnection &>(db).executeNative(sql);
}

QString translated(Connection &db, const QString &sql)
{
    if (auto *lite = dynamic_cast<SqliteConnection *>(&db))
        return lite->translated(sql);
    return dynamic_cast<PgConnection &>(db).translated(sql);
}

bool hasListIndex(Connection &db)
{
    // The server folds the unquoted name to lower case.
    auto rs = test::onServer()
                  ? native(db, u"select count(*) from pg_indexes where schemaname = current_schema() and indexname = $1"_s,
                           {IndexName.toLower()})
                  : native(db, u"select count(*) from sqlite_schema where type = 'index' and name = ?"_s, {IndexName});
    return rs->field(0).toInt() == 1;
}

// Clearings of two shops whose ids run against their dates: a read in date order, or in
// the table's order, is not in id order. Every fifth one of shop 1 is dated before the list's
// window, every seventh cancelled.
void addClearings(Connection &db, int count)
{
    const QDate first(2026, 3, 1);
    TransactionGuard transaction(db);
    for (int i = 0; i < count; ++i) {
        const int shop = i % 3 == 2 ? 2 : 1;
        const int id = 1000 + (i * 7919) % 10007;
        const QDate date = i % 5 == 4 ? first.addDays(-40 - i % 9) : first.addDays(count - i);
        db.execute(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
                   "dchclearingdoneby, dchcancelled) values (?, ?, ?, ?, ?, ?)"_s,
                   {id, u"DC%1"_s.arg(id), shop, QDateTime(date, QTime(10, i % 60)), u"Clerk %1"_s.arg(i % 4),
                    i % 7 == 6 ? 1 : 0});
    }
    transaction.commit();
}

// The list the browse window reads for shop 1 from 2026-02-01 on: every row's cells as text.
QStringList listed(Connection &db)
{
    ModuleContext context;
    context.adocon = std::shared_ptr<Connection>(&db, [](Connection *) {});
    context.intShopID = 1;
    const QString sql = ClearingStore(context).listQuery(QDateTime(QDate(2026, 2, 1), QTime(0, 0)));
    auto rs = db.open(sql, CursorType::ForwardOnly, LockType::ReadOnly);
    QStringList rows;
    for (; !rs->eof(); rs->moveNext()) {
        QStringList cells;
        for (int c = 0; c < rs->fieldCount(); ++c)
            cells << rs->fieldText(c);
        rows << cells.join(u'|');
    }
    return rows;
}

QString listPlan(Connection &db)
{
    ModuleContext context;
    context.adocon = std::shared_ptr<Connection>(&db, [](Connection *) {});
    context.intShopID = 1;
    const QString sql = translated(db, ClearingStore(context).listQuery(QDateTime(QDate(2026, 2, 1), QTime(0, 0))));
    QStringList plan;
    if (test::onServer()) {
        // With sorting priced out, a plan still sorts unless an index gives the order.
        executeNative(db, u"set enable_sort = off"_s);
        auto rs = native(db, u"explain "_s + sql);
        for (; !rs->eof(); rs->moveNext())
            plan << rs->field(0).toString();
        rs->close();
        executeNative(db, u"reset enable_sort"_s);
    } else {
        auto rs = native(db, u"explain query plan "_s + sql);
        for (; !rs->eof(); rs->moveNext())
            plan << rs->field(u"detail").toString();
    }
    return plan.join(u'\n');
}

// Ids in the order read, and whether they rise.
bool idsRise(const QStringList &rows)
{
    for (qsizetype i = 1; i < rows.size(); ++i)
        if (rows[i - 1].section(u'|', 0, 0).toInt() >= rows[i].section(u'|', 0, 0).toInt())
            return false;
    return true;
}

} // namespace

class TestListOrder : public QObject {
    Q_OBJECT
private slots:
    void listIsReadInIdOrderFromTheIndex();
    void olderDatabaseGetsTheIndexAndListsTheSame();
};

void TestListOrder::listIsReadInIdOrderFromTheIndex()
{
    std::shared_ptr<Connection> db;
    DMGCLR_FRESH_DATABASE(db);
    addClearings(*db, 600);
    if (test::onServer())
        executeNative(*db, u"analyze LOsShopDamageClearingHeader"_s);

    const QString plan = listPlan(*db);
    QVERIFY2(plan.contains(IndexName, Qt::CaseInsensitive), qPrintable(plan));
    QVERIFY2(!plan.contains(u"TEMP B-TREE"_s, Qt::CaseInsensitive), qPrintable(plan));
    QVERIFY2(!plan.contains(u"Sort"_s), qPrintable(plan));

    // The rows themselves: shop 1's clearings after the date, each once, in id order.
    const QStringList rows = listed(*db);
    auto count = db->open(u"select count(*) from LOsShopDamageClearingHeader where dchshopid = 1 "
                          "and dchclearingdate > ?"_s,
                          CursorType::ForwardOnly, LockType::ReadOnly, {QDateTime(QDate(2026, 2, 1), QTime(0, 0))});
    const int expected = count->field(0).toInt();
    QVERIFY(expected > 200);
    QCOMPARE(rows.size(), expected);
    QVERIFY(idsRise(rows));
}

void TestListOrder::olderDatabaseGetsTheIndexAndListsTheSame()
{
    auto db = test::databaseAtVersion(OldVersion);
    if (!db)
        QSKIP("DMGCLR_TEST_PG names no PostgreSQL server (scripts/test.sh starts one)");
    QCOMPARE(databaseSchemaVersion(*db), OldVersion);
    addClearings(*db, 300);
    QVERIFY(!hasListIndex(*db));
    if (test::onServer())
        executeNative(*db, u"analyze LOsShopDamageClearingHeader"_s);
    // SQLite sorted the list through a temporary b-tree before (the server may read it in
    // its key's order, filtering every clearing of every shop).
    const QString planBefore = listPlan(*db);
    if (!test::onServer())
        QVERIFY2(planBefore.contains(u"TEMP B-TREE"_s), qPrintable(planBefore));
    const QStringList before = listed(*db);
    QVERIFY(before.size() > 100);

    QCOMPARE(migrateSchema(*db), currentSchemaVersion());
    QVERIFY(currentSchemaVersion() > OldVersion);
    QVERIFY(checkDatabase(*db).isEmpty());
    QVERIFY(hasListIndex(*db));
    if (test::onServer())
        executeNative(*db, u"analyze LOsShopDamageClearingHeader"_s);
    const QString planAfter = listPlan(*db);
    if (!test::onServer()) // the server may still prefer its key for so few rows
        QVERIFY2(planAfter.contains(IndexName, Qt::CaseInsensitive), qPrintable(planAfter));
    QVERIFY2(!planAfter.contains(u"TEMP B-TREE"_s) && !planAfter.contains(u"Sort"_s), qPrintable(planAfter));
    QCOMPARE(listed(*db), before);
}

QTEST_GUILESS_MAIN(TestListOrder)
#include "tst_list_order.moc"
