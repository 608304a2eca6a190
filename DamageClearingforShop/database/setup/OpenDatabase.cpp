/*
 * Routes the host's database argument either to a PostgreSQL server or to a SQLite file, and
 * builds the demo back office on a server. Each function first asks PgConnection whether the
 * argument is a connection string. The demo path refuses a schema that already holds the module's
 * tables, then migrates the schema and fills it with demo rows under one transaction guard. It
 * then advances the identity counters and finally puts ShopSetting.txt and the reports folder in
 * place.
 */
#include "database/setup/OpenDatabase.h"

#include "database/setup/DemoData.h"
#include "database/postgresql/PgConnection.h"
#include "database/postgresql/PgConnectionString.h"
#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace dmgclr {

bool isServerDatabase(const QString &target)
{
    return PgConnection::isConnectionString(target);
}

QString displayedDatabase(const QString &target)
{
    if (!isServerDatabase(target))
        return target;
    return maskedConnectionString(target);
}

std::shared_ptr<Connection> openDatabase(const QString &target)
{
    if (isServerDatabase(target))
        return PgConnection::connect(target);
    return SqliteConnection::openExisting(target);
}

void createDemoServerDatabase(const QString &target, const QString &settingsFolder, const QDate &today)
{
    auto db = PgConnection::connect(target);
    {
        // Only two table names are probed, schemaversion and losshopdamageclearingheader; if
        // either is present, nothing is written at all.
        auto rs = db->openNative(u"select count(*) from information_schema.tables where table_schema = current_schema() "
                                 "and lower(table_name) in ('schemaversion', 'losshopdamageclearingheader')"_s);
        if (!rs->eof() && rs->field(0).toInt() > 0) {
            throw ModuleError(ErrorNumber::InvalidProcedureCall, u"DemoData"_s,
                              u"The server database already holds the module's tables; the demo is only created "
                              "in an empty database (or schema)."_s);
        }
    }
    {
        // The schema, the demo rows and the counter moves are all written under this one guard and
        // committed together only at the end.
        TransactionGuard transaction(*db);
        migrateSchema(*db);
        buildDemoData(*db, today);
        // Rows given their ids explicitly leave the identity counters behind: move them on.
        for (const auto &[table, column] : {std::pair{u"ShopStockLedger"_s, u"ledgerid"_s},
                                            std::pair{u"atablecolumns"_s, u"columnid"_s},
                                            std::pair{u"AuditWorkSession"_s, u"sessionid"_s},
                                            std::pair{u"AuditRecord"_s, u"auditid"_s},
                                            std::pair{u"ErrorLog"_s, u"errorid"_s}}) {
            // With is_called false, the next generated id is max + 1: a highest ledgerid of 40
            // gives 41 next, and an empty table gives 1. The names go into the SQL text for max()
            // and, lowercased, as parameters to pg_get_serial_sequence.
            db->executeNative(u"select setval(pg_get_serial_sequence($1, $2), coalesce(max(%1), 0) + 1, false) from %2"_s
                                  .arg(column, table),
                              {table.toLower(), column});
        }
        transaction.commit();
    }
    // An existing ShopSetting.txt is kept untouched; only the reports folder is made sure of.
    const QDir folder(settingsFolder);
    if (folder.exists(u"ShopSetting.txt"_s))
        folder.mkpath(u"reports"_s);
    else
        writeDemoSettingsFile(settingsFolder);
}

} // namespace dmgclr
