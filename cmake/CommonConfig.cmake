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
