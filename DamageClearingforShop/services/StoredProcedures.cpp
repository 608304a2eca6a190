/*
 * Keeps one table of stored procedures for the whole process, keyed by the name trimmed and
 * lower-cased, so lookups ignore case and surrounding blanks.
 */
#include "services/StoredProcedures.h"

#include "services/SqliteConnection.h"

#include <QHash>

namespace dmgclr {

namespace {

QHash<QString, StoredProcedure> &registry()
{
    // A function-local static, so the table is built on first use by either the lookup or the
    // registration.
    static QHash<QString, StoredProcedure> procedures;
    return procedures;
}

} // namespace

const StoredProcedure *findStoredProcedure(const QString &name)
{
    auto &procedures = registry();
    auto it = procedures.constFind(name.trimmed().toLower());
    // Hands back a pointer into the table, or null when no procedure has that key.
    return it == procedures.constEnd() ? nullptr : &it.value();
}

void registerStoredProcedure(const QString &name, StoredProcedure procedure)
{
    // A second registration under the same key replaces the first.
    registry().insert(name.trimmed().toLower(), std::move(procedure));
}

} // namespace dmgclr
