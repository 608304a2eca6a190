# dmgclr_printing: the print dialog, the report viewer, the preview and the built-in report
# engine.
list(APPEND DMGCLR_SOURCES
    printing/frmPrint.h printing/frmPrint.cpp printing/frmPrint.ui
    printing/PrintWindows.h printing/PrintWindows.cpp
)
