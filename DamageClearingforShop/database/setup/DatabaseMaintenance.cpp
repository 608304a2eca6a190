/*
 * Runs the two maintenance commands on the embedded SQLite database and turns every failure into a
 * ModuleError with the OpenFailed number, through refuse. Both commands first refuse a server
 * target, then open the database read-only through SqliteConnection::openExisting.
 * fullDatabaseCheck returns what integrityProblems collects from integrity_check and
 * foreign_key_check. backupDatabase copies the open database with SQLite's online backup API into
 * a .part file and runs integrityProblems on the copy. Only then is the copy renamed to the
 * requested name.
 */
#include "database/setup/DatabaseMaintenance.h"

#include "base/ModuleError.h"
#include "database/setup/OpenDatabase.h"
#include "database/sqlite/SqliteConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

namespace dmgclr::host {

using namespace Qt::StringLiterals;

namespace {

const QString Source = u"shopclearing"_s;

[[noreturn]] void refuse(const QString &text)
{
    throw ModuleError(SqliteConnection::OpenFailed, Source, text);
}

// Throws only when isServerDatabase reports target as a server; tool is used only in the message.
void refuseServer(const QString &target, const QString &tool)
{
    if (isServerDatabase(target))
        refuse(u"%1 is a PostgreSQL server: use the server's own tool (%2)."_s.arg(displayedDatabase(target), tool));
}

QStringList integrityProblems(sqlite3 *db)
{
    QStringList problems;
    for (const char *sql : {"pragma integrity_check", "pragma foreign_key_check"}) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            problems.append(QString::fromUtf8(sqlite3_errmsg(db)));
            continue;
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                columns.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i))));
            const QString row = columns.join(u' ');
            if (row != u"ok"_s)
                problems.append(QByteArray(sql).contains("foreign") ? u"foreign key: "_s + row : row);
        }
        if (rc != SQLITE_DONE)
            problems.append(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(stmt);
    }
    return problems;
}

} // namespace

QStringList fullDatabaseCheck(const QString &target)
{
    refuseServer(target, u"pg_amcheck"_s);
    SqliteConnection::OpenOptions options;
    options.readOnly = true;
    // Opened read-only, so the full check reads the file without changing it; problems are
    // returned, not thrown.
    auto db = SqliteConnection::openExisting(target, options);
    return integrityProblems(db->handle());
}

void backupDatabase(const QString &target, const QString &file)
{
    refuseServer(target, u"pg_dump"_s);
    if (file.isEmpty())
        refuse(u"No file was given for the backup."_s);
    if (QFileInfo::exists(file))
        refuse(u"The file '%1' already exists; a backup never replaces a file."_s.arg(file));
    SqliteConnection::OpenOptions options;
    options.readOnly = true;
    auto source = SqliteConnection::openExisting(target, options);

    // The copy goes into a temporary file beside the target name first.
    const QString temporary = file + u".part"_s;
    // A .part file left from an earlier attempt is removed, so the copy starts from a new file.
    QFile::remove(temporary);
    sqlite3 *copy = nullptr;
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // Every failure after this point goes through fail. It closes the copy if it is open, removes
    // the .part file and throws, so no half-written file stays behind and the requested name is
    // never touched.
    auto fail = [&](const QString &why) {
        if (copy)
            sqlite3_close_v2(copy);
        QFile::remove(temporary);
        refuse(u"The backup '%1' was not made: %2"_s.arg(file, why));
    };
    if (sqlite3_open_v2(temporaryName.constData(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        fail(QString::fromUtf8(copy ? sqlite3_errmsg(copy) : "out of memory"));
    // On failure, SQLite leaves the error on the destination handle, which is why the message is
    // read from copy.
    sqlite3_backup *backup = sqlite3_backup_init(copy, "main", source->handle(), "main");
    if (!backup)
        fail(QString::fromUtf8(sqlite3_errmsg(copy)));
    // A hundred pages at a time: the tills wait at most for one step, and a step that finds
    // the database locked is tried again a little later.
    int rc;
    int waits = 0;
    // Steps of 100 pages continue while the engine answers OK. BUSY and LOCKED steps are retried
    // after 20 ms, at most 3000 times in all, which is about a minute of waiting. After that rc
    // still holds BUSY or LOCKED and the check below fails. Any other code ends the loop, and DONE
    // means every page was copied.
    while ((rc = sqlite3_backup_step(backup, 100)) == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (rc != SQLITE_OK) {
            if (++waits > 3000)
                break;
            QThread::msleep(20);
        }
    }
    // finish runs on every way out of the loop, before rc is judged, so the backup object is
    // always released.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        fail(QString::fromUtf8(sqlite3_errstr(rc)));
    const QStringList problems = integrityProblems(copy);
    if (!problems.isEmpty())
        fail(u"the copy does not pass the integrity check: "_s + problems.join(u"; "_s));
    // copy is cleared before the result is judged, so fail does not close the handle a second
    // time.
    const int closed = sqlite3_close(copy);
    copy = nullptr;
    if (closed != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errstr(closed)));
    // The finished backup is made readable and writable only by its owner before it gets its final
    // name.
    QFile::setPermissions(temporary, QFile::ReadOwner | QFile::WriteOwner);
    // QFile::rename does not overwrite an existing file. A file that appeared under that name
    // since the check above makes this fail instead of being replaced.
    if (!QFile::rename(temporary, file))
        fail(u"the finished copy could not be renamed into place."_s);
}

} // namespace dmgclr::host
