# dmgclr_database_setup: above both engines. Opening the host's database argument on either
# engine, the schema and its migrations, the demo data, and the host's full check and online
# backup of a database.
list(APPEND DMGCLR_SOURCES
    database/setup/OpenDatabase.h database/setup/OpenDatabase.cpp
    database/setup/Schema.h database/setup/Schema.cpp
    database/setup/DemoData.h database/setup/DemoData.cpp
    database/setup/DatabaseMaintenance.h database/setup/DatabaseMaintenance.cpp
)
