# dmgclr_database_postgresql: the server engine (libpq), the translation into its dialect and
# the reading (and masking) of connection strings.
list(APPEND DMGCLR_SOURCES
    database/postgresql/SqlDialectPg.h database/postgresql/SqlDialectPg.cpp
    database/postgresql/PgConnection.h database/postgresql/PgConnection.cpp
    database/postgresql/PgConnectionString.h database/postgresql/PgConnectionString.cpp
)
