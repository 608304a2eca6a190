list(APPEND DMGCLR_CORE_SOURCES
    module/basShopClearing.h
    module/Rights.cpp
    module/ExchangeRates.cpp
    module/ListLayout.cpp
    module/SettingsFile.cpp
    module/ClosedPeriod.h module/ClosedPeriod.cpp
)
list(APPEND DMGCLR_GUI_SOURCES
    module/InputHelpers.h module/InputHelpers.cpp
)
