list(APPEND DMGCLR_GUI_SOURCES
    printing/frmPrint.h printing/frmPrint.cpp printing/frmPrint.ui
    printing/PrintWindows.h printing/PrintWindows.cpp
)
