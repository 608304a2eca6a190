// The database layer's contract on the module's schema, run on each database (SQLite and the
// PostgreSQL server): values in and out, the server dialect's functions and text comparison,
// cursors, nested transactions, failures and their numbers, editable results, locks.

#include "TestDatabase.h"

#include "database/setup/OpenDatabase.h"

#include <QScopeGuard>
#include <functional>
#include <QtTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

qint32 errorOf(const std::function<void()> &action, QString *description = nullptr)
{
    try {
        action();
    } catch (const ModuleError &e) {
        if (description)
            *description = e.description();
        return e.number();
    }
    return 0;
}

QVariant scalar(Connection &db, const QString &sql, const QVariantList &params = {})
{
    auto rs = db.open(sql, CursorType::ForwardOnly, LockType::ReadOnly, params);
    return rs->eof() ? QVariant() : rs->field(0);
}

QStringList column(Connection &db, const QString &sql, const QVariantList &params = {})
{
    QStringList values;
    for (auto rs = db.open(sql, CursorType::ForwardOnly, LockType::ReadOnly, params); !rs->eof(); rs->moveNext())
        values << rs->field(0).toString();
    return values;
}

const QString InsertHeader = u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, "
                             "dchclearingdate, dchRemarks) values (?, ?, ?, ?, ?)"_s;

} // namespace

class TestDbLayer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void parametersStoredVerbatim_data();
    void parametersStoredVerbatim();
    void valuesReadTyped_data();
    void valuesReadTyped();
    void serverFunctions_data();
    void serverFunctions();
    void textComparesWithoutCase();
    void dateLiteralsCompareAsDates();
    void clearingNumberStatement_data();
    void clearingNumberStatement();
    void listTextsMatchValues();
    void cursors();
    void nestedTransactions();
    void failuresCarryNumbers_data();
    void failuresCarryNumbers();
    void failedSavepointKeepsOuterWork();
    void editableRecordset();
    void rowsWrittenElsewhere();
    void lockedRowWaitsThenFails();
    void lockWaitIsToldThenCompletes();
    void databaseArgument_data();
    void databaseArgument();
    void connectionErrorMasked_data();
    void connectionErrorMasked();

private:
    std::shared_ptr<Connection> m_db;
};

void TestDbLayer::init()
{
    DMGCLR_FRESH_DATABASE(m_db);
}

void TestDbLayer::parametersStoredVerbatim_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophes") << u"O'Brien's 'shop'"_s;
    QTest::newRow("statement") << u"x'); delete from ErrorLog; --"_s;
    QTest::newRow("marks and functions") << u"? $1 isnull(a,b) '20230301' /* c */"_s;
    QTest::newRow("unicode") << u"Grüße – ½ kg – مرحبا – 你好"_s;
    QTest::newRow("empty") << u""_s;
    QTest::newRow("blanks kept") << u"  a  "_s;
}

void TestDbLayer::parametersStoredVerbatim()
{
    QFETCH(QString, text);
    m_db->execute(u"insert into ErrorLog (formname, routinename) values ('keep', 'keep')"_s);
    QCOMPARE(m_db->execute(u"insert into ErrorLog (formname, routinename) values (?, ?)"_s, {text, u"r"_s}), 1);
    QCOMPARE(column(*m_db, u"select formname from ErrorLog where formname = ? and routinename = 'r'"_s, {text}),
             QStringList{text});
    QCOMPARE(scalar(*m_db, u"select count(*) from ErrorLog"_s).toInt(), 2);
}

void TestDbLayer::valuesReadTyped_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("integer") << u"dchcancelled"_s << QVariant(1) << QVariant(1);
    QTest::newRow("bool") << u"dchcancelled"_s << QVariant(true) << QVariant(1);
    QTest::newRow("decimal whole") << u"dchconexrate"_s << QVariant(5) << QVariant(5.0);
    QTest::newRow("decimal") << u"dchconexrate"_s << QVariant(3.6725) << QVariant(3.6725);
    QTest::newRow("decimal rounded to its scale") << u"dchconexrate"_s << QVariant(1.23456789) << QVariant(1.234568);
    QTest::newRow("text") << u"dchRemarks"_s << QVariant(u"x"_s) << QVariant(u"x"_s);
    QTest::newRow("null") << u"dchRemarks"_s << QVariant() << QVariant();
    const QDateTime stamp(QDate(2023, 3, 1), QTime(10, 5, 7));
    QTest::newRow("date-time") << u"updatetime"_s << QVariant(stamp) << QVariant(stamp);
    QTest::newRow("date") << u"updatetime"_s << QVariant(QDate(2023, 3, 1))
                          << QVariant(QDateTime(QDate(2023, 3, 1), QTime(0, 0)));
    QTest::newRow("date text") << u"updatetime"_s << QVariant(u"2023-03-01 10:05:07"_s) << QVariant(stamp);
    QTest::newRow("date text without seconds") << u"updatetime"_s << QVariant(u"2023-03-01 10:05"_s)
                                               << QVariant(QDateTime(QDate(2023, 3, 1), QTime(10, 5)));
    QTest::newRow("date text with milliseconds") << u"updatetime"_s << QVariant(u"2023-03-01 00:00:00.250"_s)
                                                 << QVariant(QDateTime(QDate(2023, 3, 1), QTime(0, 0, 0, 250)));
    QTest::newRow("time on day zero") << u"updatetime"_s << QVariant(u"1899-12-30 10:05:07"_s)
                                      << QVariant(QDateTime(QDate(1899, 12, 30), QTime(10, 5, 7)));
}

void TestDbLayer::valuesReadTyped()
{
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);
    m_db->execute(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "_s
                      + column + u") values (1, 'DC1', 1, '20230301', ?)"_s,
                  {stored});
    for (const QString &source : {u"LOsShopDamageClearingHeader"_s, u"vwshopdamageclearing"_s}) {
        for (CursorType cursor : {CursorType::ForwardOnly, CursorType::Keyset}) {
            auto rs = m_db->open(u"select "_s + column + u" from "_s + source, cursor);
            const QVariant v = rs->field(0);
            // Read as a list reads it, the same text as the value shows; read as a number, the
            // same number as the value reads (or the same refusal).
            QCOMPARE(rs->fieldText(0), convert::toText(v));
            QCOMPARE(rs->fieldIsNull(0), !v.isValid() || v.isNull());
            const auto numberOf = [](const std::function<double()> &read) -> QVariant {
                try {
                    return read();
                } catch (const ModuleError &e) {
                    return u"!error %1"_s.arg(e.number());
                }
            };
            QCOMPARE(numberOf([&] { return rs->fieldNumber(0); }), numberOf([&] { return convert::toDouble(v); }));
            if (!expected.isValid()) {
                QVERIFY(!v.isValid() || v.isNull());
                continue;
            }
            QCOMPARE(v.typeId(), expected.typeId());
            if (expected.typeId() == QMetaType::Double)
                QVERIFY2(qFuzzyCompare(v.toDouble(), expected.toDouble()), qPrintable(v.toString()));
            else
                QCOMPARE(v, expected);
        }
    }
}

void TestDbLayer::serverFunctions_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QString>("expected");
    QTest::newRow("len ignores trailing blanks") << u"select len(?)"_s << QVariantList{u"ab  "_s} << u"2"_s;
    QTest::newRow("len counts leading blanks") << u"select len(?)"_s << QVariantList{u"  ab"_s} << u"4"_s;
    QTest::newRow("right") << u"select right(?, 2)"_s << QVariantList{u"DC123"_s} << u"23"_s;
    QTest::newRow("right longer than text") << u"select right(?, 9)"_s << QVariantList{u"DC1"_s} << u"DC1"_s;
    QTest::newRow("left") << u"select left(?, 2)"_s << QVariantList{u"DC123"_s} << u"DC"_s;
    QTest::newRow("substring") << u"select substring(?, 2, 3)"_s << QVariantList{u"DC123"_s} << u"C12"_s;
    QTest::newRow("substring from 0") << u"select substring(?, 0, 2)"_s << QVariantList{u"DC123"_s} << u"D"_s;
    QTest::newRow("isnumeric digits") << u"select isnumeric(?)"_s << QVariantList{u" 12 "_s} << u"1"_s;
    QTest::newRow("isnumeric money") << u"select isnumeric(?)"_s << QVariantList{u"$1,000.5"_s} << u"1"_s;
    QTest::newRow("isnumeric exponent") << u"select isnumeric(?)"_s << QVariantList{u"1e5"_s} << u"1"_s;
    QTest::newRow("isnumeric lone sign") << u"select isnumeric(?)"_s << QVariantList{u"-"_s} << u"1"_s;
    QTest::newRow("isnumeric letters") << u"select isnumeric(?)"_s << QVariantList{u"X1"_s} << u"0"_s;
    QTest::newRow("isnumeric empty") << u"select isnumeric(?)"_s << QVariantList{u""_s} << u"0"_s;
    QTest::newRow("isnumeric of isnull") << u"select isnumeric(isnull(right(?, 2), 0))"_s << QVariantList{u"DCX1"_s}
                                         << u"0"_s;
    QTest::newRow("isnull with a number") << u"select isnull(max(dchclearingid), 0) from LOsShopDamageClearingHeader"_s
                                          << QVariantList{} << u"0"_s;
    QTest::newRow("convert int of text") << u"select convert(int, ?)"_s << QVariantList{u" 42 "_s} << u"42"_s;
    QTest::newRow("convert int truncates") << u"select convert(int, 3.7)"_s << QVariantList{} << u"3"_s;
    QTest::newRow("convert int of empty text") << u"select convert(int, ?)"_s << QVariantList{u""_s} << u"0"_s;
    QTest::newRow("decimal text shows its scale")
        << u"select cast(cast(? as decimal(18,3)) as varchar(20))"_s << QVariantList{5} << u"5.000"_s;
    QTest::newRow("decimal rounds half away from zero")
        << u"select cast(cast(? as decimal(18,3)) as varchar(20))"_s << QVariantList{-2.0005} << u"-2.001"_s;
    QTest::newRow("varchar cuts text") << u"select cast(? as varchar(3))"_s << QVariantList{u"abcdef"_s} << u"abc"_s;
    QTest::newRow("text + text") << u"select 'DC' + ?"_s << QVariantList{u"12"_s} << u"DC12"_s;
    QTest::newRow("N'text'") << u"select N'abc'"_s << QVariantList{} << u"abc"_s;
    QTest::newRow("case") << u"select case 0 when 1 then 'Yes' when 0 then 'No' end"_s << QVariantList{} << u"No"_s;
    QTest::newRow("upper, ltrim, rtrim") << u"select ltrim(rtrim(upper(?)))"_s << QVariantList{u"  ab c "_s}
                                         << u"AB C"_s;
}

void TestDbLayer::serverFunctions()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(QString, expected);
    try {
        QCOMPARE(scalar(*m_db, sql, params).toString(), expected);
    } catch (const ModuleError &e) {
        QFAIL(qPrintable(e.description()));
    }
}

void TestDbLayer::textComparesWithoutCase()
{
    const QDateTime date(QDate(2023, 3, 1), QTime(9, 0));
    m_db->execute(InsertHeader, {1, u"DC1"_s, 1, date, u"Broken"_s});
    m_db->execute(InsertHeader, {2, u"ab2"_s, 1, date, u"broken glass"_s});
    m_db->execute(InsertHeader, {3, u"Ab1"_s, 1, date, u"wet"_s});
    QCOMPARE(column(*m_db, u"select dchclearingid from LOsShopDamageClearingHeader where dchclearingno = 'dc1'"_s),
             QStringList{u"1"_s});
    QCOMPARE(column(*m_db, u"select dchclearingid from LOsShopDamageClearingHeader where dchclearingno = ?"_s,
                    {u"AB2"_s}),
             QStringList{u"2"_s});
    QCOMPARE(column(*m_db, u"select dchclearingid from losShopDamageClearingHeader where dchRemarks like ? "
                           "order by dchclearingid"_s,
                    {u"BROKEN%"_s}),
             (QStringList{u"1"_s, u"2"_s}));
    QCOMPARE(column(*m_db, u"select dchclearingid from LosShopDamageClearingheader where dchRemarks not like 'b%'"_s),
             QStringList{u"3"_s});
    QCOMPARE(column(*m_db, u"select dchclearingno from LOsShopDamageClearingHeader order by dchclearingno"_s),
             (QStringList{u"Ab1"_s, u"ab2"_s, u"DC1"_s}));
    QCOMPARE(scalar(*m_db, u"select count(*) from [LOsShopDamageClearingHeader] where upper(dchclearingno) = 'AB1'"_s)
                 .toInt(),
             1);
    // A second row whose number differs only in case is the same number.
    QCOMPARE(errorOf([&] { m_db->execute(u"insert into aItem (itemid, itemcode, itemname, UnitsId) values (1, 'ab', 'x', 1)"_s);
                           m_db->execute(u"insert into aItem (itemid, itemcode, itemname, UnitsId) values (2, 'AB', 'y', 1)"_s); }),
             ErrorNumber::IntegrityViolation);
}

void TestDbLayer::dateLiteralsCompareAsDates()
{
    m_db->execute(InsertHeader, {1, u"DC1"_s, 1, QDateTime(QDate(2023, 2, 28), QTime(23, 59, 59)), u""_s});
    m_db->execute(InsertHeader, {2, u"DC2"_s, 1, QDateTime(QDate(2023, 3, 1), QTime(0, 0)), u""_s});
    m_db->execute(InsertHeader, {3, u"DC3"_s, 1, QDateTime(QDate(2023, 3, 1), QTime(8, 30)), u""_s});
    m_db->execute(InsertHeader, {4, u"DC4"_s, 2, QDateTime(QDate(2023, 3, 2), QTime(8, 30)), u""_s});
    // The browse list's statement, word for word.
    const QString browse = u"select dchclearingid,dchclearingno,dchclearingdate,dchclearingdoneby,"_s
                           + u" case dchcancelled when 1 then 'Yes' when 0 then 'No' end from "_s
                           + u"LOsShopDamageClearingHeader"_s + u" where "_s + u" dchshopid="_s + u"1"_s
                           + u" and dchclearingdate > '"_s + u"20230301"_s + u"' order by dchclearingid "_s;
    QCOMPARE(column(*m_db, browse), QStringList{u"3"_s});
    QCOMPARE(column(*m_db, u"select dchclearingid from LOsShopDamageClearingHeader where dchclearingdate >= '20230301' "
                           "and dchclearingdate < '2023-03-02' order by dchclearingid"_s),
             (QStringList{u"2"_s, u"3"_s}));
    QCOMPARE(column(*m_db, u"select dchclearingid from LOsShopDamageClearingHeader where dchclearingdate < ?"_s,
                    {QDate(2023, 3, 1)}),
             QStringList{u"1"_s});
    // getdate() is the local time, to the second.
    const QDateTime now = scalar(*m_db, u"select getdate()"_s).toDateTime();
    QVERIFY2(qAbs(now.secsTo(QDateTime::currentDateTime())) < 60, qPrintable(now.toString(Qt::ISODate)));
}

void TestDbLayer::clearingNumberStatement_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain digits") << u""_s << QStringList{u"7"_s, u"12"_s, u"DC40"_s} << 12;
    QTest::newRow("prefix, rest not numeric ignored") << u"DC"_s << QStringList{u"DC7"_s, u"DC12"_s, u"DCX1"_s} << 12;
    QTest::newRow("prefix in other case") << u"DC"_s << QStringList{u"dc7"_s, u"Dc30"_s} << 30;
    QTest::newRow("other shop ignored") << u"DC"_s << QStringList{u"DC3"_s, u"shop2:DC99"_s} << 3;
    QTest::newRow("no clearings") << u"DC"_s << QStringList{} << 0;
    QTest::newRow("only the prefix") << u"DC"_s << QStringList{u"DC"_s} << 0;
}

void TestDbLayer::clearingNumberStatement()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, numbers);
    QFETCH(int, expected);
    int id = 0;
    for (QString number : numbers) {
        int shop = 1;
        if (number.startsWith(u"shop2:"_s)) {
            shop = 2;
            number = number.mid(6);
        }
        ++id;
        m_db->execute(InsertHeader, {id, number, shop, QDateTime(QDate(2023, 3, 1), QTime(9, 0)), QVariant()});
    }
    const QString L = QString::number(prefix.size());
    const QString sql = u"Select isnull(max(convert(int,right(dchclearingNo,len(dchclearingNo)-"_s + L
                        + u"))),0) from LOsShopDamageClearingHeader where dchshopid = "_s + u"1"_s
                        + u" and len(dchclearingNo)>len('"_s + prefix + u"') and "_s
                        + u" isnumeric(isnull(right(dchclearingNo,len(dchclearingNo)-"_s + L
                        + u"),0)) =1 and substring(dchclearingNo,1,len('"_s + prefix + u"'))='"_s + prefix + u"'"_s;
    QCOMPARE(scalar(*m_db, sql).toInt(), expected);
}

// A list reads its cells as text, each repeating value made once: every cell still shows its
// own value, across repeats, values sharing a hash, columns that stop repeating part way and
// the same stored text in columns of other kinds.
void TestDbLayer::listTextsMatchValues()
{
    constexpr int Rows = 3000;
    TransactionGuard transaction(*m_db);
    for (int i = 0; i < Rows; ++i) {
        const QDateTime date(QDate(2023, 3, 1).addDays(i % 40), QTime(i % 3 == 0 ? 0 : 9, i % 7));
        m_db->execute(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, "
                      "dchclearingdate, dchclearingdoneby, dchRemarks, dchcancelled) values (?, ?, 1, ?, ?, ?, ?)"_s,
                      {i + 1, u"DC%1"_s.arg(i + 1), date,
                       // 800 names, more than are kept: the column is dropped from the lookups part way.
                       i < 1500 ? u"Clerk %1"_s.arg(i % 4) : u"كاتب %1"_s.arg(i * 7 % 800),
                       // The date's own stored text, in a text column.
                       i % 5 == 0 ? QVariant(date.toString(u"yyyy-MM-dd hh:mm:ss"_s)) : QVariant(),
                       i % 4 == 3 ? 1 : 0});
    }
    transaction.commit();
    const QString sql = u"select dchclearingid, dchclearingno, dchclearingdate, dchclearingdoneby, dchRemarks, "
                        "case dchcancelled when 1 then 'Yes' when 0 then 'No' end from LOsShopDamageClearingHeader "
                        "order by dchclearingid"_s;
    for (CursorType cursor : {CursorType::ForwardOnly, CursorType::Keyset}) {
        int rows = 0;
        for (auto rs = m_db->open(sql, cursor, LockType::ReadOnly); !rs->eof(); rs->moveNext(), ++rows) {
            for (int c = 0; c < rs->fieldCount(); ++c) {
                const QString text = rs->fieldText(c);
                if (text != convert::toText(rs->field(c)))
                    QFAIL(qPrintable(u"row %1, column %2: %3 / %4"_s.arg(rows).arg(c).arg(text,
                                                                                     convert::toText(rs->field(c)))));
            }
        }
        QCOMPARE(rows, Rows);
    }
}

void TestDbLayer::cursors()
{
    for (int id = 1; id <= 3; ++id)
        m_db->execute(InsertHeader, {id, u"DC%1"_s.arg(id), 1, QDateTime(QDate(2023, 3, id), QTime(9, 0)), QVariant()});
    const QString sql = u"select dchclearingno from LOsShopDamageClearingHeader order by dchclearingid"_s;
    auto forward = m_db->open(sql);
    QCOMPARE(forward->recordCount(), -1);
    forward->moveFirst(); // not moved yet: allowed
    forward->moveNext();
    QCOMPARE(forward->field(u"DCHCLEARINGNO").toString(), u"DC2"_s);
    QCOMPARE(errorOf([&] { forward->moveFirst(); }), -2147217884);

    auto keyset = m_db->open(sql, CursorType::Keyset, LockType::Optimistic);
    QCOMPARE(keyset->recordCount(), 3);
    while (!keyset->eof())
        keyset->moveNext();
    QCOMPARE(errorOf([&] { keyset->field(0); }), ErrorNumber::NoCurrentRecord);
    QCOMPARE(errorOf([&] { keyset->field(u"nosuchcolumn"); }), ErrorNumber::ItemNotFound);
    keyset->moveFirst();
    QCOMPARE(keyset->field(0).toString(), u"DC1"_s);
    keyset->close();
    QCOMPARE(errorOf([&] { keyset->moveNext(); }), 3704);
}

void TestDbLayer::nestedTransactions()
{
    const QDateTime date(QDate(2023, 3, 1), QTime(9, 0));
    QCOMPARE(m_db->beginTrans(), 1);
    m_db->execute(InsertHeader, {1, u"DC1"_s, 1, date, QVariant()});
    QCOMPARE(m_db->beginTrans(), 2);
    m_db->execute(InsertHeader, {2, u"DC2"_s, 1, date, QVariant()});
    m_db->rollbackTrans();
    QCOMPARE(m_db->beginTrans(), 2);
    m_db->execute(InsertHeader, {3, u"DC3"_s, 1, date, QVariant()});
    m_db->commitTrans();
    QCOMPARE(m_db->transactionLevel(), 1);
    m_db->commitTrans();
    QCOMPARE(m_db->transactionLevel(), 0);
    QCOMPARE(column(*m_db, u"select dchclearingid from LOsShopDamageClearingHeader order by dchclearingid"_s),
             (QStringList{u"1"_s, u"3"_s}));
    {
        TransactionGuard guard(*m_db);
        m_db->execute(InsertHeader, {4, u"DC4"_s, 1, date, QVariant()});
    }
    QCOMPARE(scalar(*m_db, u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 2);
    QCOMPARE(errorOf([&] { m_db->commitTrans(); }), ErrorNumber::CommandFailed);
    QCOMPARE(errorOf([&] { m_db->rollbackTrans(); }), ErrorNumber::CommandFailed);
}

void TestDbLayer::failuresCarryNumbers_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("number");
    QTest::newRow("duplicate key") << u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, "
                                      "dchclearingdate) values (1, 'X', 1, '20230301')"_s
                                   << int(ErrorNumber::IntegrityViolation);
    QTest::newRow("not null") << u"insert into aItem (itemid, itemcode, UnitsId) values (5, 'x', 1)"_s
                              << int(ErrorNumber::IntegrityViolation);
    QTest::newRow("check") << u"update LOsShopDamageClearingHeader set dchcancelled = 2"_s
                           << int(ErrorNumber::IntegrityViolation);
    QTest::newRow("unknown table") << u"select * from nosuchtable"_s << int(ErrorNumber::CommandFailed);
    QTest::newRow("syntax") << u"selec 1"_s << int(ErrorNumber::CommandFailed);
    QTest::newRow("bad conversion") << u"select convert(int, 'abc')"_s << int(ErrorNumber::CommandFailed);
    QTest::newRow("negative right") << u"select right('abc', -1)"_s << int(ErrorNumber::CommandFailed);
}

void TestDbLayer::failuresCarryNumbers()
{
    QFETCH(QString, sql);
    QFETCH(int, number);
    m_db->execute(InsertHeader, {1, u"DC1"_s, 1, QDateTime(QDate(2023, 3, 1), QTime(9, 0)), QVariant()});
    QCOMPARE(errorOf([&] { m_db->execute(sql); }), number);
    // Inside a transaction the failure is the same, and the rollback undoes the earlier work.
    m_db->beginTrans();
    m_db->execute(InsertHeader, {2, u"DC2"_s, 1, QDateTime(QDate(2023, 3, 1), QTime(9, 0)), QVariant()});
    QCOMPARE(errorOf([&] { m_db->execute(sql); }), number);
    try {
        m_db->rollbackTrans();
    } catch (const ModuleError &) {
        QFAIL("the rollback after a failure failed");
    }
    QCOMPARE(m_db->transactionLevel(), 0);
    QCOMPARE(scalar(*m_db, u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 1);
}

void TestDbLayer::failedSavepointKeepsOuterWork()
{
    const QDateTime date(QDate(2023, 3, 1), QTime(9, 0));
    m_db->beginTrans();
    m_db->execute(InsertHeader, {1, u"DC1"_s, 1, date, QVariant()});
    m_db->beginTrans();
    QCOMPARE(errorOf([&] { m_db->execute(InsertHeader, {1, u"DC9"_s, 1, date, QVariant()}); }),
             ErrorNumber::IntegrityViolation);
    m_db->rollbackTrans();
    m_db->execute(InsertHeader, {2, u"DC2"_s, 1, date, QVariant()});
    m_db->commitTrans();
    QCOMPARE(column(*m_db, u"select dchclearingno from LOsShopDamageClearingHeader order by dchclearingid"_s),
             (QStringList{u"DC1"_s, u"DC2"_s}));
}

void TestDbLayer::editableRecordset()
{
    // A new clearing the way the editor adds one: open for update, add, fill, update.
    auto rs = m_db->open(u"select * from LosShopDamageClearingheader"_s, CursorType::Keyset, LockType::Optimistic);
    rs->addNew();
    rs->setField(u"dchclearingID", 7);
    rs->setField(u"dchclearingno", u"DC7"_s);
    rs->setField(u"dchshopid", 1);
    rs->setField(u"dchclearingdate", QDateTime(QDate(2023, 3, 1), QTime(9, 0)));
    rs->setField(u"dchRemarks", u"it's wet"_s);
    rs->update();
    QCOMPARE(rs->field(u"dchcancelled").toInt(), 0); // the default, read back
    rs->close();
    QCOMPARE(scalar(*m_db, u"select dchRemarks from LOsShopDamageClearingHeader where dchclearingid = 7"_s).toString(),
             u"it's wet"_s);

    // An existing clearing changed through its result.
    auto edit = m_db->open(u"select * from LosShopDamageClearingheader  where dchclearingid = 7"_s, CursorType::Keyset,
                           LockType::Optimistic);
    QVERIFY(!edit->eof());
    edit->setField(u"dchclearingdoneby", u"Ravi"_s);
    edit->setField(u"dchcancelled", 1);
    edit->update();
    QCOMPARE(edit->field(u"dchclearingdoneby").toString(), u"Ravi"_s);
    edit->setField(u"dchRemarks", u"again"_s);
    edit->update();
    edit->close();
    auto check = m_db->open(u"select dchclearingdoneby, dchcancelled, dchRemarks from LOsShopDamageClearingHeader"_s);
    QCOMPARE(check->field(0).toString(), u"Ravi"_s);
    QCOMPARE(check->field(1).toInt(), 1);
    QCOMPARE(check->field(2).toString(), u"again"_s);

    auto readOnly = m_db->open(u"select dchclearingid from LOsShopDamageClearingHeader"_s);
    QCOMPARE(errorOf([&] { readOnly->addNew(); }), 3251);
    QCOMPARE(errorOf([&] { readOnly->setField(u"dchclearingid", 1); }), 3251);
}

void TestDbLayer::rowsWrittenElsewhere()
{
    // Rows of an editable result that another statement changes or deletes meanwhile: every
    // engine finds a row by its identity in the table, whatever else was written to it.
    for (int id : {1, 2, 3})
        m_db->execute(InsertHeader, {id, u"DC%1"_s.arg(id), 1, QDateTime(QDate(2023, 3, id), QTime(9, 0)), u"first"_s});
    auto rs = m_db->open(u"select * from LosShopDamageClearingheader order by dchclearingid"_s, CursorType::Keyset,
                         LockType::Optimistic);

    // Changed elsewhere, then here: both changes are kept, and the row reads back whole.
    QCOMPARE(rs->field(u"dchclearingid").toInt(), 1);
    m_db->execute(u"update LOsShopDamageClearingHeader set dchRemarks = 'theirs' where dchclearingid = 1"_s);
    rs->setField(u"dchclearingdoneby", u"Ravi"_s);
    rs->update();
    QCOMPARE(rs->field(u"dchRemarks").toString(), u"theirs"_s);
    QCOMPARE(rs->field(u"dchclearingdoneby").toString(), u"Ravi"_s);

    // Deleted elsewhere, then changed here: the update fails and says so.
    rs->moveNext();
    QCOMPARE(rs->field(u"dchclearingid").toInt(), 2);
    m_db->execute(u"delete from LOsShopDamageClearingHeader where dchclearingid = 2"_s);
    rs->setField(u"dchRemarks", u"mine"_s);
    QString description;
    QCOMPARE(errorOf([&] { rs->update(); }, &description), -2147217864);
    QVERIFY2(description.startsWith(u"Row cannot be located for updating."_s), qPrintable(description));

    // Written here, then deleted elsewhere: it reads as written here, not as an empty row.
    rs->moveNext();
    rs->setField(u"dchRemarks", u"written"_s);
    rs->update();
    m_db->execute(u"delete from LOsShopDamageClearingHeader where dchclearingid = 3"_s);
    QCOMPARE(rs->field(u"dchRemarks").toString(), u"written"_s);
    QCOMPARE(rs->field(u"dchclearingid").toInt(), 3);
    rs->close();

    // Added here, then changed elsewhere before it is read: it reads back as changed.
    auto added = m_db->open(u"select * from LosShopDamageClearingheader where dchclearingid = 9"_s, CursorType::Keyset,
                            LockType::Optimistic);
    added->addNew();
    added->setField(u"dchclearingID", 9);
    added->setField(u"dchclearingno", u"DC9"_s);
    added->setField(u"dchshopid", 1);
    added->setField(u"dchclearingdate", QDateTime(QDate(2023, 3, 9), QTime(9, 0)));
    added->setField(u"dchRemarks", u"added"_s);
    added->update();
    m_db->execute(u"update LOsShopDamageClearingHeader set dchRemarks = 'theirs' where dchclearingid = 9"_s);
    QCOMPARE(added->field(u"dchRemarks").toString(), u"theirs"_s);
    QCOMPARE(added->recordCount(), 1);
    QCOMPARE(added->field(u"dchclearingno").toString(), u"DC9"_s);
}

void TestDbLayer::lockedRowWaitsThenFails()
{
    auto other = test::secondConnection();
    if (!other)
        QSKIP("a second connection to an in-memory database is not possible (tst_db_connection covers SQLite's lock)");
    m_db->execute(u"insert into ShopStock (shopid, itemid, shipmentid, badstock) values (1, 1, 1, 5)"_s);
    other->beginTrans();
    other->execute(u"update ShopStock set badstock = 4 where shopid = 1"_s);
    m_db->setCommandTimeout(1);
    QElapsedTimer timer;
    timer.start();
    m_db->beginTrans();
    QCOMPARE(errorOf([&] { m_db->execute(u"update ShopStock set badstock = 3 where shopid = 1"_s); }),
             ErrorNumber::CommandFailed);
    QVERIFY2(timer.elapsed() >= 900, qPrintable(QString::number(timer.elapsed())));
    m_db->rollbackTrans();
    other->commitTrans();
    QCOMPARE(scalar(*m_db, u"select badstock from ShopStock"_s).toDouble(), 4.0);
}

namespace lockwait {
// What the program's lock-wait hooks were told; the other connection lets go of its lock as
// soon as the wait has been told, so the waiting statement then goes through.
QList<bool> seen;
QList<qint64> progress;
std::shared_ptr<Connection> holder;

void observe(bool waiting)
{
    seen.append(waiting);
}

void advance(qint64 waitedMs)
{
    progress.append(waitedMs);
    if (holder && holder->transactionLevel() > 0)
        holder->commitTrans();
}
} // namespace lockwait

void TestDbLayer::lockWaitIsToldThenCompletes()
{
    // A statement that waits for another till's row lock is told to the same hooks on every
    // engine (the embedded one: tst_db_opening), while it waits; the wait itself is unchanged.
    auto other = test::secondConnection();
    if (!other)
        QSKIP("a second connection to an in-memory database is not possible (tst_db_opening covers SQLite's wait)");
    m_db->execute(u"insert into ShopStock (shopid, itemid, shipmentid, badstock) values (1, 1, 1, 5)"_s);
    other->beginTrans();
    other->execute(u"update ShopStock set badstock = 4 where shopid = 1"_s);
    lockwait::seen.clear();
    lockwait::progress.clear();
    lockwait::holder = other;
    setLockWaitObserver(&lockwait::observe);
    setLockWaitProgress(&lockwait::advance);
    const auto restore = qScopeGuard([] {
        setLockWaitObserver(nullptr);
        setLockWaitProgress(nullptr);
        lockwait::holder.reset();
    });
    m_db->setCommandTimeout(60);
    m_db->beginTrans();
    QCOMPARE(m_db->execute(u"update ShopStock set badstock = badstock - 2 where shopid = 1"_s), 1);
    m_db->commitTrans();
    QCOMPARE(lockwait::seen, (QList<bool>{true, false}));
    QVERIFY(!lockwait::progress.isEmpty());
    QCOMPARE(other->transactionLevel(), 0);
    // The update waited for the other till's and was made on its result.
    QCOMPARE(scalar(*m_db, u"select badstock from ShopStock"_s).toDouble(), 2.0);

    // A statement that lasts without waiting for a lock is not told as a wait.
    lockwait::seen.clear();
    lockwait::progress.clear();
    auto *server = dynamic_cast<PgConnection *>(m_db.get());
    QVERIFY(server);
    server->executeNative(u"select pg_sleep(1.2)"_s);
    QVERIFY(lockwait::seen.isEmpty());
    QVERIFY(lockwait::progress.isEmpty());
}

void TestDbLayer::databaseArgument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("shown");
    QTest::newRow("file") << u"/data/shop.db"_s << false << u"/data/shop.db"_s;
    QTest::newRow("file named like a key") << u"./host=x.db"_s << false << u"./host=x.db"_s;
    QTest::newRow("relative file") << u"demo.db"_s << false << u"demo.db"_s;
    QTest::newRow("uri") << u"postgresql:///shop?host=/tmp/pg"_s << true << u"postgresql:///shop?host=/tmp/pg"_s;
    QTest::newRow("uri with password") << u"postgresql://till:s3cr:et@srv/shop"_s << true
                                       << u"postgresql://till:***@srv/shop"_s;
    QTest::newRow("password parameter") << u"postgres://srv/shop?user=till&password=s3cret&sslmode=require"_s << true
                                        << u"postgres://srv/shop?user=till&password=***&sslmode=require"_s;
    QTest::newRow("key=value") << u"host=srv dbname=shop password='a b' user=till"_s << true
                               << u"host=srv dbname=shop password=*** user=till"_s;
    QTest::newRow("uri, password with @") << u"postgresql://till:p@ss@srv/shop"_s << true
                                          << u"postgresql://till:***@srv/shop"_s;
    QTest::newRow("uri, password with /") << u"postgresql://till:pa/ss@srv/shop"_s << true
                                          << u"postgresql://till:***@srv/shop"_s;
    QTest::newRow("uri, sslpassword") << u"postgresql://srv/shop?sslpassword=k3y&sslmode=require"_s << true
                                      << u"postgresql://srv/shop?sslpassword=***&sslmode=require"_s;
    QTest::newRow("uri, mistyped key") << u"postgresql://srv/shop?pasword=s3cret"_s << true
                                       << u"postgresql://srv/shop?pasword=***"_s;
    QTest::newRow("blank inside, unquoted") << u"host=srv password=a b user=till"_s << true
                                            << u"host=srv password=*** *** user=till"_s;
    QTest::newRow("blanks around =") << u"host=srv password = s3cret user=till"_s << true
                                     << u"host=srv password = *** user=till"_s;
    QTest::newRow("quoted, escaped quote") << u"password='it\\'s secret' host=srv"_s << true
                                           << u"password=*** host=srv"_s;
    QTest::newRow("sslpassword") << u"host=srv sslpassword=k3y dbname=shop"_s << true
                                 << u"host=srv sslpassword=*** dbname=shop"_s;
    QTest::newRow("mistyped key") << u"host=srv pasword=s3cret"_s << true << u"host=srv pasword=***"_s;
}

// Connecting fails without a word of the password, whether libpq can read the string or not
// (its own reason quotes the piece it could not read).
void TestDbLayer::connectionErrorMasked_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("secret");
    QTest::newRow("unreadable: blank inside") << u"host=/nonexistent/dmgclr password=s3cret more2"_s << u"more2"_s;
    QTest::newRow("unreadable: mistyped key") << u"host=/nonexistent/dmgclr pasword=s3cret"_s << u"s3cret"_s;
    QTest::newRow("readable, no server") << u"host=/nonexistent/dmgclr password=s3cret"_s << u"s3cret"_s;
    QTest::newRow("uri, no server") << u"postgresql://till:s3cret@/shop?host=/nonexistent/dmgclr"_s << u"s3cret"_s;
}

void TestDbLayer::connectionErrorMasked()
{
    QFETCH(QString, argument);
    QFETCH(QString, secret);
    try {
        openDatabase(argument);
        QFAIL("connected");
    } catch (const ModuleError &e) {
        QVERIFY2(!e.description().contains(secret), qPrintable(e.description()));
        QVERIFY2(!displayedDatabase(argument).contains(secret), qPrintable(displayedDatabase(argument)));
    }
}

void TestDbLayer::databaseArgument()
{
    QFETCH(QString, argument);
    QFETCH(bool, server);
    QFETCH(QString, shown);
    QCOMPARE(isServerDatabase(argument), server);
    QCOMPARE(displayedDatabase(argument), shown);
}

QTEST_GUILESS_MAIN(TestDbLayer)
#include "tst_db_layer.moc"
