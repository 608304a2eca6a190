list(APPEND DMGCLR_CORE_SOURCES
    module/basShopClearing.h
    module/Rights.cpp
    module/ExchangeRates.cpp
    module/ListLayout.cpp
    module/SettingsFile.cpp
)
list(APPEND DMGCLR_GUI_SOURCES
    module/InputHelpers.h module/InputHelpers.cpp
)
