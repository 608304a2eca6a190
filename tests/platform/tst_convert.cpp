/*
 * Data-driven checks of the dmgclr::convert helpers: reading numbers out of text, turning variants
 * into 16-bit and 32-bit integers, doubles and booleans, testing for numeric values, formatting
 * numbers and dates by pattern, reading dates and rendering values as text. Each *_data slot
 * builds named rows, and the matching slot fetches one row at a time and compares the result. Rows
 * that expect a failure carry a nonzero error number; the slot catches ModuleError and compares
 * its number(), while 0 means the call must return normally.
 */
#include "base/Convert.h"
#include "base/ModuleError.h"

#include <QTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

class TestConvert : public QObject {
    Q_OBJECT
private slots:
    void val_data();
    void val();
    void toInt16_data();
    void toInt16();
    void toInt32Range();
    void toDoubleAndBool_data();
    void toDoubleAndBool();
    void isNumeric_data();
    void isNumeric();
    void formatNumber_data();
    void formatNumber();
    void formatNumberText_data();
    void formatNumberText();
    void dates_data();
    void dates();
    void formatDate_data();
    void formatDate();
    void toText_data();
    void toText();
};

void TestConvert::val_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    QTest::newRow("plain") << u"12"_s << 12.0;
    // Reading stops at the first character that cannot continue a number, so "12abc" gives 12 and
    // "abc" gives 0 rather than an error.
    QTest::newRow("trailing letters") << u"12abc"_s << 12.0;
    QTest::newRow("blanks and unit") << u" 3.5 kg"_s << 3.5;
    QTest::newRow("no number") << u"abc"_s << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
    // Blanks inside the digits are passed over rather than ending the number: "1 2" reads as 12.
    QTest::newRow("blanks inside") << u"1 2"_s << 12.0;
    QTest::newRow("negative") << u"-2.25"_s << -2.25;
    QTest::newRow("leading point") << u".5"_s << 0.5;
    // A second point or a comma ends the number, so "1,234.5" yields only the leading 1.
    QTest::newRow("second point stops") << u"1.2.3"_s << 1.2;
    QTest::newRow("comma stops") << u"1,234.5"_s << 1.0;
    QTest::newRow("exponent") << u"1e3"_s << 1000.0;
    // D acts as an exponent marker like E: 2D2 is 2 × 10² = 200.
    QTest::newRow("exponent D") << u"2D2"_s << 200.0;
    // An exponent marker with no digits after it is dropped, leaving the 7.
    QTest::newRow("exponent without digits") << u"7e"_s << 7.0;
    QTest::newRow("three decimals") << u"5.000"_s << 5.0;
    QTest::newRow("sign only") << u"-"_s << 0.0;
    QTest::newRow("quantity 0.0004") << u"0.0004"_s << 0.0004;
    QTest::newRow("trailing point") << u"5."_s << 5.0;
    QTest::newRow("sign after digits stops") << u"5-3"_s << 5.0;
    QTest::newRow("sign and point only") << u"-."_s << 0.0;
    // Thirty digits are more than a double holds; the expected value is the text rounded to double
    // precision.
    QTest::newRow("many digits") << u"123456789012345678901234567890"_s << 1.2345678901234568e29;
    QTest::newRow("id") << u"20417"_s << 20417.0;
}

void TestConvert::val()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(convert::val(text), expected);
}

void TestConvert::toInt16_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("expected");     // when error is 0
    QTest::addColumn<int>("error");
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    QTest::newRow("half to even down") << QVariant(2.5) << 2 << 0;
    QTest::newRow("half to even up") << QVariant(3.5) << 4 << 0;
    QTest::newRow("negative half") << QVariant(-2.5) << -2 << 0;
    QTest::newRow("below half") << QVariant(2.49) << 2 << 0;
    // Text is trimmed and parsed before rounding, so " 30 " gives 30 and "0.5" rounds to the even
    // 0.
    QTest::newRow("text number") << QVariant(u" 30 "_s) << 30 << 0;
    QTest::newRow("text half") << QVariant(u"0.5"_s) << 0 << 0;
    QTest::newRow("max") << QVariant(32767) << 32767 << 0;
    QTest::newRow("min") << QVariant(-32768) << -32768 << 0;
    // true converts to -1, not 1.
    QTest::newRow("true") << QVariant(true) << -1 << 0;
    // The range check comes after rounding: 32767.5 rounds to the even 32768, one past the top, so
    // it raises.
    QTest::newRow("rounds into overflow") << QVariant(32767.5) << 0 << 6;
    QTest::newRow("overflow int") << QVariant(40000) << 0 << 6;
    QTest::newRow("overflow text") << QVariant(u"32768"_s) << 0 << 6;
    QTest::newRow("overflow negative") << QVariant(-32769.0) << 0 << 6;
    // Unlike val, this conversion rejects trailing letters and empty or blank text instead of
    // yielding 0.
    QTest::newRow("mismatch letters") << QVariant(u"12abc"_s) << 0 << 13;
    QTest::newRow("mismatch empty") << QVariant(QString()) << 0 << 13;
    QTest::newRow("mismatch blanks") << QVariant(u"   "_s) << 0 << 13;
    // A null variant carries its own error number, distinct from the one for unreadable text.
    QTest::newRow("null") << QVariant() << 0 << 94;
}

void TestConvert::toInt16()
{
    QFETCH(QVariant, value);
    QFETCH(int, expected);
    QFETCH(int, error);
    try {
        const qint16 result = convert::toInt16(value);
        // A row that expects an error but gets a value fails here.
        QCOMPARE(error, 0);
        QCOMPARE(int(result), expected);
    } catch (const ModuleError &e) {
        // A row that expects 0 but throws fails here, because the thrown number is compared with
        // 0.
        QCOMPARE(e.number(), error);
    }
}

void TestConvert::toInt32Range()
{
    // toInt32 reaches past the 16-bit limits: 40000 fits, and "100000.5" rounds to the even
    // 100000.
    QCOMPARE(convert::toInt32(QVariant(40000)), 40000);
    QCOMPARE(convert::toInt32(QVariant(u"100000.5"_s)), 100000);
    // 2147483647 is the largest value that fits; one more must overflow.
    QCOMPARE(convert::toInt32(QVariant(qlonglong(2147483647))), 2147483647);
    try {
        convert::toInt32(QVariant(2147483648.0));
        // Reached only when no exception was thrown.
        QFAIL("no overflow raised");
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), ErrorNumber::Overflow);
    }
}

void TestConvert::toDoubleAndBool_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("boolean");
    QTest::addColumn<int>("error");
    // Here the thousands separator is accepted, unlike val, which stops at the comma.
    QTest::newRow("text") << QVariant(u"1,234.5"_s) << 1234.5 << true << 0;
    QTest::newRow("zero text") << QVariant(u"0.000"_s) << 0.0 << false << 0;
    QTest::newRow("int") << QVariant(7) << 7.0 << true << 0;
    QTest::newRow("bool false") << QVariant(false) << 0.0 << false << 0;
    // A trailing unit makes the whole text a mismatch for both conversions.
    QTest::newRow("mismatch") << QVariant(u"5 kg"_s) << 0.0 << false << 13;
    QTest::newRow("null") << QVariant() << 0.0 << false << 94;
}

void TestConvert::toDoubleAndBool()
{
    QFETCH(QVariant, value);
    QFETCH(double, number);
    QFETCH(bool, boolean);
    QFETCH(int, error);
    try {
        QCOMPARE(convert::toDouble(value), number);
        QCOMPARE(convert::toBool(value), boolean);
        QCOMPARE(error, 0);
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), error);
    }
    // Outside the rows: the words true and false are read both with blanks around them and with a
    // capital.
    QCOMPARE(convert::toBool(QVariant(u" true "_s)), true);
    QCOMPARE(convert::toBool(QVariant(u"False"_s)), false);
}

void TestConvert::isNumeric_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("digits") << QVariant(u"123"_s) << true;
    QTest::newRow("blanks around") << QVariant(u" 12.5 "_s) << true;
    QTest::newRow("negative") << QVariant(u"-3"_s) << true;
    QTest::newRow("thousands") << QVariant(u"1,234.5"_s) << true;
    QTest::newRow("exponent") << QVariant(u"1e3"_s) << true;
    // A lone point, inner blanks, a leading comma or trailing letters make text non-numeric.
    QTest::newRow("point only") << QVariant(u"."_s) << false;
    QTest::newRow("empty") << QVariant(QString()) << false;
    QTest::newRow("letters after") << QVariant(u"12abc"_s) << false;
    // Text with slashes, as in clearing numbers and dates, is not numeric.
    QTest::newRow("clearing number") << QVariant(u"DC/0001"_s) << false;
    QTest::newRow("date text") << QVariant(u"15/03/2023"_s) << false;
    QTest::newRow("blank inside") << QVariant(u"1 2"_s) << false;
    QTest::newRow("leading comma") << QVariant(u",12"_s) << false;
    QTest::newRow("null") << QVariant() << false;
    // For values that are not text, the type decides: numbers and booleans count as numeric, while
    // a date or null does not.
    QTest::newRow("number value") << QVariant(2.5) << true;
    QTest::newRow("boolean value") << QVariant(true) << true;
    QTest::newRow("date value") << QVariant(QDateTime(QDate(2023, 3, 15), QTime(0, 0))) << false;
}

void TestConvert::isNumeric()
{
    QFETCH(QVariant, value);
    QFETCH(bool, expected);
    QCOMPARE(convert::isNumeric(value), expected);
}

void TestConvert::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    const QString q = u"0.000"_s;
    const QString wide = u"###,###,##0.000#####"_s;
    // At three decimals 0.0004 drops to 0.000 while 0.0005 rises to 0.001, so halves go away from
    // zero here, unlike toInt16.
    QTest::newRow("tiny rounds to zero") << 0.0004 << q << u"0.000"_s;
    QTest::newRow("whole") << 5.0 << q << u"5.000"_s;
    QTest::newRow("half away from zero") << 0.0005 << q << u"0.001"_s;
    // 1.0005 and 2.675 are stored just below their decimal value, yet the expected results round
    // them up as their decimal text would.
    QTest::newRow("binary half 1.0005") << 1.0005 << q << u"1.001"_s;
    QTest::newRow("binary half 2.675") << 2.675 << u"0.00"_s << u"2.68"_s;
    // Rounding can carry into a new integer digit: 9.9996 becomes 10.000.
    QTest::newRow("carry") << 9.9996 << q << u"10.000"_s;
    QTest::newRow("negative") << -2.5 << q << u"-2.500"_s;
    // A negative value that rounds to zero prints without its minus sign.
    QTest::newRow("negative rounds to zero") << -0.0001 << q << u"0.000"_s;
    // #0 has no comma, so there is no grouping; the 0 still forces one digit before the point, as
    // in 0.250.
    QTest::newRow("no grouping") << 1234567.0 << u"#0.000"_s << u"1234567.000"_s;
    QTest::newRow("hash zero") << 0.25 << u"#0.000"_s << u"0.250"_s;
    QTest::newRow("money") << 12.345 << u"0.00"_s << u"12.35"_s;
    // In the wide pattern the commas group by threes, 000 forces three decimals and ##### allows
    // up to five more, so 1.123456789 is rounded at eight decimals to 1.12345679.
    QTest::newRow("wide 1234.5") << 1234.5 << wide << u"1,234.500"_s;
    QTest::newRow("wide zero") << 0.0 << wide << u"0.000"_s;
    QTest::newRow("wide eight decimals") << 1.123456789 << wide << u"1.12345679"_s;
    QTest::newRow("wide millions") << 1234567.25 << wide << u"1,234,567.250"_s;
    QTest::newRow("wide exact thousand") << 1000.0 << wide << u"1,000.000"_s;
    QTest::newRow("wide hundred") << 100.0 << wide << u"100.000"_s;
    // 1e15 prints in full with no exponent.
    QTest::newRow("large") << 1e15 << u"0.00"_s << u"1000000000000000.00"_s;
}

void TestConvert::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(convert::formatNumber(value, pattern), expected);
}

void TestConvert::formatNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Number text is reformatted by the pattern, so 1234.5 becomes 1,234.500, while text that is
    // not a number and empty text come back unchanged.
    QTest::newRow("number text") << u"1234.5"_s << u"1,234.500"_s;
    // Grouped input is read through its commas; its six decimals lie within the eight allowed, so
    // it comes back as given.
    QTest::newRow("grouped text") << u"12,345.678901"_s << u"12,345.678901"_s;
    QTest::newRow("not a number") << u"abc"_s << u"abc"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestConvert::formatNumberText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(convert::formatNumberText(text, u"###,###,##0.000#####"_s), expected);
}

void TestConvert::dates_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QDateTime>("expected");   // invalid: type mismatch expected
    const QDateTime march15(QDate(2023, 3, 15), QTime(0, 0));
    // Slash dates read day first, and a four-digit first field is taken as the year instead.
    QTest::newRow("short form") << QVariant(u"15/03/2023"_s) << march15;
    QTest::newRow("short form with time") << QVariant(u"15/03/2023 14:05:09"_s)
                                          << QDateTime(QDate(2023, 3, 15), QTime(14, 5, 9));
    QTest::newRow("year first") << QVariant(u"2023/03/15"_s) << march15;
    QTest::newRow("iso with T") << QVariant(u"2023-03-15T08:30:00"_s)
                                << QDateTime(QDate(2023, 3, 15), QTime(8, 30));
    QTest::newRow("database form") << QVariant(u"2023-03-15 08:30:00.250"_s)
                                   << QDateTime(QDate(2023, 3, 15), QTime(8, 30, 0, 250));
    // A two-digit year of 23 becomes 2023, and 1/2 is 1 February because the day comes first.
    QTest::newRow("two-digit year") << QVariant(u"1/2/23"_s) << QDateTime(QDate(2023, 2, 1), QTime(0, 0));
    QTest::newRow("pm") << QVariant(u"15/03/2023 2:05 PM"_s) << QDateTime(QDate(2023, 3, 15), QTime(14, 5));
    // A number is read as a day serial whose fraction is the time of day: .5 gives 12:00.
    QTest::newRow("serial number") << QVariant(45000.5) << QDateTime(QDate(2023, 3, 15), QTime(12, 0));
    QTest::newRow("date value") << QVariant(QDate(2023, 3, 15)) << march15;
    // A day that does not exist is rejected rather than rolled over into March.
    QTest::newRow("no such day") << QVariant(u"31/02/2023"_s) << QDateTime();
    QTest::newRow("not a date") << QVariant(u"soon"_s) << QDateTime();
}

// Rows with an invalid expected date must throw a type mismatch; rows with a valid one must
// convert.
void TestConvert::dates()
{
    QFETCH(QVariant, value);
    QFETCH(QDateTime, expected);
    try {
        QCOMPARE(convert::toDate(value), expected);
        QVERIFY(expected.isValid());
    } catch (const ModuleError &e) {
        QVERIFY(!expected.isValid());
        QCOMPARE(e.number(), ErrorNumber::TypeMismatch);
    }
}

void TestConvert::formatDate_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    // All patterns format the same value, 5 March 2023 07:08:09, whose single-digit fields show
    // the zero padding.
    QTest::newRow("yyyymmdd") << u"yyyymmdd"_s << u"20230305"_s;
    QTest::newRow("yyyy/mm/dd") << u"yyyy/mm/dd"_s << u"2023/03/05"_s;
    QTest::newRow("dd/mm/yyyy") << u"dd/mm/yyyy"_s << u"05/03/2023"_s;
    // MM after an hour field means minutes, although mm means month in yyyy/mm/dd; nn also gives
    // minutes.
    QTest::newRow("minutes after hours") << u"HH:MM:SS"_s << u"07:08:09"_s;
    QTest::newRow("nn") << u"hh:nn"_s << u"07:08"_s;
    // Single letters drop the leading zero, and yy keeps the last two digits of the year.
    QTest::newRow("short fields") << u"d/m/yy"_s << u"5/3/23"_s;
}

void TestConvert::formatDate()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    const QDateTime value(QDate(2023, 3, 5), QTime(7, 8, 9));
    QCOMPARE(convert::formatDate(value, pattern), expected);
}

void TestConvert::toText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QVariant() << QString();
    QTest::newRow("integer") << QVariant(qlonglong(42)) << u"42"_s;
    QTest::newRow("double") << QVariant(2.5) << u"2.5"_s;
    // 0.1 + 0.2 is slightly above 0.3 as a double; the expected "0.3" shows doubles are printed to
    // fewer significant digits than an exact round trip needs.
    QTest::newRow("double sum") << QVariant(0.1 + 0.2) << u"0.3"_s;
    // Large doubles switch to an exponent form with a capital E and an explicit plus sign.
    QTest::newRow("large double") << QVariant(1e20) << u"1E+20"_s;
    // Booleans print capitalised.
    QTest::newRow("bool") << QVariant(true) << u"True"_s;
    // A date at midnight prints as day/month/year only, while any other time of day adds hh:mm:ss.
    QTest::newRow("date") << QVariant(QDateTime(QDate(2023, 3, 15), QTime(0, 0))) << u"15/03/2023"_s;
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2023, 3, 15), QTime(9, 5)))
                                   << u"15/03/2023 09:05:00"_s;
    // Text passes through untouched, blanks included.
    QTest::newRow("text") << QVariant(u" as is "_s) << u" as is "_s;
}

void TestConvert::toText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(convert::toText(value), expected);
    // The default date form reads back as the same value.
    if (value.typeId() == QMetaType::QDateTime)
        QCOMPARE(convert::toDate(expected), value.toDateTime());
}

QTEST_GUILESS_MAIN(TestConvert)
#include "tst_convert.moc"
