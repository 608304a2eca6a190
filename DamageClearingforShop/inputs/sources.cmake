# dmgclr_inputs: the routines that work on a window's input controls (Enter as Tab, the
# required-field check).
list(APPEND DMGCLR_SOURCES
    inputs/InputHelpers.h inputs/InputHelpers.cpp
)
