#pragma once

// A fresh in-memory database with the module's schema, for the service component tests.

#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"

#include <memory>

namespace dmgclr::test {

inline std::shared_ptr<SqliteConnection> migratedDatabase()
{
    auto con = SqliteConnection::openInMemory();
    migrateSchema(*con);
    return con;
}

// The only value of a one-row, one-column query (null when there is no row).
inline QVariant scalar(Connection &con, const QString &sql, const QVariantList &params = {})
{
    auto rs = con.open(sql, CursorType::ForwardOnly, LockType::ReadOnly, params);
    const QVariant value = rs->eof() ? QVariant() : rs->field(0);
    rs->close();
    return value;
}

} // namespace dmgclr::test
