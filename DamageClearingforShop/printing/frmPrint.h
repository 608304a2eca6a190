#pragma once

// frmPrint: the print dialog. The user sends the clearing it is handed (setClearing) to the
// screen (the text report in the built-in viewer), through the report engine ("Windows
// Print", offered only when windowsprint is 1) or to the printer port. Loading it (creating
// it) applies the suite's colours and preselects an option from ShopSetting.txt; a load
// failure reaches the caller. OK prints and closes, except after "Windows Print", which
// leaves the dialog open; Cancel and Esc close it.

#include "widgets/WindowSlot.h"
#include "clearing/Clearing.h"
#include "base/ReportEngine.h"

#include <QDialog>

#include <memory>

class QPushButton;
class QRadioButton;

namespace Ui {
class frmPrint;
}

namespace dmgclr {

class frmPrint : public QDialog {
    Q_OBJECT
public:
    // The print dialog of this thread (the browse window loads it, it unloads itself).
    static WindowSlot<frmPrint> &slot();

    explicit frmPrint(QWidget *parent = nullptr);
    ~frmPrint() override;

    QRadioButton *optScreen() const;
    QRadioButton *OptWindowsPrint() const;
    QRadioButton *optPrint() const;
    QPushButton *cmdOk() const;
    QPushButton *cmdCancel() const;

    // The clearing to print, handed over by the window that opens the dialog.
    void setClearing(const ClearingRef &clearing) { m_clearing = clearing; }
    const ClearingRef &clearing() const { return m_clearing; }

    void cmdOk_Click();
    void cmdCancel_Click();
    // The clearing through the report engine's preview; raises any failure to the caller.
    void WIndowsPrint();

    // The engine objects of the last "Windows Print".
    std::shared_ptr<ReportEngineApplication> engineApplication() const { return m_application; }

signals:
    // OK asks for the text report of the clearing: to the screen file or the printer port.
    void printBill(qint32 clearingId, bool toScreen);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Form_Load();
    void unload();

    std::unique_ptr<Ui::frmPrint> ui;
    ClearingRef m_clearing;
    std::shared_ptr<ReportEngineApplication> m_application;
    std::shared_ptr<ReportDocument> m_report;
    std::shared_ptr<ReportPreviewOptions> m_options;
    std::shared_ptr<ReportFormulaFields> m_formulas;
    std::shared_ptr<ReportFormulaField> m_formula;
};

} // namespace dmgclr
