#include "entry/clsShopClearing.h"

#include "browse/FrmMaster.h"
#include "services/ModuleContext.h"
#include "entry/ModuleForms.h"
#include "printing/PrintWindows.h"
#include "widgets/EnterPressesButtons.h"
#include "widgets/ScreenFit.h"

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

    // Every window of the module fits a small screen at a large scale.
    installScreenFit();
    // Enter on a focused button presses it (where Enter has no other job).
    installEnterPressesButtons();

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
