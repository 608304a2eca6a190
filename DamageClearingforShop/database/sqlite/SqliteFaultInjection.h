#pragma once

// Faults on demand, for the tests of what survives a failed statement: the n-th statement
// begun on a connection from now on fails as a disk I/O error would (ModuleError
// CommandFailed), optionally after the engine has rolled the open transaction back, as it
// does after some I/O errors. A statement counts as begun at its first step; every statement
// counts, reads, writes and the transaction's own (BEGIN, COMMIT, savepoints) alike. Nothing
// of the program sets it: unused, it costs one comparison per statement.

#include "database/sqlite/SqliteConnection.h"

namespace dmgclr {

class SqliteFaultInjection {
public:
    // The n-th statement from now fails, once (n <= 0: none).
    static void failNthStatement(SqliteConnection &con, qint64 n, bool engineRollsBack = false);
    // Statements begun on the connection since it opened.
    static qint64 statementsBegun(const SqliteConnection &con);
};

} // namespace dmgclr
