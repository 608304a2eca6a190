#pragma once

// The module's database layer: the stand-in for the platform's connection, recordset and
// command objects. The module's statements are written in SQL Server's dialect; each
// Connection implementation runs them on its own engine (SqliteConnection translates them).
// User text never becomes part of a statement: it travels as a bound parameter ("?").
//
// Every failure is raised as a dmgclr::ModuleError carrying the error number, source and
// description the module's traps expect (see base/ModuleError.h).

#include "base/Convert.h"
#include "base/ModuleError.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <memory>

namespace dmgclr {

enum class CursorType { ForwardOnly, Keyset, Dynamic, Static };
enum class LockType { ReadOnly, Pessimistic, Optimistic, BatchOptimistic };

// The result of a query. Fields are read by position or by name (names compare without
// regard to case; an unknown name raises ErrorNumber::ItemNotFound). Reading a field at
// the end of the result raises ErrorNumber::NoCurrentRecord. Null values read as a null
// QVariant; date-time columns read as QDateTime; decimal columns as double.
class Recordset {
public:
    virtual ~Recordset() = default;

    virtual bool eof() const = 0;
    virtual void moveNext() = 0;
    // Back to the first row; a forward-only result that has moved raises an error.
    virtual void moveFirst() = 0;

    virtual int fieldCount() const = 0;
    virtual QString fieldName(int index) const = 0;
    virtual QVariant field(int index) const = 0;
    virtual QVariant field(QStringView name) const = 0;
    // The field as a list shows it: convert::toText(field(index)). An engine may read it
    // straight from the result without making the value.
    virtual QString fieldText(int index) const { return convert::toText(field(index)); }
    // The field as a number, as convert::toDouble(field(index)) reads it (raising as it
    // does), and whether the field holds no value: an engine may read a stored number
    // straight from the result without making the value.
    virtual double fieldNumber(int index) const { return convert::toDouble(field(index)); }
    virtual bool fieldIsNull(int index) const { return field(index).isNull(); }

    // Number of rows; -1 for a forward-only result, as the platform answers.
    virtual int recordCount() = 0;

    // Editing, on a result opened on "select * from TABLE [where ...]" with a lock other
    // than ReadOnly: addNew() starts a new row, setField() fills the current (or new) row,
    // update() writes it.
    virtual void addNew() = 0;
    virtual void setField(QStringView name, const QVariant &value) = 0;
    virtual void update() = 0;

    virtual void close() = 0;
};

class Connection {
public:
    virtual ~Connection() = default;

    // False for the unopened connection object that stands in when the host never set one.
    virtual bool isOpen() const = 0;

    // True when the database can only be read (a read-only file or folder): every writing
    // statement fails, and the module offers no command that writes.
    virtual bool isReadOnly() const { return false; }

    // Runs a statement that returns no rows; answers the number of rows it changed.
    virtual int execute(const QString &sql, const QVariantList &params = {}) = 0;

    virtual std::unique_ptr<Recordset> open(const QString &sql, CursorType cursor = CursorType::ForwardOnly,
                                            LockType lock = LockType::ReadOnly,
                                            const QVariantList &params = {}) = 0;

    // Transactions nest like the platform's: beginTrans answers the new level.
    virtual int beginTrans() = 0;
    virtual void commitTrans() = 0;
    virtual void rollbackTrans() = 0;
    virtual int transactionLevel() const = 0;

    // Seconds a statement may wait (on a busy database) before it fails with
    // ErrorNumber::CommandFailed ("Data in Use"). 0 means no time-out of its own: the wait
    // still ends after a bounded time (the connection's longest wait), never hanging the
    // window for ever.
    virtual void setCommandTimeout(int seconds) = 0;
    virtual int commandTimeout() const = 0;

    // Calls a stored procedure with positional parameters and answers its return value.
    virtual QVariant callProcedure(const QString &name, const QVariantList &params) = 0;

    // Inside a transaction: keeps every other connection from adding rows to the table until
    // the transaction ends (readers go on), so a value worked out from the rows present (the
    // next number, the next id) stays free until the commit. An engine whose write
    // transaction already excludes every other writer has nothing more to do.
    virtual void lockForNewRows(const QString &table) { Q_UNUSED(table) }
};

// The longest a statement waits for another connection's lock when it has no time-out of its
// own (a time-out of 0): 5 minutes on every engine, then it fails as busy ("Data in Use").
namespace dbdetail {
inline std::atomic<int> longestLockWaitMs{5 * 60 * 1000};
}
inline int longestLockWait() { return dbdetail::longestLockWaitMs.load(); }
inline void setLongestLockWait(int milliseconds) { dbdetail::longestLockWaitMs = milliseconds < 0 ? 0 : milliseconds; }

// What the program shows while a statement of any connection waits for another connection's
// lock, one pair for the program (empty for none). The observer is told when a wait starts
// (true) and when it is over (false), for the hourglass; the progress again and again while
// it lasts (every tenth of a second or sooner) with the milliseconds waited so far, so that a
// wait that lasts can be shown and the window painted. Both are called on the thread that
// waits and must not use the database.
using LockWaitObserver = void (*)(bool waiting);
using LockWaitProgress = void (*)(qint64 waitedMs);
namespace dbdetail {
inline std::atomic<LockWaitObserver> lockWaitObserver{nullptr};
inline std::atomic<LockWaitProgress> lockWaitProgress{nullptr};
}
inline void setLockWaitObserver(LockWaitObserver observer) { dbdetail::lockWaitObserver = observer; }
inline void setLockWaitProgress(LockWaitProgress progress) { dbdetail::lockWaitProgress = progress; }
inline void notifyLockWait(bool waiting)
{
    if (const auto observer = dbdetail::lockWaitObserver.load())
        observer(waiting);
}
inline void notifyLockWaitProgress(qint64 waitedMs)
{
    if (const auto progress = dbdetail::lockWaitProgress.load())
        progress(waitedMs);
}

// Rolls back the transaction it began unless commit() was called; leaving the scope by an
// exception or an early return undoes the work.
class TransactionGuard {
public:
    explicit TransactionGuard(Connection &connection) : m_connection(connection)
    {
        m_connection.beginTrans();
    }
    ~TransactionGuard()
    {
        if (!m_done) {
            try {
                m_connection.rollbackTrans();
            } catch (...) {
                // A failed rollback must not escape a destructor; the engine has already
                // abandoned the transaction in that case.
            }
        }
    }
    void commit()
    {
        m_connection.commitTrans();
        m_done = true;
    }
    // Undoes everything now, before the guard goes (a failure raises).
    void rollback()
    {
        m_done = true;
        m_connection.rollbackTrans();
    }
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

private:
    Connection &m_connection;
    bool m_done = false;
};

// The connection object that stands in when the host set none: every use fails with
// ErrorNumber::ConnectionClosed, as an unopened connection of the platform does.
std::shared_ptr<Connection> makeUnopenedConnection();

} // namespace dmgclr
