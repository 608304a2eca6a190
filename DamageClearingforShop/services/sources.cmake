list(APPEND DMGCLR_CORE_SOURCES
    services/Database.h
)
list(APPEND DMGCLR_CORE_SOURCES
    services/clsCoreDb.h services/clsCoreDb.cpp
    services/clsCoreGen.h services/clsCoreGen.cpp
    services/clsThemeKit.h services/clsThemeKit.cpp
    services/clsAuditKit.h services/clsAuditKit.cpp
    services/clsGridKit.h services/clsGridKit.cpp
    services/clsFaultKit.h services/clsFaultKit.cpp
    services/ReportError.h services/ReportError.cpp
)
list(APPEND DMGCLR_CORE_SOURCES
    services/Schema.h services/Schema.cpp
    services/DemoData.h services/DemoData.cpp
)
list(APPEND DMGCLR_CORE_SOURCES
    services/SqliteConnection.h services/SqliteConnection.cpp
    services/SqlDialect.h services/SqlDialect.cpp
    services/StoredProcedures.h services/StoredProcedures.cpp
    services/UnopenedConnection.cpp
)
