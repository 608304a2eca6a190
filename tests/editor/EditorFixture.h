#pragma once

// The clearing editor's tests: the small shop of ShopFixture with the browse window loaded on
// the shop's clearings.

#include "browse/FrmMaster.h"
#include "editor/frmDamageClearing.h"
#include "editor/frmWriteOff.h"
#include "services/ModuleContext.h"
#include "entry/ModuleForms.h"
#include "base/ComponentRegistry.h"
#include "platform/FlexGrid.h"
#include "platform/ListView.h"
#include "widgets/ModalWindows.h"
#include "base/MsgBox.h"
#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"
#include "services/clsFaultKit.h"

#include "ShopFixture.h"

#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace dmgclr::test {

using namespace Qt::StringLiterals;

// The shop of ShopFixture with the browse window loaded on its clearings.
class EditorFixture : public ShopFixture {
public:
    explicit EditorFixture(std::shared_ptr<Connection> connection = makeFreshDatabase())
        : ShopFixture(std::move(connection))
    {
    }

    ~EditorFixture() override
    {
        moduleForms().unloadWriteOff();
        moduleForms().unloadDamageClearing();
        moduleForms().unloadFrmMaster();
    }

    // The browse window, loaded (and shown, so the editor has its owner on screen).
    FrmMaster &browse()
    {
        FrmMaster &w = moduleForms().frmMaster();
        if (!w.isVisible()) {
            w.show();
            w.activateWindow();
            (void)QTest::qWaitForWindowActive(&w);
        }
        return w;
    }

    // Makes the browse grid's current row the clearing with that number.
    bool selectClearing(const QString &number)
    {
        FlexGrid &grid = browse().flexMaster();
        for (int r = 1; r < grid.rows(); ++r) {
            if (grid.textMatrix(r, 1) == number) {
                grid.setRow(r);
                return true;
            }
        }
        return false;
    }
};

// The row (from 1) of the editor's list holding the item and shipment, 0 when none.
inline int listRow(ListView &list, int item, int shipment)
{
    for (int i = 1; i <= list.itemCount(); ++i)
        if (list.subItem(i, 6) == QString::number(item) && list.subItem(i, 5) == QString::number(shipment))
            return i;
    return 0;
}

} // namespace dmgclr::test
