# Damage reasons, the frozen value of clearing lines and the loss analysis: data code without
# widgets, in the library dmgclr_analysis (above the clearing layer, below the windows).
list(APPEND DMGCLR_SOURCES
    analysis/DamageReasons.h analysis/DamageReasons.cpp
    analysis/ClearingLines.h analysis/ClearingLines.cpp
    analysis/LossAnalysis.h analysis/LossAnalysis.cpp
)
