#pragma once

// The database's schema and its migrations. The schema is a list of cumulative steps
// (db/schema/NNNN_*.sql, embedded under ":/db/schema/"); the table SchemaVersion holds the
// number of the last step applied.

#include "database/Database.h"

#include <QString>
#include <QStringList>

namespace dmgclr {

// The schema version this program builds (the number of its steps).
int currentSchemaVersion();

// Applies every step above the database's version (0 when SchemaVersion is absent), in
// order and inside one transaction, writing the new version last; answers the version the
// database is at afterwards. The version is read first, and the write lock is taken only
// when there is something to apply: running it on an up-to-date database neither writes nor
// locks. The schema is created only in an empty database: a database without SchemaVersion
// that holds anything (another program's file) is refused with a ModuleError and left
// untouched, as is a database whose version is above currentSchemaVersion() and a
// read-only one that would need a step. A failing step rolls every step of the run back.
int migrateSchema(Connection &connection);

// The database's schema version: the value in SchemaVersion, 0 when the table is absent
// or empty.
int databaseSchemaVersion(Connection &connection);

// What keeps the module from working on this database, one clear sentence each; empty when
// nothing does: a schema version other than this program's, a missing table or view of the
// schema, a damaged file (the engine's quick integrity check).
QStringList checkDatabase(Connection &connection);

// The names of the tables ("table") or views ("view") the schema steps create.
QStringList schemaObjectNames(const QString &type);

// Splits a script into its statements at the ";" that end them. Comments are dropped;
// ";" inside quotes, quoted names and a trigger's BEGIN ... END body do not split.
// Statements come back trimmed, without their ";", and empty statements are left out.
QStringList splitSqlStatements(const QString &script);

} // namespace dmgclr
