# dmgclr_database: what every engine shares, engine-neutral (Qt Core only): the connection and
# recordset interfaces, the unopened connection, the recordset both engines edit rows through,
# the tokens and parsing both dialects share.
list(APPEND DMGCLR_SOURCES
    database/Database.h
    database/BufferedRecordset.h database/BufferedRecordset.cpp
    database/SqlDialect.h database/SqlDialect.cpp
    database/TextMemo.h
    database/UnopenedConnection.cpp
)
