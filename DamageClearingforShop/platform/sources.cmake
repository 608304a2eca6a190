# Platform stand-ins. DMGCLR_BASE_SOURCES need Qt Core only (errors, conversions, component
# registry, message-box queue); DMGCLR_CORE_SOURCES are the models that need Qt Gui (colours,
# keys); DMGCLR_GUI_SOURCES are the widgets.
list(APPEND DMGCLR_BASE_SOURCES
    platform/ModuleConstants.h
    platform/ModuleError.h platform/ModuleError.cpp
    platform/ComponentRegistry.h platform/ComponentRegistry.cpp
    platform/Convert.h platform/Convert.cpp
    platform/DecimalDigits.h platform/DecimalDigits.cpp
    platform/MsgBox.h platform/MsgBox.cpp
    platform/ReportEngine.h
)
list(APPEND DMGCLR_CORE_SOURCES
    platform/FlexGrid.h platform/FlexGrid.cpp
    platform/ListView.h platform/ListView.cpp
    platform/PlatformColor.h platform/PlatformColor.cpp
    platform/Keystrokes.h platform/Keystrokes.cpp
)
list(APPEND DMGCLR_GUI_SOURCES
    platform/FlexGridView.h platform/FlexGridView.cpp
    platform/ReadableColors.h platform/ReadableColors.cpp
    platform/ListViewView.h platform/ListViewView.cpp
    platform/QtMessageBoxHandler.h platform/QtMessageBoxHandler.cpp
    platform/MousePointer.h platform/MousePointer.cpp
    platform/ModalWindows.h platform/ModalWindows.cpp
    platform/PopupMenu.h platform/PopupMenu.cpp
    platform/ScreenFit.h platform/ScreenFit.cpp
    platform/LockWaitNotice.h platform/LockWaitNotice.cpp
    platform/EnterPressesButtons.h platform/EnterPressesButtons.cpp
)
