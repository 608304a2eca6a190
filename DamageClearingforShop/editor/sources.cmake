list(APPEND DMGCLR_GUI_SOURCES
    editor/Reverse.h editor/Reverse.cpp
)
