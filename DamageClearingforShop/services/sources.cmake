# dmgclr_services: the service components, the module context, the error-reporting routine and
# what a failed database action tells the user (no window).
list(APPEND DMGCLR_SOURCES
    services/ModuleContext.h services/ModuleContext.cpp
    services/clsCoreDb.h services/clsCoreDb.cpp
    services/clsCoreGen.h services/clsCoreGen.cpp
    services/clsThemeKit.h services/clsThemeKit.cpp
    services/clsAuditKit.h services/clsAuditKit.cpp
    services/clsGridKit.h services/clsGridKit.cpp
    services/clsFaultKit.h services/clsFaultKit.cpp
    services/ReportError.h services/ReportError.cpp
    services/FailureMessage.h services/FailureMessage.cpp
    # Linked whole into every program: the services register themselves from here.
    services/ServiceComponents.cpp
)
