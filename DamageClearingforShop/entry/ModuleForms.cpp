#include "entry/ModuleForms.h"

#include "browse/FrmMaster.h"
#include "browse/frmcancelreason.h"
#include "printing/frmPrint.h"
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

FrmMaster *ModuleForms::loadedFrmMaster() const
{
    return m_frmMaster.data();
}

frmcancelreason &ModuleForms::frmCancelReason()
{
    if (!m_frmCancelReason)
        m_frmCancelReason = new frmcancelreason();
    return *m_frmCancelReason;
}

frmcancelreason *ModuleForms::loadedFrmCancelReason() const
{
    return m_frmCancelReason;
}

void ModuleForms::unloadFrmCancelReason()
{
    delete m_frmCancelReason.data();
}

dmgclr::frmPrint &ModuleForms::frmPrint(QWidget *owner)
{
    if (!m_frmPrint)
        m_frmPrint = new dmgclr::frmPrint(owner);
    return *m_frmPrint;
}

dmgclr::frmPrint *ModuleForms::loadedFrmPrint() const
{
    return m_frmPrint.data();
}

void ModuleForms::unloadFrmPrint()
{
    dmgclr::frmPrint *dialog = m_frmPrint.data();
    m_frmPrint.clear();
    if (dialog) {
        dialog->hide();
        dialog->deleteLater();
    }
}

frmDamageClearing &ModuleForms::damageClearing(const ClearingRef &clearing)
{
    if (!m_damageClearing)
        m_damageClearing = new frmDamageClearing(clearing);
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
