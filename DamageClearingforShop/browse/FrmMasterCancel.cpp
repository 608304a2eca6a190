// Delete: cancelling the clearing on the browse grid's current row.

#include "browse/FrmMaster.h"

namespace dmgclr {

void FrmMaster::CmdDelete_Click()
{
    // Delete: cancels the current row's clearing with a reason.
}

} // namespace dmgclr
