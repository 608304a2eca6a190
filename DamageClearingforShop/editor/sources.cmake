# dmgclr_editor: the clearing editor and its write-off dialog.
list(APPEND DMGCLR_SOURCES
    editor/frmDamageClearing.h editor/frmDamageClearing.cpp editor/frmDamageClearing.ui
    editor/frmWriteOff.h editor/frmWriteOff.cpp editor/frmWriteOff.ui
)
