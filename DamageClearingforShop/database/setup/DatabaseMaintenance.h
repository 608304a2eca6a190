#pragma once

// The host's maintenance commands on the module's database, run without a window:
//   --check         the full integrity check (every page, every index against its table, the
//                   foreign keys), where opening the module does only the quick one;
//   --backup FILE   a consistent copy of the database taken while tills keep working (the
//                   engine's online backup), checked before it is put in place.
// Both are for the embedded database; a PostgreSQL server is checked and backed up with its
// own tools (pg_amcheck, pg_dump), which the messages name.

#include <QString>
#include <QStringList>

namespace dmgclr::host {

// The problems the full check finds (empty: the database is whole). Raises ModuleError when
// the database cannot be opened or is a server.
QStringList fullDatabaseCheck(const QString &target);

// Copies the database to file: into a temporary file beside it, checked, then renamed into
// place, so no half-made backup ever carries the name. An existing file is never replaced.
// Raises ModuleError with the reason when the copy cannot be made.
void backupDatabase(const QString &target, const QString &file);

} // namespace dmgclr::host
