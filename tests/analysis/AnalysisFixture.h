#pragma once

// Three shops of company 1 and one of company 2, three items, three reasons (one needs a
// note, one retired) and clearings on the edges of the first quarter of 2026, so that every
// total of the loss analysis is known by hand:
//
//   id shop date                 state      lines (item/shipment qty reason)        unit cost
//   1  1    2026-01-01 00:00:00  in force   1/10 2 TRANSIT; 2/20 1 (clearing: OTHER) 2.2; 5.5
//   2  2    2026-03-31 23:59:59  in force   3/30 3 none                              10
//   3  1    2026-04-01 00:00:00  in force   1/10 100 (after the range)
//   4  1    2025-12-31 23:59:59  in force   1/10 100 (before the range)
//   5  3    2026-02-15 10:00:00  cancelled  2/20 7
//   6  3    2026-02-10 09:00:00  in force   2/20 4 TRANSIT; 1/11 1 TRANSIT           7.5; 3
//   7  1    2026-02-20 12:00:00  in force   3/30 1, saved without reasons or values  11 (today's)
//
// Shop 1 raises costs by 10 %, shop 2 has no percentage, shop 3 raises them by 50 %.
// User 1 sees shops 1, 2 and 3; user 2 sees shop 1 (and shop 4 of the other company).

#include "analysis/ClearingLines.h"
#include "analysis/DamageReasons.h"

#include "TestDatabase.h"

namespace dmgclr::test {

using namespace Qt::StringLiterals;

struct FixtureLine {
    int item;
    int shipment;
    double qty;
    std::optional<qint32> reason;
    QString note;
};

class AnalysisFixture {
public:
    enum Reason : qint32 { Transit = 1, Other = 2, OldReason = 3 };

    explicit AnalysisFixture(std::shared_ptr<Connection> connection) : con(std::move(connection)) {}

    std::shared_ptr<Connection> con;

    void exec(const QString &sql, const QVariantList &params = {}) { con->execute(sql, params); }

    void masters()
    {
        const QString shop = u"insert into ashops (shopid, companyid, shopname, DepartmentID, RevisedCostPricePercent) "
                             "values (?, ?, ?, ?, ?)"_s;
        exec(shop, {1, 1, u"Deira"_s, 10, 10.0});
        exec(shop, {2, 1, u"Karama, \"Main\""_s, 20, QVariant()});
        exec(shop, {3, 1, u"Sharjah"_s, 10, 50.0});
        exec(shop, {4, 2, u"Other company"_s, 30, 0.0});
        const QString dep = u"insert into aDepartmentMaster (DepartmentID, CompanyID, departmentname, depcurrencyid) "
                            "values (?, ?, ?, 1)"_s;
        exec(dep, {10, 1, u"Grocery"_s});
        exec(dep, {20, 1, u"Household"_s});
        exec(dep, {30, 2, u"Elsewhere"_s});
        exec(u"insert into aUnit (UnitId, UnitCode, UnitName) values (1, 'PCS', 'Pieces')"_s);
        const QString item = u"insert into aItem (itemid, itemcode, itemname, UnitsId, itemrate) values (?, ?, ?, 1, ?)"_s;
        exec(item, {1, u"SOAP"_s, u"Soap"_s, 2.0});
        exec(item, {2, u"RICE"_s, u"Rice"_s, 5.0});
        exec(item, {3, u"OIL"_s, u"Oil, Sunflower"_s, 10.0});
        const QString user = u"insert into lousers (userid, shopid, username) values (?, ?, ?)"_s;
        for (int s : {1, 2, 3})
            exec(user, {1, s, u"Admin"_s});
        exec(user, {2, 1, u"Ravi"_s});
        exec(user, {2, 4, u"Ravi"_s});

        analysis::DamageReason r;
        r.code = u"TRANSIT"_s;
        r.text = u"Broken in transit"_s;
        QCOMPARE(analysis::addReason(*con, 1, r), qint32(Transit));
        r.code = u"OTHER"_s;
        r.text = u"Other"_s;
        r.noteRequired = true;
        QCOMPARE(analysis::addReason(*con, 1, r), qint32(Other));
        r.code = u"OLD"_s;
        r.text = u"Old reason"_s;
        r.noteRequired = false;
        r.retired = true;
        QCOMPARE(analysis::addReason(*con, 1, r), qint32(OldReason));
    }

    // A clearing's header and detail rows as the save writes them; with reasons (the
    // clearing's own and the lines') stored through saveClearingReasons unless withReasons
    // is false.
    void clearing(int id, int shop, const QDateTime &when, bool cancelled, const QList<FixtureLine> &lines,
                  std::optional<qint32> clearingReason = {}, const QString &clearingNote = {}, bool withReasons = true)
    {
        exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
             "dchclearingdoneby, dchRemarks, dchcancelled) values (?, ?, ?, ?, 'Tester', 'Fixture', ?)"_s,
             {id, u"DC%1"_s.arg(id), shop, when, cancelled ? 1 : 0});
        analysis::ClearingReasons reasons;
        reasons.reasonId = clearingReason;
        reasons.note = clearingNote;
        for (const FixtureLine &l : lines) {
            exec(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                 "dcdAvailableQty, dcdwriteoffqty) values (?, ?, ?, ?, ?, ?)"_s,
                 {id, shop, l.item, l.shipment, l.qty, l.qty});
            analysis::LineReason line;
            line.itemId = l.item;
            line.shipmentId = l.shipment;
            line.reasonId = l.reason;
            line.note = l.note;
            line.writeOffQty = l.qty;
            reasons.lines.append(line);
        }
        if (withReasons)
            analysis::saveClearingReasons(*con, 1, id, shop, reasons);
    }

    void quarter()
    {
        masters();
        auto at = [](int y, int m, int d, int h, int mi, int s) { return QDateTime(QDate(y, m, d), QTime(h, mi, s)); };
        clearing(1, 1, at(2026, 1, 1, 0, 0, 0), false, {{1, 10, 2, Transit, {}}, {2, 20, 1, {}, {}}}, Other,
                 u"Flooded store room"_s);
        clearing(2, 2, at(2026, 3, 31, 23, 59, 59), false, {{3, 30, 3, {}, {}}});
        clearing(3, 1, at(2026, 4, 1, 0, 0, 0), false, {{1, 10, 100, Transit, {}}});
        clearing(4, 1, at(2025, 12, 31, 23, 59, 59), false, {{1, 10, 100, Transit, {}}});
        clearing(5, 3, at(2026, 2, 15, 10, 0, 0), true, {{2, 20, 7, Transit, {}}});
        clearing(6, 3, at(2026, 2, 10, 9, 0, 0), false, {{2, 20, 4, Transit, {}}, {1, 11, 1, Transit, {}}});
        clearing(7, 1, at(2026, 2, 20, 12, 0, 0), false, {{3, 30, 1, {}, {}}}, {}, {}, false);
    }
};

} // namespace dmgclr::test
