#include "entry/ModuleForms.h"

#include "browse/FrmMaster.h"

namespace dmgclr {

FrmMaster &ModuleForms::frmMaster()
{
    if (!m_frmMaster)
        m_frmMaster = new FrmMaster();
    return *m_frmMaster;
}

void ModuleForms::unloadFrmMaster()
{
    delete m_frmMaster.data();
}

ModuleForms &moduleForms()
{
    thread_local ModuleForms forms;
    return forms;
}

} // namespace dmgclr
