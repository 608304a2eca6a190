// Print: the browse window's route into printing the current row's clearing.

#include "browse/FrmMaster.h"

#include "widgets/ModalWindows.h"
#include "report/PrintOutput.h"
#include "report/PrintSettings.h"
#include "printing/PrintWindows.h"
#include "report/TextReport.h"
#include "printing/frmPrint.h"

#include <QLabel>
#include <QPointer>
#include <QRadioButton>

namespace dmgclr {

using namespace Qt::StringLiterals;

void FrmMaster::cmdPreview_Click()
{
    const qint16 printToScreen = settingStrict(QStringLiteral("printtoscreen"), printSettingsFile());
    QPointer<frmPrint> dialog = &frmPrint::slot().load(this);
    // The dialog is handed the clearing once and asks for the text report through a signal.
    dialog->setClearing(currentClearing());
    connect(dialog, &frmPrint::printBill, this, [this](qint32 clearingId, bool toScreen) { PrintBill(clearingId, toScreen); });
    if (printToScreen == 1)
        dialog->optScreen()->setChecked(true);
    else if (printToScreen != 2)
        dialog->optPrint()->setChecked(true);
    showModal(dialog, this);
    if (dialog && frmPrint::slot().loaded() == dialog)
        frmPrint::slot().unloadLater();
}

void FrmMaster::PrintBill(qint32 prnpoNo, bool toScreen)
{
    TextReport report;
    report.setPortOpener(&openPrinterPort);
    if (report.PrintBill(prnpoNo, toScreen ? screenReportPath() : QString()) && !toScreen)
        showPrintStatus(u"The clearing was sent to %1."_s.arg(report.destination()));
}

// A line at the foot of the window that says where the last report went ("To Printer" shows
// nothing else); it is not a control the user moves to.
void FrmMaster::showPrintStatus(const QString &text)
{
    auto *status = findChild<QLabel *>(u"lblPrintStatus"_s, Qt::FindDirectChildrenOnly);
    if (!status) {
        status = new QLabel(this);
        status->setObjectName(u"lblPrintStatus"_s);
        status->setFocusPolicy(Qt::NoFocus);
        status->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    const int lineHeight = status->fontMetrics().height() + 2;
    status->setGeometry(8, height() - lineHeight - 2, width() - 16, lineHeight);
    status->setText(text);
    status->raise();
    status->show();
}

} // namespace dmgclr
