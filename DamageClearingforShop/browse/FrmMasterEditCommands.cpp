// New and Edit: the browse window's routes into the clearing editor.

#include "browse/FrmMaster.h"
#include "ui_FrmMaster.h"

#include "clearing/ClearingStore.h"
#include "editor/frmDamageClearing.h"
#include "services/ModuleContext.h"
#include "module/basShopClearing.h"
#include "base/Convert.h"
#include "widgets/ModalWindows.h"
#include "base/ModuleConstants.h"
#include "base/ModuleError.h"
#include "widgets/MousePointer.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreDb.h"

#include <QPushButton>

#include <optional>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

// The services New and Edit use; a browse load that failed early leaves them unset.
void requireServices()
{
    ModuleContext &context = moduleContext();
    if (!context.objAuditKit || !context.objCoreDb)
        throw objectNotSet();
}

// The current user's name, as New and Edit hand it to the editor.
QString currentUserName(const QString &table)
{
    ModuleContext &context = moduleContext();
    context.objCoreDb->strTableName = table;
    return convert::toText(context.objCoreDb->fnreturnfield(
        u"username"_s, u"ShopID="_s + QString::number(context.intShopID) + u" and userid = "_s
                           + QString::number(context.intUserID)));
}

// Shows the clearing editor modally on the clearing given, owned by the browse window, and
// unloads it once closed. Answers the clearing as saved, if a save went through.
std::optional<SavedClearing> showEditor(FrmMaster *owner, const ClearingRef &clearing)
{
    WindowSlot<frmDamageClearing> &slot = frmDamageClearing::slot();
    frmDamageClearing &editor = slot.load(clearing);
    showModal(&editor, owner);
    std::optional<SavedClearing> saved;
    if (slot.loaded() == &editor)
        saved = editor.savedClearing();
    slot.unload();
    // The browse window is the active window again (a platform without a window manager
    // does not hand the activation back by itself); its window keys depend on it.
    owner->activateWindow();
    return saved;
}

} // namespace

void FrmMaster::cmdnew_Click()
{
    ModuleContext &context = moduleContext();
    requireServices();
    setWidgetPointer(this, Pointer::Hourglass);
    context.objAuditKit->LoggedTime = QDateTime::currentDateTime();
    context.strMode = u"N"_s;
    try {
        strusername = currentUserName(u"ausers"_s);
        if (const auto saved = showEditor(this, ClearingRef{}))
            ShowSavedClearing(*saved);
    } catch (...) {
        setWidgetPointer(this, Pointer::Default);
        throw;
    }
    flexMaster_SelChange();
    setWidgetPointer(this, Pointer::Default);
}

void FrmMaster::CmdEdit_Click()
{
    if (!CmdEdit()->isEnabled() || flexMaster().textMatrix(1, 0).trimmed().isEmpty())
        return;
    const ClearingRef clearing = currentClearing();
    if (clearing.id == 0) // the row's id is not a clearing's
        throw ModuleError(ErrorNumber::TypeMismatch, ClassNamePrefix, u"Type mismatch"_s);
    ModuleContext &context = moduleContext();
    requireServices();
    setWidgetPointer(this, Pointer::Hourglass);
    context.objAuditKit->LoggedTime = QDateTime::currentDateTime();
    context.strMode = u"E"_s;
    try {
        strusername = currentUserName(u"aUsers"_s);
        if (const auto saved = showEditor(this, clearing))
            ShowSavedClearing(*saved);
    } catch (...) {
        setWidgetPointer(this, Pointer::Default);
        throw;
    }
    setWidgetPointer(this, Pointer::Default);
}

void FrmMaster::ShowSavedClearing(const SavedClearing &saved)
{
    qint32 id = saved.ref.id;
    UpdateEditedRow(*m_grid, strsql, ClearingStore::listRowCondition(id), id);
    ui->CmdEdit->setEnabled(true);
    ui->CmdDelete->setEnabled(true);
    // Painting every cancelled row tells the views once, not cell by cell.
    FlexGrid::RedrawOff redrawOff(*m_grid);
    MarkCancelledRows(*m_grid, ui->CmdDelete);
}

} // namespace dmgclr
