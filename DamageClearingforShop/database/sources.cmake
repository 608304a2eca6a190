# dmgclr_database: what every engine shares, engine-neutral (Qt Core only): the connection and
# recordset interfaces and the unopened connection.
list(APPEND DMGCLR_SOURCES
    database/Database.h
    database/UnopenedConnection.cpp
)
