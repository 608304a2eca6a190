#pragma once

// The module's connection on a PostgreSQL server (libpq), speaking SQL Server's dialect: each
// statement is translated once (database/postgresql/SqlDialectPg.h), prepared once on the server under a
// name of its own and kept in a cache keyed by its text; later uses bind and execute it.
//
// Values: "?" parameters travel as text with the type the server infers from the statement
// (a second preparation with the values' own types when it cannot infer one). Date-times are
// sent as "yyyy-MM-dd HH:mm:ss"; timestamp and date columns read back as QDateTime, numeric and
// floating columns as double, integer columns as int (qint64 when it does not fit), boolean as
// int 0/1, text as QString, NULL as a null QVariant. The session's time zone is the program's,
// so getdate() answers the local time as on the embedded database.
//
// Transactions nest: the first level is BEGIN, deeper levels are savepoints. A statement that
// fails inside a savepoint rolls that savepoint back (the enclosing levels stay usable; its own
// commit then reports that nothing of it was kept); one that fails at the first level rolls the
// whole transaction back, and the caller's commit reports that nothing was committed.
//
// A statement that the server keeps waiting for another connection's lock is told to the
// program's lock-wait hooks (database/Database.h) while it waits, as on the embedded engine,
// so the window can say so and stay painted; the wait itself (its time-out, the lock, the
// error) is the server's. Whether a statement that lasts waits for a lock is asked once a
// second on a second connection to the server, opened by the first statement that lasts more
// than half a second and kept with this one.
//
// Failures raise ModuleError with source "dmgclr.PgConnection": a constraint violation (SQL
// state class 23) ErrorNumber::IntegrityViolation, every other failure (serialization and lock
// failures, deadlocks, a lost server included) ErrorNumber::CommandFailed.

#include "database/Database.h"

#include <memory>

struct pg_conn;

namespace dmgclr {

namespace pgdetail {
class Core;
}

class PgConnection final : public Connection {
public:
    // Error number when the server cannot be reached or refuses the log-in.
    static constexpr qint32 OpenFailed = -2147467259; // 0x80004005
    static QString errorSource();

    // True for a "postgresql://" or "postgres://" URI and for a libpq "key=value" string.
    static bool isConnectionString(const QString &target);

    // Connects; raises ModuleError(OpenFailed) with the server's message when it cannot.
    static std::shared_ptr<PgConnection> connect(const QString &connectionString);

    ~PgConnection() override;
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    bool isOpen() const override;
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
    void lockForNewRows(const QString &table) override;

    // PostgreSQL's own dialect, without translation: executeScript runs every statement of
    // the text (no parameters; dollar-quoted function bodies allowed); openNative takes "$n"
    // parameters.
    void executeScript(const QString &sql);
    int executeNative(const QString &sql, const QVariantList &params = {});
    std::unique_ptr<Recordset> openNative(const QString &sql, const QVariantList &params = {});

    // The text a statement runs as.
    QString translated(const QString &sql) const;
    pg_conn *handle() const;

private:
    explicit PgConnection(std::shared_ptr<pgdetail::Core> core);
    std::shared_ptr<pgdetail::Core> m_core;
};

} // namespace dmgclr
