# The clearing layer: the clearing as values and the store that holds every statement on the
# clearing tables, with the stock rules. No widgets.
list(APPEND DMGCLR_SOURCES
    clearing/Clearing.h
    clearing/WriteOffRule.h clearing/WriteOffRule.cpp
    clearing/ClearingStore.h clearing/ClearingStore.cpp clearing/ClearingStoreLines.cpp
)
list(APPEND DMGCLR_SOURCES
    clearing/ClearingRoutines.h clearing/ClearingRoutines.cpp
)
