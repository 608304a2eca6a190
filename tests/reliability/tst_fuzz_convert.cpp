// Fuzzed text through the runtime's conversions: the leading number of a text, numbers read
// in full, whole-number and date conversions, and the number and date formats. Nothing may
// crash, hang or raise anything but the runtime's own errors, and the conversions must agree
// with each other where their rules meet.

#include "Fuzz.h"

#include "base/Convert.h"
#include "base/ModuleError.h"

#include <QDateTime>

#include <cmath>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// Seeds include signs, exponents at and just past the double range (1e308, 1e309), a D exponent,
// an &H prefix, digit grouping, non-ASCII digits, surrounding whitespace and the empty text.
const QStringList NumberSeeds{
    u"12"_s, u" 3.5 kg"_s, u"abc"_s, u"-0.0005"_s, u"1 2"_s, u"1e308"_s, u"1e309"_s, u"-1D-5"_s, u"&H1F"_s,
    u"1,234,567.890"_s, u"  +.5"_s, u"12abc"_s, u"٣.٥"_s, u"１２"_s, u"1.2.3"_s, u"--1"_s, u"2147483647.5"_s,
    u"-32768.5"_s, u"0.000"_s, u""_s, u"\t\n12\r"_s, u"9999999999999999999999999"_s, u"4.9e-324"_s,
};
// Pieces that fuzz::run uses alongside the seeds. "308" and "99999999" push exponents and sizes
// toward overflow.
const QStringList NumberTokens{u"0"_s, u"1"_s, u"5"_s, u"9"_s, u"."_s, u","_s, u"e"_s, u"E+"_s, u"D-"_s, u"-"_s,
                               u"+"_s, u" "_s, u"\t"_s, u"308"_s, u"&H"_s, u"&O"_s, u"99999999"_s};

const QStringList PatternSeeds{u"0.000"_s, u"#0.000"_s, u"0.00"_s, u"###,###,##0.000#####"_s, u"#"_s, u"0"_s,
                               u".##"_s, u"yyyymmdd"_s, u"yyyy/mm/dd"_s, u"dd/mm/yyyy"_s, u"HH:MM:SS"_s,
                               u"hh:nn"_s, u"d-m-yy"_s, u""_s};
const QStringList PatternTokens{u"0"_s, u"#"_s, u","_s, u"."_s, u"y"_s, u"yyyy"_s, u"mm"_s, u"m"_s, u"dd"_s,
                                u"hh"_s, u"nn"_s, u"ss"_s, u"/"_s, u":"_s, u"%"_s, u"\\"_s, u"\""_s};

// Returns true when f runs through and false on a ModuleError. Any other exception is not caught
// here and fails the run.
bool trapped(const std::function<void()> &f)
{
    try {
        f();
        return true;
    } catch (const ModuleError &) {
        return false;
    }
}

} // namespace

class TestFuzzConvert : public QObject {
    Q_OBJECT

private slots:
    void numbersFromText()
    {
        const int tried = fuzz::run("convert numbers", NumberSeeds, NumberTokens, 60000, [](const QString &text) {
            double leading = 0;
            const bool leadingOk = trapped([&] { leading = convert::val(text); });
            double full = 0;
            const bool isNumber = convert::tryParseNumber(text, &full);
            // Both decide whether the whole text is a number, so they must agree on every text.
            if (isNumber != convert::isNumeric(QVariant(text))) {
                qWarning("tryParseNumber and isNumeric disagree");
                return false;
            }
            // A number in full converts; only its size can make it fail.
            try {
                (void)convert::toDouble(QVariant(text));
            } catch (const ModuleError &e) {
                if (isNumber && e.number() != ErrorNumber::Overflow) {
                    qWarning("a number in full raised %d in toDouble", e.number());
                    return false;
                }
            }
            (void)trapped([&] { (void)convert::toInt16(QVariant(text)); });
            (void)trapped([&] { (void)convert::toInt32(QVariant(text)); });
            (void)trapped([&] { (void)convert::toBool(QVariant(text)); });
            // Quantities are written with three decimals and read back by their leading
            // number: the value must come back.
            if (leadingOk && std::isfinite(leading) && std::fabs(leading) < 1e12) {
                const QString written = convert::formatNumber(leading, u"0.000"_s);
                double back = 0;
                if (!trapped([&] { back = convert::val(written); })
                    || std::fabs(back - leading) > 0.0005 + std::fabs(leading) * 1e-12) {
                    qWarning("%.17g written as %s reads back as %.17g", leading, qPrintable(written), back);
                    return false;
                }
            }
            return true;
        });
        QVERIFY(tried > 0);
    }

    void formats()
    {
        // Values and dates are picked by the same index from arrays of 14 and 4 entries, so the
        // pairs keep changing. The arrays include NaN, both infinities, a denormal and an invalid
        // date.
        const double values[] = {0, -0.0, 0.0005, -0.0005, 1.5, -2.5, 1234567.891, 1e15, -1e300, 5e-324,
                                 std::nan(""), HUGE_VAL, -HUGE_VAL, 2147483647.5};
        const QDateTime dates[] = {QDateTime(QDate(2023, 3, 15), QTime(13, 5, 9)), QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
                                   QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)), QDateTime()};
        int index = 0;
        const int tried = fuzz::run("convert formats", PatternSeeds, PatternTokens, 40000, [&](const QString &pattern) {
            const double value = values[index % int(std::size(values))];
            const QDateTime date = dates[index % int(std::size(dates))];
            ++index;
            (void)trapped([&] { (void)convert::formatNumber(value, pattern); });
            (void)trapped([&] { (void)convert::formatNumberText(pattern, u"0.000"_s); });
            (void)trapped([&] { (void)convert::formatNumberText(u"12.5"_s, pattern); });
            (void)trapped([&] { (void)convert::formatDate(date, pattern); });
            (void)trapped([&] { (void)convert::toDate(QVariant(pattern)); });
            // Always true: this run fails only on a crash, a hang or an exception other than
            // ModuleError.
            return true;
        });
        QVERIFY(tried > 0);
    }
};

QTEST_GUILESS_MAIN(TestFuzzConvert)
#include "tst_fuzz_convert.moc"
