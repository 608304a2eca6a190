list(APPEND DMGCLR_GUI_SOURCES
    printing/FrmMasterPrint.cpp
)
