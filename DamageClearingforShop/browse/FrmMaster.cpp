#include "browse/FrmMaster.h"

namespace dmgclr {

FrmMaster::FrmMaster(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmMaster"));
    setWindowTitle(QStringLiteral("Damage Clearance"));
    resize(14400 / 15, 8760 / 15);
}

} // namespace dmgclr
