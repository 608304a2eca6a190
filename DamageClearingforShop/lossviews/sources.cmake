# dmgclr_lossviews: the windows of the damage reasons and the loss analysis, and the reasons
# the editor shows; their data code is analysis/ (dmgclr_analysis).
list(APPEND DMGCLR_SOURCES
    lossviews/frmDamageReasons.h lossviews/frmDamageReasons.cpp
    lossviews/frmLossAnalysis.h lossviews/frmLossAnalysis.cpp
    lossviews/BrowseLossCommands.h lossviews/BrowseLossCommands.cpp
    lossviews/ClearingReasonsPanel.h lossviews/ClearingReasonsPanel.cpp
)
