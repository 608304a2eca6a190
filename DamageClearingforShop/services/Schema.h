#pragma once

// The database's schema and its migrations. The schema is a list of cumulative steps
// (db/schema/NNNN_*.sql, embedded under ":/db/schema/"); the table SchemaVersion holds the
// number of the last step applied.

#include "services/Database.h"

#include <QString>
#include <QStringList>

namespace dmgclr {

// The schema version this program builds (the number of its steps).
int currentSchemaVersion();

// Applies every step above the database's version (0 when SchemaVersion is absent), in
// order and inside one transaction, writing the new version last; answers the version the
// database is at afterwards. Running it again changes nothing. A database whose version is
// above currentSchemaVersion() is refused with a ModuleError and left untouched; a failing
// step rolls every step of the run back.
int migrateSchema(Connection &connection);

// The database's schema version: the value in SchemaVersion, 0 when the table is absent
// or empty.
int databaseSchemaVersion(Connection &connection);

// Splits a script into its statements at the ";" that end them. Comments are dropped;
// ";" inside quotes, quoted names and a trigger's BEGIN ... END body do not split.
// Statements come back trimmed, without their ";", and empty statements are left out.
QStringList splitSqlStatements(const QString &script);

} // namespace dmgclr
