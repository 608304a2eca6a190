#pragma once

// The inside of the SQLite connection, shared by its parts: the statement cache and the
// engine connection (Core), the shapes of results, and the error helpers. The connection
// itself lies in SqliteConnection.cpp, the recordsets in SqliteRecordset.cpp, the value
// conversion in SqliteValues.cpp. Not for use outside the database layer.

#include "database/sqlite/SqliteDialect.h"
#include "database/sqlite/SqliteConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <atomic>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dmgclr::sqlitedetail {

using namespace Qt::StringLiterals;

inline constexpr qint32 NotUpdatable = 3251;          // recordset does not support updating
inline constexpr qint32 ObjectClosed = 3704;          // operation not allowed when the object is closed
inline constexpr qint32 FetchBackward = -2147217884;  // rowset does not support fetching backward
inline constexpr qint32 RowNotFound = -2147217864;    // row cannot be located for updating

inline constexpr int MaxPooledPerStatement = 4;
inline constexpr size_t MaxCachedStatements = 400;
inline constexpr int MaxCachedTranslations = 2000;

[[noreturn]] inline void raise(qint32 number, const QString &description)
{
    throw ModuleError(number, SqliteConnection::errorSource(), description);
}

[[noreturn]] inline void raiseNoCurrentRecord()
{
    raise(ErrorNumber::NoCurrentRecord,
          u"Either BOF or EOF is True, or the current record has been deleted. Requested operation "
          "requires a current record."_s);
}

[[noreturn]] inline void raiseItemNotFound(QStringView name)
{
    raise(ErrorNumber::ItemNotFound,
          u"Item cannot be found in the collection corresponding to the requested name or ordinal ("_s
              + name + u")."_s);
}

[[noreturn]] inline void raiseNotUpdatable()
{
    raise(NotUpdatable, u"Current Recordset does not support updating. This may be a limitation of the "
                        "provider, or of the selected locktype."_s);
}

[[noreturn]] inline void raiseClosed()
{
    raise(ObjectClosed, u"Operation is not allowed when the object is closed."_s);
}

inline QString twoDigits(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

enum class Kind : quint8 { Any, Integer, Decimal, Text, Date };

inline Kind kindOfDeclaredType(const char *declared)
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
    void build(const QStringList &names)
    {
        size_t size = 8;
        while (size < size_t(names.size()) * 2)
            size *= 2;
        m_slots.assign(size, -1);
        m_names = names;
        for (int i = 0; i < names.size(); ++i) {
            size_t h = hash(names[i]) & (size - 1);
            while (true) {
                const int at = m_slots[h];
                if (at < 0) {
                    m_slots[h] = i;
                    break;
                }
                if (QStringView(m_names[at]).compare(names[i], Qt::CaseInsensitive) == 0)
                    break; // the first column of that name wins
                h = (h + 1) & (size - 1);
            }
        }
    }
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
    int offset = 0;
};

struct Statement {
    sqlite3_stmt *stmt = nullptr;
    bool busy = false;
    bool transient = false; // not kept in the cache: finalized when released
};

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

class Core {
public:
    sqlite3 *db = nullptr;
    QString path;
    int level = 0;
    quint64 transactionSerial = 0; // counts the outermost transactions begun
    bool abandoned = false; // the engine rolled the open transaction back after an error
    // What stored procedures keep for a later call: with the transaction and the level
    // (savepoint) whose work it is, undone with that work.
    struct Kept {
        quint64 serial = 0;
        int level = 0;
        std::shared_ptr<const void> value;
    };
    QHash<QString, Kept> keptForTransaction;
    bool readOnly = false;
    int timeoutSeconds = 30;
    // The wait for a lock in progress: when it began, and whether the observer was told.
    std::chrono::steady_clock::time_point waitStart;
    bool waiting = false;

    ~Core()
    {
        shortcuts.clear();
        translations.clear();
        entries.clear(); // finalizes every cached statement
        if (db && hasMoved())
            settleMovedLog();
        if (db)
            sqlite3_close_v2(db);
    }

    // A statement found the file malformed: nothing more is written to it (what is written
    // on top of a damaged page or index spreads the damage).
    bool damaged = false;

    // Before anything is written: the open file must still be the database file on disk (not
    // deleted, moved or replaced, say by a restored backup), and undamaged.
    void checkWritable(const QString &routine)
    {
        if (path.isEmpty())
            return;
        if (hasMoved()) {
            settleMovedLog();
            fail(SQLITE_ERROR, routine,
                 u"The database file '%1' was deleted, moved or replaced while it was open; nothing was written "
                 "to it."_s.arg(path));
        }
        if (damaged)
            fail(SQLITE_ERROR, routine,
                 u"The database is damaged (a statement found it malformed); nothing more is written to it."_s);
    }

    // Why a write failed: ENOSPC (no room on the disk), EFBIG (the process's file-size
    // limit), or what the engine last saw from the system. The engine's record of errno is
    // taken after its clean-up calls, so the disk and the limit are looked at as well.
    int ioFailureCause() const
    {
        const int seen = sqlite3_system_errno(db);
        if (seen == ENOSPC || seen == EFBIG || path.isEmpty())
            return seen;
        const QByteArray file = QFile::encodeName(path);
        struct statvfs disk {};
        if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &disk) == 0 && disk.f_bavail == 0)
            return ENOSPC;
        rlimit limit {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            struct stat st {};
            qint64 largest = 0;
            const std::array<QByteArray, 3> names{file, file + "-wal", file + "-journal"};
            for (const QByteArray &name : names)
                if (::stat(name.constData(), &st) == 0)
                    largest = std::max<qint64>(largest, st.st_size);
            // Within a few pages of the limit: the next write went past it.
            if (qint64(limit.rlim_cur) <= largest + 64 * 1024)
                return EFBIG;
        }
        return seen;
    }

    bool hasMoved() const
    {
        int moved = 0;
        return !path.isEmpty() && sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK
               && moved != 0;
    }

    // The write-ahead log of a file that was moved or replaced still holds this connection's
    // last transactions, and the engine leaves it behind when the file has moved: the next
    // program to open the file now at the path would replay it onto that file. It is copied
    // into the file this connection has open (the one moved away) and emptied.
    void settleMovedLog()
    {
        if (level == 0)
            sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    }

    [[noreturn]] void fail(int rc, const QString &routine, const QString &message = {})
    {
        if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
            damaged = true;
        QString text = message.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : message;
        // An I/O error says why when the system does: a full disk, or the file-size limit of
        // the process (ulimit -f), which is a full disk to the user.
        if ((rc & 0xff) == SQLITE_IOERR) {
            const int why = ioFailureCause();
            if (why == ENOSPC)
                text += u": No space left on device"_s;
            else if (why == EFBIG)
                text += u": File too large (the file size limit was reached)"_s;
        }
        if (level > 0 && sqlite3_get_autocommit(db)) {
            // The engine gave the transaction up (a full disk, an I/O error): nothing of it is
            // left, and the caller's commit must not pretend otherwise.
            level = 0;
            abandoned = true;
        }
        const qint32 number = (rc & 0xff) == SQLITE_CONSTRAINT ? ErrorNumber::IntegrityViolation
                                                               : ErrorNumber::CommandFailed;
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

    int waitLimitMs() const
    {
        if (timeoutSeconds <= 0)
            return longestLockWait();
        return timeoutSeconds > INT_MAX / 1000 ? INT_MAX : timeoutSeconds * 1000;
    }

    static int onBusy(void *self, int count) noexcept
    {
        auto *core = static_cast<Core *>(self);
        const auto now = std::chrono::steady_clock::now();
        if (count == 0) {
            core->waitStart = now;
            if (!core->waiting) {
                core->waiting = true;
                notifyLockWait(true);
            }
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - core->waitStart).count();
        const qint64 left = qint64(core->waitLimitMs()) - waited;
        if (left <= 0)
            return 0;
        notifyLockWaitProgress(qint64(waited));
        static constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
        const int step = count < int(std::size(steps)) ? steps[count] : 100;
        std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(step, left)));
        return 1;
    }

    // The statement that waited has finished (or failed): the hourglass goes.
    void endWait()
    {
        if (!waiting)
            return;
        waiting = false;
        notifyLockWait(false);
    }

    const QString &translate(const QString &sql)
    {
        auto it = translations.find(sql);
        if (it != translations.end())
            return it->second;
        refreshColumnKinds();
        if (translations.size() > size_t(MaxCachedTranslations))
            translations.clear();
        return translations.emplace(sql, sqldialect::translate(sql, &columnKinds)).first->second;
    }

    // The translation asks which columns hold dates, texts and decimals; read again whenever
    // the database's schema changed (translations made before are dropped then).
    void refreshColumnKinds()
    {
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
        single("PRAGMA schema_version", QByteArray(), [&](sqlite3_stmt *st) { version = sqlite3_column_int(st, 0); });
        if (version == columnKindsVersion)
            return;
        columnKindsVersion = version;
        translations.clear();
        shortcuts.clear();
        columnKinds = {};
        QSet<QString> notNumbers; // a name some table or view declares otherwise
        QList<QByteArray> tables;
        single("select name from sqlite_master where type in ('table', 'view')", QByteArray(), [&](sqlite3_stmt *st) {
            tables.append(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))));
        });
        for (const QByteArray &table : tables) {
            const QString tableName = QString::fromUtf8(table).toLower();
            single("select name, type from pragma_table_info(?)", table, [&](sqlite3_stmt *st) {
                const QString column =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))).toLower();
                const QString type =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))).toUpper();
                const Kind kind = kindOfDeclaredType(
                    sqlite3_column_text(st, 1) ? reinterpret_cast<const char *>(sqlite3_column_text(st, 1)) : nullptr);
                if (kind == Kind::Integer || kind == Kind::Decimal)
                    columnKinds.numberColumns.insert(column);
                else
                    notNumbers.insert(column);
                switch (kind) {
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
        // A name counts as a number column only where every table and view agrees.
        for (const QString &name : std::as_const(notNumbers))
            columnKinds.numberColumns.remove(name);
    }

    sqlite3_stmt *prepare(const QString &sql, bool persistent, bool *multi, const QString &routine)
    {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()),
                                          persistent ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, &tail);
        endWait();
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            fail(rc, routine);
        }
        if (!stmt)
            fail(SQLITE_ERROR, routine, u"The command text holds no statement."_s);
        bool more = false;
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

    Entry &entry(const QString &sql, const QString &routine, int offset = 0)
    {
        auto it = entries.find(sql);
        if (it != entries.end())
            return *it->second;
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
        if (multi) {
            sqlite3_finalize(stmt);
        } else {
            auto s = std::make_unique<Statement>();
            s->stmt = stmt;
            e->pool.push_back(std::move(s));
        }
        return *entries.emplace(sql, std::move(e)).first->second;
    }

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
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULong:
                rc = sqlite3_bind_int64(stmt, i, v.toLongLong());
                break;
            case QMetaType::ULongLong: {
                const qulonglong u = v.toULongLong();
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
                rc = sqlite3_bind_blob64(stmt, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime:
            case QMetaType::QDate:
            case QMetaType::QTime:
            case QMetaType::QString:
            default: {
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
        if (!sqlite3_stmt_busy(stmt)) {
            ++begun;
            if (begun == failAt) [[unlikely]]
                injectFault(stmt, routine);
        }
        const int rc = sqlite3_step(stmt);
        endWait();
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            return rc;
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_reset(stmt);
        fail(rc, routine, message);
    }

    // Statements begun on this connection, and the one that is made to fail (SqliteFaultInjection).
    qint64 begun = 0;
    qint64 failAt = 0;
    bool faultRollsBack = false;

    [[noreturn]] void injectFault(sqlite3_stmt *stmt, const QString &routine)
    {
        failAt = 0;
        sqlite3_reset(stmt);
        // Some I/O errors make the engine give the open transaction up.
        if (faultRollsBack && !sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        fail(SQLITE_IOERR, routine, u"disk I/O error (injected fault)"_s);
    }

    // A statement in the server's dialect: its translation and prepared statements are found
    // by one look-up of its text.
    int executeTranslated(const QString &sql, const QVariantList &params, const QString &routine)
    {
        auto it = shortcuts.find(sql);
        if (it == shortcuts.end()) {
            const QString native = translate(sql);
            Entry &e = entry(native, routine); // may evict, which empties the shortcuts
            if (shortcuts.size() > size_t(MaxCachedTranslations))
                shortcuts.clear();
            it = shortcuts.emplace(sql, Shortcut{native, &e}).first;
        }
        return execute(it->second.sql, *it->second.entry, params, routine);
    }

    int execute(const QString &sql, const QVariantList &params, const QString &routine)
    {
        return execute(sql, entry(sql, routine), params, routine);
    }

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
            struct Finalizer {
                sqlite3_stmt *s;
                ~Finalizer() { sqlite3_finalize(s); }
            } finalizer{stmt};
            const int n = sqlite3_bind_parameter_count(stmt);
            if (used + n > params.size()) {
                fail(SQLITE_ERROR, routine,
                     u"The statements take more parameters than the %1 given."_s.arg(params.size()));
            }
            for (int i = 0; i < n; ++i)
                bindValue(stmt, i + 1, params[used + i], routine);
            used += n;
            while (step(stmt, routine) == SQLITE_ROW) {
            }
            if (!sqlite3_stmt_readonly(stmt))
                changes = sqlite3_changes(db);
        }
        if (used != params.size()) {
            fail(SQLITE_ERROR, routine,
                 u"The statements take %1 parameter(s) but %2 were given."_s.arg(used).arg(params.size()));
        }
        return changes;
    }

    void exec(const QString &sql, const QString &routine) { execute(sql, {}, routine); }

    struct Shortcut {
        QString sql;
        Entry *entry;
    };
    sqldialect::ColumnKinds columnKinds;
    int columnKindsVersion = -2;
    std::unordered_map<QString, QString> translations;
    std::unordered_map<QString, Shortcut> shortcuts;
    std::unordered_map<QString, std::unique_ptr<Entry>> entries;
};

// Reading a column's value as the module reads it (SqliteValues.cpp).
QVariant readColumn(sqlite3_stmt *stmt, int col, Kind kind);
// The column as convert::toText shows readColumn's value, read without making the value
// where the text is plain (numbers, texts, stored dates).
QString readColumnText(sqlite3_stmt *stmt, int col, Kind kind);
// The same of a cell of a known storage type (sqlite3_column_type); of a text cell, `text`
// and `bytes` are its stored text as already fetched.
QString readColumnText(sqlite3_stmt *stmt, int col, Kind kind, int type, const char *text = nullptr, int bytes = 0);

// A recordset on a statement in SQLite's dialect (SqliteRecordset.cpp).
std::unique_ptr<Recordset> openOn(const std::shared_ptr<Core> &core, const QString &sql, CursorType cursor,
                                  LockType lock, const QVariantList &params);

} // namespace dmgclr::sqlitedetail
