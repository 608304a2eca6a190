// Values between the engine and the module: dates stored as text and read back as local
// date-times, columns read by their declared type, bound values written as stored text.

#include "database/sqlite/SqliteCore.h"

#include "base/Convert.h"

#include <QDateTime>
#include <QHash>

namespace dmgclr {

namespace sqlitedetail {

// A local date-time without asking the C library for each row: the zone's offset is looked up
// once per day and hour, and the value is built with it. It is the same instant and the same
// wall time as a local date-time, at a fraction of the cost when a long list is read. Times in
// an hour the zone skips keep the local form, which moves them as the zone does.
namespace {

// The zone's offset from UTC throughout that local hour; INT_MIN when the hour has no single
// offset (the zone changes its offset in it, or skips it).
int hourOffset(const QDate &date, int hour)
{
    thread_local QHash<qint64, int> offsets;
    const qint64 key = date.toJulianDay() * 24 + hour;
    auto it = offsets.constFind(key);
    if (it == offsets.cend()) {
        if (offsets.size() > 100000)
            offsets.clear();
        const QDateTime hourStart(date, QTime(hour, 0));
        const QDateTime hourEnd(date, QTime(hour, 59, 59, 999));
        const bool steady = hourStart.isValid() && hourEnd.isValid()
            && hourStart.offsetFromUtc() == hourEnd.offsetFromUtc();
        it = offsets.insert(key, steady ? hourStart.offsetFromUtc() : INT_MIN);
    }
    return *it;
}

} // namespace

QDateTime localDateTime(const QDate &date, const QTime &time)
{
    const int offset = hourOffset(date, time.hour());
    if (offset == INT_MIN)
        return QDateTime(date, time);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

QDateTime parseStoredDate(const char *s, int n)
{
    auto digits = [&](int at, int count, int &out) {
        if (at + count > n)
            return false;
        int v = 0;
        for (int i = at; i < at + count; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            v = v * 10 + (s[i] - '0');
        }
        out = v;
        return true;
    };
    int y, mo, d, h = 0, mi = 0, sec = 0, ms = 0;
    if (!digits(0, 4, y) || n < 10 || (s[4] != '-' && s[4] != '/') || s[7] != s[4] || !digits(5, 2, mo)
        || !digits(8, 2, d))
        return {};
    if (n > 10) {
        if ((s[10] != ' ' && s[10] != 'T') || !digits(11, 2, h) || n < 16 || s[13] != ':' || !digits(14, 2, mi))
            return {};
        if (n > 16) {
            if (s[16] != ':' || !digits(17, 2, sec))
                return {};
            if (n > 19) {
                if (s[19] != '.')
                    return {};
                int frac = 0;
                int count = 0;
                for (int i = 20; i < n; ++i) {
                    if (s[i] < '0' || s[i] > '9')
                        return {};
                    if (count < 3) {
                        frac = frac * 10 + (s[i] - '0');
                        ++count;
                    }
                }
                while (count < 3) {
                    frac *= 10;
                    ++count;
                }
                ms = frac;
            }
        }
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec, ms);
    if (!date.isValid() || !time.isValid())
        return {};
    return localDateTime(date, time);
}

QVariant readColumn(sqlite3_stmt *stmt, int col, Kind kind)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(stmt, col);
        if (kind == Kind::Decimal)
            return QVariant(double(v));
        if (v >= INT_MIN && v <= INT_MAX)
            return QVariant(int(v));
        return QVariant(v);
    }
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, col));
    case SQLITE_TEXT: {
        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
        const int n = sqlite3_column_bytes(stmt, col);
        if (kind == Kind::Date) {
            const QDateTime dt = parseStoredDate(t, n);
            if (dt.isValid())
                return QVariant(dt);
        }
        return QVariant(QString::fromUtf8(t, n));
    }
    case SQLITE_BLOB: {
        const void *b = sqlite3_column_blob(stmt, col);
        return QVariant(QByteArray(static_cast<const char *>(b), sqlite3_column_bytes(stmt, col)));
    }
    case SQLITE_NULL:
    default:
        return QVariant();
    }
}

namespace {

// convert::dateText of a stored date "yyyy-mm-dd[ hh:mm[:ss[.fff]]]" written straight from its
// digits ("dd/mm/yyyy", then " hh:mm:ss" unless the time is midnight), without making a
// date-time; false when the text is anything else or its wall time could read otherwise (a
// year outside 1 to 9999, the platform's day zero, an hour whose zone offset is not steady).
bool storedDateAsText(const char *s, int n, QString &out)
{
    if (n != 10 && n != 16 && n != 19)
        return false;
    for (int i = 0; i < n; ++i) {
        const bool digitPlace = !(i == 4 || i == 7 || i == 10 || i == 13 || i == 16);
        if (digitPlace != (s[i] >= '0' && s[i] <= '9'))
            return false;
    }
    if ((s[4] != '-' && s[4] != '/') || s[7] != s[4] || (n > 10 && s[10] != ' ' && s[10] != 'T')
        || (n > 13 && s[13] != ':') || (n > 16 && s[16] != ':'))
        return false;
    const auto num = [s](int at, int count) {
        int v = 0;
        for (int i = at; i < at + count; ++i)
            v = v * 10 + (s[i] - '0');
        return v;
    };
    const int year = num(0, 4);
    const QDate date(year, num(5, 2), num(8, 2));
    const int hour = n > 10 ? num(11, 2) : 0;
    const int minute = n > 10 ? num(14, 2) : 0;
    const int second = n > 16 ? num(17, 2) : 0;
    if (!date.isValid() || year < 1 || !QTime::isValid(hour, minute, second) || date == QDate(1899, 12, 30)
        || hourOffset(date, hour) == INT_MIN)
        return false;
    const bool midnight = hour == 0 && minute == 0 && second == 0;
    out.resize(midnight ? 10 : 19);
    QChar *o = out.data();
    const auto put = [&o](const char *from, int count) {
        for (int i = 0; i < count; ++i)
            *o++ = QLatin1Char(from[i]);
    };
    put(s + 8, 2);
    *o++ = u'/';
    put(s + 5, 2);
    *o++ = u'/';
    put(s, 4);
    if (!midnight) {
        *o++ = u' ';
        put(s + 11, 2);
        *o++ = u':';
        put(s + 14, 2);
        *o++ = u':';
        if (n > 16)
            put(s + 17, 2);
        else
            put("00", 2);
    }
    return true;
}

} // namespace

QString readColumnText(sqlite3_stmt *stmt, int col, Kind kind)
{
    return readColumnText(stmt, col, kind, sqlite3_column_type(stmt, col));
}

QString readColumnText(sqlite3_stmt *stmt, int col, Kind kind, int type, const char *text, int bytes)
{
    switch (type) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        if (kind != Kind::Decimal)
            return QString::number(sqlite3_column_int64(stmt, col));
        break;
    case SQLITE_TEXT: {
        const char *t = text ? text : reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
        const int n = text ? bytes : sqlite3_column_bytes(stmt, col);
        if (kind != Kind::Date)
            return QString::fromUtf8(t, n);
        QString shown;
        if (storedDateAsText(t, n, shown))
            return shown;
        break;
    }
    default:
        break;
    }
    return convert::toText(readColumn(stmt, col, kind));
}

} // namespace sqlitedetail

QString SqliteConnection::storedText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        QDateTime dt = value.toDateTime();
        if (dt.timeSpec() != Qt::LocalTime)
            dt = dt.toLocalTime();
        return sqldialect::storedDateText(dt.date(), dt.time());
    }
    case QMetaType::QDate:
        return sqldialect::storedDateText(value.toDate(), QTime(0, 0));
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return sqlitedetail::twoDigits(t.hour()) + u':' + sqlitedetail::twoDigits(t.minute()) + u':' + sqlitedetail::twoDigits(t.second());
    }
    default:
        return value.toString();
    }
}

} // namespace dmgclr
