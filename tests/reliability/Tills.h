#pragma once

// Tills in processes of their own, for the crash and concurrency tests: the test executable
// runs itself again with a command word; the child attaches the module to the shop database
// file made by the parent (EditorFixture's shop, plus more lots) and works its windows
// headless, answering every message box with OK (Yes to a question).

#include "../editor/EditorFixture.h"

#include <QProcess>

#include <cstdio>

namespace dmgclr::test {

// The module's context on the shop database file, as the host sets it for shop 1, user 1.
inline std::shared_ptr<SqliteConnection> attachTill(const QString &path)
{
    auto con = SqliteConnection::openExisting(path);
    resetComponentRegistry();
    ModuleContext &context = moduleContext();
    context = ModuleContext();
    context.adocon = con;
    context.intCompanyID = 1;
    context.intShopID = 1;
    context.intUserID = 1;
    context.dtProcessDate = ProcessDate;
    context.strMsgboxCaption = u"Damage Clearing"_s;
    return con;
}

// The browse window, shown and active.
inline FrmMaster &shownBrowse()
{
    FrmMaster &w = moduleForms().frmMaster();
    if (!w.isVisible()) {
        w.show();
        w.activateWindow();
        (void)QTest::qWaitForWindowActive(&w);
    }
    return w;
}

// Tells the parent a line of progress.
inline void tell(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Every lot's bad stock now plus the write-offs of the clearings in force, against the bad
// stock before any clearing; texts of the lots where they differ or the stock is negative.
inline QStringList invariantBreaches(SqliteConnection &con, const QMap<std::pair<int, int>, double> &before)
{
    QStringList out;
    QMap<std::pair<int, int>, double> now;
    {
        auto rs = con.openNative(u"select itemid, shipmentid, badstock from ShopStock where shopid = 1"_s);
        for (; !rs->eof(); rs->moveNext())
            now[{rs->field(0).toInt(), rs->field(1).toInt()}] = rs->field(2).toDouble();
    }
    QMap<std::pair<int, int>, double> inForce;
    {
        auto rs = con.openNative(
            u"select d.dcditemid, d.dcdShipmentID, sum(d.dcdwriteoffqty) from LOsShopDamageClearingDetails d "
            "join LOsShopDamageClearingHeader h on h.dchclearingid = d.dcdclearingid and h.dchshopid = d.dcdshopid "
            "where h.dchcancelled = 0 and d.dcdshopid = 1 group by d.dcditemid, d.dcdShipmentID"_s);
        for (; !rs->eof(); rs->moveNext())
            inForce[{rs->field(0).toInt(), rs->field(1).toInt()}] = rs->field(2).toDouble();
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const double n = now.value(it.key());
        const double c = inForce.value(it.key());
        if (std::fabs(n + c - it.value()) > 0.0005 || n < -0.0005)
            out << u"lot %1/%2: %3 + %4 != %5"_s.arg(it.key().first).arg(it.key().second).arg(n).arg(c).arg(it.value());
    }
    return out;
}

} // namespace dmgclr::test
