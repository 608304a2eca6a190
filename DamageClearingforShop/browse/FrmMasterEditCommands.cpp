// New and Edit: the browse window's routes into the clearing editor.

#include "browse/FrmMaster.h"

namespace dmgclr {

void FrmMaster::cmdnew_Click()
{
    // New clearing: opens the clearing editor for a new clearing.
}

void FrmMaster::CmdEdit_Click()
{
    // Edit: opens the clearing editor on the current row's clearing.
}

} // namespace dmgclr
