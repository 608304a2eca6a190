/*
 * Implements the runtime-style conversions declared in Convert.h: texts to numbers and dates,
 * values to whole numbers, booleans, texts and serial dates, and numbers and dates to patterned
 * text. kindOf first sorts each QVariant into null, boolean, number, text, date or other, and each
 * public converter picks its rule by that kind, mostly through coerceToDouble. Text parsing builds
 * a plain ASCII number string and hands it to std::from_chars. Failures surface as ModuleError 13,
 * 6 or 94 through the raise helpers. formatNumber leans on the decimal digit routines, so rounding
 * happens on decimal digits rather than on the binary double.
 */
#include "base/Convert.h"
#include "base/ModuleConstants.h"

#include "base/DecimalDigits.h"
#include "base/ModuleError.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace dmgclr::convert {

namespace {

// Every error raised here names the module's class-name prefix as its source.
const QString &RuntimeSource = ClassNamePrefix;

[[noreturn]] void raiseTypeMismatch()
{
    throw ModuleError(ErrorNumber::TypeMismatch, RuntimeSource, QStringLiteral("Type mismatch"));
}

[[noreturn]] void raiseOverflow()
{
    throw ModuleError(ErrorNumber::Overflow, RuntimeSource, QStringLiteral("Overflow"));
}

[[noreturn]] void raiseInvalidUseOfNull()
{
    throw ModuleError(94, RuntimeSource, QStringLiteral("Invalid use of Null"));
}

// An invalid QVariant and a null one both count as the runtime's Null.
bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Blanks here are space, tab, line feed and carriage return; trimBlanks uses spaces only.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Converts the ASCII number text built by the parsers; raises 6 when it does not fit.
double toDoubleChecked(const std::string &number)
{
    double result = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), result);
    // from_chars reports both overflow and underflow as out of range; a minus sign after the
    // exponent marker tells them apart, so "1e-400" gives 0 while "1e400" raises 6.
    if (ec == std::errc::result_out_of_range) {
        // Underflow (a tiny exponent) reads as 0; only overflow is an error.
        const auto e = number.find_first_of("eE");
        if (e != std::string::npos && number.find('-', e) != std::string::npos)
            return 0.0;
        raiseOverflow();
    }
    // A partial or failed read gives 0 rather than an error.
    if (ec != std::errc() || ptr != number.data() + number.size())
        return 0.0;
    if (!std::isfinite(result))
        raiseOverflow();
    return result;
}

// The runtime's broad categories of a value; every converter below switches on these.
enum class Kind { Null, Bool, Number, Text, Date, Other };

Kind kindOf(const QVariant &value)
{
    if (isNull(value))
        return Kind::Null;
    // All integer and floating types, and single chars, count as numbers; QChar counts as text.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar:
        return Kind::Number;
    case QMetaType::QString: case QMetaType::QByteArray: case QMetaType::QChar:
        return Kind::Text;
    case QMetaType::QDateTime: case QMetaType::QDate: case QMetaType::QTime:
        return Kind::Date;
    default:
        return Kind::Other;
    }
}

// Brings QDate and QTime to a QDateTime: a bare date gets midnight, and a bare time sits on the
// zero date, 30 Dec 1899, so its serial number is the time fraction alone.
QDateTime variantDate(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    default:
        return value.toDateTime();
    }
}

// Day 0 of the serial date numbers used by toOleDate and fromOleDate.
const QDate OleEpoch(1899, 12, 30);
constexpr double MsecsPerDay = 86400000.0;

// The number a value stands for, as the runtime coerces it (texts must be numbers in full).
double coerceToDouble(const QVariant &value)
{
    // Null raises 94 and True is -1, as with the runtime's booleans. A date becomes its serial
    // number, so 31 Dec 1899 at noon gives 1.5; the Other kind falls through to 13.
    switch (kindOf(value)) {
    case Kind::Null:
        raiseInvalidUseOfNull();
    case Kind::Bool:
        return value.toBool() ? -1.0 : 0.0;
    case Kind::Number:
        return value.toDouble();
    case Kind::Text: {
        double result = 0;
        if (!tryParseNumber(value.toString(), &result))
            raiseTypeMismatch();
        return result;
    }
    case Kind::Date:
        return toOleDate(variantDate(value));
    case Kind::Other:
        break;
    }
    raiseTypeMismatch();
}

// Integer-typed variants are range-checked directly, so no precision is lost through a double;
// everything else goes through coerceToDouble and banker's rounding. For qint16, 2.5 gives 2,
// while 32767.5 rounds to 32768 and overflows.
template <class Int>
Int toWhole(const QVariant &value)
{
    if (kindOf(value) == Kind::Number && value.typeId() != QMetaType::Double
        && value.typeId() != QMetaType::Float) {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        // A ULongLong above the largest qlonglong cannot be held in n, so it overflows before the
        // range check.
        if (!ok || (value.typeId() == QMetaType::ULongLong
                    && value.toULongLong() > quint64(std::numeric_limits<qlonglong>::max())))
            raiseOverflow();
        if (n < std::numeric_limits<Int>::min() || n > std::numeric_limits<Int>::max())
            raiseOverflow();
        return Int(n);
    }
    const double number = coerceToDouble(value);
    // NaN compares false against both bounds, so it is caught here first.
    if (std::isnan(number))
        raiseOverflow();
    const double rounded = roundHalfEven(number);
    if (rounded < double(std::numeric_limits<Int>::min())
        || rounded > double(std::numeric_limits<Int>::max()))
        raiseOverflow();
    return Int(rounded);
}

// A double as the runtime writes it: up to 15 significant digits, no trailing zeros,
// exponent form ("1E+20", "1E-05") only for very large or small magnitudes.
QString numberText(double value)
{
    // Zero is written as "0", so a negative zero never shows as "-0".
    if (value == 0)
        return QStringLiteral("0");
    // The 'g' form already drops trailing zeros, so only the exponent letter needs changing: 1e20
    // gives "1e+20" and then "1E+20".
    QString text = QString::number(value, 'g', 15);
    const qsizetype e = text.indexOf(u'e');
    if (e >= 0)
        text[e] = u'E';
    return text;
}

// Parsed shape of a number pattern. minWhole counts the "0"s before the point, minDecimals the
// "0"s after it before any "#", and maxDecimals all decimal places; valid stays false on any other
// character.
struct NumberPattern {
    bool valid = false;
    bool grouping = false;
    int minWhole = 0;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool point = false;
};

NumberPattern parsePattern(const QString &pattern)
{
    NumberPattern p;
    const qsizetype dot = pattern.indexOf(u'.');
    const QStringView whole = dot >= 0 ? QStringView(pattern).left(dot) : QStringView(pattern);
    for (QChar c : whole) {
        if (c == u'0')
            ++p.minWhole;
        else if (c == u',')
            p.grouping = true;
        else if (c != u'#')
            return p;
    }
    if (dot >= 0) {
        p.point = true;
        // Once a "#" appears after the point, later "0"s are optional too, so "0.0#0" has one
        // required and three possible decimals.
        bool optional = false;
        for (QChar c : QStringView(pattern).mid(dot + 1)) {
            if (c == u'0' && !optional) {
                ++p.minDecimals;
            } else if (c == u'#' || c == u'0') {
                optional = true;
            } else {
                return p;
            }
            ++p.maxDecimals;
        }
    }
    p.valid = true;
    return p;
}

// Two-digit years pivot at 30: 29 is 2029 and 30 is 1930.
int twoDigitYear(int yy)
{
    return yy < 30 ? 2000 + yy : 1900 + yy;
}

// Reads five capture groups starting at first: hour, minute, optional second, optional fraction
// and optional AM/PM. With no hour group the time is midnight. The fraction is padded or cut to
// three digits, so ".5" is 500 ms and ".1234" is 123 ms.
QTime parseTimePart(const QRegularExpressionMatch &m, int first, bool *ok)
{
    *ok = true;
    if (m.captured(first).isEmpty())
        return QTime(0, 0);
    int hour = m.captured(first).toInt();
    const int minute = m.captured(first + 1).toInt();
    const int second = m.captured(first + 2).isEmpty() ? 0 : m.captured(first + 2).toInt();
    const QString fraction = m.captured(first + 3);
    const int msec = fraction.isEmpty() ? 0 : fraction.leftJustified(3, u'0').left(3).toInt();
    const QString ampm = m.captured(first + 4).toUpper();
    if (!ampm.isEmpty()) {
        // With AM/PM the hour must be 1 to 12; 12 AM becomes 0 and 3 PM becomes 15.
        if (hour < 1 || hour > 12) {
            *ok = false;
            return {};
        }
        if (ampm == u"PM" && hour != 12)
            hour += 12;
        else if (ampm == u"AM" && hour == 12)
            hour = 0;
    }
    // An out-of-range field such as 25:00 leaves the time invalid, and *ok reports it.
    const QTime time(hour, minute, second, msec);
    *ok = time.isValid();
    return time;
}

// Tries year-first (2023-03-15), then day-first (15/03/2023 or 15.3.23), then a time alone, each
// date form allowing a time after a space or "T". A failed match or an impossible date such as
// 31/02 gives an invalid QDateTime, which toDate then tries as a serial number.
QDateTime parseDateText(const QString &raw)
{
    static const QString timePattern =
        QStringLiteral("(?:[ T]+(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?\\s*([AaPp][Mm])?)?");
    static const QRegularExpression yearFirst(
        QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})") + timePattern + QStringLiteral("$"));
    static const QRegularExpression dayFirst(
        QStringLiteral("^(\\d{1,2})[-/.](\\d{1,2})[-/.](\\d{4}|\\d{2})") + timePattern + QStringLiteral("$"));
    static const QRegularExpression timeOnly(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?\\s*([AaPp][Mm])?$"));

    const QString text = raw.trimmed();
    QRegularExpressionMatch m = yearFirst.match(text);
    QDate date;
    // Time groups begin after the three date groups, or at group 1 for a time alone, which is
    // placed on the zero date.
    int timeGroup = 4;
    if (m.hasMatch()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    } else if ((m = dayFirst.match(text)).hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year = twoDigitYear(year);
        date = QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
    } else if ((m = timeOnly.match(text)).hasMatch()) {
        date = OleEpoch;
        timeGroup = 1;
    } else {
        return {};
    }
    if (!date.isValid())
        return {};
    bool ok = false;
    const QTime time = parseTimePart(m, timeGroup, &ok);
    if (!ok)
        return {};
    return QDateTime(date, time);
}

} // namespace

// Exact halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2 because floor
// -3 is odd. Infinity and NaN pass through unchanged.
double roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1.0;
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

double val(const QString &text)
{
    // The usual cell the quick way: a short text of digits with at most one point and a
    // leading "-", nothing else; read as the general way below would read it.
    if (const qsizetype n = text.size(); n > 0 && n <= 24) {
        char plain[24];
        bool point = false;
        bool digits = false;
        qsizetype k = 0;
        for (; k < n; ++k) {
            const char16_t c = text[k].unicode();
            if (c >= u'0' && c <= u'9')
                digits = true;
            else if (c == u'.' && !point)
                point = true;
            else if (c != u'-' || k != 0)
                break;
            plain[k] = char(c);
        }
        // Taken only when every character was accepted and a digit was seen. "-" or "." alone, or
        // "1-2", falls to the general path.
        if (k == n && digits) {
            double result = 0;
            const auto [end, ec] = std::from_chars(plain, plain + n, result);
            if (ec == std::errc() && end == plain + n)
                return result;
        }
    }

    // General path: builds an ASCII number from the sign, digits, point and exponent, skipping
    // blanks between them, and stops at the first character that fits nowhere.
    std::string number;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    // A "+" is consumed but not copied, since from_chars does not accept a leading plus.
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            number += '-';
        ++i;
    }
    bool digits = false;
    auto takeDigits = [&] {
        for (;;) {
            skipBlanks();
            if (i < n && isDigit(text[i])) {
                number += char(text[i].unicode());
                digits = true;
                ++i;
            } else {
                return;
            }
        }
    };
    takeDigits();
    skipBlanks();
    if (i < n && text[i] == u'.') {
        number += '.';
        ++i;
        takeDigits();
    }
    // With no digit at all, as in "abc" or ".", the result is 0 before any exponent is looked at.
    if (!digits)
        return 0.0;
    skipBlanks();
    // D is accepted like E, so "1.5D3" gives 1500. The exponent is appended only if it has digits,
    // so in "5e" or "5e+" the letter is ignored and the result is 5.
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        std::string exponent = "e";
        qsizetype j = i + 1;
        while (j < n && isBlank(text[j]))
            ++j;
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            exponent += char(text[j++].unicode());
        bool expDigits = false;
        for (;;) {
            while (j < n && isBlank(text[j]))
                ++j;
            if (j < n && isDigit(text[j])) {
                exponent += char(text[j++].unicode());
                expDigits = true;
            } else {
                break;
            }
        }
        if (expDigits)
            number += exponent;
    }
    return toDoubleChecked(number);
}

// Unlike val, the whole trimmed text must be consumed. Commas are dropped in the whole part once a
// digit has been seen, so "1,234.5" is 1234.5 while ",5" fails. A dangling exponent marker also
// fails.
bool tryParseNumber(QStringView text, double *value)
{
    qsizetype i = 0;
    qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    while (n > i && isBlank(text[n - 1]))
        --n;
    std::string number;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            number += '-';
        ++i;
    }
    bool digits = false;
    while (i < n && (isDigit(text[i]) || (digits && text[i] == u','))) {
        if (text[i] != u',')
            number += char(text[i].unicode());
        digits = true;
        ++i;
    }
    if (i < n && text[i] == u'.') {
        number += '.';
        ++i;
        while (i < n && isDigit(text[i])) {
            number += char(text[i].unicode());
            digits = true;
            ++i;
        }
    }
    if (!digits)
        return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        number += 'e';
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            number += char(text[i++].unicode());
        bool expDigits = false;
        while (i < n && isDigit(text[i])) {
            number += char(text[i++].unicode());
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    if (i != n)
        return false;
    double result = 0;
    const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), result);
    if (ptr != number.data() + number.size())
        return false;
    // Out of range with a negative exponent is underflow and reads as 0; without one it is
    // overflow, answered as not a number rather than raising 6.
    if (ec == std::errc::result_out_of_range) {
        const auto e = number.find('e');
        if (e == std::string::npos || number.find('-', e) == std::string::npos)
            return false;  // too large for a double: not a number the runtime can hold
        result = 0;
    } else if (ec != std::errc()) {
        return false;
    }
    *value = result;
    return true;
}

qint16 toInt16(const QVariant &value)
{
    return toWhole<qint16>(value);
}

qint32 toInt32(const QVariant &value)
{
    return toWhole<qint32>(value);
}

double toDouble(const QVariant &value)
{
    return coerceToDouble(value);
}

// Texts are trimmed and compared case-insensitively, so " true " is true; other texts must be
// numbers ("2" is true) or they raise 13.
bool toBool(const QVariant &value)
{
    switch (kindOf(value)) {
    case Kind::Null:
        raiseInvalidUseOfNull();
    case Kind::Bool:
        return value.toBool();
    case Kind::Text: {
        const QString text = value.toString().trimmed();
        if (text.compare(u"True", Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(u"False", Qt::CaseInsensitive) == 0)
            return false;
        double number = 0;
        if (!tryParseNumber(text, &number))
            raiseTypeMismatch();
        return number != 0;
    }
    // Numbers and dates are true when their value or serial number is non-zero; Other raises 13
    // inside coerceToDouble.
    default:
        return coerceToDouble(value) != 0;
    }
}

// A text is first tried as a date form, then as a serial number, so "45000" is 45000 days after 30
// Dec 1899. Numbers and booleans are read as serials, with True (-1) giving 29 Dec 1899.
QDateTime toDate(const QVariant &value)
{
    switch (kindOf(value)) {
    case Kind::Null:
        raiseInvalidUseOfNull();
    case Kind::Date: {
        const QDateTime date = variantDate(value);
        // An invalid QDateTime held in a variant is a type mismatch, not a null.
        if (!date.isValid())
            raiseTypeMismatch();
        return date;
    }
    case Kind::Text: {
        const QString text = value.toString();
        QDateTime date = parseDateText(text);
        if (date.isValid())
            return date;
        double serial = 0;
        if (tryParseNumber(text, &serial))
            return fromOleDate(serial);
        raiseTypeMismatch();
    }
    case Kind::Number:
    case Kind::Bool:
        return fromOleDate(coerceToDouble(value));
    case Kind::Other:
        break;
    }
    raiseTypeMismatch();
}

// Starts from the 15-digit 'g' form. Only when that form has an exponent is the value rewritten in
// fixed form with 14 minus the exponent decimals, which keeps 15 significant digits. For 4e-05 the
// exponent is -5, giving 19 decimals, then trailing zeros trim to "0.00004".
QString plainNumberText(double value)
{
    if (value == 0 || !std::isfinite(value))
        return numberText(value);
    const QString general = QString::number(value, 'g', 15);
    if (!general.contains(u'e'))
        return general;
    const int exponent = int(std::floor(std::log10(std::fabs(value))));
    QString text = QString::number(value, 'f', std::clamp(14 - exponent, 0, 340));
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

// Integer types keep their own text, doubles and floats go through numberText, and dates through
// dateText. Texts and other types use QVariant's toString.
QString toText(const QVariant &value)
{
    switch (kindOf(value)) {
    case Kind::Null:
        return {};
    case Kind::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Number:
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return numberText(value.toDouble());
        return value.toString();
    case Kind::Date:
        return dateText(variantDate(value));
    case Kind::Text:
    case Kind::Other:
        break;
    }
    return value.toString();
}

// Booleans count as numeric but dates do not; a text must pass tryParseNumber in full.
bool isNumeric(const QVariant &value)
{
    switch (kindOf(value)) {
    case Kind::Bool:
    case Kind::Number:
        return true;
    case Kind::Text: {
        double ignored = 0;
        return tryParseNumber(value.toString(), &ignored);
    }
    default:
        return false;
    }
}

// Date and time texts are written digit by digit: the grid shows one per listed row.
namespace {

// Writes the low count digits of value, zero-padded, right to left, then advances out. Higher
// digits are dropped, which is why years are checked with fourDigitYear first.
void putDigits(QChar *&out, int value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        out[i] = QChar(u'0' + value % 10);
        value /= 10;
    }
    out += count;
}

// "dd/MM/yyyy" of a date whose year is written with four digits.
void putShortDate(QChar *&out, int year, int month, int day)
{
    putDigits(out, day, 2);
    *out++ = u'/';
    putDigits(out, month, 2);
    *out++ = u'/';
    putDigits(out, year, 4);
}

// "HH:mm:ss"
void putTime(QChar *&out, const QTime &time)
{
    putDigits(out, time.hour(), 2);
    *out++ = u':';
    putDigits(out, time.minute(), 2);
    *out++ = u':';
    putDigits(out, time.second(), 2);
}

// Only years 1 to 9999 take the digit-by-digit path; other years use QDate::toString.
bool fourDigitYear(int year)
{
    return year >= 1 && year <= 9999;
}

} // namespace

QString shortDate(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QDate date = value.date();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!fourDigitYear(year))
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    // Exactly 10 characters, "dd/MM/yyyy", filled in place.
    QString text(10, Qt::Uninitialized);
    QChar *out = text.data();
    putShortDate(out, year, month, day);
    return text;
}

QString dateText(const QDateTime &value)
{
    if (!value.isValid())
        return {};
    const QDate date = value.date();
    const QTime time = value.time();
    // Midnight shows the date alone, so the zero date at 00:00:00 prints as "30/12/1899".
    if (time == QTime(0, 0))
        return shortDate(value);
    // On the zero date a time other than midnight prints alone as "HH:mm:ss", 8 characters.
    if (date == OleEpoch) {
        QString text(8, Qt::Uninitialized);
        QChar *out = text.data();
        putTime(out, time);
        return text;
    }
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (!fourDigitYear(year))
        return shortDate(value) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
    // 19 characters: 10 for the date, a space and 8 for the time.
    QString text(19, Qt::Uninitialized);
    QChar *out = text.data();
    putShortDate(out, year, month, day);
    *out++ = u' ';
    putTime(out, time);
    return text;
}

// First splits the pattern into runs of one field letter and runs of literals, then writes each
// run. A run of m is read as minutes when the field before it was an hour or the next field is
// seconds, so "hh:mm" and "mm:ss" give minutes while "dd/mm" gives the month.
QString formatDate(const QDateTime &value, const QString &pattern)
{
    if (!value.isValid())
        return {};
    struct Token {
        QChar letter;  // lower-case letter, or 0 for a literal
        int count;
        QString literal;
    };
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i].toLower();
        if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u'n' || c == u's') {
            qsizetype j = i;
            while (j < pattern.size() && pattern[j].toLower() == c)
                ++j;
            tokens.push_back({c, int(j - i), {}});
            i = j;
        } else {
            // Adjacent literal characters join one token; the search for the next field skips
            // literal tokens.
            if (tokens.empty() || !tokens.back().letter.isNull())
                tokens.push_back({QChar(), 0, {}});
            tokens.back().literal += pattern[i];
            ++i;
        }
    }
    const QDate date = value.date();
    const QTime time = value.time();
    // Zero-pads a number to at least two digits.
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    QString out;
    QChar previousField;
    for (size_t k = 0; k < tokens.size(); ++k) {
        const Token &t = tokens[k];
        if (t.letter.isNull()) {
            out += t.literal;
            continue;
        }
        QChar field = t.letter;
        if (field == u'm') {
            QChar nextField;
            for (size_t j = k + 1; j < tokens.size(); ++j) {
                if (!tokens[j].letter.isNull()) {
                    nextField = tokens[j].letter;
                    break;
                }
            }
            if (previousField == u'h' || nextField == u's')
                field = u'n';
        }
        switch (field.unicode()) {
        case u'y':
            // Three or more y's give the full year; one or two give the last two digits, so 2023
            // becomes "23".
            out += t.count >= 3 ? QString::number(date.year()) : two(date.year() % 100);
            break;
        case u'm':
            out += t.count >= 2 ? two(date.month()) : QString::number(date.month());
            break;
        case u'd':
            out += t.count >= 2 ? two(date.day()) : QString::number(date.day());
            break;
        case u'h':
            out += t.count >= 2 ? two(time.hour()) : QString::number(time.hour());
            break;
        case u'n':
            out += t.count >= 2 ? two(time.minute()) : QString::number(time.minute());
            break;
        case u's':
            out += t.count >= 2 ? two(time.second()) : QString::number(time.second());
            break;
        default:
            break;
        }
        previousField = field;
    }
    return out;
}

// Whole days since the epoch plus the time as a fraction of 86 400 000 ms. Before the epoch the
// fraction is subtracted, so 29 Dec 1899 06:00 gives -1.25. An invalid date-time reads as 0.
double toOleDate(const QDateTime &value)
{
    if (!value.isValid())
        return 0.0;
    const qint64 days = OleEpoch.daysTo(value.date());
    const double fraction = value.time().msecsSinceStartOfDay() / MsecsPerDay;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

// The inverse of toOleDate: the integer part counts days and the absolute fractional part gives
// the time, so -1.25 returns to 29 Dec 1899 06:00.
QDateTime fromOleDate(double serial)
{
    if (!std::isfinite(serial) || std::fabs(serial) > 2958465.99999999)  // beyond 31 Dec 9999
        raiseOverflow();
    const double whole = std::trunc(serial);
    const double fraction = std::fabs(serial - whole);
    // Rounding to the nearest millisecond can reach a full day, as with a fraction of
    // 0.9999999999, which rounds to 86 400 000 ms.
    qint64 msecs = qint64(std::llround(fraction * MsecsPerDay));
    qint64 days = qint64(whole);
    if (msecs >= qint64(MsecsPerDay)) {  // rounding reached the next midnight
        msecs = 0;
        days += serial >= 0 ? 1 : -1;
    }
    return QDateTime(OleEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

// An unreadable pattern or a non-finite value falls back to numberText. For 1234.5 with
// "###,##0.00", the digits 1234 and 5 round to two places as 1234.50, and the whole part groups as
// 1,234, giving "1,234.50".
QString formatNumber(double value, const QString &pattern)
{
    const NumberPattern p = parsePattern(pattern);
    if (!p.valid || !std::isfinite(value))
        return numberText(value);
    // Rounded half away from zero with the module's one decimal type.
    decimal::DecimalDigits d = decimal::digitsOf(std::fabs(value));
    decimal::roundTo(d, p.maxDecimals);

    // Whole part.
    std::string whole = d.whole;
    // Pads with zeros up to minWhole: with "0.00", 0.5 has an empty whole part after roundTo and
    // gets "0".
    if (int(whole.size()) < p.minWhole)
        whole.insert(0, size_t(p.minWhole) - whole.size(), '0');
    if (p.grouping && whole.size() > 3) {
        std::string grouped;
        // lead is the size of the first group, so a comma goes where the index minus lead is a
        // multiple of three: 1234567 gives 1,234,567, and 123456 gives 123,456.
        const int lead = int(whole.size()) % 3;
        for (size_t i = 0; i < whole.size(); ++i) {
            if (i > 0 && (int(i) - lead) % 3 == 0)
                grouped += ',';
            grouped += whole[i];
        }
        whole = grouped;
    }

    // Decimals.
    std::string decimals = d.fraction;
    // Optional decimals lose their trailing zeros, but never fall below minDecimals.
    while (int(decimals.size()) > p.minDecimals && decimals.back() == '0')
        decimals.pop_back();

    // Zero is judged on the rounded digits, so -0.0004 with "0.000" prints "0.000" without a sign.
    const bool zero = d.whole.empty() && d.fraction.find_first_not_of('0') == std::string::npos;
    std::string out = (value < 0 && !zero) ? "-" : "";
    out += whole;
    if (p.point)
        out += '.';  // kept even when no decimal follows ("#.##" of 5 is "5.")
    out += decimals;
    return QString::fromLatin1(out);
}

QString formatNumberText(const QString &text, const QString &pattern)
{
    double number = 0;
    if (!tryParseNumber(text, &number))
        return text;
    return formatNumber(number, pattern);
}

// A text of spaces alone gives an empty text.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

} // namespace dmgclr::convert
