// The SQL Server dialect on SQLite: each translated construct against the server's meaning.

#include "database/setup/Schema.h"
#include "database/sqlite/SqliteDialect.h"
#include "database/sqlite/SqliteConnection.h"

#include <QtTest>

#include <sqlite3.h>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// A value read back as the module reads it: "!error" stands for a failed statement.
QVariant evaluate(SqliteConnection &db, const QString &expression, QString *error = nullptr)
{
    // Selects the expression on its own and returns its first field. A failure becomes a string
    // QVariant, so it cannot be confused with a null or numeric result, and error receives the
    // description.
    try {
        auto rs = db.open(u"select "_s + expression);
        return rs->field(0);
    } catch (const ModuleError &e) {
        if (error)
            *error = e.description();
        return u"!error %1"_s.arg(e.number());
    }
}

// This is the exact text evaluate produces for the one failure number these rows expect, so such
// rows compare it like any other value.
const QString Failed = u"!error -2147217900"_s;

} // namespace

// init gives every test and every data row a new in-memory database.
class TestDbDialect : public QObject {
    Q_OBJECT
private slots:
    void init();
    void serverMeaning_data();
    void serverMeaning();
    void isNumeric_data();
    void isNumeric();
    void conversionFailureNamesTheValue();
    void literalsAreNotTouched_data();
    void literalsAreNotTouched();
    void compactDateAgainstMidnight_data();
    void compactDateAgainstMidnight();
    void onlyValidDatesNextToComparisonsChange();
    void textComparesIgnoreCase_data();
    void textComparesIgnoreCase();
    void getdateIsLocalTimeText();
    void clearingNumberQuery_data();
    void clearingNumberQuery();
    void itemListQueryShowsThreeDecimals();
    void browseListUsesTheDateIndex();
    void keyLookupsUseTheirIndexes_data();
    void keyLookupsUseTheirIndexes();
    void comparisonsAndWrites_data();
    void comparisonsAndWrites();
    void nestingIsBounded();
    void unbalancedCallsTranslateWhole();
    void exceptionsStayInTheCallback();

private:
    std::shared_ptr<SqliteConnection> m_db;
};

void TestDbDialect::init()
{
    // No tables are created here: most rows select bare expressions, and tests that need tables
    // create their own.
    m_db = SqliteConnection::openInMemory();
}

void TestDbDialect::serverMeaning_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");

    // The expected QVariant's type chooses the check: a double needs a double result, an invalid
    // value needs null, and anything else needs an equal value.
    auto row = [](const char *name, const QString &expr, const QVariant &expected) {
        QTest::newRow(name) << expr << expected;
    };
    row("isnull null", u"isnull(null, 'x')"_s, u"x"_s);
    row("isnull value", u"isnull('a', 'x')"_s, u"a"_s);
    row("ISNULL upper case", u"ISNULL(NULL, 0)"_s, 0);
    // len ignores trailing blanks but counts leading ones, so 'ab  ' gives 2 and '  ab' gives 4;
    // len(null) is null.
    row("len trailing blanks", u"len('ab  ')"_s, 2);
    row("len leading blanks kept", u"len('  ab')"_s, 4);
    row("len empty", u"len('')"_s, 0);
    row("len null", u"len(null)"_s, QVariant());
    row("len number", u"len(12345)"_s, 5);
    row("right", u"right('DC123', 3)"_s, u"123"_s);
    row("right zero", u"right('DC123', 0)"_s, u""_s);
    row("right longer", u"right('DC1', 10)"_s, u"DC1"_s);
    // A negative length fails rather than returning empty text.
    row("right negative fails", u"right('DC1', -1)"_s, Failed);
    row("right of number", u"right(12345, 2)"_s, u"45"_s);
    row("right null", u"right(null, 2)"_s, QVariant());
    row("left", u"left('DC123', 2)"_s, u"DC"_s);
    row("substring", u"substring('DC123', 1, 2)"_s, u"DC"_s);
    row("substring middle", u"substring('abcdef', 3, 2)"_s, u"cd"_s);
    // Positions count from 1, and a start before 1 still uses up length. Start 0 with length 3
    // covers positions 0 to 2, of which only 1 and 2 exist, giving "ab"; start -1 gives "a"; start
    // -5 covers -5 to -3, all before the text, giving "".
    row("substring start 0", u"substring('abcdef', 0, 3)"_s, u"ab"_s);
    row("substring start negative", u"substring('abcdef', -1, 3)"_s, u"a"_s);
    row("substring before text", u"substring('abcdef', -5, 3)"_s, u""_s);
    row("substring past end", u"substring('abc', 5, 2)"_s, u""_s);
    row("substring long length", u"substring('abc', 2, 100)"_s, u"bc"_s);
    row("substring negative length fails", u"substring('abc', 1, -1)"_s, Failed);
    row("convert int text", u"convert(int, '42')"_s, 42);
    row("convert int blanks", u"convert(int, '  42 ')"_s, 42);
    row("convert int sign", u"convert(int, '-7')"_s, -7);
    // Empty text converts to 0, while text with a decimal point, with letters, or beyond the int
    // range fails.
    row("convert int empty is 0", u"convert(int, '')"_s, 0);
    row("convert int decimal text fails", u"convert(int, '12.5')"_s, Failed);
    row("convert int letters fail", u"convert(int, '12a')"_s, Failed);
    row("convert int overflow fails", u"convert(int, '99999999999')"_s, Failed);
    // Converting a number truncates toward zero: 12.7 gives 12 and -12.7 gives -12.
    row("convert int truncates", u"convert(int, 12.7)"_s, 12);
    row("convert int truncates negative", u"convert(int, -12.7)"_s, -12);
    row("convert int null", u"convert(int, null)"_s, QVariant());
    row("convert int of number overflow", u"convert(int, 3000000000)"_s, Failed);
    row("cast as int", u"cast(' 15' as int)"_s, 15);
    row("cast as int nested", u"cast(right('DC0015', 4) as int) + 1"_s, 16);
    // Decimal casts round half away from zero on the written digits: 2.675 becomes 2.68, although
    // the double nearest 2.675 lies slightly below it, and -2.5 becomes -3.
    row("decimal rounds half away", u"cast(2.675 as decimal(18,2))"_s, 2.68);
    row("decimal rounds negative half away", u"cast(-2.5 as decimal(18,0))"_s, -3.0);
    row("decimal from text", u"cast('1.2345' as decimal(18,3))"_s, 1.235);
    row("decimal bad text fails", u"cast('abc' as decimal(18,3))"_s, Failed);
    // decimal(5,1) has room for 4 integer digits. 9999.94 rounds to 9999.9 and fits, while 9999.96
    // rounds to 10000.0, which needs 5 digits, so it fails like 12345.6 does.
    row("decimal overflow fails", u"cast(12345.6 as decimal(5,1))"_s, Failed);
    row("decimal at the limit", u"cast(9999.94 as decimal(5,1))"_s, 9999.9);
    row("decimal rounding overflows", u"cast(9999.96 as decimal(5,1))"_s, Failed);
    // Cast to varchar, a decimal shows exactly as many digits as its scale, so 5 at scale 3
    // becomes "5.000".
    row("decimal text exact scale", u"cast(cast(5 as decimal(18,3)) as varchar(20))"_s, u"5.000"_s);
    row("decimal text half", u"cast(cast(2.5 as decimal(18,3)) as varchar(20))"_s, u"2.500"_s);
    row("decimal text rounding", u"cast(cast(1.0005 as decimal(18,3)) as varchar(20))"_s, u"1.001"_s);
    // -0.0004 rounds to zero at scale 3 and prints without a sign. -0.0005 is a tie and rounds
    // away from zero to -0.001.
    row("decimal text negative", u"cast(cast(-0.0004 as decimal(18,3)) as varchar(20))"_s, u"0.000"_s);
    row("decimal text tie from a float", u"cast(cast(2.675 as decimal(18,2)) as varchar(20))"_s, u"2.68"_s);
    row("decimal text negative tie", u"cast(cast(-0.0005 as decimal(18,3)) as varchar(20))"_s, u"-0.001"_s);
    // 2.4994999 lies below the 2.4995 tie, so it rounds down to 2.499.
    row("decimal text below a tie", u"cast(cast(2.4994999 as decimal(18,3)) as varchar(20))"_s, u"2.499"_s);
    row("decimal text scale 0", u"cast(cast(7.5 as decimal(18,0)) as varchar(20))"_s, u"8"_s);
    row("decimal text large", u"cast(cast(123456789012.3456 as decimal(18,3)) as varchar(20))"_s,
        u"123456789012.346"_s);
    // decimal(18,3) has room for 15 integer digits: 999999999999999 fits, while 1000000000000000
    // has 16 digits and fails. For decimal(3,1), 99.95 rounds to 100.0, which exceeds 2 integer
    // digits, so it fails too.
    row("decimal text widest", u"cast(cast(999999999999999 as decimal(18,3)) as varchar(20))"_s,
        u"999999999999999.000"_s);
    row("decimal text precision overflow", u"cast(cast(1000000000000000 as decimal(18,3)) as varchar(30))"_s, Failed);
    row("decimal text small precision", u"cast(cast(99.95 as decimal(3,1)) as varchar(20))"_s, Failed);
    row("decimal text of text", u"cast(cast(' 2.5 ' as decimal(18,3)) as varchar(20))"_s, u"2.500"_s);
    // char pads the text with blanks to its length, so "2.5" gains two blanks. A decimal too long
    // for its varchar fails, but an int too long for varchar(2) gives "*".
    row("decimal text as char pads", u"cast(cast(2.5 as decimal(18,1)) as char(5))"_s, u"2.5  "_s);
    row("unicode literal prefix", u"N'abc'"_s, u"abc"_s);
    row("decimal text too long fails", u"cast(cast(12345 as decimal(18,3)) as varchar(5))"_s, Failed);
    row("decimal text null", u"cast(cast(null as decimal(18,3)) as varchar(20))"_s, QVariant());
    row("varchar cuts", u"cast('abcdef' as varchar(3))"_s, u"abc"_s);
    row("varchar of int", u"cast(42 as varchar(20))"_s, u"42"_s);
    row("varchar of int too long", u"cast(12345 as varchar(2))"_s, u"*"_s);
    row("convert varchar", u"convert(varchar(4), 'abcdef')"_s, u"abcd"_s);
    row("case when", u"case 1 when 1 then 'Yes' when 0 then 'No' end"_s, u"Yes"_s);
    row("upper ltrim rtrim", u"ltrim(rtrim(upper('  ab  ')))"_s, u"AB"_s);
    // Style 103 writes dd/MM/yyyy, so '20260105' becomes 05/01/2026. Read back with 103 and
    // written with 112, it returns to 20260105.
    row("style 103", u"convert(varchar(10), convert(datetime, '20260105'), 103)"_s, u"05/01/2026"_s);
    row("style 103 read", u"convert(varchar(8), convert(datetime, '05/01/2026', 103), 112)"_s, u"20260105"_s);
    // A stored date-time text also takes the style, but text that is not a date passes through
    // unchanged; an unknown style number fails.
    row("style 103 of a stored date", u"convert(varchar(10), '2026-12-31 10:00:00', 103)"_s, u"31/12/2026"_s);
    row("style of a plain text ignored", u"convert(varchar(10), 'abc', 103)"_s, u"abc"_s);
    row("unknown style fails", u"convert(varchar(10), convert(datetime, '20260105'), 999)"_s, Failed);
    // datetime conversion fails outside its range: for a huge float, past the year 9999 and before
    // 1753.
    row("datetime of a huge float fails", u"convert(datetime, 1e300)"_s, Failed);
    row("datetime past 9999 fails", u"convert(datetime, 3000000)"_s, Failed);
    row("datetime before 1753 fails", u"convert(datetime, '17000101')"_s, Failed);
    // A number converts as a count of days after 1900-01-01, so 1 gives midnight on 1900-01-02,
    // returned in the stored text form.
    row("datetime day number", u"convert(datetime, 1)"_s, u"1900-01-02 00:00:00"_s);
    // Lengths and starts far beyond the int range fail instead of being clamped.
    row("right of a huge length fails", u"right('abc', 1e300)"_s, Failed);
    row("left of a huge negative fails", u"left('abc', -1e300)"_s, Failed);
    row("substring of a huge start fails", u"substring('abc', 1e300, 1)"_s, Failed);
    row("float overflow fails", u"convert(float, '1e400')"_s, Failed);
    // + joins when both sides are text, including a function's text result, and adds when both
    // sides are numbers.
    row("plus joins texts", u"'[' + 'a' + ']'"_s, u"[a]"_s);
    row("plus joins a function's text", u"upper('a') + 'b'"_s, u"Ab"_s);
    row("plus adds numbers", u"1 + 2"_s, 3);
    // Text equality ignores trailing blanks and letter case, including accented letters, but not
    // the accent itself: 'é' equals 'É', but 'e' does not equal 'é'.
    row("trailing blanks equal", u"case when 'DC' = 'DC ' then 1 else 0 end"_s, 1);
    row("accents without case", u"case when 'é' = 'É' then 1 else 0 end"_s, 1);
    row("accents differ", u"case when 'e' = 'é' then 1 else 0 end"_s, 0);
    // The rests "9" and "10" convert to ints, so the maximum is 10 and not the larger text, "9".
    row("max of converted", u"isnull(max(convert(int,right(x,len(x)-2))),0) from (select 'DC9' x union all select 'DC10')"_s,
        10);
}

void TestDbDialect::serverMeaning()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);
    QString error;
    const QVariant actual = evaluate(*m_db, expression, &error);
    // A double expectation is compared as a number, and only after the result's type has been
    // checked to be double.
    if (expected.typeId() == QMetaType::Double) {
        QCOMPARE(actual.typeId(), QMetaType::Double);
        QCOMPARE(actual.toDouble(), expected.toDouble());
    } else if (!expected.isValid()) {
        // A null expectation needs an invalid result; the actual text is printed on failure.
        QVERIFY2(!actual.isValid(), qPrintable(actual.toString()));
    } else {
        // Everything else is compared by QVariant equality, which for Failed means the same error
        // text; the message shows the expression, the result and the error description.
        QVERIFY2(actual == expected, qPrintable(u"%1 -> %2 [%3]"_s.arg(expression, actual.toString(), error)));
    }
}

void TestDbDialect::isNumeric_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    // The cases the server's isnumeric is taken to have here.
    const std::pair<const char *, int> cases[] = {
        {"'12'", 1},     {"' 12 '", 1},      {"'-12'", 1},       {"'+12'", 1},     {"'12.5'", 1},
        {"'.5'", 1},     {"'5.'", 1},        {"'1.2.3'", 0},     {"'1e5'", 1},     {"'1E-5'", 1},
        {"'1d5'", 1},    {"'1e'", 0},        {"'e5'", 0},        {"'$12'", 1},     {"'$1,234.50'", 1},
        {"'-$5'", 1},    {"'1,234'", 1},     {"'1,234e2'", 0},   {"'$1e2'", 0},    {"'12abc'", 0},
        {"'abc'", 0},    {"'1 2'", 0},       {"''", 0},          {"'   '", 0},     {"null", 0},
        {"'$'", 1},      {"'-'", 1},         {"'.'", 1},         {"','", 1},       {"'0x1A'", 0},
        {"12", 1},       {"2.5", 1},         {"'X1'", 0},        {"'12-'", 0},
    };
    // Each row is named by its SQL literal. Currency signs and thousand separators count as
    // numeric, and so do a lone '$', '-', '.' or ',', but neither may be combined with an exponent
    // ('$1e2', '1,234e2'); empty text and blanks are not numeric.
    for (const auto &[value, expected] : cases)
        QTest::newRow(value) << QString::fromLatin1(value) << expected;
}

void TestDbDialect::isNumeric()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    // isnumeric returns 1 or 0, and null gives 0 rather than null.
    QCOMPARE(evaluate(*m_db, u"isnumeric("_s + value + u")"_s).toInt(), expected);
}

void TestDbDialect::conversionFailureNamesTheValue()
{
    QString error;
    // The description must quote the value and both types, naming 'D1.5'.
    QCOMPARE(evaluate(*m_db, u"convert(int, 'D1.5')"_s, &error), QVariant(Failed));
    QVERIFY2(error.contains(u"Conversion failed when converting the varchar value 'D1.5' to data type int."_s),
             qPrintable(error));
}

void TestDbDialect::literalsAreNotTouched_data()
{
    QTest::addColumn<QString>("literal");
    QTest::newRow("function names") << u"'isnull(a,b) len(x) right(x,1) getdate()'"_s;
    QTest::newRow("cast text") << u"'cast(x as decimal(18,3))'"_s;
    QTest::newRow("quotes doubled") << u"'it''s -- not a comment'"_s;
    QTest::newRow("date digits alone") << u"'20230301'"_s;
    QTest::newRow("comment marks") << u"'/* x */ ; ?'"_s;
}

void TestDbDialect::literalsAreNotTouched()
{
    QFETCH(QString, literal);
    const QString sql = u"select "_s + literal + u", len("_s + literal + u")"_s;
    // translated returns the SQL the connection would run. The literal must appear in it
    // unchanged, even though it contains function names, a cast, a doubled quote, eight digits or
    // comment marks.
    QVERIFY(m_db->translated(sql).contains(literal));
    // The expected value is the literal without its outer quotes and with each doubled quote
    // reduced to one, so 'it''s ...' reads as it's ...
    QString expected = literal.mid(1, literal.size() - 2);
    expected.replace(u"''"_s, u"'"_s);
    QCOMPARE(evaluate(*m_db, literal).toString(), expected);
}

void TestDbDialect::compactDateAgainstMidnight_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("expected");
    // Three rows are stored: before at 2023-02-28 23:59:59, midnight as the plain date 2023-03-01,
    // and later at 2023-03-01 10:00. An eight-digit literal compared with a date column means
    // midnight of that day, so > keeps only later, >= keeps midnight and later, and = keeps only
    // midnight.
    QTest::newRow("later than the day") << u"d > '20230301'"_s << QStringList{u"later"_s};
    QTest::newRow("literal first") << u"'20230301' < d"_s << QStringList{u"later"_s};
    QTest::newRow("from the day") << u"d >= '20230301'"_s << QStringList{u"midnight"_s, u"later"_s};
    QTest::newRow("equal is midnight") << u"d = '20230301'"_s << QStringList{u"midnight"_s};
    QTest::newRow("before the day") << u"d < '20230301'"_s << QStringList{u"before"_s};
}

void TestDbDialect::compactDateAgainstMidnight()
{
    QFETCH(QString, condition);
    QFETCH(QStringList, expected);
    m_db->execute(u"create table H (name TEXT COLLATE NOCASE, d DATETIME)"_s);
    // The bound QDate and QDateTime values are stored in the one text form, which the translated
    // literal has to match.
    m_db->execute(u"insert into H values (?, ?), (?, ?), (?, ?)"_s,
                  {u"before"_s, QDateTime(QDate(2023, 2, 28), QTime(23, 59, 59)), u"midnight"_s,
                   QDate(2023, 3, 1), u"later"_s, QDateTime(QDate(2023, 3, 1), QTime(10, 0))});
    QStringList names;
    // Ordering by d lists the names in time order, matching the expected lists.
    for (auto rs = m_db->open(u"select name from H where "_s + condition + u" order by d"_s); !rs->eof(); rs->moveNext())
        names << rs->field(0).toString();
    QCOMPARE(names, expected);
}

void TestDbDialect::onlyValidDatesNextToComparisonsChange()
{
    // Only valid eight-digit dates inside a comparison change: '20231301' has month 13, '2023031'
    // has seven digits, and the selected '20230301' is not in a comparison, so all three stay as
    // written. Only the literal in c = '20230301' becomes '2023-03-01 00:00:00'.
    m_db->execute(u"create table T (x TEXT, a DATETIME, b DATETIME, c DATETIME)"_s);
    const QString translated =
        m_db->translated(u"select '20230301', x from T where a > '20231301' and b = '2023031' and c = '20230301'"_s);
    QVERIFY2(translated.startsWith(u"select '20230301', x"_s), qPrintable(translated));
    QVERIFY2(translated.contains(u"'20231301'"_s), qPrintable(translated));
    QVERIFY2(translated.contains(u"'2023031'"_s), qPrintable(translated));
    QVERIFY2(translated.contains(u"c = '2023-03-01 00:00:00'"_s), qPrintable(translated));
}

void TestDbDialect::textComparesIgnoreCase_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("expected");
    // The table holds DC7, Dc8x and X1. A literal matches the NOCASE column from either side, the
    // substring expression finds the two codes that begin with "dc", and n = '5' matches the
    // number 5.
    QTest::newRow("nocase column") << u"code = 'dc7'"_s << 1;
    QTest::newRow("literal first") << u"'Dc7' = code"_s << 1;
    QTest::newRow("expression") << u"substring(code,1,len('dc'))='dc'"_s << 2;
    // upper(code) is an expression with no collation of its own, yet the bound 'dc7' still
    // matches, so bound text compares without regard to case.
    QTest::newRow("bound parameter") << u"upper(code) = ?"_s << 1;
    QTest::newRow("different text") << u"code = 'dc8'"_s << 0;
    QTest::newRow("number column against quoted number") << u"n  = '5'"_s << 1;
    QTest::newRow("number column against number") << u"n > 4 and n < 10"_s << 1;
    // Ordering is case-blind as well: between DC7 and dc9, exclusive, only Dc8x remains.
    QTest::newRow("ordering") << u"code > 'DC7' and code < 'dc9'"_s << 1;
}

void TestDbDialect::textComparesIgnoreCase()
{
    QFETCH(QString, condition);
    QFETCH(int, expected);
    m_db->execute(u"create table C (code TEXT COLLATE NOCASE, n INTEGER)"_s);
    m_db->execute(u"insert into C values ('DC7', 5), ('Dc8x', 40), ('X1', 3)"_s);
    // Only the condition with a placeholder gets a parameter.
    const QVariantList params = condition.contains(u'?') ? QVariantList{u"dc7"_s} : QVariantList{};
    auto rs = m_db->open(u"select count(*) from C where "_s + condition, CursorType::ForwardOnly, LockType::ReadOnly,
                         params);
    QCOMPARE(rs->field(0).toInt(), expected);
}

void TestDbDialect::getdateIsLocalTimeText()
{
    // The window is widened by a second on each side because getdate gives whole seconds, and the
    // milliseconds are cut from the lower bound so a time truncated to the second still falls
    // inside it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString text = evaluate(*m_db, u"getdate()"_s).toString();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // The text must parse as yyyy-MM-dd HH:mm:ss and fall near QDateTime::currentDateTime, which
    // is local time.
    const QDateTime read = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
    QVERIFY2(read.isValid(), qPrintable(text));
    QVERIFY(read >= before.addMSecs(-before.time().msec()) && read <= after);
    // Stored into a date-time column it reads back as a date-time.
    m_db->execute(u"create table U (id INTEGER, updatetime DATETIME)"_s);
    m_db->execute(u"insert into U values (1, null)"_s);
    // getdate in a mixed-case Update written into a DATETIME column reads back typed as QDateTime.
    m_db->execute(u"Update U set updatetime=getdate() where id=1"_s);
    QCOMPARE(m_db->open(u"select updatetime from U"_s)->field(0).typeId(), QMetaType::QDateTime);
}

void TestDbDialect::clearingNumberQuery_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("expected");
    // Shop 1 gets the listed numbers, and a "DC500" row for shop 2 is always added and must never
    // win. For DC7, DC12 and DCX1 the rests after the two-letter prefix are 7, 12 and X1; X1 is
    // not numeric, so the result is 12.
    QTest::newRow("highest numeric rest") << u"DC"_s << QStringList{u"DC7"_s, u"DC12"_s, u"DCX1"_s} << u"12"_s;
    QTest::newRow("other prefix ignored") << u"DC"_s << QStringList{u"DC9"_s, u"XY99"_s, u"99"_s} << u"9"_s;
    QTest::newRow("none") << u"DC"_s << QStringList{} << u"0"_s;
    QTest::newRow("prefix alone ignored") << u"DC"_s << QStringList{u"DC"_s, u"DC3"_s} << u"3"_s;
    // Numbers no longer than the prefix must be dropped by the length condition, although right
    // with a negative length fails when evaluated on its own.
    QTest::newRow("shorter than the prefix") << u"DC"_s << QStringList{u"D"_s, u""_s, u"DC2"_s} << u"2"_s;
    // With an empty prefix L is 0, so each full number is its own rest; DC40 is not numeric, which
    // leaves 17.
    QTest::newRow("no prefix") << u""_s << QStringList{u"5"_s, u"17"_s, u"DC40"_s} << u"17"_s;
    // The prefix is compared without regard to case, so "dc" finds DC4.
    QTest::newRow("prefix case") << u"dc"_s << QStringList{u"DC4"_s} << u"4"_s;
    // Rests compare as ints after convert, so 10 is larger than 9.
    QTest::newRow("beyond nine") << u"DC"_s << QStringList{u"DC9"_s, u"DC10"_s} << u"10"_s;
}

void TestDbDialect::clearingNumberQuery()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, numbers);
    QFETCH(QString, expected);
    migrateSchema(*m_db); // the real table, with its index on the shop
    const QString insert = u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, "
                           "dchclearingdate) values (?, ?, ?, '2023-03-01 10:00:00')"_s;
    int id = 0;
    for (const QString &n : numbers)
        m_db->execute(insert, {++id, n, 1});
    m_db->execute(insert, {99, u"DC500"_s, 2});
    // L is the prefix length in characters, joined into the SQL as a number.
    const QString L = QString::number(prefix.size());
    // Keeps the shop's numbers that are longer than the prefix, start with it and have a numeric
    // rest, and takes the maximum rest as an int, or 0 when none qualify. For DC12 with L = 2, the
    // rest is right(DC12, 4 - 2), which is "12".
    const QString sql = u"Select isnull(max(convert(int,right(dchclearingNo,len(dchclearingNo)-"_s + L
                        + u"))),0) from LOsShopDamageClearingHeader where dchshopid = "_s + u"1"_s
                        + u" and len(dchclearingNo)>len('"_s + prefix + u"') and "_s
                        + u" isnumeric(isnull(right(dchclearingNo,len(dchclearingNo)-"_s + L
                        + u"),0)) =1 and substring(dchclearingNo,1,len('"_s + prefix + u"'))='"_s + prefix + u"'"_s;
    auto rs = m_db->open(sql);
    QVERIFY(!rs->eof());
    // The result is read as text, and isnull(max(...), 0) gives "0" when no row qualifies.
    QCOMPARE(rs->field(0).toString(), expected);
}

void TestDbDialect::itemListQueryShowsThreeDecimals()
{
    // executeScript runs the semicolon-separated statements in turn, building stock, item and unit
    // tables, two views over them, and sample rows.
    m_db->executeScript(u"create table ShopStock (shopid INTEGER, itemid INTEGER, shipmentid INTEGER, "
                        "goodstock DECIMAL(18,3) NOT NULL DEFAULT 0, badstock DECIMAL(18,3) NOT NULL DEFAULT 0, "
                        "PRIMARY KEY(shopid,itemid,shipmentid));"
                        "create table aItem (itemid INTEGER PRIMARY KEY, itemcode TEXT COLLATE NOCASE, "
                        "itemname TEXT COLLATE NOCASE, UnitsId INTEGER);"
                        "create table aUnit (UnitId INTEGER PRIMARY KEY, UnitCode TEXT COLLATE NOCASE);"
                        "create view vwInquiryShopStock as select shopid, itemid, shipmentid, goodstock, badstock from ShopStock;"
                        "create view vwItemDescription as select itemid, itemname as ItemDescription from aItem;"
                        "insert into aUnit values (1, 'PCS');"
                        "insert into aItem values (10, 'A-10', 'Soap', 1), (11, 'A-11', 'Rice', 1);"
                        "insert into ShopStock values (1, 10, 100, 4, 5), (1, 11, 101, 0, 2.5), (1, 11, 102, 1, 0),"
                        "(2, 10, 100, 0, 7)"_s);
    const QString condition = u"M.shopid = "_s + u"1"_s + u" and I.ItemId = M.itemID "_s + u" and i.Itemid = v.itemid "_s
                              + u" and i.UnitsId = u.UnitId"_s + u" and badstock > 0"_s;
    // Each bad stock is cast to decimal(18,3) and then to text, so 5 prints as 5.000 and 2.5 as
    // 2.500.
    const QString sql = u"select i.itemcode,v.ItemDescription,cast(cast(M.badstock as decimal(18,3)) as varchar(20)),"
                        "cast(cast(M.badstock as decimal(18,3)) as varchar(20)),shipmentid,M.itemID,u.UnitCode from "
                        "vwInquiryShopStock M, aItem I, vwItemDescription v, aUnit u where "_s
                        + condition + u" order by M.itemID"_s;
    QStringList rows;
    // The fields of each row are joined with | so that each row is one comparison.
    for (auto rs = m_db->open(sql, CursorType::Keyset, LockType::Optimistic); !rs->eof(); rs->moveNext()) {
        QStringList fields;
        for (int i = 0; i < rs->fieldCount(); ++i)
            fields << rs->field(i).toString();
        rows << fields.join(u'|');
    }
    QCOMPARE(rows, (QStringList{u"A-10|Soap|5.000|5.000|100|10|PCS"_s, u"A-11|Rice|2.500|2.500|101|11|PCS"_s}));
}

void TestDbDialect::comparisonsAndWrites_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QVariant>("expected");
    // Each row runs an optional statement on K and then a check query; an empty statement means
    // only the check runs.
    auto row = [](const char *name, const QString &statement, const QString &check, const QVariant &expected) {
        QTest::newRow(name) << statement << check << expected;
    };
    const QString none;
    // K's columns have no declared collation, yet N'abc' matches 'ABC', so text comparisons ignore
    // case on any text column; trailing blanks are also ignored, both in the literal and in the
    // stored 'DC '.
    row("N literal on a binary column", none, u"select count(*) from K where b = N'abc'"_s, 1);
    row("N literal first", none, u"select count(*) from K where N'abc' = b"_s, 1);
    row("trailing blanks on a column", none, u"select count(*) from K where b = 'ABC  '"_s, 1);
    row("trailing blanks stored", none, u"select count(*) from K where p = 'DC'"_s, 1);
    row("accented case on a column", none, u"select count(*) from K where e = 'ÉTÉ'"_s, 1);
    // Eight digits compared with a text column stay text and match the stored code. Compared with
    // a date column, plain or aliased and on either side, they mean midnight and match d.
    row("eight digits on a text column", none, u"select count(*) from K where code = '20260101'"_s, 1);
    row("eight digits on a date column", none, u"select count(*) from K where d = '20260101'"_s, 1);
    row("eight digits on an aliased date column", none, u"select count(*) from K k where k.d >= '20260101'"_s, 1);
    row("eight digits first", none, u"select count(*) from K where '20260101' = d"_s, 1);
    // + joins text columns into ABC20260101 and adds number columns, 7 + 7 = 14.
    row("plus on text columns", none, u"select b + code from K"_s, u"ABC20260101"_s);
    row("plus on number columns", none, u"select n + n from K"_s, 14);
    // Writes to DECIMAL(18,3) round to three places, half away from zero: 1.23456 becomes 1.235,
    // -2.0005 becomes -2.001, 2.0005 becomes 2.001, a bound 1.0004 becomes 1.000, and 1 times
    // 1.0005 becomes 1.001.
    row("insert rounds to the scale", u"insert into K (b, amount) values ('x', 1.23456)"_s,
        u"select amount from K where b = 'x'"_s, 1.235);
    row("insert of a parameter rounds", u"insert into K (b, amount) values ('x', ?)"_s,
        u"select amount from K where b = 'x'"_s, 1.0);
    row("insert rounds half away", u"insert into K (b, amount) values ('x', -2.0005)"_s,
        u"select amount from K where b = 'x'"_s, -2.001);
    row("update rounds to the scale", u"update K set amount = 2.0005, n = 8 where b = 'abc'"_s,
        u"select amount from K where b = 'abc'"_s, 2.001);
    row("update of an expression rounds", u"update K set amount = amount * 1.0005 where b = 'abc'"_s,
        u"select amount from K where b = 'abc'"_s, 1.001);
    // 1e16 needs more than the 15 integer digits of decimal(18,3), so the insert is refused and no
    // 'x' row exists.
    row("overflowing decimal fails", u"insert into K (b, amount) values ('x', 1e16)"_s,
        u"select count(*) from K where b = 'x'"_s, 0);
}

void TestDbDialect::comparisonsAndWrites()
{
    QFETCH(QString, statement);
    QFETCH(QString, check);
    QFETCH(QVariant, expected);
    m_db->execute(u"create table K (b TEXT, p TEXT, e TEXT, code VARCHAR(20), d DATETIME, n INTEGER, "
                  "amount DECIMAL(18,3))"_s);
    m_db->execute(u"insert into K (b, p, e, code, d, n, amount) values ('ABC', 'DC ', 'été', '20260101', "
                  "'2026-01-01 00:00:00', 7, 1)"_s);
    if (!statement.isEmpty()) {
        try {
            // The only statement with a placeholder gets 1.0004 bound.
            m_db->execute(statement, statement.contains(u'?') ? QVariantList{1.0004} : QVariantList{});
        } catch (const ModuleError &) {
            // a refused write leaves nothing behind: the check tells
        }
    }
    // Doubles are compared as numbers; everything else is compared as text, so 14 and ABC20260101
    // are compared as strings.
    const QVariant actual = m_db->open(check)->field(0);
    if (expected.typeId() == QMetaType::Double)
        QCOMPARE(actual.toDouble(), expected.toDouble());
    else
        QCOMPARE(actual.toString(), expected.toString());
}

void TestDbDialect::nestingIsBounded()
{
    // Builds "select len(len(...'x'...))" nested depth levels deep.
    auto nested = [](int depth) {
        QString sql = u"select "_s;
        for (int i = 0; i < depth; ++i)
            sql += u"len("_s;
        sql += u"'x'"_s;
        for (int i = 0; i < depth; ++i)
            sql += u")"_s;
        return sql;
    };
    QString error;
    try {
        // At 30000 levels translated must throw, with a description that mentions the depth; at 50
        // levels it translates normally, with each len renamed to dmg_len.
        m_db->translated(nested(30000));
    } catch (const ModuleError &e) {
        error = e.description();
    }
    QVERIFY2(error.contains(u"levels deep"_s), qPrintable(error));
    QVERIFY(m_db->translated(nested(50)).startsWith(u"select dmg_len(dmg_len("_s));
}

void TestDbDialect::unbalancedCallsTranslateWhole()
{
    // 100000 calls are opened and none is closed; unclosed calls are left as written, so the
    // translation equals the input.
    QString sql = u"select "_s;
    for (int i = 0; i < 100000; ++i)
        sql += u"f("_s;
    QCOMPARE(m_db->translated(sql), sql);
}

void TestDbDialect::exceptionsStayInTheCallback()
{
    // Registers a one-argument SQL function whose body runs inside guardCallback. Argument 1
    // throws a std::runtime_error, and any other value throws an int.
    const int rc = sqlite3_create_function_v2(
        m_db->handle(), "throwing", 1, SQLITE_UTF8, nullptr,
        [](sqlite3_context *ctx, int, sqlite3_value **argv) {
            // guardCallback must stop each exception inside the callback, before it crosses
            // SQLite's C frames, and turn it into a statement error. A std::exception's message
            // reaches the description, another type gives "Unknown error", and both carry the
            // usual failure number.
            sqldialect::guardCallback(ctx, [&] {
                if (sqlite3_value_int(argv[0]) == 1)
                    throw std::runtime_error("thrown inside");
                throw 42;
            });
        },
        nullptr, nullptr, nullptr);
    QCOMPARE(rc, SQLITE_OK);
    QString error;
    QCOMPARE(evaluate(*m_db, u"throwing(1)"_s, &error), QVariant(Failed));
    QVERIFY2(error.contains(u"thrown inside"_s), qPrintable(error));
    QCOMPARE(evaluate(*m_db, u"throwing(2)"_s, &error), QVariant(Failed));
    QVERIFY2(error.contains(u"Unknown error"_s), qPrintable(error));
}

// Builds a main function without a GUI application object; it runs every private slot in order.
QTEST_GUILESS_MAIN(TestDbDialect)
#include "tst_db_dialect.moc"

// The browse list's date bound must stay a plain comparison: under a case-blind collation the
// engine would read every clearing of the shop instead of the range of its date index. The
// list itself is read in id order from the shop's list index, without a sort.
void TestDbDialect::browseListUsesTheDateIndex()
{
    // Creates the real clearing tables and their indexes.
    migrateSchema(*m_db);
    const QString sql = u"select dchclearingid,dchclearingno,dchclearingdate,dchclearingdoneby,"_s
                        u" case dchcancelled when 1 then 'Yes' when 0 then 'No' end from LOsShopDamageClearingHeader"_s
                        u" where  dchshopid=1 and dchclearingdate > '20230301'"_s;
    // Runs explain query plan on the already translated statement and joins the detail text of
    // each plan step, one per line.
    const auto planOf = [this](const QString &statement) {
        auto plan = m_db->openNative(u"explain query plan "_s + m_db->translated(statement));
        QString steps;
        for (; !plan->eof(); plan->moveNext())
            steps += plan->field(u"detail").toString() + u'\n';
        return steps;
    };
    const QString steps = planOf(sql);
    // The plan must show a range condition on dchclearingdate, so the date bound uses the index.
    QVERIFY2(steps.contains(u"dchclearingdate>?"_s), qPrintable(steps));
    const QString listSteps = planOf(sql + u" order by dchclearingid "_s);
    // Ordered by id, the plan must search the shop list index by dchshopid and must need no
    // temporary B-tree for sorting.
    QVERIFY2(listSteps.contains(u"ix_LOsShopDamageClearingHeader_shoplist (dchshopid=?)"_s)
                 && !listSteps.contains(u"TEMP B-TREE"_s),
             qPrintable(listSteps));
    // A text with letters keeps comparing without regard to case.
    QVERIFY(m_db->translated(u"select 1 where 'abc' = ?"_s).contains(u"'abc' COLLATE NOCASE"_s));
}

// A clearing's rows found by their key: the bound ids compare with number columns, where case
// means nothing, so the statement reads the key's range of the table's index instead of every
// row of every clearing ever saved.
void TestDbDialect::keyLookupsUseTheirIndexes_data()
{
    // Each row pairs a key lookup statement with the table whose index it must search.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("table");
    QTest::newRow("a clearing's lines") << u"select dclitemid, dclShipmentID, dclvaluedqty, dclunitcost, dclreasonid, "
                                          "dclreasonapplied, dclnote from LOsShopDamageClearingLine where "
                                          "dclclearingid = ? and dclshopid = ?"_s
                                       << u"LOsShopDamageClearingLine"_s;
    QTest::newRow("one line changed") << u"update LOsShopDamageClearingLine set dclreasonid = ?, dclnote = ? where "
                                         "dclclearingid = ? and dclshopid = ? and dclitemid = ? and dclShipmentID = ?"_s
                                      << u"LOsShopDamageClearingLine"_s;
    QTest::newRow("a clearing's reason") << u"delete from LOsShopDamageClearingReason where dcrclearingid = ? and "
                                            "dcrshopid = ?"_s
                                         << u"LOsShopDamageClearingReason"_s;
    QTest::newRow("a clearing's details") << u"select dcditemid, dcdwriteoffqty from LOsShopDamageClearingDetails "
                                             "where dcdclearingid = ? and dcdshopid = ?"_s
                                          << u"LOsShopDamageClearingDetails"_s;
    QTest::newRow("a stock row") << u"select badstock from ShopStock where shopid = ? and itemid = ? and "
                                    "shipmentid = ?"_s
                                 << u"ShopStock"_s;
}

void TestDbDialect::keyLookupsUseTheirIndexes()
{
    QFETCH(QString, statement);
    QFETCH(QString, table);
    migrateSchema(*m_db);
    QString steps;
    // Every placeholder is bound to 1. The plan must SEARCH the table through an index and must
    // never SCAN it.
    auto plan = m_db->openNative(u"explain query plan "_s + m_db->translated(statement), CursorType::ForwardOnly,
                                 LockType::ReadOnly, QVariantList(statement.count(u'?'), 1));
    for (; !plan->eof(); plan->moveNext())
        steps += plan->field(u"detail").toString() + u'\n';
    QVERIFY2(steps.contains(u"SEARCH "_s + table) && !steps.contains(u"SCAN "_s + table), qPrintable(steps));

    // An id bound as text still finds its row, as the number it reads as.
    m_db->execute(u"insert into LOsShopDamageClearingReason (dcrclearingid, dcrshopid) values (7, 1)"_s);
    // A clearing id bound as the text "7" still matches the stored integer 7, so the count is 1.
    auto found = m_db->open(u"select count(*) from LOsShopDamageClearingReason where dcrclearingid = ? and "
                            "dcrshopid = ?"_s,
                            CursorType::ForwardOnly, LockType::ReadOnly, {u"7"_s, 1});
    QCOMPARE(found->field(0).toInt(), 1);
}
