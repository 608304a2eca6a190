#include "database/sqlite/SqliteConnection.h"
#include "database/sqlite/SqliteFaultInjection.h"

#include "database/sqlite/SqliteCore.h"
#include "database/sqlite/StoredProcedures.h"

#include <QFile>
#include <QFileInfo>

#include <ctime>
#include <mutex>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace dmgclr {

using sqlitedetail::Core;
using sqlitedetail::raise;
using sqlitedetail::openOn;

QString SqliteConnection::errorSource()
{
    return u"dmgclr.SqliteConnection"_s;
}

// Every date read from the database becomes a local date-time, and while TZ is unset the C
// library looks at /etc/localtime on disk again for each hour not seen before (a file-system
// call each). Naming the system's zone file in TZ keeps the same zone and lets the library keep
// what it read: bench_db's date_read_zone_unset measured 4.0 (2,000 dates in hours of their
// own read 4 times slower with TZ unset). The host calls this at its start; a connection
// opened by a program that did not (tests, tools) calls it on opening.
void SqliteConnection::keepLocalTimeZoneLoaded()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsSet("TZ") && QFileInfo::exists(u"/etc/localtime"_s)) {
            qputenv("TZ", ":/etc/localtime");
            tzset();
        }
    });
}

namespace {

bool isBusy(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

std::shared_ptr<Core> openCore(const QString &path, int flags, bool newFile, int timeoutSeconds = 30)
{
    SqliteConnection::keepLocalTimeZoneLoaded();
    auto core = std::make_shared<Core>();
    core->path = path;
    core->timeoutSeconds = timeoutSeconds < 0 ? 0 : timeoutSeconds;
    const QByteArray name = path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &core->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = core->db ? QString::fromUtf8(sqlite3_errmsg(core->db))
                                         : QString::fromUtf8(sqlite3_errstr(rc));
        raise(SqliteConnection::OpenFailed, u"The database '%1' cannot be opened: %2."_s.arg(path, message));
    }
    sqlite3_extended_result_codes(core->db, 1);
    // The first read waits for a lock as every later statement does.
    core->applyTimeout();
    // Reading the catalogue proves the file is a database.
    char *error = nullptr;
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
        if ((readRc & 0xff) == SQLITE_CANTOPEN && (flags & SQLITE_OPEN_READONLY))
            raise(SqliteConnection::OpenFailed,
                  u"The database '%1' lies in a folder that cannot be written, and this database cannot even be "
                  "read without creating files beside it (%2). Copy it to a folder with write access, or ask for "
                  "write access to its folder."_s.arg(path, message));
        raise(SqliteConnection::OpenFailed, u"The file '%1' is not a usable database: %2."_s.arg(path, message));
    }
    core->readOnly = sqlite3_db_readonly(core->db, "main") == 1;
    const int frc = sqldialect::registerFunctions(core->db);
    if (frc != SQLITE_OK)
        raise(SqliteConnection::OpenFailed,
              u"The database functions cannot be registered: %1."_s.arg(QString::fromUtf8(sqlite3_errstr(frc))));
    core->exec(u"PRAGMA foreign_keys = ON"_s, u"Connection.Open"_s);
    if (newFile)
        core->exec(u"PRAGMA journal_mode = WAL"_s, u"Connection.Open"_s);
    return core;
}

// Whether the folder holding the file takes new files (the engine's journal lies there).
bool folderWritable(const QString &path)
{
    const QByteArray folder = QFileInfo(path).absolutePath().toLocal8Bit();
    return ::access(folder.constData(), W_OK) == 0;
}

} // namespace

std::shared_ptr<SqliteConnection> SqliteConnection::openExisting(const QString &path)
{
    return openExisting(path, OpenOptions());
}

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
    const bool writable = !options.readOnly && ::access(localPath.constData(), W_OK) == 0 && folderWritable(path);
    const int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    auto core = openCore(path, flags, false, options.timeoutSeconds);
    if (!writable)
        core->readOnly = true;
    return std::shared_ptr<SqliteConnection>(new SqliteConnection(std::move(core)));
}

std::shared_ptr<SqliteConnection> SqliteConnection::create(const QString &path)
{
    if (path.isEmpty())
        raise(OpenFailed, u"No file name was given for the new database."_s);
    if (QFileInfo::exists(path))
        raise(OpenFailed, u"The file '%1' already exists; a new database is not created over it."_s.arg(path));
    auto core = openCore(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, true);
    return std::shared_ptr<SqliteConnection>(new SqliteConnection(std::move(core)));
}

std::shared_ptr<SqliteConnection> SqliteConnection::openInMemory()
{
    auto core = openCore(u":memory:"_s, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, false);
    core->path.clear();
    return std::shared_ptr<SqliteConnection>(new SqliteConnection(std::move(core)));
}

SqliteConnection::SqliteConnection(std::shared_ptr<Core> core) : m_core(std::move(core)) {}

SqliteConnection::~SqliteConnection()
{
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
    setLongestLockWait(milliseconds);
}

int SqliteConnection::longestWait()
{
    return longestLockWait();
}

void SqliteConnection::setWaitObserver(WaitObserver observer)
{
    setLockWaitObserver(observer);
}

void SqliteConnection::setWaitProgress(WaitProgress progress)
{
    setLockWaitProgress(progress);
}

int SqliteConnection::execute(const QString &sql, const QVariantList &params)
{
    if (m_core->level == 0)
        m_core->checkWritable(u"Connection.Execute"_s);
    return m_core->executeTranslated(sql, params, u"Connection.Execute"_s);
}

int SqliteConnection::executeNative(const QString &sql, const QVariantList &params)
{
    if (m_core->level == 0)
        m_core->checkWritable(u"Connection.Execute"_s);
    return m_core->execute(sql, params, u"Connection.Execute"_s);
}

void SqliteConnection::executeScript(const QString &sql)
{
    if (m_core->level == 0)
        m_core->checkWritable(u"Connection.Execute"_s);
    m_core->executeAll(sql, {}, u"Connection.Execute"_s);
}


std::unique_ptr<Recordset> SqliteConnection::open(const QString &sql, CursorType cursor, LockType lock,
                                                  const QVariantList &params)
{
    return openOn(m_core, m_core->translate(sql), cursor, lock, params);
}

void SqliteConnection::forEachRowNative(const QString &sql, const QVariantList &params,
                                        const std::function<void(sqlite3_stmt *)> &row)
{
    const QString routine = u"Recordset.Open"_s;
    sqlitedetail::Entry &entry = m_core->entry(sql, routine);
    if (entry.multi)
        m_core->fail(SQLITE_ERROR, routine, u"A recordset can be opened on one statement only."_s);
    sqlitedetail::Lease lease = m_core->acquire(sql, entry, routine);
    m_core->bind(lease.get(), params, routine);
    while (m_core->step(lease.get(), u"Recordset.MoveNext"_s) == SQLITE_ROW)
        row(lease.get());
}

void SqliteConnection::keepForTransaction(const QString &key, std::shared_ptr<const void> value)
{
    if (m_core->level == 0)
        m_core->fail(SQLITE_ERROR, u"Connection.Execute"_s, u"No transaction is active."_s);
    // The procedure runs in a savepoint of its own: what it keeps is its caller's work.
    m_core->keptForTransaction.insert(key, {m_core->transactionSerial, m_core->level - 1, std::move(value)});
}

std::shared_ptr<const void> SqliteConnection::keptForTransaction(const QString &key) const
{
    const auto kept = m_core->keptForTransaction.constFind(key);
    if (kept == m_core->keptForTransaction.cend() || m_core->level == 0 || kept->serial != m_core->transactionSerial)
        return nullptr;
    return kept->value;
}

std::unique_ptr<Recordset> SqliteConnection::openNative(const QString &sql, CursorType cursor, LockType lock,
                                                        const QVariantList &params)
{
    return openOn(m_core, sql, cursor, lock, params);
}

int SqliteConnection::beginTrans()
{
    const QString routine = u"Connection.BeginTrans"_s;
    if (m_core->level == 0) {
        m_core->abandoned = false;
        m_core->checkWritable(routine);
        // Taking the write lock now: the busy wait applies here, and a transaction never has
        // to give up half-way because another connection wrote first.
        m_core->exec(u"BEGIN IMMEDIATE"_s, routine);
        ++m_core->transactionSerial;
        m_core->keptForTransaction.clear(); // an earlier transaction's, however it ended
    } else {
        m_core->exec(u"SAVEPOINT dmgclr_%1"_s.arg(m_core->level + 1), routine);
    }
    return ++m_core->level;
}

void SqliteConnection::commitTrans()
{
    const QString routine = u"Connection.CommitTrans"_s;
    if (m_core->level == 0) {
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
    // What the released savepoint's work kept is now the enclosing level's.
    for (auto &kept : m_core->keptForTransaction) {
        if (kept.level == m_core->level)
            --kept.level;
    }
    --m_core->level;
}

void SqliteConnection::rollbackTrans()
{
    const QString routine = u"Connection.RollbackTrans"_s;
    if (m_core->level == 0) {
        if (m_core->abandoned) {
            m_core->abandoned = false; // already undone by the engine
            return;
        }
        m_core->fail(SQLITE_ERROR, routine, u"No transaction is active."_s);
    }
    // What the undone work kept goes with it.
    m_core->keptForTransaction.removeIf([level = m_core->level](const auto &kept) { return kept.value().level >= level; });
    if (m_core->level == 1) {
        m_core->exec(u"ROLLBACK"_s, routine);
    } else {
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
    const int level = m_core->level;
    try {
        QVariant result = (*procedure)(*this, params);
        commitTrans();
        return result;
    } catch (...) {
        // Everything the call opened is undone, its own savepoint and any the procedure left
        // open when a statement of its own failed (a savepoint's release included).
        try {
            while (m_core->level >= level)
                rollbackTrans();
        } catch (...) {
            // The engine abandoned the transaction; the original failure is what counts.
        }
        throw;
    }
}

qint64 SqliteConnection::lastInsertId() const
{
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
    return m_core->db;
}

} // namespace dmgclr


namespace dmgclr {

void SqliteFaultInjection::failNthStatement(SqliteConnection &con, qint64 n, bool engineRollsBack)
{
    con.m_core->failAt = n > 0 ? con.m_core->begun + n : 0;
    con.m_core->faultRollsBack = engineRollsBack;
}

qint64 SqliteFaultInjection::statementsBegun(const SqliteConnection &con)
{
    return con.m_core->begun;
}

} // namespace dmgclr
