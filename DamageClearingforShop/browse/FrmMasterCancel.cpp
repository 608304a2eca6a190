// Delete: cancelling the clearing on the browse grid's current row.
//
// A clearing is never removed: the clearing store takes its stock effect back, marks its
// header cancelled with the user's reason and audits the action, all in one transaction that
// begins only once the user has answered the question and given the reason: the database's
// write lock is taken when the first write is near, never while a window or a message waits
// for the user, so other tills are not held up. Inside the transaction the store locks the
// clearing's row and checks it once more, so a clearing another till cancelled in the meantime
// is never reversed twice. On failure the store has rolled back before any message is shown
// and before the error is logged (the log must outlive the rollback).

#include "browse/FrmMaster.h"

#include "ui_FrmMaster.h"

#include "clearing/ClearingStore.h"
#include "browse/frmcancelreason.h"
#include "services/ModuleContext.h"
#include "module/basShopClearing.h"
#include "base/Convert.h"
#include "widgets/FlexGridView.h"
#include "widgets/ModalWindows.h"
#include "base/ModuleConstants.h"
#include "base/ModuleError.h"
#include "widgets/MousePointer.h"
#include "base/MsgBox.h"
#include "services/FailureMessage.h"
#include "services/ReportError.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreDb.h"

#include <QApplication>
#include <QDateTime>
#include <QPushButton>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

constexpr int CancelColumn = BrowseColumn::Cancelled;

const QString AlreadyCancelled = u"This entry is already deleted"_s;

} // namespace

void FrmMaster::CmdDelete_Click()
{
    ModuleContext &context = moduleContext();
    FlexGrid &grid = *m_grid;
    QWidget *gridView = ui->flexMaster;
    bool committed = false; // past the commit, a failure no longer undoes the cancellation

    const auto pointers = [&](Pointer pointer) {
        setWidgetPointer(this, pointer);
        setWidgetPointer(gridView, pointer);
    };
    const auto refuseCancelled = [&] {
        MsgBox(AlreadyCancelled, vbInformation + vbOKOnly, context.strMsgboxCaption);
        ui->CmdDelete->setEnabled(false);
        pointers(Pointer::Default);
    };

    try {
        // The clearing is taken from the row once, before any window or question.
        const ClearingRef clearing = currentClearing();
        if (clearing.id == 0)
            return;

        ClearingStore store = ClearingStore::ofModule();
        if (!context.objCoreDb)
            throw objectNotSet();
        if (store.isCancelled(*context.objCoreDb, clearing.id)) {
            refuseCancelled();
            return;
        }

        pointers(Pointer::Hourglass);
        if (!context.objAuditKit)
            throw objectNotSet();
        context.objAuditKit->LoggedTime = QDateTime::currentDateTime();

        const int answer = MsgBox(u"Are you sure you want to Delete the entry of - '"_s + clearing.number + u"' ?"_s,
                                  vbYesNo + vbCritical + vbDefaultButton2, context.strMsgboxCaption);
        if (answer == vbYes) {
            const qint32 row = grid.row();

            frmcancelreason &reasonWindow = cancelReasonWindow();
            showModal(&reasonWindow, nullptr);
            frmcancelreason::slot().unload();
            QApplication::processEvents();
            if (grid.row() != row)
                grid.setRow(row);

            if (store.cancel(clearing, strCancelReason, *context.objAuditKit) == CancelOutcome::AlreadyCancelled) {
                // Cancelled by another till since the first look: nothing more to do.
                refuseCancelled();
                return;
            }
            committed = true;

            context.strMode = u"E"_s;
            qint32 noNewId = 0;
            UpdateEditedRow(grid, strsql, ClearingStore::listRowCondition(clearing.id), noNewId);
            {
                // Painting every cancelled row tells the views once, not cell by cell.
                FlexGrid::RedrawOff redrawOff(grid);
                MarkCancelledRows(grid, ui->CmdDelete);
            }
            gridView->setFocus(Qt::OtherFocusReason);

            grid.setRow(row);
            grid.setTopRow(row);
            grid.setCol(0);
            grid.setColSel(grid.cols() - 1);
        }

        ui->CmdDelete->setEnabled(grid.textMatrix(grid.row(), CancelColumn) != u"Yes"_s);
        QString edit = u"E"_s;
        ui->CmdEdit->setEnabled(fnUSerRights(edit));
        flexMaster_SelChange();
        pointers(Pointer::Default);
    } catch (...) {
        const ModuleError error = currentError();
        if (!committed)
            MsgBox(failureMessage(error, FailedAction::Cancel), vbInformation + vbOKOnly, context.strMsgboxCaption);
        fnReportError(u"FrmMaster"_s, u"CmdDelete_Click "_s, error);
        pointers(Pointer::Default);
    }
}

frmcancelreason &FrmMaster::cancelReasonWindow()
{
    WindowSlot<frmcancelreason> &slot = frmcancelreason::slot();
    if (frmcancelreason *loaded = slot.loaded())
        return *loaded;
    frmcancelreason &window = slot.load();
    if (FrmMaster *browse = FrmMaster::slot().loaded()) {
        browse->strCancelReason.clear();
        connect(&window, &frmcancelreason::reasonTaken, browse,
                [browse](const QString &reason) { browse->strCancelReason = reason; });
    }
    return window;
}

} // namespace dmgclr
