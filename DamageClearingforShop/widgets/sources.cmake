# dmgclr_widgets: the platform's widgets (grid and list views, message boxes, mouse pointer,
# modal windows, pop-up menus).
list(APPEND DMGCLR_SOURCES
    widgets/FlexGridView.h widgets/FlexGridView.cpp
    widgets/ReadableColors.h widgets/ReadableColors.cpp
    widgets/ListViewView.h widgets/ListViewView.cpp
    widgets/QtMessageBoxHandler.h widgets/QtMessageBoxHandler.cpp
    widgets/MousePointer.h widgets/MousePointer.cpp
    widgets/ModalWindows.h widgets/ModalWindows.cpp
    widgets/PopupMenu.h widgets/PopupMenu.cpp
)
