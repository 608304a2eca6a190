// Delete: cancelling the clearing on the browse grid's current row.
//
// A clearing is never removed: its stock effect is taken back (the editor's Reverse), its
// header is marked cancelled with the user's reason and the action is audited, all in one
// transaction. The transaction begins only once the user has answered the question and
// given the reason: the database's write lock is taken when the first write is near, never
// while a window or a message waits for the user, so other tills are not held up. Inside the
// transaction the clearing is checked once more, so a clearing another user cancelled in the
// meantime is never reversed twice. On failure the transaction is rolled back before any
// message is shown and before the error is logged (the log must outlive the rollback).

#include "browse/FrmMaster.h"

#include "ui_FrmMaster.h"

#include "browse/BrowseRoutines.h"
#include "browse/frmcancelreason.h"
#include "editor/Reverse.h"
#include "services/ModuleContext.h"
#include "entry/ModuleForms.h"
#include "module/basShopClearing.h"
#include "base/Convert.h"
#include "widgets/FlexGridView.h"
#include "widgets/ModalWindows.h"
#include "base/ModuleConstants.h"
#include "base/ModuleError.h"
#include "widgets/MousePointer.h"
#include "base/MsgBox.h"
#include "services/ReportError.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreDb.h"

#include <QApplication>
#include <QDateTime>
#include <QPushButton>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

constexpr int IdColumn = BrowseColumn::ClearingId;
constexpr int NumberColumn = BrowseColumn::ClearingNo;
constexpr int CancelledColumn = BrowseColumn::Cancelled;

const QString AlreadyCancelled = u"This entry is already deleted"_s;

// Whether the shop's clearing is cancelled, asked through the database service.
bool isCancelled(const QString &clearingId)
{
    ModuleContext &context = moduleContext();
    if (!context.objCoreDb)
        throw objectNotSet();
    context.objCoreDb->strTableName = u"losShopDamageClearingHeader"_s;
    const QVariant count = context.objCoreDb->fnreturnfield(
        u"count(*)"_s, u" dchCancelled = 1 "_s + u" and dchClearingId = "_s + clearingId + u" and dchShopId = "_s
                           + QString::number(context.intShopID));
    return !count.isNull() && convert::toDouble(count) > 0;
}

// The same question inside the write transaction, where nobody else can change the answer
// any more. A clearing that is not (or no longer) the shop's raises: nothing may be written.
bool isCancelledNow(Connection &con, qint32 clearingId, qint32 shopId)
{
    auto rs = con.open(u"select dchcancelled from LOsShopDamageClearingHeader where dchclearingid = ? and dchshopid = ?"_s,
                       CursorType::ForwardOnly, LockType::ReadOnly, {clearingId, shopId});
    if (rs->eof())
        throw ModuleError(ErrorNumber::NoCurrentRecord, ClassNamePrefix,
                          u"The clearing %1 of shop %2 cannot be found."_s.arg(clearingId).arg(shopId));
    const bool cancelled = convert::toInt32(rs->field(0)) != 0;
    rs->close();
    return cancelled;
}

} // namespace

void FrmMaster::CmdDelete_Click()
{
    ModuleContext &context = moduleContext();
    FlexGrid &grid = *m_grid;
    QWidget *gridView = ui->flexMaster;
    Connection *transaction = nullptr; // the connection while the transaction is open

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
        const QString clearingId = grid.textMatrix(grid.row(), IdColumn);
        if (clearingId.isEmpty())
            return;

        if (isCancelled(clearingId)) {
            refuseCancelled();
            return;
        }

        pointers(Pointer::Hourglass);
        if (!context.objAuditKit)
            throw objectNotSet();
        context.objAuditKit->LoggedTime = QDateTime::currentDateTime();

        const QString clearingNo = grid.textMatrix(grid.row(), NumberColumn);
        const int answer = MsgBox(u"Are you sure you want to Delete the entry of - '"_s + clearingNo + u"' ?"_s,
                                  vbYesNo + vbCritical + vbDefaultButton2, context.strMsgboxCaption);
        if (answer == vbYes) {
            // The stock reversal works on the grid's current row: it must be this window's
            // grid, and the row must stay on this clearing.
            if (moduleForms().loadedFrmMaster() != this)
                throw objectNotSet();
            const qint32 id = convert::toInt32(clearingId);
            const qint32 row = grid.row();

            frmcancelreason &reasonWindow = moduleForms().frmCancelReason();
            showModal(&reasonWindow, nullptr);
            moduleForms().unloadFrmCancelReason();
            QApplication::processEvents();
            if (grid.row() != row)
                grid.setRow(row);

            Connection &con = context.connection();
            con.beginTrans();
            transaction = &con;
            if (isCancelledNow(con, id, context.intShopID)) {
                // Cancelled by another user since the first look: nothing more to do.
                transaction = nullptr;
                con.rollbackTrans();
                refuseCancelled();
                return;
            }
            Reverse();
            con.execute(u"update LOsShopDamageClearingHeader set dchcancelled = 1 "_s + u",dchCancelledRemarks = ?"_s
                            + u" where dchshopid="_s + QString::number(context.intShopID) + u" and "_s
                            + u"dchclearingid  = '"_s + clearingId + u"'"_s,
                        {strCancelReason});
            context.objAuditKit->SaveUserAuditingInfo(clearingId, clearingNo, true, u"D"_s);
            // A commit that fails leaves the transaction open: it is rolled back below.
            con.commitTrans();
            transaction = nullptr;

            context.strMode = u"E"_s;
            qint32 noNewId = 0;
            UpdateEditedRow(u" dchclearingid = "_s + clearingId, noNewId);
            MarkCancelledRows();
            gridView->setFocus(Qt::OtherFocusReason);

            grid.setRow(row);
            grid.setTopRow(row);
            grid.setCol(0);
            grid.setColSel(grid.cols() - 1);
        }

        ui->CmdDelete->setEnabled(grid.textMatrix(grid.row(), CancelledColumn) != u"Yes"_s);
        QString edit = u"E"_s;
        ui->CmdEdit->setEnabled(fnUSerRights(edit));
        flexMaster_SelChange();
        pointers(Pointer::Default);
    } catch (...) {
        const ModuleError error = currentError();
        // Undone first: neither the message nor the error log may wait inside the
        // transaction (the log row would be rolled back with it).
        if (transaction) {
            try {
                transaction->rollbackTrans();
            } catch (...) {
                // The engine has abandoned the transaction already; nothing of it remains.
            }
        }
        if (error.number() == ErrorNumber::CommandFailed)
            MsgBox(u"Data in Use"_s, vbInformation + vbOKOnly, context.strMsgboxCaption);
        fnReportError(u"FrmMaster"_s, u"CmdDelete_Click "_s, error);
        pointers(Pointer::Default);
    }
}

} // namespace dmgclr
