#pragma once

#include "clearing/Clearing.h"

#include <QPointer>

class QWidget;

namespace dmgclr {

class FrmMaster;
class frmcancelreason;
class frmPrint;
class frmDamageClearing;
class frmWriteOff;

// The module's window instances: a window is created on first use and loaded again each
// time it is shown after an unload. One set per thread, like the module context.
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

private:
    QPointer<FrmMaster> m_frmMaster;
    QPointer<frmcancelreason> m_frmCancelReason;
    QPointer<dmgclr::frmPrint> m_frmPrint;
    QPointer<frmDamageClearing> m_damageClearing;
    QPointer<frmWriteOff> m_writeOff;
};

ModuleForms &moduleForms();

} // namespace dmgclr
