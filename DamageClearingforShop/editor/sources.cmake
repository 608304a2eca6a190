list(APPEND DMGCLR_CORE_SOURCES
    editor/ClearingRoutines.h editor/ClearingRoutines.cpp
)
list(APPEND DMGCLR_GUI_SOURCES
    editor/Reverse.h editor/Reverse.cpp
    editor/frmDamageClearing.h editor/frmDamageClearing.cpp editor/frmDamageClearing.ui
    editor/frmWriteOff.h editor/frmWriteOff.cpp editor/frmWriteOff.ui
)
