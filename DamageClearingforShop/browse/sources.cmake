list(APPEND DMGCLR_GUI_SOURCES
    browse/FrmMaster.h browse/FrmMaster.cpp
)
