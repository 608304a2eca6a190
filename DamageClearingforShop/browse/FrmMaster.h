#pragma once

#include <QDialog>

namespace dmgclr {

// The browse window: the shop's clearings of the recent past.
class FrmMaster : public QDialog {
    Q_OBJECT
public:
    explicit FrmMaster(QWidget *parent = nullptr);
};

} // namespace dmgclr
