#pragma once

// A small back office in memory for the browse window's tests: one company, shop 1 with its
// settings and user 1 with the module's rights, the clearing table's catalogue entries, and
// helpers that add clearings, close dates and settings. The process date is 15 March 2023.

#include "browse/FrmMaster.h"
#include "services/ModuleContext.h"
#include "base/ComponentRegistry.h"
#include "platform/FlexGrid.h"
#include "base/MsgBox.h"
#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"
#include "services/clsFaultKit.h"

#include "ShopFixture.h"

#include <QApplication>
#include <QDateTime>
#include <QStringList>
#include <QTest>
#include <QVariantList>

#include <memory>

namespace dmgclr::test {

using namespace Qt::StringLiterals;

// The catalogue of the clearing table as the suite ships it: the hidden id, then the four
// columns the grid shows.
inline const QStringList ClearingHeaders{u"Clearing ID"_s, u"Clearing No"_s, u"Clearing Date"_s, u"Done By"_s,
                                         u"Cancelled"_s};

class BrowseFixture {
public:
    explicit BrowseFixture(const QString &rights = u"NEDP"_s, int backDays = 30)
        : con(SqliteConnection::openInMemory())
    {
        migrateSchema(*con);
        resetComponentRegistry();
        clsFaultKit::clearRecentErrors();
        clearUnhandledMessageBoxes();
        setTillContext(con);

        exec(u"insert into aPackageSettings (companyid, InventoryID, stocktransfercontrolacc, IntegerQuantity) "
             "values (1, 1100, 1200, 0)"_s);
        exec(u"insert into lousers (userid, shopid, username) values (1, 1, 'Admin')"_s);
        if (!rights.isNull())
            exec(u"insert into louserrights (userid, InterfaceID, FunctionRights) values (1, 1510, ?)"_s, {rights});
        exec(u"insert into LOsSettings (shopid, sNoofBackDays) values (1, ?)"_s, {backDays});
        exec(u"insert into atables (tableid, tablename) values (1, 'aItem')"_s);
        exec(u"insert into atablecolumns (tableid, columnheader, columnname) values (1, 'Item Code', 'itemcode')"_s);
        exec(u"insert into atables (tableid, tablename) values (2, 'LOsShopDamageClearingHeader')"_s);
        setCatalogue(ClearingHeaders);
    }

    ~BrowseFixture() { resetComponentRegistry(); }

    void exec(const QString &sql, const QVariantList &params = {}) { con->execute(sql, params); }

    // The clearing table's catalogue entries, in column order.
    void setCatalogue(const QStringList &headers)
    {
        exec(u"delete from atablecolumns where tableid = 2"_s);
        for (const QString &header : headers)
            exec(u"insert into atablecolumns (tableid, columnheader, columnname) values (2, ?, 'x')"_s, {header});
    }

    void addClearing(int id, const QString &number, const QDateTime &date, const QString &doneBy = u"Admin"_s,
                     bool cancelled = false, int shopId = 1)
    {
        exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
             "dchclearingdoneby, dchRemarks, dchcancelled) values (?, ?, ?, ?, ?, 'Remarks', ?)"_s,
             {id, number, shopId, date, doneBy, cancelled ? 1 : 0});
    }

    void setCloseDate(const QVariant &date, int shopId = 1)
    {
        exec(u"insert into ashopclosedate (shopid, closedate) values (?, ?)"_s, {shopId, date});
    }

    std::shared_ptr<SqliteConnection> con;
};

inline QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// "window/routine" of every error reported since the fixture was made.
inline QStringList reportedRoutines()
{
    QStringList out;
    for (const TrackedError &e : clsFaultKit::recentErrors())
        out.append(e.formName + u'/' + e.routineName);
    return out;
}

inline QList<qint32> reportedNumbers()
{
    QList<qint32> out;
    for (const TrackedError &e : clsFaultKit::recentErrors())
        out.append(e.number);
    return out;
}

// Column c of every data row, top to bottom.
inline QStringList column(const FlexGrid &grid, int c)
{
    QStringList out;
    for (int r = 1; r < grid.rows(); ++r)
        out.append(grid.textMatrix(r, c));
    return out;
}

// Shows the window and lets it become the active window (its activation runs).
inline bool showActive(FrmMaster &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace dmgclr::test
