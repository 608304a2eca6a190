#pragma once

// A database at an earlier schema version, built from the steps that version had (the first
// `version` files of the embedded schema, in order), for tests of a migration step: on the
// engine the test runs on (TestDatabase.h), in the test program's own schema on the server.

#include "TestDatabase.h"

#include <QDir>
#include <QFile>

namespace dmgclr::test {

inline QString schemaStepText(int step, bool server)
{
    const QDir folder(server ? QStringLiteral(":/db/schema-pg") : QStringLiteral(":/db/schema"));
    const QStringList steps = folder.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (step < 1 || step > steps.size())
        qFatal("no schema step %d", step);
    QFile file(folder.filePath(steps[step - 1]));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read schema step %d", step);
    return QString::fromUtf8(file.readAll());
}

// Null when the test runs on the server and none was given.
inline std::shared_ptr<Connection> databaseAtVersion(int version)
{
    std::shared_ptr<Connection> db;
    if (!onServer()) {
        auto lite = SqliteConnection::openInMemory();
        for (int step = 1; step <= version; ++step)
            for (const QString &statement : splitSqlStatements(schemaStepText(step, false)))
                lite->execute(statement);
        db = lite;
    } else {
        const QString base = qEnvironmentVariable("DMGCLR_TEST_PG");
        if (base.isEmpty())
            return nullptr;
        qAddPostRoutine([] {
            try {
                PgConnection::connect(qEnvironmentVariable("DMGCLR_TEST_PG"))
                    ->executeScript(QStringLiteral("drop schema if exists %1 cascade").arg(serverSchema()));
            } catch (...) {
                // The cluster may be gone already.
            }
        });
        PgConnection::connect(base)->executeScript(
            QStringLiteral("drop schema if exists %1 cascade; create schema %1").arg(serverSchema()));
        auto pg = PgConnection::connect(serverConnectionString());
        for (int step = 1; step <= version; ++step)
            pg->executeScript(schemaStepText(step, true));
        db = pg;
    }
    db->execute(QStringLiteral("insert into SchemaVersion (version) values (?)"), {version});
    return db;
}

} // namespace dmgclr::test
