/*
 * Runs SQL statements against a SQLite database and returns their results as recordsets.
 * Statements written in the server's dialect are translated once, and the translation is cached. A
 * shared Core owns the engine handle, the caches of translations and prepared statements, the
 * transaction depth and the state of a lock wait. The connection and every recordset it opens hold
 * that Core through a shared pointer. Execute runs translate, then entry, acquire, bind and step.
 * Open runs translate and then openOn, which picks a streaming recordset or a buffered one. Nested
 * transactions map onto savepoints named by depth.
 */
#include "services/SqliteConnection.h"

#include "services/SqlDialect.h"
#include "services/StoredProcedures.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace dmgclr {

namespace {

constexpr qint32 NotUpdatable = 3251;          // recordset does not support updating
constexpr qint32 ObjectClosed = 3704;          // operation not allowed when the object is closed
constexpr qint32 FetchBackward = -2147217884;  // rowset does not support fetching backward
constexpr qint32 RowNotFound = -2147217864;    // row cannot be located for updating

// When more than four leases of one statement text are out at once, each further lease gets a
// transient statement that is finalized when it is released.
constexpr int MaxPooledPerStatement = 4;
// At this many cached entries, entry() drops every idle entry before it adds a new one.
constexpr size_t MaxCachedStatements = 400;
// The translation and shortcut maps are emptied wholesale once they grow past this size; they are
// not trimmed one entry at a time.
constexpr int MaxCachedTranslations = 2000;

// Every error leaves as a ModuleError tagged with the connection's errorSource, so a caller can
// tell these failures from those of other modules.
[[noreturn]] void raise(qint32 number, const QString &description)
{
    throw ModuleError(number, SqliteConnection::errorSource(), description);
}

[[noreturn]] void raiseNoCurrentRecord()
{
    raise(ErrorNumber::NoCurrentRecord,
          u"Either BOF or EOF is True, or the current record has been deleted. Requested operation "
          "requires a current record."_s);
}

[[noreturn]] void raiseItemNotFound(QStringView name)
{
    raise(ErrorNumber::ItemNotFound,
          u"Item cannot be found in the collection corresponding to the requested name or ordinal ("_s
              + name + u")."_s);
}

[[noreturn]] void raiseNotUpdatable()
{
    raise(NotUpdatable, u"Current Recordset does not support updating. This may be a limitation of the "
                        "provider, or of the selected locktype."_s);
}

[[noreturn]] void raiseClosed()
{
    raise(ObjectClosed, u"Operation is not allowed when the object is closed."_s);
}

// Pads to at least two digits: 7 gives "07", and 12 stays "12".
QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

} // namespace

namespace sqlitedetail {

// Decides how readColumn turns a stored value into a QVariant, on top of SQLite's storage class.
enum class Kind : quint8 { Any, Integer, Decimal, Text, Date };

// The checks run in order, and the first match wins. "DATETIME" hits the DATE/TIME test before
// INT. "BIGINT" gives Integer, "VARCHAR(20)" gives Text, and "DECIMAL(10,2)" reaches the DEC test
// and gives Decimal. A null declared type, as for an expression column, gives Any.
Kind kindOfDeclaredType(const char *declared)
{
    if (!declared)
        return Kind::Any;
    const QByteArray t = QByteArray(declared).toUpper();
    if (t.contains("DATE") || t.contains("TIME"))
        return Kind::Date;
    if (t.contains("INT"))
        return Kind::Integer;
    if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
        return Kind::Text;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("DEC") || t.contains("NUM")
        || t.contains("MONEY"))
        return Kind::Decimal;
    return Kind::Any;
}

// Column names of a result, looked up without regard to case and without allocating.
class NameIndex {
public:
    // The table size is a power of two, at least 8 and at least twice the number of names, so at
    // most half the slots are filled and a probe always reaches an empty slot. For 5 names, 8 < 10
    // doubles the size to 16.
    void build(const QStringList &names)
    {
        size_t size = 8;
        while (size < size_t(names.size()) * 2)
            size *= 2;
        m_slots.assign(size, -1);
        m_names = names;
        for (int i = 0; i < names.size(); ++i) {
            // Masking with size - 1 gives the slot index because size is a power of two;
            // collisions move on one slot at a time.
            size_t h = hash(names[i]) & (size - 1);
            while (true) {
                const int at = m_slots[h];
                if (at < 0) {
                    m_slots[h] = i;
                    break;
                }
                // A later column with the same name, ignoring case, gets no slot. It can still be
                // read by its index.
                if (QStringView(m_names[at]).compare(names[i], Qt::CaseInsensitive) == 0)
                    break; // the first column of that name wins
                h = (h + 1) & (size - 1);
            }
        }
    }
    // Returns -1 before build has run. Otherwise the probe follows build's sequence and stops at
    // the first empty slot or at the first name equal to the one sought, ignoring case.
    int find(QStringView name) const
    {
        if (m_slots.empty())
            return -1;
        const size_t mask = m_slots.size() - 1;
        size_t h = hash(name) & mask;
        while (true) {
            const int at = m_slots[h];
            if (at < 0)
                return -1;
            if (same(m_names[at], name))
                return at;
            h = (h + 1) & mask;
        }
    }

private:
    // Folds ASCII capitals with plain arithmetic and other characters through Qt's case folding,
    // so names that differ only in case hash alike and land on the same probe path.
    static size_t hash(QStringView s)
    {
        size_t h = 1469598103934665603ull;
        for (QChar c : s) {
            char16_t u = c.unicode();
            if (u < 128)
                u = (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
            else
                u = c.toCaseFolded().unicode();
            h ^= u;
            h *= 1099511628211ull;
        }
        return h;
    }
    static bool same(QStringView a, QStringView b)
    {
        // The exact comparison is a fast path for names written with the same case; the
        // case-insensitive compare decides the rest.
        return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
    }
    std::vector<int> m_slots;
    QStringList m_names;
};

// The columns of a prepared statement: names, how their values read, and how many leading
// columns are internal (the row id of an editable result).
struct Shape {
    QStringList names;
    std::vector<Kind> kinds;
    NameIndex index;
    // 1 for an editable result whose first engine column is the row id, which names and kinds
    // leave out. Field i then reads engine column i + offset.
    int offset = 0;
};

// A prepared statement in an entry's pool. It is busy while a Lease holds it, and acquire hands
// out only statements that are not busy.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    bool busy = false;
    bool transient = false; // not kept in the cache: finalized when released
};

// All prepared copies of one statement text, with the shape they share. A multi entry keeps no
// statement and runs through executeAll. The destructor finalizes the pool, so entries must be
// destroyed before the handle closes, as ~Core arranges.
struct Entry {
    std::vector<std::unique_ptr<Statement>> pool;
    std::shared_ptr<const Shape> shape;
    bool multi = false; // the text holds more than one statement
    ~Entry()
    {
        for (auto &s : pool)
            sqlite3_finalize(s->stmt);
    }
};

// A prepared statement lent out of the cache; released statements are reset for the next use.
class Lease {
public:
    Lease() = default;
    explicit Lease(Statement *s) : m_s(s) {}
    // Moving empties the source, so each statement is released by exactly one Lease.
    Lease(Lease &&o) noexcept : m_s(std::exchange(o.m_s, nullptr)) {}
    Lease &operator=(Lease &&o) noexcept
    {
        if (this != &o) {
            release();
            m_s = std::exchange(o.m_s, nullptr);
        }
        return *this;
    }
    Lease(const Lease &) = delete;
    Lease &operator=(const Lease &) = delete;
    ~Lease() { release(); }

    sqlite3_stmt *get() const { return m_s ? m_s->stmt : nullptr; }
    // The reset ends the statement's run, which releases any read lock it holds, and readies it
    // for new bindings. A pooled statement goes back to its pool; a transient one is finalized and
    // its Statement deleted here.
    void release()
    {
        if (!m_s)
            return;
        sqlite3_reset(m_s->stmt);
        if (m_s->transient) {
            sqlite3_finalize(m_s->stmt);
            delete m_s;
        } else {
            m_s->busy = false;
        }
        m_s = nullptr;
    }

private:
    Statement *m_s = nullptr;
};

// Process-wide limit on a lock wait, used when a connection's command time-out is 0. The default
// is five minutes.
std::atomic<int> longestWaitMs{5 * 60 * 1000};
// Process-wide callback: called with true when a lock wait begins and with false when the
// statement that waited finishes.
std::atomic<SqliteConnection::WaitObserver> waitObserver{nullptr};

// State shared by a connection and its recordsets: the handle, the caches, the transaction depth
// and the wait bookkeeping.
class Core {
public:
    sqlite3 *db = nullptr;
    QString path;
    // Transaction depth. 0 means no transaction, 1 means BEGIN IMMEDIATE, and N above 1 means
    // savepoints dmgclr_2 to dmgclr_N are open.
    int level = 0;
    bool abandoned = false; // the engine rolled the open transaction back after an error
    bool readOnly = false;
    // 0 means no time-out, in which case waits are bounded by longestWaitMs. Callers clamp
    // negative values to 0.
    int timeoutSeconds = 30;
    // The wait for a lock in progress: when it began, and whether the observer was told.
    std::chrono::steady_clock::time_point waitStart;
    // Set by onBusy at the start of a wait and cleared by endWait, so the observer hears of each
    // wait once.
    bool waiting = false;

    // Shortcuts hold raw Entry pointers, so they go first. Entries finalize their statements
    // before the handle closes. sqlite3_close_v2 defers the close if a statement is still
    // unfinalized.
    ~Core()
    {
        shortcuts.clear();
        translations.clear();
        entries.clear(); // finalizes every cached statement
        if (db)
            sqlite3_close_v2(db);
    }

    // A transaction counted open while the engine is back in autocommit mode means the engine
    // rolled it back. The depth is then zeroed and the loss recorded for commitTrans and
    // rollbackTrans.
    [[noreturn]] void fail(int rc, const QString &routine, const QString &message = {})
    {
        QString text = message.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : message;
        if (level > 0 && sqlite3_get_autocommit(db)) {
            // The engine gave the transaction up (a full disk, an I/O error): nothing of it is
            // left, and the caller's commit must not pretend otherwise.
            level = 0;
            abandoned = true;
        }
        // Extended result codes are on (see openCore), so the low byte gives the primary code;
        // SQLITE_CONSTRAINT_UNIQUE, for one, maps to IntegrityViolation.
        const qint32 number = (rc & 0xff) == SQLITE_CONSTRAINT ? ErrorNumber::IntegrityViolation
                                                               : ErrorNumber::CommandFailed;
        // The limit is shown in seconds: with a 30-second time-out, waitLimitMs is 30000 and the
        // text reads "30 seconds".
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            text = u"The data is in use by another user; the wait for it was given up after %1 seconds (%2)"_s
                       .arg(waitLimitMs() / 1000.0)
                       .arg(text);
        raise(number, text + u" ("_s + routine + u")"_s);
    }

    // A statement that finds the database locked waits, sleeping a little longer each time,
    // up to the command time-out (or, under no time-out, the longest wait), then fails as
    // busy.
    void applyTimeout() { sqlite3_busy_handler(db, &Core::onBusy, this); }

    // Seconds above INT_MAX / 1000 clamp to INT_MAX milliseconds so the product cannot overflow.
    // For example, 30 gives 30000.
    int waitLimitMs() const
    {
        if (timeoutSeconds <= 0)
            return longestWaitMs.load();
        return timeoutSeconds > INT_MAX / 1000 ? INT_MAX : timeoutSeconds * 1000;
    }

    // The engine calls this with count 0 on the first retry of a fresh wait, so the clock restarts
    // there. Returning 0 gives up, and the statement fails as busy; returning 1 retries. The first
    // twelve retries sleep 1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50 and 100 ms, 328 ms in all.
    // Later retries sleep 100 ms each, and every sleep is cut to the time left.
    static int onBusy(void *self, int count) noexcept
    {
        auto *core = static_cast<Core *>(self);
        const auto now = std::chrono::steady_clock::now();
        if (count == 0) {
            core->waitStart = now;
            if (!core->waiting) {
                core->waiting = true;
                if (const auto observer = waitObserver.load())
                    observer(true);
            }
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - core->waitStart).count();
        const qint64 left = qint64(core->waitLimitMs()) - waited;
        if (left <= 0)
            return 0;
        static constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
        const int step = count < int(std::size(steps)) ? steps[count] : 100;
        std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(step, left)));
        return 1;
    }

    // The statement that waited has finished (or failed): the hourglass goes.
    void endWait()
    {
        // Called after every prepare and step, whether or not a wait happened. Without a wait in
        // progress it returns at once.
        if (!waiting)
            return;
        waiting = false;
        if (const auto observer = waitObserver.load())
            observer(false);
    }

    const QString &translate(const QString &sql)
    {
        // A cached translation is returned without checking the schema version. The version is
        // read again only when a text is translated for the first time.
        auto it = translations.find(sql);
        if (it != translations.end())
            return it->second;
        // This may empty translations and shortcuts, so it runs before the new translation is
        // stored.
        refreshColumnKinds();
        if (translations.size() > size_t(MaxCachedTranslations))
            translations.clear();
        // The returned reference points into the map and stays valid until the map is next
        // cleared.
        return translations.emplace(sql, sqldialect::translate(sql, &columnKinds)).first->second;
    }

    // The translation asks which columns hold dates, texts and decimals; read again whenever
    // the database's schema changed (translations made before are dropped then).
    void refreshColumnKinds()
    {
        // Runs one query and calls row for each result row. A query that fails to prepare is
        // skipped, and the kinds read so far stay as they are. endWait runs because these reads
        // can wait for a lock too.
        auto single = [this](const char *sql, const QByteArray &bind, auto &&row) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
                sqlite3_finalize(stmt);
                endWait();
                return;
            }
            if (!bind.isNull())
                sqlite3_bind_text(stmt, 1, bind.constData(), int(bind.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                row(stmt);
            sqlite3_finalize(stmt);
            endWait();
        };
        int version = -1;
        // The schema version changes with every schema change. The initial -2 differs from the -1
        // left by a failed read, so the first call always reads the columns.
        single("PRAGMA schema_version", QByteArray(), [&](sqlite3_stmt *st) { version = sqlite3_column_int(st, 0); });
        if (version == columnKindsVersion)
            return;
        columnKindsVersion = version;
        // Cached translations were made with the old column kinds, and the shortcuts hold those
        // translations, so both go.
        translations.clear();
        shortcuts.clear();
        columnKinds = {};
        QList<QByteArray> tables;
        single("select name from sqlite_master where type in ('table', 'view')", QByteArray(), [&](sqlite3_stmt *st) {
            tables.append(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
        });
        for (const QByteArray &table : tables) {
            // Table and column names are stored in lower case, so the lookups of the translation
            // ignore case.
            const QString tableName = QString::fromUtf8(table).toLower();
            single("select name, type from pragma_table_info(?)", table, [&](sqlite3_stmt *st) {
                const QString column =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLower();
                const QString type =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).toUpper();
                switch (kindOfDeclaredType(sqlite3_column_text(st, 1) ? reinterpret_cast<const char *>(
                                                                            sqlite3_column_text(st, 1))
                                                                      : nullptr)) {
                case Kind::Date:
                    columnKinds.dateColumns.insert(column);
                    break;
                case Kind::Text:
                    columnKinds.textColumns.insert(column);
                    break;
                case Kind::Decimal: {
                    // decimal(p,s) / numeric(p,s): the shape values are stored in.
                    const qsizetype open = type.indexOf(u'(');
                    const qsizetype comma = type.indexOf(u',', open);
                    const qsizetype close = type.indexOf(u')', comma);
                    if ((type.startsWith(u"DEC"_s) || type.startsWith(u"NUMERIC"_s)) && open > 0 && comma > open
                        && close > comma) {
                        bool okP = false;
                        bool okS = false;
                        const int p = QStringView(type).mid(open + 1, comma - open - 1).trimmed().toInt(&okP);
                        const int sc = QStringView(type).mid(comma + 1, close - comma - 1).trimmed().toInt(&okS);
                        // A scale above the precision, or a precision of 0, is not recorded.
                        if (okP && okS && p > 0 && sc >= 0 && sc <= p)
                            columnKinds.decimalColumns[tableName].insert(column, {p, sc});
                    }
                    break;
                }
                default:
                    break;
                }
            });
        }
    }

    sqlite3_stmt *prepare(const QString &sql, bool persistent, bool *multi, const QString &routine)
    {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        // A persistent prepare tells the engine the statement will be kept and reused.
        const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()),
                                          persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail);
        endWait();
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            fail(rc, routine);
        }
        // A blank text, or a text of comments only, prepares without error but yields no
        // statement.
        if (!stmt)
            fail(SQLITE_ERROR, routine, u"The command text holds no statement."_s);
        bool more = false;
        // Only blanks, line breaks and semicolons may follow the first statement. Anything else, a
        // comment included, marks the text as several statements.
        for (const char *p = tail; p && *p; ++p) {
            if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
                more = true;
                break;
            }
        }
        if (multi)
            *multi = more;
        return stmt;
    }

    // Keyed by the exact native text. offset applies only when the entry is created; a cached
    // entry keeps the shape it was made with.
    Entry &entry(const QString &sql, const QString &routine, int offset = 0)
    {
        auto it = entries.find(sql);
        if (it != entries.end())
            return *it->second;
        // Eviction runs before the insert, so the new entry is never dropped by its own insertion.
        if (entries.size() >= MaxCachedStatements)
            evict();
        auto e = std::make_unique<Entry>();
        bool multi = false;
        sqlite3_stmt *stmt = prepare(sql, true, &multi, routine);
        auto shape = std::make_shared<Shape>();
        shape->offset = offset;
        const int n = sqlite3_column_count(stmt);
        for (int i = offset; i < n; ++i) {
            shape->names.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
            shape->kinds.push_back(kindOfDeclaredType(sqlite3_column_decltype(stmt, i)));
        }
        shape->index.build(shape->names);
        e->shape = std::move(shape);
        e->multi = multi;
        // The prepared statement was needed only to read the shape, which is that of the first
        // statement. Several statements are prepared afresh on each run by executeAll.
        if (multi) {
            sqlite3_finalize(stmt);
        } else {
            auto s = std::make_unique<Statement>();
            s->stmt = stmt;
            e->pool.push_back(std::move(s));
        }
        return *entries.emplace(sql, std::move(e)).first->second;
    }

    // Drops every entry that has no leased statement. Entries with a busy statement stay, because
    // Leases point into their pools.
    void evict()
    {
        shortcuts.clear(); // they point into the entries
        for (auto it = entries.begin(); it != entries.end();) {
            bool busy = false;
            for (const auto &s : it->second->pool)
                busy = busy || s->busy;
            if (busy)
                ++it;
            else
                it = entries.erase(it);
        }
    }

    // Hands out the first free pooled statement; otherwise it prepares another. The pool grows to
    // MaxPooledPerStatement, and a fifth lease held at the same time gets a transient statement.
    Lease acquire(const QString &sql, Entry &e, const QString &routine)
    {
        if (e.multi)
            fail(SQLITE_ERROR, routine, u"A recordset can be opened on one statement only."_s);
        for (auto &s : e.pool) {
            if (!s->busy) {
                s->busy = true;
                return Lease(s.get());
            }
        }
        auto s = std::make_unique<Statement>();
        s->stmt = prepare(sql, true, nullptr, routine);
        s->busy = true;
        if (e.pool.size() < size_t(MaxPooledPerStatement)) {
            Statement *raw = s.get();
            e.pool.push_back(std::move(s));
            return Lease(raw);
        }
        s->transient = true;
        return Lease(s.release());
    }

    void bindValue(sqlite3_stmt *stmt, int i, const QVariant &v, const QString &routine)
    {
        int rc = SQLITE_OK;
        // An invalid or null QVariant binds SQL NULL, whatever its type.
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, i);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, i, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                rc = sqlite3_bind_int(stmt, i, v.toInt());
                break;
            // UInt goes through int64 because its values above INT_MAX do not fit
            // sqlite3_bind_int.
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULong:
                rc = sqlite3_bind_int64(stmt, i, v.toLongLong());
                break;
            case QMetaType::ULongLong: {
                const qulonglong u = v.toULongLong();
                // Values above LLONG_MAX cannot be stored as SQLite integers, so they are bound as
                // doubles.
                rc = u > qulonglong(LLONG_MAX) ? sqlite3_bind_double(stmt, i, double(u))
                                               : sqlite3_bind_int64(stmt, i, qint64(u));
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, i, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes the engine copy the bytes, because the local array dies
                // when this case ends.
                rc = sqlite3_bind_blob64(stmt, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime:
            case QMetaType::QDate:
            case QMetaType::QTime:
            case QMetaType::QString:
            default: {
                // Dates, times and any other type are bound as text in storedText's layout, the
                // layout parseStoredDate reads back.
                const QByteArray t = SqliteConnection::storedText(v).toUtf8();
                rc = sqlite3_bind_text64(stmt, i, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(rc, routine);
    }

    void bind(sqlite3_stmt *stmt, const QVariantList &params, const QString &routine)
    {
        // The count is the highest parameter index, so a text that uses ?1 twice takes one value.
        // A mismatch in either direction fails before anything is bound.
        const int expected = sqlite3_bind_parameter_count(stmt);
        if (expected != params.size()) {
            fail(SQLITE_ERROR, routine,
                 u"The statement takes %1 parameter(s) but %2 were given."_s.arg(expected).arg(params.size()));
        }
        for (int i = 0; i < expected; ++i)
            bindValue(stmt, i + 1, params[i], routine);
    }

    int step(sqlite3_stmt *stmt, const QString &routine)
    {
        const int rc = sqlite3_step(stmt);
        endWait();
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return rc;
        // The message is captured before the reset, which could otherwise replace the engine's
        // error text.
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_reset(stmt);
        fail(rc, routine, message);
    }

    // A statement in the server's dialect: its translation and prepared statements are found
    // by one look-up of its text.
    int executeTranslated(const QString &sql, const QVariantList &params, const QString &routine)
    {
        // A shortcut maps server-dialect text straight to its native text and Entry, so a repeated
        // statement skips both map look-ups. No entry is erased without the shortcuts being
        // cleared first (evict, refreshColumnKinds, ~Core), so a shortcut never points at a
        // dropped entry.
        auto it = shortcuts.find(sql);
        if (it == shortcuts.end()) {
            const QString native = translate(sql);
            Entry &e = entry(native, routine); // may evict, which empties the shortcuts
            if (shortcuts.size() > size_t(MaxCachedTranslations))
                shortcuts.clear();
            // The shortcut is stored only after entry() has returned, so an eviction inside
            // entry() cannot remove it.
            it = shortcuts.emplace(sql, Shortcut{native, &e}).first;
        }
        return execute(it->second.sql, *it->second.entry, params, routine);
    }

    int execute(const QString &sql, const QVariantList &params, const QString &routine)
    {
        return execute(sql, entry(sql, routine), params, routine);
    }

    // Steps to the end and discards any rows. A read-only statement answers 0; otherwise the
    // answer is the engine's count of rows changed by the last insert, update or delete. Leaving
    // the function releases the lease, which resets the statement.
    int execute(const QString &sql, Entry &e, const QVariantList &params, const QString &routine)
    {
        if (e.multi)
            return executeAll(sql, params, routine);
        Lease lease = acquire(sql, e, routine);
        sqlite3_stmt *stmt = lease.get();
        bind(stmt, params, routine);
        while (step(stmt, routine) == SQLITE_ROW) {
        }
        return sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes(db);
    }

    // A text of several statements: each runs in turn, taking its share of the parameters.
    int executeAll(const QString &sql, const QVariantList &params, const QString &routine)
    {
        // Each statement is prepared from the remaining text, without the cache. Parameters are
        // used in order: for "insert ... values (?); update ... where id = ?" with [a, b], a goes
        // to the insert and b to the update.
        const QByteArray utf8 = sql.toUtf8();
        const char *p = utf8.constData();
        const char *end = p + utf8.size();
        int used = 0;
        int changes = 0;
        while (p < end) {
            sqlite3_stmt *stmt = nullptr;
            const char *tail = nullptr;
            const int rc = sqlite3_prepare_v3(db, p, int(end - p), 0, &stmt, &tail);
            endWait();
            if (rc != SQLITE_OK) {
                sqlite3_finalize(stmt);
                fail(rc, routine);
            }
            p = tail;
            if (!stmt)
                continue; // blanks or a lone semicolon
            // Finalizes the statement whenever this iteration ends, including when fail or
            // bindValue throws.
            struct Finalizer {
                sqlite3_stmt *s;
                ~Finalizer() { sqlite3_finalize(s); }
            } finalizer{stmt};
            const int n = sqlite3_bind_parameter_count(stmt);
            // Too few values fail before this statement runs, but statements earlier in the text
            // have already run.
            if (used + n > params.size()) {
                fail(SQLITE_ERROR, routine,
                     u"The statements take more parameters than the %1 given."_s.arg(params.size()));
            }
            for (int i = 0; i < n; ++i)
                bindValue(stmt, i + 1, params[used + i], routine);
            used += n;
            while (step(stmt, routine) == SQLITE_ROW) {
            }
            // The returned count is that of the last statement that can write, not a sum.
            if (!sqlite3_stmt_readonly(stmt))
                changes = sqlite3_changes(db);
        }
        // Too many values are found only after every statement has run.
        if (used != params.size()) {
            fail(SQLITE_ERROR, routine,
                 u"The statements take %1 parameter(s) but %2 were given."_s.arg(used).arg(params.size()));
        }
        return changes;
    }

    void exec(const QString &sql, const QString &routine) { execute(sql, {}, routine); }

    // Native text and entry for a server-dialect text; see executeTranslated.
    struct Shortcut {
        QString sql;
        Entry *entry;
    };
    sqldialect::ColumnKinds columnKinds;
    // -2 forces the first refreshColumnKinds to read the columns; see its version check.
    int columnKindsVersion = -2;
    std::unordered_map<QString, QString> translations;
    std::unordered_map<QString, Shortcut> shortcuts;
    // unique_ptr keeps each Entry at a fixed address when the map rehashes, which shortcuts and
    // leases rely on.
    std::unordered_map<QString, std::unique_ptr<Entry>> entries;
};

// A local date-time without asking the C library for each row: the zone's offset is looked up
// once per day and hour, and the value is built with it. It is the same instant and the same
// wall time as a local date-time, at a fraction of the cost when a long list is read. Times in
// an hour the zone skips keep the local form, which moves them as the zone does.
QDateTime localDateTime(const QDate &date, const QTime &time)
{
    // Per-thread cache keyed by hour: the key is the Julian day times 24 plus the hour, so hour 10
    // of day d is d*24 + 10.
    thread_local QHash<qint64, int> offsets;
    const qint64 key = date.toJulianDay() * 24 + time.hour();
    auto it = offsets.constFind(key);
    if (it == offsets.cend()) {
        // Emptied wholesale past 100000 distinct hours, which bounds its memory.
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
    // The value carries a fixed UTC offset, not the LocalTime spec.
    return QDateTime(date, time, Qt::OffsetFromUTC, *it);
}

// Reads "YYYY-MM-DD" or "YYYY/MM/DD" with the same separator twice. An optional " HH:MM" or
// "THH:MM" may follow, then optional ":SS" and an optional fraction. Any other form gives an
// invalid QDateTime, and readColumn then keeps the text.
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
    // The checks short-circuit, so digits(0, 4) and n < 10 are checked before s[4] and s[7] are
    // read.
    if (!digits(0, 4, y) || n < 10 || (s[4] != '-' && s[4] != '/') || s[7] != s[4] || !digits(5, 2, mo)
        || !digits(8, 2, d))
        return {};
    if (n > 10) {
        // digits() bounds-checks its own span, and n < 16 is checked before s[13], so every index
        // read is inside the text.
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
                // Fraction digits past the third are checked but dropped, and short fractions are
                // scaled up: ".5" gives 500 ms and ".123456" gives 123 ms.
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
    // Parts in range by digit count but not as a calendar day or a time, such as month 13 or hour
    // 25, give an invalid result.
    if (!date.isValid() || !time.isValid())
        return {};
    return localDateTime(date, time);
}

// Branches on the value's storage class; the declared kind only refines it. An integer in a
// Decimal column reads as a double, so 5 becomes 5.0. Other integers read as int when they fit 32
// bits and as qint64 when they do not. Text in a Date column that does not parse stays a string,
// and NULL reads as an invalid QVariant.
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

// A forward-only, read-only result read straight from the engine as it steps.
class StreamRecordset final : public Recordset {
public:
    // Steps to the first row at once, so eof is already true for an empty result. openOn has bound
    // the parameters before this.
    StreamRecordset(std::shared_ptr<Core> core, Lease lease, std::shared_ptr<const Shape> shape)
        : m_core(std::move(core)), m_lease(std::move(lease)), m_shape(std::move(shape))
    {
        advance();
    }

    bool eof() const override { return m_eof; }
    void moveNext() override
    {
        if (m_closed)
            raiseClosed();
        if (m_eof)
            raiseNoCurrentRecord();
        // After any move the first row is gone, and moveFirst must then fail.
        m_moved = true;
        advance();
    }
    void moveFirst() override
    {
        if (m_closed)
            raiseClosed();
        // Before any move the statement still stands on its first row, so moveFirst does nothing.
        if (m_moved)
            raise(FetchBackward, u"Rowset does not support fetching backward."_s);
    }
    int fieldCount() const override { return int(m_shape->names.size()); }
    QString fieldName(int index) const override
    {
        if (index < 0 || index >= m_shape->names.size())
            raiseItemNotFound(QString::number(index));
        return m_shape->names[index];
    }
    QVariant field(int index) const override
    {
        // After close, eof is true, so a read of a closed recordset reports the closed state and
        // not a missing record.
        if (m_eof) {
            if (m_closed)
                raiseClosed();
            raiseNoCurrentRecord();
        }
        if (index < 0 || index >= int(m_shape->kinds.size()))
            raiseItemNotFound(QString::number(index));
        // Reads straight from the statement, so the value is valid only while it stands on that
        // row.
        return readColumn(m_lease.get(), index + m_shape->offset, m_shape->kinds[size_t(index)]);
    }
    QVariant field(QStringView name) const override
    {
        const int index = m_shape->index.find(name);
        if (index < 0)
            raiseItemNotFound(name);
        return field(index);
    }
    // The row count is unknown until the result is read to the end, and -1 says so.
    int recordCount() override { return -1; }
    void addNew() override { raiseNotUpdatable(); }
    void setField(QStringView, const QVariant &) override { raiseNotUpdatable(); }
    void update() override { raiseNotUpdatable(); }
    void close() override
    {
        // Releasing resets the statement, which ends any read lock it still holds.
        m_lease.release();
        m_eof = true;
        m_closed = true;
    }

private:
    void advance()
    {
        // Stepping past the last row releases the lease at once, so no read lock is held while the
        // caller still holds the recordset.
        if (m_core->step(m_lease.get(), u"Recordset.MoveNext"_s) == SQLITE_DONE) {
            m_eof = true;
            m_lease.release(); // no read lock held past the last row
        } else {
            m_eof = false;
        }
    }

    // Keeps the handle and the caches alive for as long as the recordset lives.
    std::shared_ptr<Core> m_core;
    Lease m_lease;
    std::shared_ptr<const Shape> m_shape;
    bool m_eof = true;
    bool m_moved = false;
    bool m_closed = false;
};

// A result read into memory: moves back to the first row, counts its rows and, when opened on
// "select * from TABLE ...", adds and changes rows of that table through the row id.
class BufferedRecordset final : public Recordset {
public:
    // One buffered row. rowid is set only for editable results, whose first engine column is the
    // row id.
    struct Row {
        qint64 rowid = 0;
        QVariantList values;
        bool stale = false; // written by this recordset; read back from the table when next used
    };

    // For an editable result (non-empty table), the query waits until a row is first needed, so
    // rows added before any read cost no read of the table.
    BufferedRecordset(std::shared_ptr<Core> core, QString sql, std::shared_ptr<const Shape> shape,
                      QVariantList params, CursorType cursor, QString table)
        : m_core(std::move(core)), m_sql(std::move(sql)), m_shape(std::move(shape)), m_params(std::move(params)),
          m_cursor(cursor), m_table(std::move(table))
    {
        if (m_table.isEmpty())
            fetch(); // a plain query runs now, as the platform's does
    }

    // A closed recordset reports eof without raising. A row added before the first read counts as
    // current, so eof is false while it stands.
    bool eof() const override
    {
        if (m_closed)
            return true;
        if (m_detached)
            return false;
        ensureFetched();
        return m_pos >= m_rows.size();
    }
    void moveNext() override
    {
        checkOpen();
        // A pending add or change is written before the move, so moving on saves it.
        finishEdit();
        if (m_detached) {
            // The fetch positions on the added row, and the increment then moves past it.
            ensureFetched();
            ++m_pos;
            return;
        }
        ensureFetched();
        if (m_pos >= m_rows.size())
            raiseNoCurrentRecord();
        ++m_pos;
    }
    void moveFirst() override
    {
        checkOpen();
        finishEdit();
        ensureFetched();
        m_pos = 0;
    }
    int fieldCount() const override { return int(m_shape->names.size()); }
    QString fieldName(int index) const override
    {
        if (index < 0 || index >= m_shape->names.size())
            raiseItemNotFound(QString::number(index));
        return m_shape->names[index];
    }
    QVariant field(int index) const override
    {
        checkOpen();
        if (index < 0 || index >= m_shape->names.size())
            raiseItemNotFound(QString::number(index));
        // While an edit is pending, reads show the buffer, so the values just set, or those of the
        // row being added, come back.
        if (m_edit != Edit::None)
            return m_buffer.values[index];
        Row *row = currentRow();
        if (!row)
            raiseNoCurrentRecord();
        // A row this recordset wrote is read back from the table before its values are used.
        if (row->stale)
            refresh(*row);
        return row->values[index];
    }
    QVariant field(QStringView name) const override
    {
        const int index = m_shape->index.find(name);
        if (index < 0)
            raiseItemNotFound(name);
        return field(index);
    }
    int recordCount() override
    {
        checkOpen();
        // A forward-only cursor reports -1 even when this recordset has buffered its rows, as an
        // editable one does.
        if (m_cursor == CursorType::ForwardOnly)
            return -1;
        ensureFetched();
        return int(m_rows.size());
    }

    void addNew() override
    {
        checkOpen();
        if (m_table.isEmpty())
            raiseNotUpdatable();
        // A pending edit is written first, so starting another add saves the previous row.
        finishEdit();
        m_edit = Edit::Add;
        // The buffer of the previous row is reused: adding rows allocates nothing per row.
        const qsizetype n = m_shape->names.size();
        if (m_buffer.values.size() != n)
            m_buffer.values = QVariantList(n);
        else
            for (QVariant &v : m_buffer.values)
                v = QVariant();
        m_buffer.rowid = 0;
        m_dirty.assign(size_t(n), false);
    }
    void setField(QStringView name, const QVariant &value) override
    {
        checkOpen();
        if (m_table.isEmpty())
            raiseNotUpdatable();
        const int index = m_shape->index.find(name);
        if (index < 0)
            raiseItemNotFound(name);
        // The first setField on the current row copies that row into the buffer and starts a
        // change. During an add, setField only fills the buffer.
        if (m_edit == Edit::None) {
            Row *row = currentRow();
            if (!row)
                raiseNoCurrentRecord();
            if (row->stale)
                refresh(*row);
            m_buffer = *row;
            m_dirty.assign(size_t(m_shape->names.size()), false);
            m_edit = Edit::Change;
        }
        m_buffer.values[index] = value;
        // Only the columns marked here go into the insert or update.
        m_dirty[size_t(index)] = true;
    }
    void update() override
    {
        checkOpen();
        if (m_table.isEmpty())
            raiseNotUpdatable();
        // Writes the pending add or change, if any. With nothing pending, nothing is written.
        finishEdit();
    }
    void close() override
    {
        // A pending edit is discarded unwritten. Releasing the insert statement lets its entry be
        // evicted.
        m_edit = Edit::None;
        m_insertLease.release();
        m_rows.clear();
        m_detached.reset();
        m_closed = true;
    }

private:
    enum class Edit { None, Add, Change };

    void checkOpen() const
    {
        if (m_closed)
            raiseClosed();
    }

    // A row added before the fetch takes precedence over the rows. Past the last row, this returns
    // null.
    Row *currentRow() const
    {
        if (m_detached)
            return &*m_detached;
        ensureFetched();
        return m_pos < m_rows.size() ? &m_rows[m_pos] : nullptr;
    }

    void ensureFetched() const
    {
        if (m_fetched)
            return;
        // Reads are lazy even from const accessors, which is why the row fields are mutable.
        const_cast<BufferedRecordset *>(this)->fetch();
    }

    void fetch()
    {
        const QString routine = u"Recordset.Open"_s;
        // The shape's offset is passed along, so an entry created here also skips the row id.
        Entry &e = m_core->entry(m_sql, routine, m_shape->offset);
        Lease lease = m_core->acquire(m_sql, e, routine);
        sqlite3_stmt *stmt = lease.get();
        m_core->bind(stmt, m_params, routine);
        const int n = int(m_shape->kinds.size());
        const int offset = m_shape->offset;
        std::vector<Row> rows;
        // Every row is read into memory. Leaving the function releases the lease, so the table is
        // not held open between reads.
        while (m_core->step(stmt, routine) == SQLITE_ROW) {
            Row row;
            if (offset > 0)
                row.rowid = sqlite3_column_int64(stmt, 0);
            row.values.reserve(n);
            for (int i = 0; i < n; ++i)
                row.values.append(readColumn(stmt, i + offset, m_shape->kinds[size_t(i)]));
            rows.push_back(std::move(row));
        }
        m_rows = std::move(rows);
        m_fetched = true;
        m_pos = 0;
        if (m_detached) {
            // The rows now include the one added before they were read: stand on it.
            m_pos = m_rows.size();
            for (size_t i = 0; i < m_rows.size(); ++i) {
                if (m_rows[i].rowid == m_detached->rowid) {
                    m_pos = i;
                    break;
                }
            }
            m_detached.reset();
        }
    }

    void refresh(Row &row) const
    {
        // Reads with the plain column list and no row id column, so column i maps to field i with
        // no offset.
        const QString sql = u"select * from "_s + m_table + u" where _rowid_ = ?"_s;
        const QString routine = u"Recordset.Resync"_s;
        Entry &e = m_core->entry(sql, routine);
        Lease lease = m_core->acquire(sql, e, routine);
        m_core->bind(lease.get(), {row.rowid}, routine);
        row.values.resize(m_shape->names.size());
        // When the row is no longer in the table, its values keep what they held, resized to the
        // column count, and the row is still marked current.
        if (m_core->step(lease.get(), routine) == SQLITE_ROW) {
            for (int i = 0; i < row.values.size(); ++i)
                row.values[i] = readColumn(lease.get(), i, m_shape->kinds[size_t(i)]);
        }
        row.stale = false;
    }

    void finishEdit()
    {
        if (m_edit == Edit::None)
            return;
        const Edit edit = m_edit;
        // The edit is cleared before the write, so a failed write leaves nothing pending to retry.
        m_edit = Edit::None; // a failed write leaves no edit pending
        if (edit == Edit::Add)
            insertBuffer();
        else
            updateBuffer();
    }

    void insertBuffer()
    {
        const QString routine = u"Recordset.Update"_s;
        // The insert names only the columns that were set, so the others take the table's
        // defaults. The text is rebuilt only when the set of columns differs from the last insert.
        // Adding many rows that each set "a" and "b" reuses insert into T ("a","b") values (?,?).
        if (m_dirty != m_insertMask || m_insertSql.isEmpty()) {
            // The old statement goes back to its pool before the new one is leased.
            m_insertLease.release();
            QString columns;
            QString marks;
            for (size_t i = 0; i < m_dirty.size(); ++i) {
                if (!m_dirty[i])
                    continue;
                if (!columns.isEmpty()) {
                    columns += u',';
                    marks += u',';
                }
                // Column names are double-quoted, with any quote inside doubled.
                columns += u'"' + QString(m_shape->names[qsizetype(i)]).replace(u'"', u"\"\""_s) + u'"';
                marks += u'?';
            }
            // With no column set, the row is made wholly of defaults.
            if (columns.isEmpty())
                m_insertSql = u"insert into "_s + m_table + u" default values"_s;
            else
                m_insertSql = u"insert into "_s + m_table + u" ("_s + columns + u") values ("_s + marks + u')';
            m_insertMask = m_dirty;
        }
        if (!m_insertLease.get()) {
            // The insert stays prepared for the recordset's life: adding many rows binds and
            // steps it, nothing more.
            sqlitedetail::Entry &e = m_core->entry(m_insertSql, routine);
            m_insertLease = m_core->acquire(m_insertSql, e, routine);
        }
        sqlite3_stmt *stmt = m_insertLease.get();
        int at = 0;
        for (size_t i = 0; i < m_dirty.size(); ++i) {
            if (m_dirty[i])
                m_core->bindValue(stmt, ++at, m_buffer.values[qsizetype(i)], routine);
        }
        m_core->step(stmt, routine);
        // The statement is reset but stays leased, so it is ready for the next add and cannot be
        // evicted meanwhile.
        sqlite3_reset(stmt);
        // The new row is read back from the table when it is next read.
        Row added;
        // The engine's last-insert row id, read straight after the insert, identifies the new row.
        added.rowid = sqlite3_last_insert_rowid(m_core->db);
        added.stale = true;
        // Without a fetch yet, the row is held apart, and the later fetch finds it by row id.
        if (m_fetched) {
            m_rows.push_back(std::move(added));
            m_pos = m_rows.size() - 1;
        } else {
            m_detached = std::move(added);
        }
    }

    // Sets only the changed columns: changing "qty" and "price" runs update T set
    // "qty"=?,"price"=? where _rowid_ = ? with [qty, price, rowid]. With no changed column,
    // nothing runs.
    void updateBuffer()
    {
        const QString routine = u"Recordset.Update"_s;
        QString sets;
        QVariantList params;
        for (size_t i = 0; i < m_dirty.size(); ++i) {
            if (!m_dirty[i])
                continue;
            if (!sets.isEmpty())
                sets += u',';
            sets += u'"' + QString(m_shape->names[qsizetype(i)]).replace(u'"', u"\"\""_s) + u"\"=?"_s;
            params.append(m_buffer.values[qsizetype(i)]);
        }
        if (params.isEmpty())
            return;
        params.append(m_buffer.rowid);
        const int changed =
            m_core->execute(u"update "_s + m_table + u" set "_s + sets + u" where _rowid_ = ?"_s, params, routine);
        // No row changed means the row id matches no row any more.
        if (changed == 0)
            raise(RowNotFound,
                  u"Row cannot be located for updating. Some values may have been changed since it was last read."_s);
        // The row is marked stale, so its next read shows the values as the table now holds them.
        Row *row = currentRow();
        if (row) {
            row->values = m_buffer.values;
            row->stale = true;
        }
    }

    std::shared_ptr<Core> m_core;
    QString m_sql;
    std::shared_ptr<const Shape> m_shape;
    QVariantList m_params;
    CursorType m_cursor;
    QString m_table;

    // Mutable because reads from const accessors fetch and refresh rows.
    mutable std::vector<Row> m_rows;
    mutable size_t m_pos = 0;
    mutable bool m_fetched = false;
    mutable std::optional<Row> m_detached; // a row added before the rows were read
    bool m_closed = false;

    Edit m_edit = Edit::None;
    Row m_buffer;
    // One flag per column, set by setField and cleared when an add or change starts.
    std::vector<bool> m_dirty;
    // The column flags the prepared insert was built for; insertBuffer compares against them.
    std::vector<bool> m_insertMask;
    QString m_insertSql;
    // Holds the insert statement busy for the recordset's life, so eviction keeps its entry.
    Lease m_insertLease;
};

} // namespace sqlitedetail

using sqlitedetail::Core;

QString SqliteConnection::errorSource()
{
    return u"dmgclr.SqliteConnection"_s;
}

QString SqliteConnection::storedText(const QVariant &value)
{
    // Dates are written as "YYYY-MM-DD HH:MM:SS" in local time, the layout parseStoredDate reads.
    // Milliseconds are dropped, and a date alone gets midnight. The year is padded to four digits,
    // so year 812 gives "0812".
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        QDateTime dt = value.toDateTime();
        // Values given in UTC or at an offset are turned into local wall time first.
        if (dt.timeSpec() != Qt::LocalTime)
            dt = dt.toLocalTime();
        const QDate d = dt.date();
        const QTime t = dt.time();
        return QString::number(d.year()).rightJustified(4, u'0') + u'-' + twoDigits(d.month()) + u'-'
               + twoDigits(d.day()) + u' ' + twoDigits(t.hour()) + u':' + twoDigits(t.minute()) + u':'
               + twoDigits(t.second());
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return QString::number(d.year()).rightJustified(4, u'0') + u'-' + twoDigits(d.month()) + u'-'
               + twoDigits(d.day()) + u" 00:00:00"_s;
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return twoDigits(t.hour()) + u':' + twoDigits(t.minute()) + u':' + twoDigits(t.second());
    }
    default:
        return value.toString();
    }
}

namespace {

// Every date read from the database becomes a local date-time, and while TZ is unset the C
// library looks at /etc/localtime on disk again for each one (a file-system call per date,
// most of the cost of reading a long list). Naming the system's zone file in TZ keeps the
// same zone and lets the library keep what it read.
void keepLocalTimeZoneLoaded()
{
    // call_once sets TZ at most once per process. The value is set only when TZ is unset and the
    // system zone file exists.
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsSet("TZ") && QFileInfo::exists(u"/etc/localtime"_s)) {
            qputenv("TZ", ":/etc/localtime");
            // tzset makes the C library read the new TZ at once.
            tzset();
        }
    });
}

bool isBusy(int rc)
{
    // Extended result codes are on, so the low byte is compared.
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

// The steps run in order: open, switch on extended codes, install the busy handler, read the
// catalogue, register functions, enable foreign keys, and set WAL on a new file. Each failure
// raises OpenFailed, and the Core's destructor closes any handle already made.
std::shared_ptr<Core> openCore(const QString &path, int flags, bool newFile, int timeoutSeconds = 30)
{
    keepLocalTimeZoneLoaded();
    auto core = std::make_shared<Core>();
    core->path = path;
    // A negative time-out is stored as 0, which means the longest wait.
    core->timeoutSeconds = timeoutSeconds < 0 ? 0 : timeoutSeconds;
    const QByteArray name = path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &core->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The handle may exist even when opening fails, and it then carries the more specific
        // message.
        const QString message = core->db ? QString::fromUtf8(sqlite3_errmsg(core->db))
                                         : QString::fromUtf8(sqlite3_errstr(rc));
        raise(SqliteConnection::OpenFailed, u"The database '%1' cannot be opened: %2."_s.arg(path, message));
    }
    // fail and isBusy mask the low byte of these codes.
    sqlite3_extended_result_codes(core->db, 1);
    // The first read waits for a lock as every later statement does.
    core->applyTimeout();
    // Reading the catalogue proves the file is a database.
    char *error = nullptr;
    // Run directly and not through the statement cache: it only proves the file reads as a
    // database.
    const int readRc = sqlite3_exec(core->db, "select count(*) from sqlite_master", nullptr, nullptr, &error);
    core->endWait();
    if (readRc != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errstr(readRc));
        sqlite3_free(error);
        if (isBusy(readRc))
            raise(SqliteConnection::OpenFailed,
                  u"The database '%1' is in use by another program and could not be opened within %2 seconds "
                  "(%3). Try again when it is free."_s.arg(path)
                      .arg(core->waitLimitMs() / 1000.0)
                      .arg(message));
        // With a read-only open, SQLITE_CANTOPEN here means the engine could not create its helper
        // files beside the database.
        if ((readRc & 0xff) == SQLITE_CANTOPEN && (flags & SQLITE_OPEN_READONLY))
            raise(SqliteConnection::OpenFailed,
                  u"The database '%1' lies in a folder that cannot be written, and this database cannot even be "
                  "read without creating files beside it (%2). Copy it to a folder with write access, or ask for "
                  "write access to its folder."_s.arg(path, message));
        raise(SqliteConnection::OpenFailed, u"The file '%1' is not a usable database: %2."_s.arg(path, message));
    }
    // The engine may open read-only even when read-write was asked for.
    core->readOnly = sqlite3_db_readonly(core->db, "main") == 1;
    const int frc = sqldialect::registerFunctions(core->db);
    if (frc != SQLITE_OK)
        raise(SqliteConnection::OpenFailed,
              u"The database functions cannot be registered: %1."_s.arg(QString::fromUtf8(sqlite3_errstr(frc))));
    // Foreign-key enforcement is a per-connection setting, so it is set on every open.
    core->exec(u"PRAGMA foreign_keys = ON"_s, u"Connection.Open"_s);
    // Only a new file gets WAL. The mode persists in the file, so existing files keep the mode
    // they have.
    if (newFile)
        core->exec(u"PRAGMA journal_mode = WAL"_s, u"Connection.Open"_s);
    return core;
}

// Whether the folder holding the file takes new files (the engine's journal lies there).
bool folderWritable(const QString &path)
{
    // The journal files lie beside the database, so the folder must take new files.
    const QByteArray folder = QFileInfo(path).absolutePath().toLocal8Bit();
    return ::access(folder.constData(), W_OK) == 0;
}

} // namespace

std::shared_ptr<SqliteConnection> SqliteConnection::openExisting(const QString &path)
{
    return openExisting(path, OpenOptions());
}

// The file is checked before the engine opens it: it must exist, be a file, be readable, and begin
// with SQLite's 16-byte header. The engine therefore never creates a file here, and never opens a
// non-database as one.
std::shared_ptr<SqliteConnection> SqliteConnection::openExisting(const QString &path, const OpenOptions &options)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        raise(OpenFailed, u"The database file '%1' does not exist."_s.arg(path));
    if (!info.isFile())
        raise(OpenFailed, u"'%1' is not a database file."_s.arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raise(OpenFailed, u"The database file '%1' cannot be read: %2."_s.arg(path, file.errorString()));
    const QByteArray header = file.read(16);
    file.close();
    if (header != QByteArray("SQLite format 3", 16))
        raise(OpenFailed, u"The file '%1' is not a SQLite database."_s.arg(path));
    const QByteArray localPath = path.toLocal8Bit();
    // Read-write only when read-only was not asked for and both the file and its folder are
    // writable. Otherwise the open is read-only.
    const bool writable = !options.readOnly && ::access(localPath.constData(), W_OK) == 0 && folderWritable(path);
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    auto core = openCore(path, flags, false, options.timeoutSeconds);
    // The connection is marked read-only whenever it was opened read-only, whatever the engine
    // reports.
    if (!writable)
        core->readOnly = true;
    return std::shared_ptr<SqliteConnection>(new SqliteConnection(std::move(core)));
}

std::shared_ptr<SqliteConnection> SqliteConnection::create(const QString &path)
{
    if (path.isEmpty())
        raise(OpenFailed, u"No file name was given for the new database."_s);
    // An existing path is refused, so a database is never created over another file.
    if (QFileInfo::exists(path))
        raise(OpenFailed, u"The file '%1' already exists; a new database is not created over it."_s.arg(path));
    auto core = openCore(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, true);
    return std::shared_ptr<SqliteConnection>(new SqliteConnection(std::move(core)));
}

std::shared_ptr<SqliteConnection> SqliteConnection::openInMemory()
{
    auto core = openCore(u":memory:"_s, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, false);
    // An in-memory database has no file, so path() answers empty.
    core->path.clear();
    return std::shared_ptr<SqliteConnection>(new SqliteConnection(std::move(core)));
}

SqliteConnection::SqliteConnection(std::shared_ptr<Core> core) : m_core(std::move(core)) {}

SqliteConnection::~SqliteConnection()
{
    // Only the outer transaction is rolled back; the savepoints inside it go with it. The Core may
    // live on in open recordsets.
    if (m_core && m_core->level > 0) {
        // An unfinished transaction is given up, never committed by closing.
        char *error = nullptr;
        sqlite3_exec(m_core->db, "ROLLBACK", nullptr, nullptr, &error);
        sqlite3_free(error);
        m_core->level = 0;
    }
}

bool SqliteConnection::isOpen() const
{
    return true;
}

bool SqliteConnection::isReadOnly() const
{
    return m_core->readOnly;
}

void SqliteConnection::setLongestWait(int milliseconds)
{
    // Negative values become 0. With 0, a connection without a time-out gives up at the first
    // lock.
    sqlitedetail::longestWaitMs = milliseconds < 0 ? 0 : milliseconds;
}

int SqliteConnection::longestWait()
{
    return sqlitedetail::longestWaitMs.load();
}

void SqliteConnection::setWaitObserver(WaitObserver observer)
{
    sqlitedetail::waitObserver = observer;
}

int SqliteConnection::execute(const QString &sql, const QVariantList &params)
{
    // Server-dialect text, run through the shortcut cache. The answer is execute's change count.
    return m_core->executeTranslated(sql, params, u"Connection.Execute"_s);
}

int SqliteConnection::executeNative(const QString &sql, const QVariantList &params)
{
    // SQLite text, run without translation but still through the statement cache.
    return m_core->execute(sql, params, u"Connection.Execute"_s);
}

void SqliteConnection::executeScript(const QString &sql)
{
    // Runs each statement of the text, uncached and with no parameters, so any parameter marker
    // fails the count check.
    m_core->executeAll(sql, {}, u"Connection.Execute"_s);
}

namespace {

// Whether the name is a table of the database (not a view), without regard to case.
bool isTable(sqlitedetail::Core &core, QString name)
{
    // One pair of enclosing brackets, quotes or backticks is stripped, so "[Orders]" is looked up
    // as Orders.
    if (name.size() >= 2 && (name.front() == u'[' || name.front() == u'"' || name.front() == u'`'))
        name = name.mid(1, name.size() - 2);
    // Searches the main and temporary catalogues without regard to case. ?1 appears twice but
    // takes one value.
    const QString sql = u"select count(*) from (select name from sqlite_schema where type = 'table' and name = ?1 "
                        "collate nocase union all select name from sqlite_temp_schema where type = 'table' "
                        "and name = ?1 collate nocase)"_s;
    const QString routine = u"Recordset.Open"_s;
    sqlitedetail::Entry &e = core.entry(sql, routine);
    sqlitedetail::Lease lease = core.acquire(sql, e, routine);
    // The byte length is twice the UTF-16 unit count.
    sqlite3_bind_text16(lease.get(), 1, name.utf16(), int(name.size() * 2), SQLITE_TRANSIENT);
    return core.step(lease.get(), routine) == SQLITE_ROW && sqlite3_column_int(lease.get(), 0) > 0;
}

// A lock other than ReadOnly tries the editable form first. Editable results are always buffered,
// with the row id as a hidden first column, whatever the cursor. Everything else is read-only: a
// forward-only cursor streams, and any other cursor buffers.
std::unique_ptr<Recordset> openOn(const std::shared_ptr<Core> &core, const QString &sql, CursorType cursor,
                                  LockType lock, const QVariantList &params)
{
    using namespace sqlitedetail;
    const QString routine = u"Recordset.Open"_s;
    if (lock != LockType::ReadOnly) {
        auto editable = sqldialect::editableSelect(sql);
        if (editable && !isTable(*core, editable->table))
            editable.reset(); // a view: read-only
        if (editable) {
            Entry *e = nullptr;
            try {
                // Preparing the row id query fails on a table without row ids, and the recordset
                // then opens read-only.
                e = &core->entry(editable->rowidSql, routine, 1);
            } catch (const ModuleError &) {
                e = nullptr; // a view or a table without row ids: read-only
            }
            if (e) {
                if (e->multi)
                    core->fail(SQLITE_ERROR, routine, u"A recordset can be opened on one statement only."_s);
                return std::make_unique<BufferedRecordset>(core, editable->rowidSql, e->shape, params, cursor,
                                                           editable->table);
            }
        }
    }
    Entry &e = core->entry(sql, routine);
    if (e.multi)
        core->fail(SQLITE_ERROR, routine, u"A recordset can be opened on one statement only."_s);
    if (cursor == CursorType::ForwardOnly) {
        Lease lease = core->acquire(sql, e, routine);
        core->bind(lease.get(), params, routine);
        return std::make_unique<StreamRecordset>(core, std::move(lease), e.shape);
    }
    return std::make_unique<BufferedRecordset>(core, sql, e.shape, params, cursor, QString());
}

} // namespace

std::unique_ptr<Recordset> SqliteConnection::open(const QString &sql, CursorType cursor, LockType lock,
                                                  const QVariantList &params)
{
    // The translation is made, or found in the cache, before openOn decides whether the result is
    // editable.
    return openOn(m_core, m_core->translate(sql), cursor, lock, params);
}

std::unique_ptr<Recordset> SqliteConnection::openNative(const QString &sql, CursorType cursor, LockType lock,
                                                        const QVariantList &params)
{
    return openOn(m_core, sql, cursor, lock, params);
}

int SqliteConnection::beginTrans()
{
    const QString routine = u"Connection.BeginTrans"_s;
    // A new outer transaction clears any earlier abandonment.
    if (m_core->level == 0) {
        m_core->abandoned = false;
        // Taking the write lock now: the busy wait applies here, and a transaction never has
        // to give up half-way because another connection wrote first.
        m_core->exec(u"BEGIN IMMEDIATE"_s, routine);
    } else {
        // The savepoint is named after the new depth: at level 2, it is dmgclr_3, and 3 is
        // returned. A failed statement throws before the level rises.
        m_core->exec(u"SAVEPOINT dmgclr_%1"_s.arg(m_core->level + 1), routine);
    }
    return ++m_core->level;
}

void SqliteConnection::commitTrans()
{
    const QString routine = u"Connection.CommitTrans"_s;
    if (m_core->level == 0) {
        // The engine's rollback is reported once, and the flag is then cleared.
        if (m_core->abandoned) {
            m_core->abandoned = false;
            m_core->fail(SQLITE_ERROR, routine,
                         u"The transaction was rolled back by the database after an error; nothing was committed."_s);
        }
        m_core->fail(SQLITE_ERROR, routine, u"No transaction is active."_s);
    }
    if (m_core->level == 1)
        m_core->exec(u"COMMIT"_s, routine);
    else
        m_core->exec(u"RELEASE dmgclr_%1"_s.arg(m_core->level), routine);
    --m_core->level;
}

void SqliteConnection::rollbackTrans()
{
    const QString routine = u"Connection.RollbackTrans"_s;
    if (m_core->level == 0) {
        if (m_core->abandoned) {
            // The engine has already undone the work, so the caller's rollback succeeds quietly.
            m_core->abandoned = false; // already undone by the engine
            return;
        }
        m_core->fail(SQLITE_ERROR, routine, u"No transaction is active."_s);
    }
    if (m_core->level == 1) {
        m_core->exec(u"ROLLBACK"_s, routine);
    } else {
        // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE removes it.
        m_core->exec(u"ROLLBACK TO dmgclr_%1"_s.arg(m_core->level), routine);
        m_core->exec(u"RELEASE dmgclr_%1"_s.arg(m_core->level), routine);
    }
    --m_core->level;
}

int SqliteConnection::transactionLevel() const
{
    return m_core->level;
}

void SqliteConnection::setCommandTimeout(int seconds)
{
    m_core->timeoutSeconds = seconds < 0 ? 0 : seconds;
    // Installs the handler again. The handler reads the limit on each call, so a change applies to
    // the next wait.
    m_core->applyTimeout();
}

int SqliteConnection::commandTimeout() const
{
    return m_core->timeoutSeconds;
}

QVariant SqliteConnection::callProcedure(const QString &name, const QVariantList &params)
{
    const StoredProcedure *procedure = findStoredProcedure(name);
    if (!procedure)
        m_core->fail(SQLITE_ERROR, u"Command.Execute"_s,
                     u"Could not find stored procedure '%1'."_s.arg(name.trimmed()));
    // The procedure runs in the caller's transaction, within a savepoint of its own (or a
    // transaction of its own when none is open): a failure leaves nothing of the call.
    beginTrans();
    // The depth after beginTrans, which tells the handler below whether the procedure's own
    // transaction is still open.
    const int level = m_core->level;
    try {
        QVariant result = (*procedure)(*this, params);
        commitTrans();
        return result;
    } catch (...) {
        // Rolls back only when the level is the one beginTrans left. A level reset by the engine's
        // own rollback, or changed by the procedure, is left alone, and the original exception is
        // rethrown.
        if (m_core->level == level) {
            try {
                rollbackTrans();
            } catch (...) {
                // The engine abandoned the transaction; the original failure is what counts.
            }
        }
        throw;
    }
}

qint64 SqliteConnection::lastInsertId() const
{
    // The engine's per-handle value, so rows added through recordsets count too.
    return sqlite3_last_insert_rowid(m_core->db);
}

QString SqliteConnection::translated(const QString &sql)
{
    return m_core->translate(sql);
}

QString SqliteConnection::path() const
{
    return m_core->path;
}

sqlite3 *SqliteConnection::handle() const
{
    // The raw engine handle, still owned by the Core.
    return m_core->db;
}

} // namespace dmgclr
