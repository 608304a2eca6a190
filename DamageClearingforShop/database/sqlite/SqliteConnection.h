#pragma once

// The module's connection on a SQLite database file, speaking SQL Server's dialect: each
// statement is translated once (database/sqlite/SqliteDialect.h), prepared once and kept in a cache
// keyed by its text; later uses reset and rebind the prepared statement.
//
// Values: "?" parameters are bound from QVariant (text, whole numbers, double, bool, date,
// date-time, null). Dates are stored as text "yyyy-MM-dd HH:mm:ss"; columns declared with
// DATE or TIME in their type read back as QDateTime, DECIMAL/NUMERIC/REAL columns as double,
// INTEGER as int (qint64 when it does not fit), text as QString, NULL as a null QVariant.
//
// Failures raise ModuleError with source "dmgclr.SqliteConnection": a constraint violation
// ErrorNumber::IntegrityViolation, every other failed statement (busy or locked database
// included) ErrorNumber::CommandFailed; the description carries the engine's message and the
// routine that failed.

#include "database/Database.h"

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace dmgclr {

namespace sqlitedetail {
class Core;
}

class SqliteConnection final : public Connection {
public:
    // Error number for a database file that cannot be opened (missing, not a database).
    static constexpr qint32 OpenFailed = -2147467259; // 0x80004005
    static QString errorSource();
    // The text a bound date, date-time or time value is stored as ("yyyy-MM-dd HH:mm:ss").
    static QString storedText(const QVariant &value);

    struct OpenOptions {
        // Seconds the opening (and later every statement) waits for a lock another
        // connection holds (see Connection::setCommandTimeout).
        int timeoutSeconds = 30;
        // Opens for reading only, even where the file could be written.
        bool readOnly = false;
    };

    // Opens an existing database file. A missing file, an empty file or one that is not a
    // SQLite database raises ModuleError(OpenFailed); no file is ever created here. The
    // opening waits for a lock like every statement and, when it gives up, says the
    // database is in use. A file or folder that cannot be written opens for reading only
    // (isReadOnly()); where even reading needs write access (a database with a write-ahead
    // log in a read-only folder) the opening is refused with a message that says so.
    static std::shared_ptr<SqliteConnection> openExisting(const QString &path);
    static std::shared_ptr<SqliteConnection> openExisting(const QString &path, const OpenOptions &options);
    // Creates a new database file; raises when the file already exists or cannot be made.
    static std::shared_ptr<SqliteConnection> create(const QString &path);
    // A private database in memory (tests).
    static std::shared_ptr<SqliteConnection> openInMemory();

    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    bool isOpen() const override;
    bool isReadOnly() const override;
    int execute(const QString &sql, const QVariantList &params = {}) override;
    std::unique_ptr<Recordset> open(const QString &sql, CursorType cursor = CursorType::ForwardOnly,
                                    LockType lock = LockType::ReadOnly,
                                    const QVariantList &params = {}) override;
    int beginTrans() override;
    void commitTrans() override;
    void rollbackTrans() override;
    int transactionLevel() const override;
    void setCommandTimeout(int seconds) override;
    int commandTimeout() const override;
    QVariant callProcedure(const QString &name, const QVariantList &params) override;

    // SQLite's own dialect, without translation: for the schema scripts and the stored
    // procedures. executeScript runs every statement of the text (no parameters).
    void executeScript(const QString &sql);
    int executeNative(const QString &sql, const QVariantList &params = {});
    std::unique_ptr<Recordset> openNative(const QString &sql, CursorType cursor = CursorType::ForwardOnly,
                                          LockType lock = LockType::ReadOnly,
                                          const QVariantList &params = {});
    // Steps a statement of SQLite's own dialect and hands each row to `row` as the engine's
    // statement, to be read with sqlite3_column_*: for procedures that read many rows.
    void forEachRowNative(const QString &sql, const QVariantList &params,
                          const std::function<void(sqlite3_stmt *)> &row);
    // What a stored procedure keeps for a later call within the same transaction, as a
    // server's procedure keeps rows in a table: keepForTransaction, called by a procedure
    // (which runs in a savepoint of its own), keeps it as its caller's work. It is gone
    // (keptForTransaction answers null) once that work is rolled back or the transaction
    // has ended, however it ended.
    void keepForTransaction(const QString &key, std::shared_ptr<const void> value);
    std::shared_ptr<const void> keptForTransaction(const QString &key) const;
    // The longest wait for a lock under a command time-out of 0, in milliseconds (the
    // program-wide bound; 5 minutes unless changed).
    static void setLongestWait(int milliseconds);
    static int longestWait();
    // Told when a statement starts waiting for a lock (true) and when the wait is over
    // (false), to show the hourglass meanwhile. One for the program, shared with every
    // engine (setLockWaitObserver in database/Database.h); empty for none.
    using WaitObserver = LockWaitObserver;
    static void setWaitObserver(WaitObserver observer);
    // Told again and again while a statement waits for a lock (every tenth of a second or
    // sooner), with the milliseconds waited so far: a wait that lasts can be shown. It must
    // not use the database. One for the program, shared with every engine
    // (setLockWaitProgress); empty for none.
    using WaitProgress = LockWaitProgress;
    static void setWaitProgress(WaitProgress progress);

    // Names the system's zone file in TZ when TZ is unset (the same zone, kept loaded by the C
    // library instead of read again for each date). Process-wide: the host calls it at its
    // start; opening a connection calls it too. Once only.
    static void keepLocalTimeZoneLoaded();

    // Row id of the last inserted row.
    qint64 lastInsertId() const;

    // The text a statement runs as (the translation, from the cache).
    QString translated(const QString &sql);
    // The database file ("" for a database in memory).
    QString path() const;
    sqlite3 *handle() const;

private:
    friend class SqliteFaultInjection;
    explicit SqliteConnection(std::shared_ptr<sqlitedetail::Core> core);
    std::shared_ptr<sqlitedetail::Core> m_core;
};

} // namespace dmgclr
