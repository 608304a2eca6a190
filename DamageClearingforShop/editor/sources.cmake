list(APPEND DMGCLR_GUI_SOURCES
    editor/frmDamageClearing.h editor/frmDamageClearing.cpp editor/frmDamageClearing.ui
    editor/frmWriteOff.h editor/frmWriteOff.cpp editor/frmWriteOff.ui
)
