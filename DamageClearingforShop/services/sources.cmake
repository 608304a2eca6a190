list(APPEND DMGCLR_CORE_SOURCES
    services/Database.h
)
