// Print: the browse window's route into printing the current row's clearing.

#include "browse/FrmMaster.h"

namespace dmgclr {

void FrmMaster::cmdPreview_Click()
{
    // Print: opens the print dialog for the current row's clearing.
}

} // namespace dmgclr
