#include "entry/ModuleForms.h"

#include "browse/FrmMaster.h"
#include "editor/frmDamageClearing.h"
#include "editor/frmWriteOff.h"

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

frmDamageClearing &ModuleForms::damageClearing()
{
    if (!m_damageClearing)
        m_damageClearing = new frmDamageClearing();
    return *m_damageClearing;
}

frmDamageClearing *ModuleForms::loadedDamageClearing() const
{
    return m_damageClearing;
}

void ModuleForms::unloadDamageClearing()
{
    delete m_damageClearing.data();
}

frmWriteOff &ModuleForms::writeOff()
{
    if (!m_writeOff)
        m_writeOff = new frmWriteOff();
    return *m_writeOff;
}

frmWriteOff *ModuleForms::loadedWriteOff() const
{
    return m_writeOff;
}

void ModuleForms::unloadWriteOff()
{
    delete m_writeOff.data();
}

ModuleForms &moduleForms()
{
    thread_local ModuleForms forms;
    return forms;
}

} // namespace dmgclr
