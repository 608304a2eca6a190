# The public class: DMGCLR_GUI_SOURCES of entry/ form the top library, above the windows.
list(APPEND DMGCLR_GUI_SOURCES
    entry/clsShopClearing.h entry/clsShopClearing.cpp
)
# The registry of the module's window instances, through which windows find each other:
# part of the windows library.
list(APPEND DMGCLR_WINDOWS_SOURCES
    entry/ModuleForms.h entry/ModuleForms.cpp
)
