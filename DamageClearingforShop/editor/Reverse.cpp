/*
 * Reverses the stock effect of the clearing on the browse window's current grid row. Column 0 of
 * that row, read as a whole number, goes as the clearing id to spUpdateshopDamageClearing with the
 * module's shop and mode "R", on the module's connection.
 */
#include "editor/Reverse.h"
#include "base/ModuleConstants.h"

#include "browse/FrmMaster.h"
#include "services/ModuleContext.h"
#include "entry/ModuleForms.h"
#include "base/Convert.h"
#include "base/ModuleError.h"

namespace dmgclr {

using namespace Qt::StringLiterals;

void Reverse()
{
    FrmMaster *browse = moduleForms().loadedFrmMaster();
    if (!browse)
        throw objectNotSet();
    FlexGrid &grid = browse->flexMaster();
    const qint32 clearingId = convert::toInt32(grid.textMatrix(grid.row(), 0));
    ModuleContext &context = moduleContext();
    context.connection().callProcedure(u"spUpdateshopDamageClearing"_s,
                                       {clearingId, context.intShopID, u"R"_s});
}

} // namespace dmgclr
