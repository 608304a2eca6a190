# dmgclr_database_postgresql: the server engine (libpq) and the translation into its dialect.
list(APPEND DMGCLR_SOURCES
    database/postgresql/SqlDialectPg.h database/postgresql/SqlDialectPg.cpp
    database/postgresql/PgConnection.h database/postgresql/PgConnection.cpp
)
