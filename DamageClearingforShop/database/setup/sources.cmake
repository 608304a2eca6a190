# dmgclr_database_setup: above both engines. Opening the host's database argument on either
# engine, the schema and its migrations, the demo data.
list(APPEND DMGCLR_SOURCES
    database/setup/OpenDatabase.h database/setup/OpenDatabase.cpp
    database/setup/Schema.h database/setup/Schema.cpp
    database/setup/DemoData.h database/setup/DemoData.cpp
)
