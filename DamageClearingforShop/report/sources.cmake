# The printed clearing without windows: print settings, the one reader of a clearing's report
# data, the text report, the report engine's layout and painting, and the output ports.
list(APPEND DMGCLR_SOURCES
    report/ClearingReportSource.h report/ClearingReportSource.cpp
    report/PrintSettings.h report/PrintSettings.cpp
    report/TextReport.h report/TextReport.cpp
    report/PrintOutput.h report/PrintOutput.cpp
    report/ReportOutput.h report/ReportOutput.cpp
    report/ClearingReport.h report/ClearingReport.cpp
    report/ReportLineGrid.h report/ReportLineGrid.cpp
)
