list(APPEND DMGCLR_CORE_SOURCES
    entry/ModuleContext.h entry/ModuleContext.cpp
)
list(APPEND DMGCLR_GUI_SOURCES
    entry/clsShopClearing.h entry/clsShopClearing.cpp
    entry/ModuleForms.h entry/ModuleForms.cpp
)
