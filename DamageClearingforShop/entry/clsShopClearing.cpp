#include "entry/clsShopClearing.h"

#include "browse/FrmMaster.h"
#include "services/ModuleContext.h"
#include "entry/ModuleForms.h"
#include "printing/PrintWindows.h"

namespace dmgclr {

void clsShopClearing::Show()
{
    ModuleContext &context = moduleContext();
    if (!adocon)
        adocon = makeUnopenedConnection();
    context.adocon = adocon;
    context.intCompanyID = intCompanyID;
    context.intUserID = intUserID;
    context.intShopID = intShopID;
    context.dtProcessDate = dtProcessDate;
    context.strMsgboxCaption = strMsgboxCaption;

    // Each Show loads the browse window afresh; it unloads itself when closed.
    moduleForms().frmMaster().exec();
    moduleForms().unloadFrmMaster();
}

void registerModuleComponents()
{
    registerComponent(ProgId::ShopClearing, [] { return std::make_shared<clsShopClearing>(); });
    registerReportEngine();
}

} // namespace dmgclr
