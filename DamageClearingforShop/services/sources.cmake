# The database layer (the connection stand-in over SQLite, the dialect, the procedures, the
# schema and demo data) needs Qt Core only: DMGCLR_DB_SOURCES.
list(APPEND DMGCLR_DB_SOURCES
    services/Database.h
    services/SqliteConnection.h services/SqliteConnection.cpp services/SqliteFaultInjection.h
    services/SqliteCore.h services/SqliteRecordset.cpp services/SqliteValues.cpp
    services/SqlDialect.h services/SqlTranslator.cpp services/SqlServerFunctions.cpp
    services/SqlDialectPg.h services/SqlDialectPg.cpp
    services/PgConnection.h services/PgConnection.cpp
    services/PgConnectionString.h services/PgConnectionString.cpp
    services/OpenDatabase.h services/OpenDatabase.cpp
    services/StoredProcedures.h services/StoredProcedures.cpp
    services/UnopenedConnection.cpp
    services/Schema.h services/Schema.cpp
    services/DemoData.h services/DemoData.cpp
)
# The service components, the module context and the error-reporting routine.
list(APPEND DMGCLR_CORE_SOURCES
    services/ModuleContext.h services/ModuleContext.cpp
    services/clsCoreDb.h services/clsCoreDb.cpp
    services/clsCoreGen.h services/clsCoreGen.cpp
    services/clsThemeKit.h services/clsThemeKit.cpp
    services/clsAuditKit.h services/clsAuditKit.cpp
    services/clsGridKit.h services/clsGridKit.cpp
    services/clsFaultKit.h services/clsFaultKit.cpp
    services/ReportError.h services/ReportError.cpp
    services/FailureMessage.h services/FailureMessage.cpp
)
# Linked whole into every program: the services register themselves from here.
list(APPEND DMGCLR_REGISTRATION_SOURCES
    services/ServiceComponents.cpp
)
