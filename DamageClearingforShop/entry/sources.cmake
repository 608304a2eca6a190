# dmgclr_entry: the public class, and the module's windows in one place for it and for code
# that drives the module from outside (ModuleForms).
list(APPEND DMGCLR_SOURCES
    entry/clsShopClearing.h entry/clsShopClearing.cpp
    entry/ModuleForms.h entry/ModuleForms.cpp
)
