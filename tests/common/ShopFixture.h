#pragma once

// A small shop without any window: company 1, shop 1 with prefix "DC", user 1 with all
// rights, three items with bad stock on four shipments (item 2 on two of them). The bad
// stock before any clearing is kept, so a test can check the stock invariant: for every item
// and shipment, the bad stock now plus what all clearings in force write off is the bad stock
// before any clearing.

#include "services/ModuleContext.h"
#include "base/ComponentRegistry.h"
#include "services/clsFaultKit.h"

#include "TestDatabase.h"

#include <QMap>
#include <QStringList>

#include <memory>

namespace dmgclr::test {

using namespace Qt::StringLiterals;

inline const QDateTime ProcessDate(QDate(2023, 3, 15), QTime(0, 0));

struct StockRow {
    int item;
    int shipment;
    double bad;
};

// item 1 "Soap" 5 on shipment 10; item 2 "Rice" 10 on shipment 20 and 4 on 21; item 3 "Oil"
// 9 on shipment 30.
inline const QList<StockRow> InitialStock{{1, 10, 5}, {2, 20, 10}, {2, 21, 4}, {3, 30, 9}};

// The module context of a till of company 1, shop 1, user 1 on the process date, working on
// `con`.
inline void setTillContext(const std::shared_ptr<Connection> &con)
{
    ModuleContext &context = moduleContext();
    context.adocon = con;
    context.intCompanyID = 1;
    context.intShopID = 1;
    context.intUserID = 1;
    context.dtProcessDate = ProcessDate;
    context.strMode.clear();
    context.strMsgboxCaption = u"Damage Clearing"_s;
    context.strFunctionRights.clear();
}

class ShopFixture {
public:
    // The database comes with the module's schema: by default a fresh one of the engine the
    // test runs on (the test's init() skips the server run when no server is given).
    explicit ShopFixture(std::shared_ptr<Connection> connection = makeFreshDatabase())
        : con(std::move(connection))
    {
        resetComponentRegistry();
        clsFaultKit::clearRecentErrors();
        setTillContext(con);

        exec(u"insert into aPackageSettings (companyid, InventoryID, stocktransfercontrolacc, IntegerQuantity) "
             "values (1, 1100, 1200, 0)"_s);
        exec(u"insert into ashops (shopid, companyid, shopname, stockWriteoffAccID, DepartmentID) "
             "values (1, 1, 'Main', 1300, 5)"_s);
        exec(u"insert into lousers (userid, shopid, username) values (1, 1, 'Admin')"_s);
        exec(u"insert into aUsers (ShopID, userid, username) values (1, 1, 'Admin')"_s);
        exec(u"insert into louserrights (userid, InterfaceID, FunctionRights) values (1, 1510, 'NEDP')"_s);
        exec(u"insert into LOsSettings (shopid, sNoofBackDays) values (1, 30)"_s);
        exec(u"insert into aFinancialYear (FinancialId, CompanyID, CurFinancialYear) values (1, 1, 0)"_s);
        exec(u"insert into aFinancialYear (FinancialId, CompanyID, CurFinancialYear) values (2, 1, 1)"_s);
        exec(u"insert into aPrefix (CompanyID, shopid, FinancialId, InterfaceID, Prefix) values (1, 1, 2, 1510, 'DC')"_s);
        exec(u"insert into aPrefix (CompanyID, shopid, FinancialId, InterfaceID, Prefix) values (1, 1, 1, 1510, 'OLD')"_s);
        exec(u"insert into atables (tableid, tablename) values (2, 'LOsShopDamageClearingHeader')"_s);
        for (const QString &header : {u"Clearing ID"_s, u"Clearing No"_s, u"Clearing Date"_s, u"Done By"_s, u"Cancelled"_s})
            exec(u"insert into atablecolumns (tableid, columnheader, columnname) values (2, ?, 'x')"_s, {header});
        exec(u"insert into aUnit (UnitId, UnitCode, UnitName) values (1, 'PCS', 'Pieces')"_s);
        exec(u"insert into aItem (itemid, itemcode, itemname, UnitsId) values (1, 'I1', 'Soap', 1)"_s);
        exec(u"insert into aItem (itemid, itemcode, itemname, UnitsId) values (2, 'I2', 'Rice', 1)"_s);
        exec(u"insert into aItem (itemid, itemcode, itemname, UnitsId) values (3, 'I3', 'Oil', 1)"_s);
        for (const StockRow &s : InitialStock)
            setStock(s.item, s.shipment, s.bad);
    }

    virtual ~ShopFixture() { resetComponentRegistry(); }
    ShopFixture(const ShopFixture &) = delete;
    ShopFixture &operator=(const ShopFixture &) = delete;

    void exec(const QString &sql, const QVariantList &params = {}) { con->execute(sql, params); }

    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        auto rs = con->open(sql, CursorType::ForwardOnly, LockType::ReadOnly, params);
        return rs->eof() ? QVariant() : rs->field(0);
    }

    void setStock(int item, int shipment, double bad)
    {
        exec(u"delete from ShopStock where shopid = 1 and itemid = ? and shipmentid = ?"_s, {item, shipment});
        exec(u"insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) values (1, ?, ?, 0, ?)"_s,
             {item, shipment, bad});
        m_before[{item, shipment}] = bad;
    }

    // Where the invariant fails, one text per item and shipment; empty when it holds.
    QStringList invariantBreaches()
    {
        QStringList out;
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it) {
            const auto [item, shipment] = it.key();
            const double now = value(u"select badstock from ShopStock where shopid=1 and itemid=? and shipmentid=?"_s,
                                     {item, shipment}).toDouble();
            const double cleared =
                value(u"select coalesce(sum(d.dcdwriteoffqty), 0) from LOsShopDamageClearingDetails d "
                      "join LOsShopDamageClearingHeader h on h.dchclearingid = d.dcdclearingid and h.dchshopid = d.dcdshopid "
                      "where h.dchcancelled = 0 and d.dcdshopid = 1 and d.dcditemid = ? and d.dcdShipmentID = ?"_s,
                      {item, shipment}).toDouble();
            if (qAbs(now + cleared - it.value()) > 0.0005 || now < -0.0005)
                out << u"item %1 shipment %2: now %3 + cleared %4 != %5"_s.arg(item).arg(shipment).arg(now).arg(cleared).arg(it.value());
        }
        return out;
    }

    std::shared_ptr<Connection> con;

private:
    QMap<std::pair<int, int>, double> m_before;
};

} // namespace dmgclr::test
