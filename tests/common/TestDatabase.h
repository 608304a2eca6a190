#pragma once

// The database a test runs on. A test program registered with BOTH_DATABASES
// (tests/CMakeLists.txt) runs twice under CTest: on SQLite, and with
// DMGCLR_TEST_ENGINE=postgresql on the PostgreSQL server named by DMGCLR_TEST_PG (the throwaway
// cluster scripts/test.sh starts). The test body is the same; only freshDatabase() differs.
//
// On the server each test program works in a schema of its own (dmgclr_test_<pid>), dropped
// once per program, emptied by every later makeFreshDatabase() call and dropped when the
// program ends, so test programs running side by side never see each other's rows.
//
// Usage, in init() or at the top of a test function:
//     DMGCLR_FRESH_DATABASE(m_db);   // skips the test when the server is not available

#include "database/postgresql/PgConnection.h"
#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"

#include <QCoreApplication>
#include <QString>
#include <QtTest>

#include <memory>

namespace dmgclr::test {

inline bool onServer()
{
    return qEnvironmentVariable("DMGCLR_TEST_ENGINE").compare(u"postgresql", Qt::CaseInsensitive) == 0;
}

inline QString engineName()
{
    return onServer() ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

inline QString serverSchema()
{
    // Processes a test starts work in the test's schema.
    const QString given = qEnvironmentVariable("DMGCLR_TEST_SCHEMA");
    if (!given.isEmpty())
        return given;
    return QStringLiteral("dmgclr_test_%1").arg(QCoreApplication::applicationPid());
}

// The server's connection string with the test schema as the search path ("" when no server
// was given): other processes of a test connect with it.
inline QString serverConnectionString()
{
    const QString base = qEnvironmentVariable("DMGCLR_TEST_PG");
    if (base.isEmpty())
        return {};
    if (base.contains(u"://"))
        return base + (base.contains(u'?') ? u'&' : u'?') + QStringLiteral("options=-csearch_path%3D") + serverSchema();
    return base + QStringLiteral(" options='-csearch_path=") + serverSchema() + u'\'';
}

namespace detail {

// Drops the program's schema when the application object goes (while Qt is still whole).
inline void dropServerSchema()
{
    try {
        PgConnection::connect(qEnvironmentVariable("DMGCLR_TEST_PG"))
            ->executeScript(QStringLiteral("drop schema if exists %1 cascade").arg(serverSchema()));
    } catch (...) {
        // The cluster may already be gone; nothing is left to clean then.
    }
}

} // namespace detail

// A new empty database with the module's schema, or nullptr when the server run has no server.
inline std::shared_ptr<Connection> makeFreshDatabase()
{
    if (!onServer()) {
        auto db = SqliteConnection::openInMemory();
        migrateSchema(*db);
        return db;
    }
    const QString base = qEnvironmentVariable("DMGCLR_TEST_PG");
    if (base.isEmpty())
        return nullptr;
    static const bool cleanerAdded = [] {
        qAddPostRoutine(detail::dropServerSchema);
        return true;
    }();
    (void)cleanerAdded;
    // The schema is built once per program; later calls empty its tables, which is much
    // quicker than building it again.
    static QString emptyTables;
    if (emptyTables.isEmpty()) {
        {
            auto admin = PgConnection::connect(base);
            admin->executeScript(QStringLiteral("drop schema if exists %1 cascade; create schema %1").arg(serverSchema()));
        }
        auto db = PgConnection::connect(serverConnectionString());
        migrateSchema(*db);
        auto rs = db->openNative(QStringLiteral(
            "select string_agg(format('%I', table_name), ', ') from information_schema.tables "
            "where table_schema = current_schema() and table_type = 'BASE TABLE' and table_name <> 'schemaversion'"));
        emptyTables = QStringLiteral("truncate table ") + rs->field(0).toString() + QStringLiteral(" restart identity");
        return db;
    }
    auto db = PgConnection::connect(serverConnectionString());
    db->executeScript(emptyTables);
    return db;
}

// Another connection to the database the last makeFreshDatabase() made (server only; on
// SQLite an in-memory database cannot be shared and nullptr comes back).
inline std::shared_ptr<Connection> secondConnection()
{
    if (!onServer())
        return nullptr;
    return PgConnection::connect(serverConnectionString());
}

} // namespace dmgclr::test

#define DMGCLR_FRESH_DATABASE(variable)                                                                  \
    do {                                                                                                  \
        variable = ::dmgclr::test::makeFreshDatabase();                                                   \
        if (!variable)                                                                                    \
            QSKIP("DMGCLR_TEST_PG names no PostgreSQL server (scripts/test.sh starts one)");             \
    } while (false)
