# dmgclr_widgets: the platform's widgets (grid and list views, message boxes, mouse pointer,
# modal windows, pop-up menus, fitting a window to its screen, the notice of a lock wait, Enter
# on a focused button, the slot of a window loaded at most once).
list(APPEND DMGCLR_SOURCES
    widgets/FlexGridView.h widgets/FlexGridView.cpp
    widgets/ReadableColors.h widgets/ReadableColors.cpp
    widgets/ListViewView.h widgets/ListViewView.cpp
    widgets/QtMessageBoxHandler.h widgets/QtMessageBoxHandler.cpp
    widgets/MousePointer.h widgets/MousePointer.cpp
    widgets/ModalWindows.h widgets/ModalWindows.cpp
    widgets/PopupMenu.h widgets/PopupMenu.cpp
    widgets/ScreenFit.h widgets/ScreenFit.cpp
    widgets/LockWaitNotice.h widgets/LockWaitNotice.cpp
    widgets/EnterPressesButtons.h widgets/EnterPressesButtons.cpp
    widgets/WindowSlot.h
)
