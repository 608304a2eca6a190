# dmgclr_database_sqlite: the embedded engine. The connection over SQLite, the translation of
# the server's dialect into SQLite's, the server's functions and the stored procedures'
# stand-ins.
list(APPEND DMGCLR_SOURCES
    database/sqlite/SqliteConnection.h database/sqlite/SqliteConnection.cpp
    database/sqlite/SqliteFaultInjection.h
    database/sqlite/SqliteCore.h database/sqlite/SqliteRecordset.cpp database/sqlite/SqliteValues.cpp
    database/sqlite/SqliteDialect.h database/sqlite/SqlTranslator.cpp database/sqlite/SqlServerFunctions.cpp
    database/sqlite/StoredProcedures.h database/sqlite/StoredProcedures.cpp
)
