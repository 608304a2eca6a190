list(APPEND DMGCLR_GUI_SOURCES
    browse/FrmMaster.h browse/FrmMaster.cpp browse/FrmMaster.ui
    browse/BrowseRoutines.h browse/BrowseRoutines.cpp
    browse/FrmMasterEditCommands.cpp
    browse/FrmMasterCancel.cpp
    browse/FrmMasterPrint.cpp
    browse/frmcancelreason.h browse/frmcancelreason.cpp browse/frmcancelreason.ui
)
