// Values between the engine and the module: dates stored as text and read back as local
// date-times, columns read by their declared type, bound values written as stored text.

#include "database/sqlite/SqliteCore.h"

#include <QDateTime>
#include <QHash>

namespace dmgclr {

namespace sqlitedetail {

// A local date-time without asking the C library for each row: the zone's offset is looked up
// once per day and hour, and the value is built with it. It is the same instant and the same
// wall time as a local date-time, at a fraction of the cost when a long list is read. Times in
// an hour the zone skips keep the local form, which moves them as the zone does.
QDateTime localDateTime(const QDate &date, const QTime &time)
{
    thread_local QHash<qint64, int> offsets;
    const qint64 key = date.toJulianDay() * 24 + time.hour();
    auto it = offsets.constFind(key);
    if (it == offsets.cend()) {
        if (offsets.size() > 100000)
            offsets.clear();
        const QDateTime hourStart(date, QTime(time.hour(), 0));
        const QDateTime hourEnd(date, QTime(time.hour(), 59, 59, 999));
        // An hour in which the offset changes (or that the zone skips) has no single offset.
        const bool steady = hourStart.isValid() && hourEnd.isValid()
            && hourStart.offsetFromUtc() == hourEnd.offsetFromUtc();
        it = offsets.insert(key, steady ? hourStart.offsetFromUtc() : INT_MIN);
    }
    if (*it == INT_MIN)
        return QDateTime(date, time);
    return QDateTime(date, time, Qt::OffsetFromUTC, *it);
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
