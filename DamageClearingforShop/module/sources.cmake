# dmgclr_routines: the module's routines without widgets (rights and user names, exchange
# rates, list layouts and the browse row, the settings file, the closed period).
list(APPEND DMGCLR_SOURCES
    module/basShopClearing.h
    module/Rights.cpp
    module/ExchangeRates.cpp
    module/ListLayout.cpp
    module/SettingsFile.cpp
    module/ClosedPeriod.h module/ClosedPeriod.cpp
)
