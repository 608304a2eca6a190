#pragma once

// The one place that turns the host's database argument into a connection: a PostgreSQL URI
// ("postgresql://..." or "postgres://...") or a libpq "key=value" string opens the server,
// anything else is the path of a SQLite database file.

#include "database/Database.h"

#include <QDate>
#include <QString>

#include <memory>

namespace dmgclr {

// True when the argument names a PostgreSQL server rather than a file.
bool isServerDatabase(const QString &target);

// The argument as it may be shown or logged: a password in a server's connection string is
// replaced by "***".
QString displayedDatabase(const QString &target);

// Opens an existing database (schema not touched); raises ModuleError when it cannot.
std::shared_ptr<Connection> openDatabase(const QString &target);

// The demo back office on a PostgreSQL server: the schema and the demo rows are created in the
// connection's current schema, which must hold no module tables yet (refused otherwise, and
// left untouched); ShopSetting.txt and reports/ go into settingsFolder unless it already has
// a ShopSetting.txt.
void createDemoServerDatabase(const QString &target, const QString &settingsFolder,
                              const QDate &today = QDate::currentDate());

} // namespace dmgclr
