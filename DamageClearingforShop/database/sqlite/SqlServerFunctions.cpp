// The server's functions and comparison inside SQLite: the scalar functions the translated
// statements call, the NOCASE collation, decimal text and stored date text.

#include "database/sqlite/SqliteDialect.h"

#include "base/DecimalDigits.h"
#include "base/ModuleError.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

using namespace Qt::StringLiterals;

namespace dmgclr::sqldialect {

// Decimal text: the module's one decimal type.
using namespace dmgclr::decimal;

namespace {

// Formats a float the way the translated statements expect to see a number as text: at most 15
// significant digits, with trailing zeros dropped, so 0.1 + 0.2 reads "0.3" and not
// "0.30000000000000004".
QString serverNumberText(double v)
{
    return QString::number(v, 'g', 15);
}

// ---- function helpers ---------------------------------------------------------------------

QString textOf(sqlite3_value *v)
{
    // Chooses the text by the value's storage class. Integers and floats are formatted here, so a
    // float never picks up the engine's own text form.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return serverNumberText(sqlite3_value_double(v));
    default:
        // Text and any other class are read as the engine's UTF-8 bytes. The byte count is passed,
        // so an embedded zero does not cut the text.
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes before utf8 is destroyed at the end of this
    // scope.
    sqlite3_result_text64(ctx, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Ends the call with an error. The engine aborts the statement and reports this message as its
// error text.
void resultError(sqlite3_context *ctx, const QString &message)
{
    const QByteArray utf8 = message.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

// Most functions follow the server's rule that a NULL in any argument gives NULL. They return
// early on that before doing any other work.
bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    }
    return false;
}

// A length argument: a whole number, or false when it is not one.
bool wholeArgument(sqlite3_value *v, qint64 &out)
{
    // Examples: 7 gives 7, 3.9 gives 3, -2.5 gives -2, " 12 " gives 12, and "1.5" or "x" give
    // false.
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out = sqlite3_value_int64(v);
        return true;
    case SQLITE_FLOAT: {
        // A float beyond the whole numbers has no length: an error, never a wrapped value.
        const double d = std::trunc(sqlite3_value_double(v));
        // The range is that of a 32-bit int, about plus or minus 2^31. The negated form also
        // rejects NaN, because every comparison with NaN is false.
        if (!(d > -2147483649.0 && d < 2147483648.0))
            return false;
        out = qint64(d);
        return true;
    }
    default: {
        bool ok = false;
        // A text must be a whole number once blanks are trimmed. toLongLong rejects a decimal
        // point or trailing letters.
        out = textOf(v).trimmed().toLongLong(&ok);
        return ok;
    }
    }
}

// Names the server's integer type for a bit width in error messages. Any width other than 8, 16 or
// 64 is reported as int.
QString typeName(int bits)
{
    switch (bits) {
    case 8:
        return u"tinyint"_s;
    case 16:
        return u"smallint"_s;
    case 64:
        return u"bigint"_s;
    default:
        return u"int"_s;
    }
}

// tinyint is unsigned on the server (0 to 255), unlike the other widths. A 64-bit value always
// fits bigint.
bool inRange(qint64 v, int bits)
{
    switch (bits) {
    case 8:
        return v >= 0 && v <= 255;
    case 16:
        return v >= -32768 && v <= 32767;
    case 64:
        return true;
    default:
        return v >= INT_MIN && v <= INT_MAX;
    }
}

// ---- the functions ------------------------------------------------------------------------

// len(x): characters without the trailing blanks.
void fnLen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    // The result is NULL if the argument is NULL; otherwise it is the character count.
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    QString s = textOf(argv[0]);
    qsizetype n = s.size();
    // Only trailing spaces are dropped. Leading blanks still count, so "ab  " gives 2 and "  ab"
    // gives 4.
    while (n > 0 && s[n - 1] == u' ')
        --n;
    sqlite3_result_int64(ctx, n);
}

void fnRight(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 n = 0;
    // A negative length fails as on the server. A zero length passes and gives an empty text.
    if (!wholeArgument(argv[1], n) || n < 0)
        return resultError(ctx, u"Invalid length parameter passed to the right function."_s);
    const QString s = textOf(argv[0]);
    // A length at or beyond the text's size returns the whole text.
    resultText(ctx, n >= s.size() ? s : s.right(qsizetype(n)));
}

void fnLeft(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 n = 0;
    if (!wholeArgument(argv[1], n) || n < 0)
        return resultError(ctx, u"Invalid length parameter passed to the left function."_s);
    const QString s = textOf(argv[0]);
    // Same rules as fnRight, taking characters from the start of the text.
    resultText(ctx, n >= s.size() ? s : s.left(qsizetype(n)));
}

// substring(x, start, length): the characters at positions start .. start+length-1 that exist.
void fnSubstring(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 start = 0;
    qint64 length = 0;
    if (!wholeArgument(argv[1], start))
        return resultError(ctx, u"Conversion failed: the start of substring is not a whole number."_s);
    if (!wholeArgument(argv[2], length) || length < 0)
        return resultError(ctx, u"Invalid length parameter passed to the substring function."_s);
    const QString s = textOf(argv[0]);
    // Positions are 1-based, and a start below 1 still uses up length. For example,
    // substring("abcdef", 0, 3) gives from = 1 and to = min(3, 7) = 3, which is "ab".
    const qint64 from = qMax<qint64>(start, 1);
    // to is one past the last position. It is capped at the text's end, and start + length
    // saturates at LLONG_MAX instead of overflowing when both are huge.
    const qint64 to = qMin<qint64>(start > LLONG_MAX - length ? LLONG_MAX : start + length, qint64(s.size()) + 1);
    // When the window lies wholly before the text, the result is empty. For example,
    // substring("abc", -5, 2) gives to = -3 <= from = 1.
    resultText(ctx, to <= from ? QString() : s.mid(qsizetype(from - 1), qsizetype(to - from)));
}

void fnIsNumeric(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Unlike the other functions, NULL gives 0 here and not NULL. Numbers are always numeric;
    // texts go through isNumericText.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_int(ctx, 0);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_result_int(ctx, 1);
    default:
        return sqlite3_result_int(ctx, isNumericText(textOf(argv[0])) ? 1 : 0);
    }
}

// convert(int, x): whole numbers truncated toward zero; a text must be a whole number.
void fnInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The second argument is the target's bit width (8, 16, 32 or 64). It picks both the range
    // check and the type named in the messages.
    const int bits = sqlite3_value_int(argv[1]);
    const QString overflow = u"Arithmetic overflow error converting expression to data type %1."_s.arg(typeName(bits));
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_value_int64(argv[0]);
        if (!inRange(v, bits))
            return resultError(ctx, overflow);
        return sqlite3_result_int64(ctx, v);
    }
    case SQLITE_FLOAT: {
        const double v = std::trunc(sqlite3_value_double(argv[0]));
        // The float is truncated toward zero, so -3.7 becomes -3. Its bounds are checked before
        // the cast to qint64, because casting an out-of-range or non-finite double is undefined.
        if (!std::isfinite(v) || v < -9.2233720368547758e18 || v >= 9.2233720368547758e18 || !inRange(qint64(v), bits))
            return resultError(ctx, overflow);
        return sqlite3_result_int64(ctx, qint64(v));
    }
    default: {
        const QString original = textOf(argv[0]);
        QStringView s = QStringView(original);
        // Only spaces are trimmed here, not tabs or newlines, so " 12\t" fails as not a whole
        // number.
        while (!s.isEmpty() && s.front() == u' ')
            s = s.mid(1);
        while (!s.isEmpty() && s.back() == u' ')
            s.chop(1);
        bool negative = false;
        if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
            negative = s.front() == u'-';
            s = s.mid(1);
        }
        quint64 magnitude = 0;
        bool tooBig = false;
        for (QChar c : s) {
            if (c < u'0' || c > u'9') {
                return resultError(ctx, u"Conversion failed when converting the varchar value '%1' to data type %2."_s
                                            .arg(original, typeName(bits)));
            }
            // Once the magnitude passes 2^63 / 10, one more digit would exceed 2^63. That case is
            // flagged instead of tested after the multiply. The quint64 product still fits for one
            // step beyond it.
            if (magnitude > (quint64(1) << 63) / 10)
                tooBig = true;
            magnitude = magnitude * 10 + quint64(c.unicode() - u'0');
        }
        // The limit is 2^63 for a negative number and 2^63 - 1 for a positive one, so
        // "-9223372036854775808" fits bigint. The value is formed by unsigned negation, which
        // wraps to the intended negative number.
        if (tooBig || magnitude > (quint64(1) << 63) - (negative ? 0 : 1)
            || !inRange(negative ? qint64(0 - magnitude) : qint64(magnitude), bits))
            return resultError(ctx, u"The conversion of the varchar value '%1' overflowed an %2 column."_s.arg(
                                        original, typeName(bits)));
        // An empty text, or a lone sign, converts to 0 as on the server.
        return sqlite3_result_int64(ctx, negative ? qint64(0 - magnitude) : qint64(magnitude));
    }
    }
}

// Converts an argument to decimal digits rounded to scale and checked against precision. On
// failure it has already set the error result in ctx, so a caller that gets nullopt must only
// return.
std::optional<DecimalDigits> decimalArgument(sqlite3_context *ctx, sqlite3_value *v, int precision, int scale)
{
    std::optional<DecimalDigits> d;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        d = digitsOf(qint64(sqlite3_value_int64(v)));
        break;
    case SQLITE_FLOAT: {
        const double x = sqlite3_value_double(v);
        if (!std::isfinite(x)) {
            resultError(ctx, u"Arithmetic overflow error converting float to data type numeric."_s);
            return std::nullopt;
        }
        d = digitsOf(x);
        break;
    }
    default:
        d = digitsOf(QStringView(textOf(v)));
        if (!d) {
            resultError(ctx, u"Error converting data type varchar to numeric."_s);
            return std::nullopt;
        }
    }
    // Rounding comes before the fit check. For example, 99.996 into decimal(4,2) rounds to 100.00,
    // which has three whole digits and fails.
    roundTo(*d, scale);
    if (!fits(*d, precision, scale)) {
        resultError(ctx, u"Arithmetic overflow error converting numeric to data type numeric."_s);
        return std::nullopt;
    }
    return d;
}

// cast(x as decimal(p,s)): x rounded to s decimals, at most p digits.
void fnDecimal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int precision = sqlite3_value_int(argv[1]);
    const int scale = sqlite3_value_int(argv[2]);
    // A shortcut for numbers only: scale 0 to 6 with at least nine whole digits allowed. Any case
    // it does not settle goes on to the digit-by-digit path below.
    if ((type == SQLITE_FLOAT || type == SQLITE_INTEGER) && scale >= 0 && scale <= 6 && precision - scale >= 9) {
        // A modest number not near a rounding tie: rounded straight away (the same value the
        // careful way gives).
        const double v = sqlite3_value_double(argv[0]);
        if (const auto units = quickUnits(v, scale, 1e9 * QuickPowers[scale]))
            return sqlite3_result_double(ctx, std::copysign(double(*units) / QuickPowers[scale], v) + 0.0);
    }
    const auto d = decimalArgument(ctx, argv[0], sqlite3_value_int(argv[1]), sqlite3_value_int(argv[2]));
    if (d)
        sqlite3_result_double(ctx, std::strtod(toText(*d).c_str(), nullptr));
}

// cast(cast(x as decimal(p,s)) as varchar(n)): the decimal's text with exactly s decimals.
void fnDecimalText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int precision = sqlite3_value_int(argv[1]);
    const int scale = sqlite3_value_int(argv[2]);
    const int length = sqlite3_value_int(argv[3]);
    // argv[4] asks for char padding. The shortcut runs only for unpadded numbers and writes
    // quickText's buffer as is.
    if ((type == SQLITE_FLOAT || type == SQLITE_INTEGER) && sqlite3_value_int(argv[4]) == 0) {
        char buf[40];
        const int n = quickText(sqlite3_value_double(argv[0]), scale, buf);
        // Counts the digits before the point by removing the fraction, the point and a minus sign.
        // For example, "-12.50" at scale 2 has n = 6 and 6 - 2 - 1 - 1 = 2.
        const int wholeDigits = n - scale - (scale > 0 ? 1 : 0) - (buf[0] == '-' ? 1 : 0);
        // A lone leading "0", as in "0.50", counts as no whole digits, so decimal(2,2) accepts it.
        // A negative n from quickText fails the next test and falls through to the careful path.
        const bool leadingZero = wholeDigits == 1 && buf[buf[0] == '-' ? 1 : 0] == '0';
        if (n > 0 && (leadingZero ? 0 : wholeDigits) <= precision - scale && (length < 0 || n <= length))
            return sqlite3_result_text(ctx, buf, n, SQLITE_TRANSIENT);
    }
    const auto d = decimalArgument(ctx, argv[0], precision, scale);
    if (!d)
        return;
    std::string text = toText(*d);
    // A negative length sets no limit. A text longer than the limit fails here instead of being
    // cut.
    if (length >= 0 && int(text.size()) > length)
        return resultError(ctx, u"Arithmetic overflow error converting numeric to data type varchar."_s);
    // Padding applies only when the padded flag is set and the text is shorter than the length.
    if (sqlite3_value_int(argv[4]) != 0 && length > int(text.size()))
        text.append(size_t(length) - text.size(), ' ');
    sqlite3_result_text64(ctx, text.c_str(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// cast(x as varchar(n)) / char(n): texts cut to n (char pads with blanks); a whole number too
// long reads "*", another number too long fails, as on the server.
void fnVarchar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // length is the target size, where a negative value sets no limit. fixed selects char(n),
    // which pads to the length with blanks.
    const int length = sqlite3_value_int(argv[1]);
    const bool fixed = sqlite3_value_int(argv[2]) != 0;
    QString s = textOf(argv[0]);
    // Overlong values are handled by type. For example, cast(12345 as varchar(3)) gives "*", a
    // float fails, and a text is cut to its first length characters.
    if (length >= 0 && s.size() > length) {
        if (type == SQLITE_INTEGER)
            s = u"*"_s;
        else if (type == SQLITE_FLOAT)
            return resultError(ctx, u"Arithmetic overflow error converting float to data type varchar."_s);
        else
            s.truncate(length);
    }
    // Blank padding comes after any cut, so a char(n) result has exactly n characters unless no
    // length is set.
    if (fixed && length > s.size())
        s += QString(length - s.size(), u' ');
    resultText(ctx, s);
}

void fnFloat(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    default: {
        const QString s = textOf(argv[0]).trimmed();
        if (s.isEmpty())
            return sqlite3_result_double(ctx, 0);
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok)
            return resultError(ctx, u"Error converting data type varchar to float."_s);
        sqlite3_result_double(ctx, v);
    }
    }
}

// Milliseconds are dropped, because the stored form stops at seconds.
QString storedDateTime(const QDateTime &dt)
{
    return storedDateText(dt.date(), dt.time());
}

// The server's date-time range: 1753-01-01 to 9999-12-31.
bool inDateTimeRange(const QDateTime &dt)
{
    return dt.isValid() && dt.date() >= QDate(1753, 1, 1) && dt.date() <= QDate(9999, 12, 31);
}

// The pattern a conversion style reads and writes dates in; empty for a style not known here.
QString stylePattern(int style)
{
    // Each style pairs with a pattern; styles above 100 have four-digit years, and the ones below
    // have two. Styles 8/108, 20/120 and 21/121 share a pattern.
    switch (style) {
    case 1: return u"MM/dd/yy"_s;
    case 101: return u"MM/dd/yyyy"_s;
    case 2: return u"yy.MM.dd"_s;
    case 102: return u"yyyy.MM.dd"_s;
    case 3: return u"dd/MM/yy"_s;
    case 103: return u"dd/MM/yyyy"_s;
    case 4: return u"dd.MM.yy"_s;
    case 104: return u"dd.MM.yyyy"_s;
    case 5: return u"dd-MM-yy"_s;
    case 105: return u"dd-MM-yyyy"_s;
    case 8:
    case 108: return u"HH:mm:ss"_s;
    case 10: return u"MM-dd-yy"_s;
    case 110: return u"MM-dd-yyyy"_s;
    case 11: return u"yy/MM/dd"_s;
    case 111: return u"yyyy/MM/dd"_s;
    case 12: return u"yyMMdd"_s;
    case 112: return u"yyyyMMdd"_s;
    case 20:
    case 120: return u"yyyy-MM-dd HH:mm:ss"_s;
    case 21:
    case 121: return u"yyyy-MM-dd HH:mm:ss.zzz"_s;
    case 23: return u"yyyy-MM-dd"_s;
    case 126: return u"yyyy-MM-ddTHH:mm:ss"_s;
    default: return {};
    }
}

// A text in one of the usual forms (or the style's own) as a date-time; invalid when none fits.
QDateTime parseDateText(const QString &text, int style)
{
    // With a known style, the style's pattern is tried first. If it does not match, the general
    // forms below are still tried, so an ISO text converts under any style.
    const QString s = text.trimmed();
    if (style > 0) {
        const QString pattern = stylePattern(style);
        // A style's date may also carry a time, with or without seconds. For a pure time style
        // this gives patterns that do not match a date.
        for (const QString &form : QStringList{pattern, pattern + u" HH:mm:ss"_s, pattern + u" HH:mm"_s}) {
            QDateTime dt = QDateTime::fromString(s, form);
            if (dt.isValid()) {
                // Two-digit years parse into the 1900s. For example, "01/02/03" in style 1 becomes
                // 1903-01-02 and then 2003-01-02.
                if (!pattern.contains(u"yyyy"_s) && dt.date().year() < 1950)
                    dt = dt.addYears(100); // two-digit years: 1950 to 2049
                return dt;
            }
        }
    }
    // The general forms, tried in order. The first one that yields a valid date-time wins.
    static const QStringList forms = {u"yyyyMMdd"_s,          u"yyyyMMdd HH:mm"_s,       u"yyyyMMdd HH:mm:ss"_s,
                                      u"yyyy-MM-dd"_s,        u"yyyy-MM-dd HH:mm"_s,     u"yyyy-MM-dd HH:mm:ss"_s,
                                      u"yyyy-MM-dd HH:mm:ss.zzz"_s, u"yyyy-MM-ddTHH:mm:ss"_s, u"yyyy/MM/dd"_s,
                                      u"yyyy/MM/dd HH:mm:ss"_s};
    for (const QString &form : forms) {
        const QDateTime dt = QDateTime::fromString(s, form);
        if (dt.isValid())
            return dt;
    }
    return {};
}

// cast(x as datetime) / convert(datetime, x[, style]): texts in the usual forms (or the
// style's) become "yyyy-MM-dd HH:mm:ss"; numbers count days from 1900-01-01. Values outside
// the server's range fail as there.
void fnDateTime(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    // Without a style argument, -1 means that only the general forms are tried.
    const int style = argc > 1 ? sqlite3_value_int(argv[1]) : -1;
    // An unknown style fails before the value is looked at, even for a number.
    if (style > 0 && stylePattern(style).isEmpty())
        return resultError(ctx, u"%1 is not a valid style number when converting to datetime."_s.arg(style));
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const double days = sqlite3_value_double(argv[0]);
        // 1753-01-01 is day -53690 and 9999-12-31 day 2958463.
        if (!(days >= -53690.0 && days < 2958464.0))
            return resultError(ctx, u"Arithmetic overflow error converting expression to data type datetime."_s);
        // floor keeps fractions positive for days before the base. For example, -0.25 gives day -1
        // plus 0.75 of a day, which is 1899-12-31 18:00:00, and 1.5 gives 1900-01-02 12:00:00.
        const double whole = std::floor(days);
        const QDateTime base(QDate(1900, 1, 1), QTime(0, 0));
        // The fraction of a day is rounded to whole milliseconds. storedDateTime then drops them,
        // so times are stored to the second.
        const QDateTime dt = base.addDays(qint64(whole)).addMSecs(qint64(std::llround((days - whole) * 86400000.0)));
        return resultText(ctx, storedDateTime(dt));
    }
    const QDateTime dt = parseDateText(textOf(argv[0]), style);
    if (!dt.isValid())
        return resultError(ctx, u"Conversion failed when converting date and/or time from character string."_s);
    if (!inDateTimeRange(dt))
        return resultError(ctx, u"The conversion of a varchar data type to a datetime data type resulted in an "
                                "out-of-range value."_s);
    resultText(ctx, storedDateTime(dt));
}

// convert(varchar(n), x, style): a date (a stored date text or a date-time) in the style's
// form; other values as convert(varchar(n), x).
void fnDateStyle(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int style = sqlite3_value_int(argv[1]);
    // Only a text with a style other than 0 or 100 is reformatted. Numbers and those two styles go
    // straight to the varchar conversion below.
    if (type == SQLITE_TEXT && style != 0 && style != 100) {
        const QString pattern = stylePattern(style);
        // The text is read with the general forms only (style -1), because it is a stored date and
        // not one written in the target style.
        const QDateTime dt = parseDateText(textOf(argv[0]), -1);
        if (dt.isValid()) {
            // The style check applies only once the text is a date. A non-date text with an
            // unknown style falls through and converts as varchar.
            if (pattern.isEmpty())
                return resultError(ctx, u"%1 is not a valid style number when converting from datetime to a "
                                        "character string."_s.arg(style));
            QString s = dt.toString(pattern);
            const int length = sqlite3_value_int(argv[2]);
            if (length >= 0 && s.size() > length)
                s.truncate(length);
            if (sqlite3_value_int(argv[3]) != 0 && length > s.size())
                s += QString(length - s.size(), u' ');
            return resultText(ctx, s);
        }
    }
    // Rearranges the arguments into fnVarchar's order (value, length, fixed), dropping the style.
    sqlite3_value *varcharArgs[3] = {argv[0], argv[2], argv[3]};
    fnVarchar(ctx, 3, varcharArgs);
}

void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Local wall-clock time, which changes between calls. That is why its registration is the only
    // one not marked deterministic.
    resultText(ctx, storedDateTime(QDateTime::currentDateTime()));
}

void resultErrorNoThrow(sqlite3_context *ctx, const char *message) noexcept
{
    // The -1 length lets the engine read up to the terminating zero. Nothing here allocates, so it
    // can run inside the catch blocks of noexcept functions.
    sqlite3_result_error(ctx, message, -1);
}

// Every function the engine calls back: no C++ exception may cross into the engine.
template <void (*F)(sqlite3_context *, int, sqlite3_value **)>
void guarded(sqlite3_context *ctx, int argc, sqlite3_value **argv) noexcept
{
    try {
        // An out-of-memory error maps to the engine's own no-memory result. Every other exception
        // becomes an error text, so none unwinds through the engine's C frames.
        F(ctx, argc, argv);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception &e) {
        resultErrorNoThrow(ctx, e.what());
    } catch (...) {
        resultErrorNoThrow(ctx, "Unknown error in a database function.");
    }
}

} // namespace

// Registers every function on the connection, then the collation. It returns the first code other
// than SQLITE_OK and leaves the rest unregistered.
int registerFunctions(sqlite3 *db)
{
    struct Function {
        const char *name;
        int args;
        void (*call)(sqlite3_context *, int, sqlite3_value **);
        bool deterministic;
    };
    // dmg_datetime appears twice, with one and two arguments. The engine keeps an overload for
    // each argument count, and both lead to fnDateTime, which reads argc.
    static const Function functions[] = {
        {"dmg_len", 1, guarded<fnLen>, true},
        {"dmg_right", 2, guarded<fnRight>, true},
        {"dmg_left", 2, guarded<fnLeft>, true},
        {"dmg_substring", 3, guarded<fnSubstring>, true},
        {"dmg_isnumeric", 1, guarded<fnIsNumeric>, true},
        {"dmg_int", 2, guarded<fnInt>, true},
        {"dmg_decimal", 3, guarded<fnDecimal>, true},
        {"dmg_dectext", 5, guarded<fnDecimalText>, true},
        {"dmg_varchar", 3, guarded<fnVarchar>, true},
        {"dmg_float", 1, guarded<fnFloat>, true},
        {"dmg_datetime", 1, guarded<fnDateTime>, true},
        {"dmg_datetime", 2, guarded<fnDateTime>, true},
        {"dmg_datestyle", 4, guarded<fnDateStyle>, true},
        {"dmg_getdate", 0, guarded<fnGetDate>, false},
    };
    for (const Function &f : functions) {
        // SQLITE_INNOCUOUS lets schema objects and triggers call the functions. DETERMINISTIC
        // allows them in indexes and lets the engine reuse results.
        const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        const int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.call, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    // Text compares as on the server: without regard to case (beyond ASCII too) and to
    // trailing blanks.
    return sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, &compareText, nullptr);
}

QString storedDateText(const QDate &date, const QTime &time)
{
    // Always exactly 19 characters, "yyyy-MM-dd HH:mm:ss", written digit by digit into a fixed
    // buffer without formatting calls.
    char text[20];
    // Writes value's last digits right to left, zero-padded to the width. For example, put(5, 3,
    // 2) writes "03".
    auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    // The year is clamped to 0 to 9999 so it always fits four digits.
    put(0, qBound(0, date.year(), 9999), 4);
    text[4] = '-';
    put(5, date.month(), 2);
    text[7] = '-';
    put(8, date.day(), 2);
    text[10] = ' ';
    put(11, time.hour(), 2);
    text[13] = ':';
    put(14, time.minute(), 2);
    text[16] = ':';
    put(17, time.second(), 2);
    return QString::fromLatin1(text, 19);
}

// The same exception barrier as guarded, for callbacks given as a std::function body instead of a
// template argument.
void guardCallback(sqlite3_context *ctx, const std::function<void()> &body) noexcept
{
    try {
        body();
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    } catch (const ModuleError &e) {
        resultErrorNoThrow(ctx, e.what());
    } catch (const std::exception &e) {
        resultErrorNoThrow(ctx, e.what());
    } catch (...) {
        resultErrorNoThrow(ctx, "Unknown error in a database function.");
    }
}

int compareText(void *, int leftSize, const void *leftData, int rightSize, const void *rightData) noexcept
{
    const auto *a = static_cast<const unsigned char *>(leftData);
    const auto *b = static_cast<const unsigned char *>(rightData);
    // Trailing spaces are ignored on both sides, so "abc" and "ABC  " compare equal.
    while (leftSize > 0 && a[leftSize - 1] == ' ')
        --leftSize;
    while (rightSize > 0 && b[rightSize - 1] == ' ')
        --rightSize;
    const int common = std::min(leftSize, rightSize);
    int i = 0;
    for (; i < common; ++i) {
        unsigned char ca = a[i];
        unsigned char cb = b[i];
        // Up to here, every byte on both sides has been ASCII. So i sits on a character boundary
        // in both texts, and the UTF-8 decode below starts cleanly.
        if ((ca | cb) >= 0x80)
            break; // beyond ASCII: the careful way from here
        // Only A to Z are folded in the fast path, which matches Unicode case folding for ASCII.
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // The common part is equal, so the shorter text sorts first.
    if (i == common)
        return leftSize == rightSize ? 0 : (leftSize < rightSize ? -1 : 1);
    try {
        // Only the rest from i is decoded and case-folded. The equal ASCII prefix cannot change
        // the order.
        const QString left = QString::fromUtf8(reinterpret_cast<const char *>(a + i), leftSize - i).toCaseFolded();
        const QString right = QString::fromUtf8(reinterpret_cast<const char *>(b + i), rightSize - i).toCaseFolded();
        // A case-sensitive comparison of the folded texts. Folding has already removed the case
        // differences.
        const int c = left.compare(right, Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    } catch (...) {
        // Out of memory: the bytes decide, which keeps the order total.
        const int c = std::memcmp(a + i, b + i, size_t(std::min(leftSize, rightSize) - i));
        return c != 0 ? (c < 0 ? -1 : 1) : (leftSize == rightSize ? 0 : (leftSize < rightSize ? -1 : 1));
    }
}

// The server's isnumeric for a text: blanks around; a currency sign "$" and a sign in either
// order; digits with thousands commas; one decimal point; or an exponent (e or d, optional
// sign, digits) when there is neither a currency sign nor a comma. Symbols without digits
// ("$", "-", ".", ",") count as numeric, as the server's money conversion takes them.
bool isNumericText(QStringView text)
{
    // The server's blanks: space, tab, carriage return and newline. A text that is nothing but
    // blanks is not numeric.
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    if (b == e)
        return false;
    qsizetype i = b;
    bool currency = false;
    bool sign = false;
    // Reads at most two leading symbols, a "$" and a sign, each at most once and in either order,
    // with blanks allowed after each. For example, "$ -12" and "-$12" both pass.
    for (int k = 0; k < 2 && i < e; ++k) {
        if (text[i] == u'$' && !currency) {
            currency = true;
            ++i;
        } else if ((text[i] == u'+' || text[i] == u'-') && !sign) {
            sign = true;
            ++i;
        }
        while (i < e && blank(text[i]))
            ++i;
    }
    bool digits = false;
    bool comma = false;
    // Commas may appear anywhere among the whole digits without a grouping check, so "1,2,3"
    // counts as numeric.
    while (i < e && ((text[i] >= u'0' && text[i] <= u'9') || text[i] == u',')) {
        if (text[i] == u',')
            comma = true;
        else
            digits = true;
        ++i;
    }
    // Digits after the point also count, so ".5" is numeric.
    if (i < e && text[i] == u'.') {
        ++i;
        while (i < e && text[i] >= u'0' && text[i] <= u'9') {
            digits = true;
            ++i;
        }
    }
    // An exponent needs at least one mantissa digit and no currency sign or comma. For example,
    // "1e5" and "2.5D-3" pass, while "$1e5" and "1,000e2" fail.
    if (i < e && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        if (currency || comma || !digits)
            return false;
        ++i;
        if (i < e && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        bool exponentDigits = false;
        while (i < e && text[i] >= u'0' && text[i] <= u'9') {
            exponentDigits = true;
            ++i;
        }
        return exponentDigits && i == e;
    }
    // Anything left over fails, as in "12abc". Otherwise the text is numeric when it held a digit
    // or one of the listed symbols.
    return i == e && (digits || currency || sign || comma || text[e - 1] == u'.');
}

std::optional<QString> decimalText(double value, int precision, int scale)
{
    // The server's decimal(p, s) exists for 1 <= p <= 38 and 0 <= s <= p only.
    if (!std::isfinite(value) || precision < 1 || precision > 38 || scale < 0 || scale > precision)
        return std::nullopt;
    // The same convert, round and check steps as decimalArgument, without an engine context. Every
    // failure becomes nullopt instead of an error result.
    DecimalDigits d = digitsOf(value);
    roundTo(d, scale);
    if (!fits(d, precision, scale))
        return std::nullopt;
    return QString::fromStdString(toText(d));
}


} // namespace dmgclr::sqldialect
