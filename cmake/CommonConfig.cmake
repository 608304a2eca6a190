# One interface target carries the language standard, Qt defines and warnings;
# every target of the project links it instead of relying on global flags.
add_library(dmgclr_common_cfg INTERFACE)
target_compile_features(dmgclr_common_cfg INTERFACE cxx_std_20)
target_compile_definitions(dmgclr_common_cfg INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_DISABLE_DEPRECATED_BEFORE=0x060000)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(dmgclr_common_cfg INTERFACE -Wall -Wextra -Wnon-virtual-dtor -pedantic)
endif()
set(CMAKE_CXX_EXTENSIONS OFF)

# A first build from a fresh clone (scripts/demo.sh) spends most of its time reading the
# same Qt headers in every file: with this option each library compiles them once. Off by
# default (ccache, which the day-to-day builds use, keeps its hits without it).
option(DMGCLR_PRECOMPILED_HEADERS "Precompile the Qt headers once per library" OFF)

# dmgclr_precompile(TARGET core|gui|widgets): the Qt headers that library's files use most.
function(dmgclr_precompile target level)
    if(NOT DMGCLR_PRECOMPILED_HEADERS)
        return()
    endif()
    set(headers <QString> <QStringList> <QVariant> <QList> <QHash> <QDateTime> <QObject>
        <memory> <functional> <vector>)
    if(level STREQUAL "gui" OR level STREQUAL "widgets")
        list(APPEND headers <QColor> <QFont> <QPalette> <QPainter> <QAbstractItemModel>)
    endif()
    if(level STREQUAL "widgets")
        list(APPEND headers <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton> <QComboBox>
             <QAbstractItemView> <QApplication>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
