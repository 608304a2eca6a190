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

# moc and uic of a library run as soon as the build starts, not after every library below it
# is built (CMake's default): no file of the project includes what another library's moc or
# uic makes, and with the default a first build compiled one library at a time, one core of
# two idle for most of it.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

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

# The module's libraries, the script runner and the host compiled in batches of files (a
# unity build): each batch reads the Qt headers once, which a first build from a fresh clone
# gains most from (the demo and sanitize presets and scripts/build.sh turn it on; tests and
# benchmarks stay one file a unit). Names at file scope must then differ across a folder's
# files, also in anonymous namespaces. GCC's -Wsubobject-linkage takes a .cpp read into a
# batch for a header and is off for it.
option(DMGCLR_UNITY_BUILD "Compile the libraries and the host in batches of files" OFF)
if(DMGCLR_UNITY_BUILD)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(dmgclr_common_cfg INTERFACE -Wno-subobject-linkage)
    endif()
endif()

# The demo's quick build: optimised less (-O1) and with line tables only (-g1), which takes
# half the compiler's time of -O2 -g. scripts/demo.sh configures a new build/ so (the "demo"
# preset); scripts/build.sh configures it again with the default preset before the tests and
# benchmarks are built.
option(DMGCLR_DEMO_BUILD "Compile at -O1 -g1 for a quick first build" OFF)
if(DMGCLR_DEMO_BUILD AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(dmgclr_common_cfg INTERFACE -O1 -g1)
endif()
