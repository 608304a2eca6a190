# dmgclr_database: what every engine shares, engine-neutral (Qt Core only): the connection and
# recordset interfaces, the unopened connection, the tokens and parsing both dialects share.
list(APPEND DMGCLR_SOURCES
    database/Database.h
    database/SqlDialect.h database/SqlDialect.cpp
    database/UnopenedConnection.cpp
)
