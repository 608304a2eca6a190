/*
 * Records errors in two places. ErrorTrack tries to insert a row into ErrorLog over the module
 * context's connection, and in every case appends the same entry to a process-wide in-memory
 * journal guarded by a mutex. When the connection is missing or closed, or the insert throws, the
 * entry goes out as a warning instead and its storedInLog stays false. recentErrors and
 * clearRecentErrors read and empty that same journal under the same lock.
 */
#include "services/clsFaultKit.h"

#include "services/ModuleContext.h"
#include "base/ModuleError.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtDebug>

namespace dmgclr {

namespace {

struct Journal {
    QMutex mutex;
    QList<TrackedError> entries;
};

Journal &journal()
{
    // A function-local static is built on first use with thread-safe initialisation, so the
    // journal exists before any thread locks it.
    static Journal instance;
    return instance;
}

void remember(const TrackedError &error)
{
    Journal &j = journal();
    QMutexLocker lock(&j.mutex);
    j.entries.append(error);
    // The capacity is kept by dropping the oldest entry once the list grows past JournalCapacity,
    // so the 201st call evicts the first.
    if (j.entries.size() > clsFaultKit::JournalCapacity)
        j.entries.removeFirst();
}

void warn(const TrackedError &e, const QString &why)
{
    qWarning().noquote() << QStringLiteral("Error log unavailable (%1): form \"%2\", user \"%3\", routine \"%4\","
                                           " number %5, source \"%6\", description \"%7\", mode \"%8\"")
                                .arg(why, e.formName, e.userName, e.routineName, QString::number(e.number),
                                     e.source, e.description, e.mode);
}

} // namespace

QVariant clsFaultKit::ErrorTrack(const QString &formName, const QString &userName,
                                 const QString &routineName, qint32 number, const QString &source,
                                 const QString &description, const QString &mode, bool)
{
    TrackedError entry;
    entry.loggedAt = QDateTime::currentDateTime();
    entry.formName = formName;
    entry.userName = userName;
    entry.routineName = routineName;
    entry.number = number;
    entry.source = source;
    entry.description = description;
    entry.mode = mode;

    try {
        const std::shared_ptr<Connection> con = moduleContext().adocon;
        if (!con || !con->isOpen()) {
            warn(entry, QStringLiteral("no open connection"));
        } else {
            con->execute(QStringLiteral("insert into ErrorLog(loggedat, formname, username, routinename,"
                                        " errornumber, errorsource, errordescription, mode)"
                                        " values(?, ?, ?, ?, ?, ?, ?, ?)"),
                         {entry.loggedAt, formName, userName, routineName, number, source, description, mode});
            // This is set only after execute returns, so a throwing insert leaves it false.
            entry.storedInLog = true;
        }
    } catch (...) {
        // Any exception from the insert is swallowed here; its number and description join the
        // warning so the error is still reported.
        const ModuleError failure = currentError();
        warn(entry, QString::number(failure.number()) + QLatin1String(": ") + failure.description());
    }

    remember(entry);
    return entry.storedInLog;
}

QList<TrackedError> clsFaultKit::recentErrors()
{
    Journal &j = journal();
    QMutexLocker lock(&j.mutex);
    // A copy is returned while the lock is held, so callers can use it without holding the mutex.
    return j.entries;
}

void clsFaultKit::clearRecentErrors()
{
    Journal &j = journal();
    QMutexLocker lock(&j.mutex);
    j.entries.clear();
}

} // namespace dmgclr
