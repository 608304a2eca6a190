list(APPEND DMGCLR_CORE_SOURCES
    printing/PrintSettings.h printing/PrintSettings.cpp
    printing/TextReport.h printing/TextReport.cpp
    printing/PrintOutput.h printing/PrintOutput.cpp
    printing/ClearingReport.h printing/ClearingReport.cpp
    printing/ReportLineGrid.h printing/ReportLineGrid.cpp
)
list(APPEND DMGCLR_GUI_SOURCES
    printing/FrmMasterPrint.cpp
    printing/frmPrint.h printing/frmPrint.cpp printing/frmPrint.ui
    printing/PrintWindows.h printing/PrintWindows.cpp
)
