// Print: the browse window's route into printing the current row's clearing.

#include "browse/FrmMaster.h"

#include "entry/ModuleForms.h"
#include "widgets/ModalWindows.h"
#include "printing/PrintOutput.h"
#include "printing/PrintSettings.h"
#include "printing/PrintWindows.h"
#include "printing/TextReport.h"
#include "printing/frmPrint.h"

#include <QPointer>
#include <QRadioButton>

namespace dmgclr {

void FrmMaster::cmdPreview_Click()
{
    // A setting of 1 checks the screen option, 2 leaves the dialog as it is, and any other value
    // checks the printer option.
    const qint16 printToScreen = settingStrict(QStringLiteral("printtoscreen"), printSettingsFile());
    // A QPointer, because the dialog may be destroyed while it is shown modally; the pointer then
    // reads null.
    QPointer<frmPrint> dialog = &moduleForms().frmPrint(this);
    if (printToScreen == 1)
        dialog->optScreen()->setChecked(true);
    else if (printToScreen != 2)
        dialog->optPrint()->setChecked(true);
    showModal(dialog, this);
    // Unloads only if the loaded form is still this dialog.
    if (dialog && moduleForms().loadedFrmPrint() == dialog)
        moduleForms().unloadFrmPrint();
}

void FrmMaster::PrintBill(qint32 prnpoNo)
{
    const frmPrint *dialog = moduleForms().loadedFrmPrint();
    // Without a loaded dialog, or with the screen option unchecked, the report gets an empty path
    // rather than the screen report's path.
    const bool toScreen = dialog && dialog->optScreen()->isChecked();
    TextReport report;
    report.setPortOpener(&openPrinterPort);
    report.PrintBill(prnpoNo, toScreen ? screenReportPath() : QString());
}

} // namespace dmgclr
