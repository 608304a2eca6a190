# dmgclr_platform: the platform's models that need Qt Gui (grid and list models, colours, keys).
list(APPEND DMGCLR_SOURCES
    platform/FlexGrid.h platform/FlexGrid.cpp
    platform/ListView.h platform/ListView.cpp
    platform/PlatformColor.h platform/PlatformColor.cpp
    platform/Keystrokes.h platform/Keystrokes.cpp
)
