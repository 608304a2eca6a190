#pragma once

#include "clearing/Clearing.h"

class QWidget;

namespace dmgclr {

class FrmMaster;
class frmcancelreason;
class frmPrint;
class frmDamageClearing;
class frmWriteOff;

// The module's windows in one place, for the public class and for code that drives the
// module from outside (tests, scripts): a window is created on first use and loaded again
// each time it is shown after an unload. Each window keeps its own slot (WindowSlot), one
// per thread like the module context; this is a view of those slots.
class ModuleForms {
public:
    FrmMaster &frmMaster();
    // The browse window if it is loaded, else nullptr.
    FrmMaster *loadedFrmMaster() const;
    void unloadFrmMaster();

    // The reason window of a cancellation: loaded (created) on first use after an unload.
    frmcancelreason &frmCancelReason();
    frmcancelreason *loadedFrmCancelReason() const;
    void unloadFrmCancelReason();

    // The print dialog, loaded (created, which runs its load) on first use, owned by owner.
    dmgclr::frmPrint &frmPrint(QWidget *owner = nullptr);
    dmgclr::frmPrint *loadedFrmPrint() const;
    // Unloads the print dialog (it goes away once control returns to the event loop).
    void unloadFrmPrint();

    // The clearing editor: created (and so loaded) on first use after an unload, on the
    // clearing given (a new one when its id is 0).
    frmDamageClearing &damageClearing(const ClearingRef &clearing = {});
    frmDamageClearing *loadedDamageClearing() const;
    void unloadDamageClearing();

    // The write-off dialog, likewise.
    frmWriteOff &writeOff();
    frmWriteOff *loadedWriteOff() const;
    void unloadWriteOff();
};

ModuleForms &moduleForms();

} // namespace dmgclr
