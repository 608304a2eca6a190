#include "services/SqliteConnection.h"

#include <QtTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

class TestDbConnection : public QObject {
    Q_OBJECT
private slots:
    void parametersRoundTrip();
};

void TestDbConnection::parametersRoundTrip()
{
    auto db = SqliteConnection::openInMemory();
    db->execute(u"create table T (id INTEGER PRIMARY KEY, name TEXT COLLATE NOCASE, qty DECIMAL(18,3), d DATETIME)"_s);
    db->execute(u"insert into T (id, name, qty, d) values (?, ?, ?, ?)"_s,
                {1, u"O'Brien'; drop table T; --"_s, 5, QDateTime(QDate(2023, 3, 1), QTime(10, 0))});
    auto rs = db->open(u"select * from T where name = ?"_s, CursorType::ForwardOnly, LockType::ReadOnly,
                       {u"o'brien'; DROP table T; --"_s});
    QVERIFY(!rs->eof());
    QCOMPARE(rs->field(u"NAME").toString(), u"O'Brien'; drop table T; --"_s);
    QCOMPARE(rs->field(u"qty").typeId(), QMetaType::Double);
    QCOMPARE(rs->field(u"d").toDateTime(), QDateTime(QDate(2023, 3, 1), QTime(10, 0)));
}

QTEST_GUILESS_MAIN(TestDbConnection)
#include "tst_db_connection.moc"
