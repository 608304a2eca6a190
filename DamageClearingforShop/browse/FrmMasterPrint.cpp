// Print: the browse window's route into printing the current row's clearing.

#include "browse/FrmMaster.h"

#include "entry/ModuleForms.h"
#include "platform/ModalWindows.h"
#include "report/PrintOutput.h"
#include "report/PrintSettings.h"
#include "printing/PrintWindows.h"
#include "report/TextReport.h"
#include "printing/frmPrint.h"

#include <QPointer>
#include <QRadioButton>

namespace dmgclr {

void FrmMaster::cmdPreview_Click()
{
    const qint16 printToScreen = settingStrict(QStringLiteral("printtoscreen"), printSettingsFile());
    QPointer<frmPrint> dialog = &moduleForms().frmPrint(this);
    // The dialog is handed the clearing once and asks for the text report through a signal.
    dialog->setClearing(currentClearing());
    connect(dialog, &frmPrint::printBill, this, [this](qint32 clearingId, bool toScreen) { PrintBill(clearingId, toScreen); });
    if (printToScreen == 1)
        dialog->optScreen()->setChecked(true);
    else if (printToScreen != 2)
        dialog->optPrint()->setChecked(true);
    showModal(dialog, this);
    if (dialog && moduleForms().loadedFrmPrint() == dialog)
        moduleForms().unloadFrmPrint();
}

void FrmMaster::PrintBill(qint32 prnpoNo, bool toScreen)
{
    TextReport report;
    report.setPortOpener(&openPrinterPort);
    report.PrintBill(prnpoNo, toScreen ? screenReportPath() : QString());
}

} // namespace dmgclr
