#pragma once

// "Loss Analysis": what the clearings in force wrote off within a date range, for the shop or
// every shop the user may see, grouped by month, reason, item, department or shop, as a
// sortable table with its totals and a bar chart of the values. Cancelled clearings are left
// out and counted apart. For users with the Print right.
//
// Controls, in tab order: dtpFrom, dtpTo (the days, both inclusive), cboGroupBy, optThisShop,
// optAllShops, cmdShow ("&Show"), cmdStop ("S&top", enabled while reading), flexAnalysis (the
// table), chtAnalysis (the chart), lblTotals, txtExportFile (the file name the exports use,
// without extension; a relative name lies in the application folder), cmdCsv ("Save &CSV"),
// cmdPng ("Save Chart &PNG"), cmdPrint ("P&rint"), cmdClose ("&Close", Esc).
//
// Reading runs a month at a time: the progress bar prgReading moves, the window stays
// responsive, and Stop ends the reading without changing what is shown.

#include "analysis/LossAnalysis.h"

#include <QDialog>

#include <memory>

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace dmgclr {

class Connection;

class frmLossAnalysis : public QDialog {
    Q_OBJECT
public:
    frmLossAnalysis(std::shared_ptr<Connection> connection, qint32 companyId, qint32 shopId, qint32 userId,
                    const QDate &today, QWidget *parent = nullptr);

    const analysis::AnalysisResult &result() const { return m_result; }

    // The export's file name with the given extension ("csv", "png", "txt").
    QString exportPath(const QString &extension) const;

    // Writes the CSV or the chart; answers false after saying why in a message.
    bool saveCsv(const QString &path);
    bool savePng(const QString &path);

public slots:
    // Esc and the close box stop a reading first; the window closes when nothing is read.
    void reject() override;

private:
    void showClicked();
    void fillTable();
    void fillChart();
    void setReading(bool reading);
    void printClicked();

    std::shared_ptr<Connection> m_connection;
    qint32 m_companyId;
    qint32 m_shopId;
    qint32 m_userId;
    analysis::AnalysisResult m_result;
    analysis::Grouping m_shownGrouping = analysis::Grouping::Month;
    bool m_stopRequested = false;
    bool m_reading = false;

    QDateEdit *dtpFrom;
    QDateEdit *dtpTo;
    QComboBox *cboGroupBy;
    QRadioButton *optThisShop;
    QRadioButton *optAllShops;
    QPushButton *cmdShow;
    QPushButton *cmdStop;
    QProgressBar *prgReading;
    QTableWidget *flexAnalysis;
    QChartView *chtAnalysis;
    QLabel *lblTotals;
    QLineEdit *txtExportFile;
    QPushButton *cmdCsv;
    QPushButton *cmdPng;
    QPushButton *cmdPrint;
    QPushButton *cmdClose;
};

} // namespace dmgclr
