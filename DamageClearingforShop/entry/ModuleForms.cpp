/*
 * Routes each window accessor of ModuleForms to that window's own static slot: the plain accessor
 * loads the window (creating it when needed) and returns it, the loaded one returns it only while
 * it is already loaded, and the unload one drops it. moduleForms hands out the single instance
 * these calls go through.
 */
#include "entry/ModuleForms.h"

#include "browse/FrmMaster.h"
#include "browse/frmcancelreason.h"
#include "editor/frmDamageClearing.h"
#include "editor/frmWriteOff.h"
#include "printing/frmPrint.h"

namespace dmgclr {

FrmMaster &ModuleForms::frmMaster() { return FrmMaster::slot().load(); }
FrmMaster *ModuleForms::loadedFrmMaster() const { return FrmMaster::slot().loaded(); }
void ModuleForms::unloadFrmMaster() { FrmMaster::slot().unload(); }

// Loading goes through FrmMaster::cancelReasonWindow, while the query and the unload below use
// frmcancelreason's own slot directly.
frmcancelreason &ModuleForms::frmCancelReason() { return FrmMaster::cancelReasonWindow(); }
frmcancelreason *ModuleForms::loadedFrmCancelReason() const { return frmcancelreason::slot().loaded(); }
void ModuleForms::unloadFrmCancelReason() { frmcancelreason::slot().unload(); }

dmgclr::frmPrint &ModuleForms::frmPrint(QWidget *owner) { return dmgclr::frmPrint::slot().load(owner); }
dmgclr::frmPrint *ModuleForms::loadedFrmPrint() const { return dmgclr::frmPrint::slot().loaded(); }
// Unlike the other windows, the print dialog is unloaded with unloadLater rather than unload.
void ModuleForms::unloadFrmPrint() { dmgclr::frmPrint::slot().unloadLater(); }

frmDamageClearing &ModuleForms::damageClearing(const ClearingRef &clearing)
{
    // The clearing given is passed on to the slot's load.
    return frmDamageClearing::slot().load(clearing);
}
frmDamageClearing *ModuleForms::loadedDamageClearing() const { return frmDamageClearing::slot().loaded(); }
void ModuleForms::unloadDamageClearing() { frmDamageClearing::slot().unload(); }

frmWriteOff &ModuleForms::writeOff() { return frmWriteOff::slot().load(); }
frmWriteOff *ModuleForms::loadedWriteOff() const { return frmWriteOff::slot().loaded(); }
void ModuleForms::unloadWriteOff() { frmWriteOff::slot().unload(); }

ModuleForms &moduleForms()
{
    // A function-local static, built on the first call; ModuleForms holds no state of its own, so
    // this one instance serves every caller.
    static ModuleForms forms;
    return forms;
}

} // namespace dmgclr
