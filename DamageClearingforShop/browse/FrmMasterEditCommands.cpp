// New and Edit: the browse window's routes into the clearing editor.

#include "browse/FrmMaster.h"

#include "editor/frmDamageClearing.h"
#include "services/ModuleContext.h"
#include "entry/ModuleForms.h"
#include "base/Convert.h"
#include "widgets/ModalWindows.h"
#include "base/ModuleError.h"
#include "widgets/MousePointer.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreDb.h"

#include <QPushButton>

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

// Shows the clearing editor modally, owned by the browse window, and unloads it once closed.
void showEditor(FrmMaster *owner)
{
    ModuleForms &forms = moduleForms();
    frmDamageClearing &editor = forms.damageClearing();
    showModal(&editor, owner);
    forms.unloadDamageClearing();
    // The browse window is the active window again (a platform without a window manager
    // does not hand the activation back by itself); its window keys depend on it.
    owner->activateWindow();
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
        showEditor(this);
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
    ModuleContext &context = moduleContext();
    requireServices();
    setWidgetPointer(this, Pointer::Hourglass);
    context.objAuditKit->LoggedTime = QDateTime::currentDateTime();
    context.strMode = u"E"_s;
    try {
        strusername = currentUserName(u"aUsers"_s);
        showEditor(this);
    } catch (...) {
        setWidgetPointer(this, Pointer::Default);
        throw;
    }
    setWidgetPointer(this, Pointer::Default);
}

} // namespace dmgclr
