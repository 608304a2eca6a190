# dmgclr_browse: the browse window and the reason window of a cancellation; it opens the
# editor, the print dialog and the loss views.
list(APPEND DMGCLR_SOURCES
    browse/FrmMaster.h browse/FrmMaster.cpp browse/FrmMaster.ui
    browse/BrowseRoutines.h browse/BrowseRoutines.cpp
    browse/FrmMasterEditCommands.cpp
    browse/FrmMasterCancel.cpp
    browse/FrmMasterPrint.cpp
    browse/frmcancelreason.h browse/frmcancelreason.cpp browse/frmcancelreason.ui
)
