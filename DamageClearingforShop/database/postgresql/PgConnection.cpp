#include "database/postgresql/PgConnection.h"
#include "database/postgresql/PgConnectionString.h"

#include "database/postgresql/SqlDialectPg.h"

#include "database/BufferedRecordset.h"
#include "database/TextMemo.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <libpq-fe.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace dmgclr {

namespace {


constexpr size_t MaxCachedStatements = 400;
constexpr int DefaultTimeoutSeconds = 30;

// A statement's answer is awaited a tenth of a second at a time; from half a second on the
// server is asked, once a second, whether the statement waits for another connection's lock.
constexpr int WaitTickMs = 100;
constexpr qint64 LockCheckAfterMs = 500;
constexpr qint64 LockCheckEveryMs = 1000;

// Type ids of the server's built-in types (pg_type.oid).
enum : Oid {
    BoolOid = 16,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    NumericOid = 1700,
};

[[noreturn]] void raise(qint32 number, const QString &description)
{
    throw ModuleError(number, PgConnection::errorSource(), description);
}

enum class Kind : quint8 { Text, Integer, BigInteger, Decimal, Bool, DateTime, Date, Time };

Kind kindOf(Oid type)
{
    switch (type) {
    case Int2Oid:
    case Int4Oid:
    case OidOid:
        return Kind::Integer;
    case Int8Oid:
        return Kind::BigInteger;
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return Kind::Decimal;
    case BoolOid:
        return Kind::Bool;
    case TimestampOid:
    case TimestampTzOid:
        return Kind::DateTime;
    case DateOid:
        return Kind::Date;
    case TimeOid:
        return Kind::Time;
    default:
        return Kind::Text;
    }
}

int digitsAt(const char *s, int at, int count)
{
    int v = 0;
    for (int i = at; i < at + count; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// "yyyy-MM-dd HH:mm:ss[.ffffff]" as the server writes it with DateStyle ISO.
QDateTime parseTimestamp(const char *s, int n)
{
    if (n < 19)
        return QDateTime::fromString(QString::fromUtf8(s, n), Qt::ISODate);
    int ms = 0;
    if (n > 20 && s[19] == '.') {
        int scale = 100;
        for (int i = 20; i < n && i < 23 && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10)
            ms += (s[i] - '0') * scale;
    }
    return QDateTime(QDate(digitsAt(s, 0, 4), digitsAt(s, 5, 2), digitsAt(s, 8, 2)),
                     QTime(digitsAt(s, 11, 2), digitsAt(s, 14, 2), digitsAt(s, 17, 2), ms));
}

QVariant readValue(const PGresult *res, int row, int col, Kind kind)
{
    if (PQgetisnull(res, row, col))
        return QVariant();
    const char *s = PQgetvalue(res, row, col);
    const int n = PQgetlength(res, row, col);
    switch (kind) {
    case Kind::Integer:
        return int(std::strtol(s, nullptr, 10));
    case Kind::BigInteger: {
        const qint64 v = std::strtoll(s, nullptr, 10);
        if (v >= INT_MIN && v <= INT_MAX)
            return int(v);
        return v;
    }
    case Kind::Decimal:
        return std::strtod(s, nullptr);
    case Kind::Bool:
        return s[0] == 't' ? 1 : 0;
    case Kind::DateTime:
        return parseTimestamp(s, n);
    case Kind::Date:
        return n >= 10 ? QDateTime(QDate(digitsAt(s, 0, 4), digitsAt(s, 5, 2), digitsAt(s, 8, 2)), QTime(0, 0))
                       : QVariant(QString::fromUtf8(s, n));
    case Kind::Time:
        return QDateTime(QDate(1899, 12, 30), QTime::fromString(QString::fromUtf8(s, n).left(8), u"HH:mm:ss"_s));
    case Kind::Text:
        break;
    }
    return QString::fromUtf8(s, n);
}

// The text a bound value travels as; null for a null value.
std::optional<QByteArray> parameterText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QByteArray(v.toBool() ? "1" : "0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
        return QByteArray::number(v.toLongLong());
    case QMetaType::ULongLong:
        return QByteArray::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return QByteArray(std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity"));
        return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QDateTime:
        return v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s).toUtf8();
    case QMetaType::QDate:
        return v.toDate().toString(u"yyyy-MM-dd 00:00:00"_s).toUtf8();
    case QMetaType::QTime:
        return (u"1899-12-30 "_s + v.toTime().toString(u"HH:mm:ss"_s)).toUtf8();
    default:
        return v.toString().toUtf8();
    }
}

// The type a value of that kind is prepared with when the server cannot infer one.
Oid parameterType(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return TextOid;
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Int4Oid;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
        return Int8Oid;
    case QMetaType::ULongLong:
        return NumericOid;
    case QMetaType::Double:
    case QMetaType::Float:
        return Float8Oid;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return TimestampOid;
    default:
        return TextOid;
    }
}

struct PgResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, PgResultDeleter>;

} // namespace

namespace pgdetail {

// The columns of a prepared statement; `offset` leading columns are internal (the row's ctid).
struct Shape {
    QStringList names;
    std::vector<Kind> kinds;
    int offset = 0;

    int find(QStringView name) const
    {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].size() == name.size() && QStringView(names[i]).compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
};

struct Prepared {
    QByteArray name;
    int parameters = 0;
    std::shared_ptr<const Shape> shape;
};

class Core;

// One statement's wait for the server's answer. While the server keeps it waiting for a lock
// another connection holds, the program's lock-wait hooks (database/Database.h) are told, as
// the embedded engine tells them: the start, the time waited every tick, the end.
class LockWait {
public:
    explicit LockWait(Core &core) : m_core(core), m_start(std::chrono::steady_clock::now()) {}
    ~LockWait()
    {
        if (m_waiting)
            notifyLockWait(false);
    }
    LockWait(const LockWait &) = delete;
    LockWait &operator=(const LockWait &) = delete;

    // A tick went by without an answer.
    void tick();

private:
    Core &m_core;
    std::chrono::steady_clock::time_point m_start;
    qint64 m_nextCheck = LockCheckAfterMs;
    bool m_waiting = false;
    bool m_watchTried = false;
};

class Core {
public:
    PGconn *conn = nullptr;
    QByteArray connectionInfo; // for the watch connection
    PGconn *watch = nullptr;   // asks the server whether a statement of `conn` waits for a lock
    int level = 0;
    std::vector<bool> failedLevels; // a statement failed inside that savepoint level
    bool abandoned = false;         // the transaction was rolled back after a failed statement
    int timeoutSeconds = DefaultTimeoutSeconds;
    quint64 nextStatement = 0;
    quint64 generation = 1; // changes whenever the server's prepared statements are dropped
    std::unordered_map<QString, std::unique_ptr<Prepared>> statements; // by native text
    QHash<QString, sqldialect::pg::Translation> translations;          // by the module's text
    QHash<QString, int> procedureArguments;
    QHash<QString, QStringList> primaryKeys; // by table name as written

    // The columns of the table's primary key in their order; empty when it has none.
    const QStringList &primaryKey(const QString &table)
    {
        auto it = primaryKeys.constFind(table);
        if (it != primaryKeys.constEnd())
            return *it;
        const QString routine = u"Recordset.Open"_s;
        const QString sql = u"select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid "
                            "and a.attnum = any(i.indkey) where i.indrelid = to_regclass($1) and i.indisprimary "
                            "order by array_position(i.indkey::int2[], a.attnum)"_s;
        const QVariantList params{table};
        Prepared &p = prepare(sql, 1, params, routine);
        Result r = run(p, params, routine);
        QStringList columns;
        for (int row = 0; row < PQntuples(r.get()); ++row)
            columns.append(QString::fromUtf8(PQgetvalue(r.get(), row, 0)));
        return *primaryKeys.insert(table, columns);
    }

    ~Core()
    {
        if (watch)
            PQfinish(watch);
        if (conn)
            PQfinish(conn);
    }

    // Awaits the answer to what was sent (`sent` is what the PQsend... call answered) and
    // answers its last result, as PQexec does: null when nothing could be sent. Meanwhile the
    // socket is watched a tick at a time, so that a wait for another connection's lock is
    // shown as it goes; what the wait does (the statement time-out, the lock, the error) is
    // the server's and the same as under PQexec.
    Result finish(int sent)
    {
        if (!sent)
            return Result();
        LockWait wait(*this);
        Result last;
        for (;;) {
            while (PQisBusy(conn) && awaitInput(wait)) {
            }
            PGresult *next = PQgetResult(conn); // blocks only when the connection broke
            if (!next)
                break;
            last.reset(next);
            const ExecStatusType status = PQresultStatus(next);
            if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH
                || PQstatus(conn) == CONNECTION_BAD)
                break;
        }
        return last;
    }

    // Waits a tick for input and reads what came; false when the connection cannot be read
    // (PQgetResult then reports why).
    bool awaitInput(LockWait &wait)
    {
        const int socket = PQsocket(conn);
        if (socket < 0)
            return false;
        pollfd fd{socket, POLLIN, 0};
        const int ready = ::poll(&fd, 1, WaitTickMs);
        if (ready < 0)
            return errno == EINTR;
        if (ready > 0)
            return PQconsumeInput(conn) == 1;
        wait.tick();
        return true;
    }

    // Whether the server keeps this connection's statement waiting for another connection's
    // lock, asked on a connection of its own (opened at the first long statement, kept for
    // later ones). When it cannot be asked the answer is no: the wait is not shown rather than
    // shown as something it may not be.
    bool waitsForLock(bool mayConnect)
    {
        if (!watch && mayConnect) {
            watch = PQconnectdb(connectionInfo.constData());
            if (PQstatus(watch) != CONNECTION_OK) {
                PQfinish(watch);
                watch = nullptr;
            }
        }
        if (!watch)
            return false;
        const QByteArray sql = "select cardinality(pg_blocking_pids(" + QByteArray::number(PQbackendPID(conn)) + ")) > 0";
        Result r(PQexec(watch, sql.constData()));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) {
            if (PQstatus(watch) == CONNECTION_BAD) {
                PQfinish(watch);
                watch = nullptr;
            }
            return false;
        }
        return PQgetvalue(r.get(), 0, 0)[0] == 't';
    }

    QString serverMessage(const PGresult *res) const
    {
        const char *primary = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        QString text = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
        if (const char *detail = res ? PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL) : nullptr)
            text += u" "_s + QString::fromUtf8(detail).trimmed();
        return text;
    }

    // Raises the failure of a statement after putting the transaction in a usable state.
    [[noreturn]] void fail(const PGresult *res, const QString &routine, const QString &message = {})
    {
        const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        QString text = message.isEmpty() ? serverMessage(res) : message;
        const bool constraint = state && state[0] == '2' && state[1] == '3';
        // The server's code says what kind of failure it was (a lock, a full disk, a server
        // going down) whatever language its messages are in; a connection that broke has none.
        QByteArray code = state ? QByteArray(state) : QByteArray();
        if (code.isEmpty() && PQstatus(conn) == CONNECTION_BAD) {
            code = "08006";
            text += u" The connection to the database server was lost."_s;
        }
        recover();
        if (!code.isEmpty())
            text += u" [SQLSTATE "_s + QString::fromLatin1(code) + u']';
        raise(constraint ? ErrorNumber::IntegrityViolation : ErrorNumber::CommandFailed,
              text + u" ("_s + routine + u")"_s);
    }

    void recover()
    {
        if (PQstatus(conn) == CONNECTION_BAD) {
            // The server went away: a new session starts without the old statements, and the
            // open transaction is lost.
            PQreset(conn);
            statements.clear();
            ++generation;
            if (PQstatus(conn) == CONNECTION_OK)
                configureSession();
            if (level > 0) {
                level = 0;
                failedLevels.clear();
                abandoned = true;
            }
            return;
        }
        if (level == 0 || PQtransactionStatus(conn) != PQTRANS_INERROR)
            return;
        if (level >= 2) {
            Result r(PQexec(conn, QByteArray("ROLLBACK TO SAVEPOINT dmgclr_" + QByteArray::number(level)).constData()));
            if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) {
                failedLevels[size_t(level)] = true;
                return;
            }
        }
        Result r(PQexec(conn, "ROLLBACK"));
        level = 0;
        failedLevels.clear();
        abandoned = true;
    }

    void configureSession()
    {
        QByteArray settings = "SET DateStyle = ISO; SET extra_float_digits = 1; SET client_min_messages = warning; "
                              "SET statement_timeout = "
                              + QByteArray::number(statementTimeoutMs(timeoutSeconds)) + ";";
        Result r(PQexec(conn, settings.constData()));
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        if (!zone.isEmpty() && zone.size() < 64) {
            char *literal = PQescapeLiteral(conn, zone.constData(), size_t(zone.size()));
            if (literal) {
                const QByteArray set = QByteArray("SET TimeZone = ") + literal;
                Result z(PQexec(conn, set.constData()));
                PQfreemem(literal);
            }
        }
    }

    // A statement's time-out on the server: "no time-out" (0) is bounded by the longest wait,
    // as on every engine, so a lock another till never lets go cannot freeze the window.
    static qint64 statementTimeoutMs(int seconds)
    {
        return seconds > 0 ? qint64(seconds) * 1000 : qint64(longestLockWait());
    }

    void exec(const QByteArray &sql, const QString &routine)
    {
        Result r = finish(PQsendQuery(conn, sql.constData()));
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            fail(r.get(), routine);
    }

    // A statement the server refuses to prepare never ran: the transaction goes on without it.
    [[noreturn]] void failPrepare(const PGresult *res, const QString &routine, bool guarded)
    {
        if (guarded) {
            Result back(PQexec(conn, "ROLLBACK TO SAVEPOINT dmgclr_prepare; RELEASE SAVEPOINT dmgclr_prepare"));
            (void)back;
        }
        fail(res, routine);
    }

    const sqldialect::pg::Translation &translate(const QString &sql)
    {
        auto it = translations.constFind(sql);
        if (it != translations.constEnd())
            return *it;
        if (translations.size() > 2000)
            translations.clear();
        return *translations.insert(sql, sqldialect::pg::translate(sql));
    }

    Prepared &prepare(const QString &native, int parameters, const QVariantList &params, const QString &routine,
                      int offset = 0)
    {
        auto it = statements.find(native);
        if (it != statements.end())
            return *it->second;
        if (statements.size() >= MaxCachedStatements) {
            Result r(PQexec(conn, "DEALLOCATE ALL"));
            statements.clear();
            ++generation;
        }
        auto p = std::make_unique<Prepared>();
        p->name = "dmg_" + QByteArray::number(++nextStatement);
        p->parameters = parameters;
        const QByteArray text = native.toUtf8();
        // Inside a transaction a failed preparation would end it: a savepoint keeps it usable
        // for the second attempt (once per statement text; later uses find it prepared).
        const bool guarded = level > 0;
        if (guarded)
            exec("SAVEPOINT dmgclr_prepare", routine);
        Result r(PQprepare(conn, p->name.constData(), text.constData(), parameters, nullptr));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
            const char *state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
            if (!state || qstrcmp(state, "42P18") != 0)
                failPrepare(r.get(), routine, guarded);
            if (guarded)
                exec("ROLLBACK TO SAVEPOINT dmgclr_prepare", routine);
            // The server cannot tell a parameter's type from the statement: the values say it.
            std::vector<Oid> types;
            for (int i = 0; i < parameters; ++i)
                types.push_back(parameterType(params.value(i)));
            r.reset(PQprepare(conn, p->name.constData(), text.constData(), parameters, types.data()));
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
                failPrepare(r.get(), routine, guarded);
        }
        if (guarded)
            exec("RELEASE SAVEPOINT dmgclr_prepare", routine);
        Result d(PQdescribePrepared(conn, p->name.constData()));
        if (PQresultStatus(d.get()) != PGRES_COMMAND_OK)
            fail(d.get(), routine);
        auto shape = std::make_shared<Shape>();
        shape->offset = offset;
        const int n = PQnfields(d.get());
        for (int i = offset; i < n; ++i) {
            shape->names.append(QString::fromUtf8(PQfname(d.get(), i)));
            shape->kinds.push_back(kindOf(PQftype(d.get(), i)));
        }
        p->shape = std::move(shape);
        return *statements.emplace(native, std::move(p)).first->second;
    }

    Result run(const Prepared &p, const QVariantList &params, const QString &routine)
    {
        if (params.size() != p.parameters) {
            recover();
            raise(ErrorNumber::CommandFailed, u"The statement takes %1 parameters, %2 were given (%3)"_s
                                                  .arg(p.parameters)
                                                  .arg(params.size())
                                                  .arg(routine));
        }
        std::vector<std::optional<QByteArray>> texts;
        texts.reserve(size_t(params.size()));
        std::vector<const char *> values;
        values.reserve(size_t(params.size()));
        for (const QVariant &v : params) {
            texts.push_back(parameterText(v));
            values.push_back(texts.back() ? texts.back()->constData() : nullptr);
        }
        Result r = finish(
            PQsendQueryPrepared(conn, p.name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0));
        const ExecStatusType status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            fail(r.get(), routine);
        return r;
    }

    static int affected(const PGresult *r)
    {
        const char *n = PQcmdTuples(const_cast<PGresult *>(r));
        return n && *n ? std::atoi(n) : 0;
    }
};

void LockWait::tick()
{
    const qint64 waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
    if (waited >= m_nextCheck) {
        m_nextCheck = waited + LockCheckEveryMs;
        const bool locked = m_core.waitsForLock(!m_watchTried);
        m_watchTried = true;
        if (locked != m_waiting) {
            m_waiting = locked;
            notifyLockWait(locked);
        }
    }
    if (m_waiting)
        notifyLockWaitProgress(waited);
}

} // namespace pgdetail

using pgdetail::Core;
using pgdetail::Prepared;
using pgdetail::Shape;

namespace {

// Every recordset (database/BufferedRecordset.h): the rows are read from the server in one go
// (when first needed, for an editable result) and converted field by field as they are read.
// An editable one, on "select * from TABLE ...", finds the rows of that table by their primary
// key (by their ctid on a table without one, which changes whenever the row is written).
class PgRecordset final : public BufferedRecordset {
public:
    PgRecordset(std::shared_ptr<Core> core, const QString &sql, const Prepared &prepared, QVariantList params,
                CursorType cursor, QString table)
        : BufferedRecordset(PgConnection::errorSource(), cursor, std::move(table)), m_core(std::move(core)),
          m_sql(sql), m_prepared(prepared), m_generation(m_core->generation), m_shape(prepared.shape),
          m_params(std::move(params))
    {
        if (this->table().isEmpty()) {
            fetch();
            return;
        }
        for (const QString &name : m_core->primaryKey(this->table())) {
            const int index = m_shape->find(name);
            if (index < 0) {
                m_key.clear();
                break;
            }
            m_key.push_back(index);
        }
    }

private:
    const QStringList &columnNames() const override { return m_shape->names; }
    int columnIndex(QStringView name) const override { return m_shape->find(name); }

    std::vector<Row> readRows() override
    {
        const QString routine = u"Recordset.Open"_s;
        if (m_generation != m_core->generation) {
            const auto t = sqldialect::pg::translate(m_sql);
            m_prepared = m_core->prepare(t.sql, t.parameters, m_params, routine, m_shape->offset);
            m_generation = m_core->generation;
        }
        Result res = m_core->run(m_prepared, m_params, routine);
        const int count = PQntuples(res.get());
        m_result = std::shared_ptr<PGresult>(res.release(), PQclear);
        std::vector<Row> rows(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r)
            rows[size_t(r)].source = r;
        return rows;
    }

    QVariant sourceValue(int source, int index) const override
    {
        return readValue(m_result.get(), source, index + m_shape->offset, m_shape->kinds[size_t(index)]);
    }
    QString sourceText(int source, int index) const override
    {
        const PGresult *res = m_result.get();
        const int column = index + m_shape->offset;
        const auto make = [&] { return convert::toText(sourceValue(source, index)); };
        if (PQgetisnull(res, source, column))
            return make();
        return m_texts.text(index, QByteArrayView(PQgetvalue(res, source, column), PQgetlength(res, source, column)),
                            make);
    }

    // A row's identity: the texts of its primary key's columns, or of its ctid.
    QStringList identityOf(const PGresult *res, int row, int offset) const
    {
        QStringList id;
        if (m_key.empty()) {
            id.append(QString::fromUtf8(PQgetvalue(res, row, 0), PQgetlength(res, row, 0)));
        } else {
            for (int column : m_key)
                id.append(QString::fromUtf8(PQgetvalue(res, row, column + offset),
                                            PQgetlength(res, row, column + offset)));
        }
        return id;
    }
    QVariant sourceId(int source) const override { return identityOf(m_result.get(), source, m_shape->offset); }
    // The identity a "returning" clause read.
    static QStringList returnedIdentity(const PGresult *res)
    {
        QStringList id;
        for (int c = 0; c < PQnfields(res); ++c)
            id.append(QString::fromUtf8(PQgetvalue(res, 0, c), PQgetlength(res, 0, c)));
        return id;
    }

    static QString column(const QString &name) { return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"'; }

    // "where ..." finding the row by its identity, its values appended to params; and the
    // "returning ..." that reads the identity of the row written.
    QString whereIdentity(const QVariant &id, QVariantList &params) const
    {
        const QStringList values = id.toStringList();
        if (m_key.empty()) {
            params.append(values.value(0));
            return u" where ctid = $"_s + QString::number(params.size()) + u"::tid"_s;
        }
        QString where;
        for (size_t k = 0; k < m_key.size(); ++k) {
            params.append(values.value(qsizetype(k)));
            where += (k == 0 ? u" where "_s : u" and "_s) + column(m_shape->names[m_key[k]]) + u"=$"_s
                     + QString::number(params.size());
        }
        return where;
    }
    QString returningIdentity() const
    {
        if (m_key.empty())
            return u" returning ctid"_s;
        QString columns;
        for (int k : m_key)
            columns += (columns.isEmpty() ? u" returning "_s : u","_s) + column(m_shape->names[k]);
        return columns;
    }

    bool readRow(const QVariant &id, QVariantList &values) const override
    {
        const QString routine = u"Recordset.Resync"_s;
        QVariantList params;
        const QString sql = u"select ctid, * from "_s + table() + whereIdentity(id, params);
        Prepared &p = m_core->prepare(sql, int(params.size()), params, routine, 1);
        Result res = m_core->run(p, params, routine);
        if (PQntuples(res.get()) == 0)
            return false;
        const int n = int(m_shape->names.size());
        values = QVariantList(n);
        for (int i = 0; i < n; ++i)
            values[i] = readValue(res.get(), 0, i + 1, m_shape->kinds[size_t(i)]);
        return true;
    }

    QVariant insertRow(const std::vector<bool> &dirty, const QVariantList &values) override
    {
        const QString routine = u"Recordset.Update"_s;
        m_insertParams.clear();
        for (size_t i = 0; i < dirty.size(); ++i) {
            if (dirty[i])
                m_insertParams.append(values[qsizetype(i)]);
        }
        if (dirty != m_insertMask || m_insertSql.isEmpty() || m_insertGeneration != m_core->generation) {
            QString columns;
            QString marks;
            int at = 0;
            for (size_t i = 0; i < dirty.size(); ++i) {
                if (!dirty[i])
                    continue;
                if (at > 0) {
                    columns += u',';
                    marks += u',';
                }
                columns += column(m_shape->names[qsizetype(i)]);
                marks += u'$' + QString::number(++at);
            }
            if (columns.isEmpty())
                m_insertSql = u"insert into "_s + table() + u" default values"_s + returningIdentity();
            else
                m_insertSql = u"insert into "_s + table() + u" ("_s + columns + u") values ("_s + marks + u')'
                              + returningIdentity();
            // The insert stays prepared for the recordset's life: adding many rows binds and
            // runs it, nothing more.
            m_insert = m_core->prepare(m_insertSql, int(m_insertParams.size()), m_insertParams, routine, 1);
            m_insertMask = dirty;
            m_insertGeneration = m_core->generation;
        }
        Result res = m_core->run(m_insert, m_insertParams, routine);
        return returnedIdentity(res.get());
    }

    std::optional<QVariant> updateRow(const QVariant &id, const std::vector<bool> &dirty,
                                      const QVariantList &values) override
    {
        const QString routine = u"Recordset.Update"_s;
        QString sets;
        QVariantList params;
        for (size_t i = 0; i < dirty.size(); ++i) {
            if (!dirty[i])
                continue;
            params.append(values[qsizetype(i)]);
            if (!sets.isEmpty())
                sets += u',';
            sets += column(m_shape->names[qsizetype(i)]) + u"=$"_s + QString::number(params.size());
        }
        const QString sql = u"update "_s + table() + u" set "_s + sets + whereIdentity(id, params) + returningIdentity();
        Prepared &p = m_core->prepare(sql, int(params.size()), params, routine, 1);
        Result res = m_core->run(p, params, routine);
        if (PQntuples(res.get()) == 0)
            return std::nullopt;
        return returnedIdentity(res.get());
    }

    void release() override { m_result.reset(); }

    std::shared_ptr<Core> m_core;
    QString m_sql;
    Prepared m_prepared;
    quint64 m_generation;
    std::shared_ptr<const Shape> m_shape;
    QVariantList m_params;
    std::vector<int> m_key; // the primary key's columns; empty: the row is found by its ctid

    std::shared_ptr<PGresult> m_result;
    mutable TextMemo m_texts; // a list's repeating texts made once, shared

    std::vector<bool> m_insertMask;
    QString m_insertSql;
    Prepared m_insert;
    quint64 m_insertGeneration = 0;
    QVariantList m_insertParams;
};

} // namespace

PgConnection::PgConnection(std::shared_ptr<pgdetail::Core> core) : m_core(std::move(core)) {}

PgConnection::~PgConnection() = default;

QString PgConnection::errorSource()
{
    return u"dmgclr.PgConnection"_s;
}

bool PgConnection::isConnectionString(const QString &target)
{
    const QString t = target.trimmed();
    if (t.startsWith(u"postgresql://"_s, Qt::CaseInsensitive) || t.startsWith(u"postgres://"_s, Qt::CaseInsensitive))
        return true;
    static const QRegularExpression keyValue(
        u"^(host|hostaddr|port|dbname|user|service|password|sslmode|options|application_name)\\s*="_s,
        QRegularExpression::CaseInsensitiveOption);
    return keyValue.match(t).hasMatch();
}

std::shared_ptr<PgConnection> PgConnection::connect(const QString &connectionString)
{
    auto core = std::make_shared<Core>();
    const QByteArray info = connectionString.trimmed().toUtf8();
    {
        // A string libpq cannot read is refused before any attempt, and libpq's reason is not
        // repeated: it quotes the piece it could not read, which may be part of a password.
        char *error = nullptr;
        PQconninfoOption *parsed = PQconninfoParse(info.constData(), &error);
        PQfreemem(error);
        if (!parsed)
            raise(OpenFailed, u"The connection string cannot be read (a key that libpq does not know, a value with "
                              "blanks that is not quoted, or a wrong URI): "_s
                                  + maskedConnectionString(connectionString));
        PQconninfoFree(parsed);
    }
    core->connectionInfo = info;
    core->conn = PQconnectdb(info.constData());
    if (!core->conn || PQstatus(core->conn) != CONNECTION_OK) {
        const QString message = core->conn ? QString::fromUtf8(PQerrorMessage(core->conn)).trimmed()
                                           : u"out of memory"_s;
        raise(OpenFailed, u"The database server cannot be reached: "_s + withoutSecrets(message, connectionString));
    }
    PQsetClientEncoding(core->conn, "UTF8");
    core->configureSession();
    return std::shared_ptr<PgConnection>(new PgConnection(std::move(core)));
}

bool PgConnection::isOpen() const
{
    return m_core->conn && PQstatus(m_core->conn) == CONNECTION_OK;
}

int PgConnection::execute(const QString &sql, const QVariantList &params)
{
    const QString routine = u"Connection.Execute"_s;
    const auto &t = m_core->translate(sql);
    Prepared &p = m_core->prepare(t.sql, t.parameters, params, routine);
    Result r = m_core->run(p, params, routine);
    return Core::affected(r.get());
}

std::unique_ptr<Recordset> PgConnection::open(const QString &sql, CursorType cursor, LockType lock,
                                              const QVariantList &params)
{
    const QString routine = u"Recordset.Open"_s;
    if (lock != LockType::ReadOnly) {
        if (auto editable = sqldialect::pg::editableSelect(sql)) {
            const auto t = sqldialect::pg::translate(editable->rowSql);
            Prepared &p = m_core->prepare(t.sql, t.parameters, params, routine, 1);
            return std::make_unique<PgRecordset>(m_core, editable->rowSql, p, params, cursor, editable->table);
        }
    }
    const auto &t = m_core->translate(sql);
    Prepared &p = m_core->prepare(t.sql, t.parameters, params, routine);
    return std::make_unique<PgRecordset>(m_core, sql, p, params, cursor, QString());
}

int PgConnection::beginTrans()
{
    const QString routine = u"Connection.BeginTrans"_s;
    if (m_core->level == 0) {
        m_core->abandoned = false;
        m_core->exec("BEGIN", routine);
        m_core->failedLevels.assign(2, false);
    } else {
        m_core->exec("SAVEPOINT dmgclr_" + QByteArray::number(m_core->level + 1), routine);
        m_core->failedLevels.resize(size_t(m_core->level + 2), false);
        m_core->failedLevels[size_t(m_core->level + 1)] = false;
    }
    return ++m_core->level;
}

void PgConnection::commitTrans()
{
    const QString routine = u"Connection.CommitTrans"_s;
    Core &c = *m_core;
    if (c.level == 0) {
        if (c.abandoned) {
            c.abandoned = false;
            raise(ErrorNumber::CommandFailed,
                  u"The transaction was rolled back by the database after an error; nothing was committed. ("_s
                      + routine + u')');
        }
        raise(ErrorNumber::CommandFailed, u"No transaction is active. ("_s + routine + u')');
    }
    if (c.level == 1) {
        Result r = c.finish(PQsendQuery(c.conn, "COMMIT"));
        c.level = 0;
        c.failedLevels.clear();
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            c.fail(r.get(), routine); // a serialization failure at commit: nothing was kept
        return;
    }
    const bool failed = c.failedLevels[size_t(c.level)];
    c.exec("RELEASE SAVEPOINT dmgclr_" + QByteArray::number(c.level), routine);
    --c.level;
    if (failed)
        raise(ErrorNumber::CommandFailed,
              u"A statement of this transaction failed and its work was rolled back; nothing of it was kept. ("_s
                  + routine + u')');
}

void PgConnection::rollbackTrans()
{
    const QString routine = u"Connection.RollbackTrans"_s;
    Core &c = *m_core;
    if (c.level == 0) {
        if (c.abandoned) {
            c.abandoned = false; // already undone
            return;
        }
        raise(ErrorNumber::CommandFailed, u"No transaction is active. ("_s + routine + u')');
    }
    if (c.level == 1) {
        c.level = 0;
        c.failedLevels.clear();
        c.exec("ROLLBACK", routine);
        return;
    }
    const QByteArray name = "dmgclr_" + QByteArray::number(c.level);
    c.exec("ROLLBACK TO SAVEPOINT " + name + "; RELEASE SAVEPOINT " + name, routine);
    --c.level;
}

int PgConnection::transactionLevel() const
{
    return m_core->level;
}

void PgConnection::setCommandTimeout(int seconds)
{
    const int value = qMax(0, seconds);
    if (value == m_core->timeoutSeconds)
        return;
    m_core->exec("SET statement_timeout = " + QByteArray::number(pgdetail::Core::statementTimeoutMs(value)),
                 u"Connection.CommandTimeout"_s);
    m_core->timeoutSeconds = value;
}

void PgConnection::lockForNewRows(const QString &table)
{
    // Other tills keep reading; their saves wait here until this transaction ends.
    static const QRegularExpression plainName(u"^[A-Za-z_][A-Za-z0-9_]*$"_s);
    if (!plainName.match(table).hasMatch())
        raise(ErrorNumber::InvalidProcedureCall, u"The table name '%1' cannot be locked."_s.arg(table));
    m_core->exec("LOCK TABLE " + table.toLatin1() + " IN EXCLUSIVE MODE", u"Connection.Execute"_s);
}

int PgConnection::commandTimeout() const
{
    return m_core->timeoutSeconds;
}

QVariant PgConnection::callProcedure(const QString &name, const QVariantList &params)
{
    const QString routine = u"Command.Execute"_s;
    const QString key = sqldialect::procedureKey(name);
    static const QRegularExpression plainName(u"^[a-z_][a-z0-9_]*$"_s);
    Core &c = *m_core;
    auto known = c.procedureArguments.constFind(key);
    if (known == c.procedureArguments.constEnd()) {
        int arguments = -1;
        if (plainName.match(key).hasMatch()) {
            auto rs = openNative(u"select p.pronargs from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                                 "where p.proname = $1 and n.nspname = any(current_schemas(false)) "
                                 "order by array_position(current_schemas(false), n.nspname::text) limit 1"_s,
                                 {key});
            if (!rs->eof())
                arguments = rs->field(0).toInt();
        }
        if (arguments < 0) {
            raise(ErrorNumber::CommandFailed,
                  u"Could not find stored procedure '%1'. (%2)"_s.arg(name.trimmed(), routine));
        }
        known = c.procedureArguments.insert(key, arguments);
    }
    if (*known != params.size()) {
        raise(ErrorNumber::CommandFailed, u"%1: expects %2 parameters, %3 were given. (%4)"_s.arg(name.trimmed())
                                              .arg(*known)
                                              .arg(params.size())
                                              .arg(routine));
    }
    QString sql = u"select "_s + key + u'(';
    for (qsizetype i = 0; i < params.size(); ++i)
        sql += (i > 0 ? u",$"_s : u"$"_s) + QString::number(i + 1);
    sql += u')';
    // The call runs in the caller's transaction, within a savepoint of its own (or a
    // transaction of its own when none is open): a failure leaves nothing of the call.
    beginTrans();
    const int level = c.level;
    try {
        Prepared &p = c.prepare(sql, int(params.size()), params, routine);
        Result r = c.run(p, params, routine);
        QVariant result;
        if (PQntuples(r.get()) > 0 && PQnfields(r.get()) > 0)
            result = readValue(r.get(), 0, 0, kindOf(PQftype(r.get(), 0)));
        commitTrans();
        return result;
    } catch (...) {
        if (c.level == level) {
            try {
                rollbackTrans();
            } catch (...) {
                // The original failure is what counts.
            }
        } else if (c.level == 0 && c.abandoned) {
            c.abandoned = false; // the call's own transaction, already undone
        }
        throw;
    }
}

void PgConnection::executeScript(const QString &sql)
{
    m_core->exec(sql.toUtf8(), u"Connection.Execute"_s);
}

int PgConnection::executeNative(const QString &sql, const QVariantList &params)
{
    const QString routine = u"Connection.Execute"_s;
    Prepared &p = m_core->prepare(sql, int(params.size()), params, routine);
    Result r = m_core->run(p, params, routine);
    return Core::affected(r.get());
}

std::unique_ptr<Recordset> PgConnection::openNative(const QString &sql, const QVariantList &params)
{
    Prepared &p = m_core->prepare(sql, int(params.size()), params, u"Recordset.Open"_s);
    return std::make_unique<PgRecordset>(m_core, sql, p, params, CursorType::ForwardOnly, QString());
}

QString PgConnection::translated(const QString &sql) const
{
    return m_core->translate(sql).sql;
}

pg_conn *PgConnection::handle() const
{
    return m_core->conn;
}

} // namespace dmgclr
