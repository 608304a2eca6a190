# dmgclr_base: Qt Core only. Errors, conversions, decimal digits, the component registry, the
# message-box queue and the report-engine interface.
list(APPEND DMGCLR_SOURCES
    base/ModuleConstants.h
    base/ModuleError.h base/ModuleError.cpp
    base/ComponentRegistry.h base/ComponentRegistry.cpp
    base/Convert.h base/Convert.cpp
    base/DecimalDigits.h base/DecimalDigits.cpp
    base/MsgBox.h base/MsgBox.cpp
    base/ValueTexts.h
    base/ReportEngine.h
)
