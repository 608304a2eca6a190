#pragma once

#include <QPointer>

namespace dmgclr {

class FrmMaster;
class frmDamageClearing;
class frmWriteOff;

// The module's window instances: a window is created on first use and loaded again each
// time it is shown after an unload. One set per thread, like the module context.
class ModuleForms {
public:
    FrmMaster &frmMaster();
    // The browse window if it is loaded, else nullptr (other windows read its grid).
    FrmMaster *loadedFrmMaster() const { return m_frmMaster; }
    void unloadFrmMaster();

    // The clearing editor: created (and so loaded) on first use after an unload.
    frmDamageClearing &damageClearing();
    frmDamageClearing *loadedDamageClearing() const;
    void unloadDamageClearing();

    // The write-off dialog, likewise.
    frmWriteOff &writeOff();
    frmWriteOff *loadedWriteOff() const;
    void unloadWriteOff();

private:
    QPointer<FrmMaster> m_frmMaster;
    QPointer<frmDamageClearing> m_damageClearing;
    QPointer<frmWriteOff> m_writeOff;
};

ModuleForms &moduleForms();

} // namespace dmgclr
