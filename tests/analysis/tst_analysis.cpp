// Damage reasons, frozen line values and the loss analysis, on both databases.

#include "AnalysisFixture.h"

#include "analysis/LossAnalysis.h"
#include "report/ClearingReport.h"
#include "services/ModuleContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

using namespace dmgclr;
using namespace dmgclr::analysis;
using namespace dmgclr::test;
using namespace Qt::StringLiterals;

namespace {

bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// Reads the first column of the first row as a double, and a query with no row gives 0.0. The
// recordset is closed before returning.
double sqlNumber(Connection &con, const QString &sql, const QVariantList &params = {})
{
    auto rs = con.open(sql, CursorType::ForwardOnly, LockType::ReadOnly, params);
    const double v = rs->eof() ? 0.0 : rs->field(0).toDouble();
    rs->close();
    return v;
}

// The fixture's first quarter, from its first day to its last, for company 1 and shops 1 to 3
// unless the caller passes another list, such as an empty one or one user's visible shops.
AnalysisQuery firstQuarter(Grouping grouping, QList<qint32> shops = {1, 2, 3})
{
    AnalysisQuery q;
    q.companyId = 1;
    q.shopIds = std::move(shops);
    q.from = QDate(2026, 1, 1);
    q.to = QDate(2026, 3, 31);
    q.grouping = grouping;
    return q;
}

} // namespace

// Each test builds its rows through AnalysisFixture on m_db, so the expected numbers can be traced
// to the fixture's table.
class TestAnalysis : public QObject {
    Q_OBJECT

    std::shared_ptr<Connection> m_db;

private slots:
    // QtTest calls init before every test function and every data row. The tests expect no rows
    // left from earlier runs, as badReasonsRefused shows by checking at its end that no reason
    // exists.
    void init()
    {
        DMGCLR_FRESH_DATABASE(m_db);
    }

    void reasonsStoredAndRetired()
    {
        AnalysisFixture f(m_db);
        f.masters();
        // Retired reasons are left out of the choice, never out of the list.
        QList<DamageReason> offered = loadReasons(*m_db, 1, false);
        // Of the fixture's three reasons, only the two not retired are offered. The expected
        // order, OTHER before TRANSIT, follows their codes rather than their texts.
        QCOMPARE(offered.size(), 2);
        QCOMPARE(offered[0].code, u"OTHER"_s);
        QVERIFY(offered[0].noteRequired);
        QCOMPARE(offered[1].text, u"Broken in transit"_s);
        // With retired reasons included, all three come back, and company 2 has none of its own.
        QCOMPARE(loadReasons(*m_db, 1, true).size(), 3);
        QVERIFY(loadReasons(*m_db, 2, true).isEmpty());

        // A code is unique in its company, without regard to case; other companies may use it.
        DamageReason dup;
        dup.code = u"transit"_s;
        dup.text = u"Again"_s;
        QVERIFY(checkReason(*m_db, 1, dup).contains(u"already used"_s));
        QVERIFY_THROWS_EXCEPTION(ModuleError, addReason(*m_db, 1, dup));
        // Company 2 had no reasons, so its first one gets id 1: the expected result has ids
        // counting per company.
        QCOMPARE(addReason(*m_db, 2, dup), qint32(1));

        // Retiring and bringing back; texts with quotes travel as they are.
        auto transit = findReason(*m_db, 1, AnalysisFixture::Transit);
        QVERIFY(transit);
        transit->retired = true;
        transit->text = u"Broken in transit (O'Brien's van)"_s;
        // After TRANSIT is retired, only OTHER stays offered. The text with apostrophes must read
        // back unchanged, and the retired flag must be set.
        updateReason(*m_db, 1, *transit);
        QCOMPARE(loadReasons(*m_db, 1, false).size(), 1);
        QCOMPARE(findReason(*m_db, 1, AnalysisFixture::Transit)->text, u"Broken in transit (O'Brien's van)"_s);
        QVERIFY(findReason(*m_db, 1, AnalysisFixture::Transit)->retired);

        // Never deleted: the database refuses it.
        QVERIFY_THROWS_EXCEPTION(ModuleError, m_db->execute(u"delete from LOsDamageReason where reasonid = 1"_s));
        // The refused delete leaves all three reasons in place.
        QCOMPARE(loadReasons(*m_db, 1, true).size(), 3);
    }

    void badReasonsRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // A code of blanks only counts as missing.
        QTest::newRow("no code") << u"  "_s << u"Text"_s << u"Enter the reason's code."_s;
        QTest::newRow("no text") << u"X"_s << u""_s << u"Enter the reason's text."_s;
        // Eleven characters is one over the code's limit of 10, and 61 is one over the text's
        // limit of 60.
        QTest::newRow("long code") << u"ABCDEFGHIJK"_s << u"Text"_s << u"The reason's code may hold at most 10 characters."_s;
        QTest::newRow("long text") << u"X"_s << QString(61, u'x') << u"The reason's text may hold at most 60 characters."_s;
    }
    void badReasonsRefused()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(QString, message);
        DamageReason r;
        r.code = code;
        r.text = text;
        // checkReason and the exception thrown by addReason must carry the same text, and no
        // refused reason may be stored.
        QCOMPARE(checkReason(*m_db, 1, r), message);
        try {
            addReason(*m_db, 1, r);
            QFAIL("an unacceptable reason was stored");
        } catch (const ModuleError &e) {
            QCOMPARE(e.description(), message);
        }
        QVERIFY(loadReasons(*m_db, 1, true).isEmpty());
    }

    void lineReasonsReadBack()
    {
        AnalysisFixture f(m_db);
        f.quarter();
        const ClearingReasons a = loadClearingReasons(*m_db, 1, 1);
        QCOMPARE(a.reasonId, std::optional<qint32>(AnalysisFixture::Other));
        QCOMPARE(a.note, u"Flooded store room"_s);
        QCOMPARE(a.lines.size(), 2);
        QCOMPARE(a.lines[0].itemId, 1);
        QCOMPARE(a.effectiveReason(a.lines[0]), std::optional<qint32>(AnalysisFixture::Transit));
        QCOMPARE(a.lines[1].reasonId, std::nullopt);
        // The rice line has no reason of its own, so it takes the clearing's reason, Other.
        QCOMPARE(a.effectiveReason(a.lines[1]), std::optional<qint32>(AnalysisFixture::Other));
        QVERIFY(near(*a.lines[0].unitCost, 2.2));
        QVERIFY(near(*a.lines[1].unitCost, 5.5));
        QVERIFY(near(clearingValue(*m_db, 1, a), 9.9));

        // A clearing saved without reasons reads as "Not given", valued at today's cost.
        const ClearingReasons g = loadClearingReasons(*m_db, 7, 1);
        QCOMPARE(g.lines.size(), 1);
        QCOMPARE(g.reasonId, std::nullopt);
        QCOMPARE(g.effectiveReason(g.lines[0]), std::nullopt);
        QVERIFY(!g.lines[0].unitCost);
        QVERIFY(near(clearingValue(*m_db, 1, g), 11.0));
    }

    void noteRule_data()
    {
        QTest::addColumn<int>("lineReason");      // 0: none
        QTest::addColumn<QString>("lineNote");
        QTest::addColumn<int>("clearingReason");  // 0: none
        QTest::addColumn<QString>("clearingNote");
        QTest::addColumn<QString>("message");
        const QString refused = u"Line 2 (Rice): the reason \"Other\" needs a note."_s;
        // A note of blanks only counts as no note.
        QTest::newRow("own reason, no note") << int(AnalysisFixture::Other) << u"  "_s << 0 << u""_s << refused;
        QTest::newRow("own reason, note") << int(AnalysisFixture::Other) << u"Torn bag"_s << 0 << u""_s << u""_s;
        QTest::newRow("clearing's reason, no note") << 0 << u""_s << int(AnalysisFixture::Other) << u""_s << refused;
        QTest::newRow("clearing's reason and note") << 0 << u""_s << int(AnalysisFixture::Other) << u"Flood"_s << u""_s;
        // A line with its own reason needs its own note. The clearing's note serves only the lines
        // that fall back to the clearing's reason.
        QTest::newRow("clearing's note does not serve the line's own reason")
            << int(AnalysisFixture::Other) << u""_s << int(AnalysisFixture::Transit) << u"Flood"_s << refused;
        // A retired reason is still accepted on a line.
        QTest::newRow("retired reason still names old lines") << int(AnalysisFixture::OldReason) << u""_s << 0 << u""_s << u""_s;
        QTest::newRow("unknown reason") << 99 << u""_s << 0 << u""_s
                                        << u"Line 2 (Rice): its reason no longer exists; choose another."_s;
    }
    void noteRule()
    {
        QFETCH(int, lineReason);
        QFETCH(QString, lineNote);
        QFETCH(int, clearingReason);
        QFETCH(QString, clearingNote);
        QFETCH(QString, message);
        AnalysisFixture f(m_db);
        f.masters();
        // Stored with reasons, so before the checked save LOsShopDamageClearingLine holds exactly
        // one row for clearing 1, the soap line.
        f.clearing(1, 1, QDateTime(QDate(2026, 1, 5), QTime(10, 0)), false, {{1, 10, 1, {}, {}}});
        const ClearingReasons before = loadClearingReasons(*m_db, 1, 1);

        ClearingReasons r;
        if (clearingReason)
            r.reasonId = clearingReason;
        r.note = clearingNote;
        LineReason soap;
        soap.itemId = 1;
        soap.shipmentId = 10;
        soap.itemText = u"Soap"_s;
        // Soap keeps TRANSIT, which needs no note, so only the rice line can cause a refusal.
        soap.reasonId = AnalysisFixture::Transit;
        soap.writeOffQty = 1;
        LineReason rice;
        rice.itemId = 2;
        rice.shipmentId = 20;
        rice.itemText = u"Rice"_s;
        if (lineReason)
            rice.reasonId = lineReason;
        rice.note = lineNote;
        rice.writeOffQty = 1;
        r.lines = {soap, rice};

        // checkNotes and saveClearingReasons must agree: either both accept, or the save throws
        // the same message.
        QCOMPARE(checkNotes(*m_db, 1, r), message);
        if (message.isEmpty()) {
            saveClearingReasons(*m_db, 1, 1, 1, r);
            QCOMPARE(sqlNumber(*m_db, u"select count(*) from LOsShopDamageClearingLine where dclclearingid = 1"_s), 2.0);
        } else {
            try {
                saveClearingReasons(*m_db, 1, 1, 1, r);
                QFAIL("a line without its required note was saved");
            } catch (const ModuleError &e) {
                QCOMPARE(e.description(), message);
            }
            // Nothing of the refused save was written.
            const ClearingReasons after = loadClearingReasons(*m_db, 1, 1);
            QCOMPARE(after.lines.size(), before.lines.size());
            QCOMPARE(after.reasonId, before.reasonId);
            QCOMPARE(sqlNumber(*m_db, u"select count(*) from LOsShopDamageClearingLine where dclclearingid = 1"_s), 1.0);
        }
    }

    void valuesFrozenRevaluedAndKept()
    {
        AnalysisFixture f(m_db);
        f.quarter();
        // Costs change after the save: history keeps its value.
        m_db->execute(u"update aItem set itemrate = 4 where itemid in (1, 2)"_s);
        m_db->execute(u"update ashops set RevisedCostPricePercent = 0 where shopid = 1"_s);
        ClearingReasons a = loadClearingReasons(*m_db, 1, 1);
        // The frozen 9.9 stays. Shop 1's analysis adds clearing 7 at today's cost, 10 × 1 instead
        // of 11, which is written as 11 × 10 / 11.
        QVERIFY(near(clearingValue(*m_db, 1, a), 9.9));
        QVERIFY(near(runAnalysis(*m_db, firstQuarter(Grouping::Shop, {1})).totalValue, 9.9 + 11.0 * 10 / 11));

        // An edit: the soap line's quantity changes (valued again at today's cost, 4), the
        // rice line stays (its frozen 5.5 kept).
        m_db->execute(u"update LOsShopDamageClearingDetails set dcdAvailableQty = 3, dcdwriteoffqty = 3 "
                      "where dcdclearingid = 1 and dcditemid = 1"_s);
        a.lines[0].writeOffQty = 3;
        // The soap quantity now differs from the stored one, so its frozen cost no longer holds,
        // while rice's does: 3 × 4 + 5.5 = 17.5.
        QVERIFY(!a.lines[0].frozenCostHolds());
        QVERIFY(a.lines[1].frozenCostHolds());
        QVERIFY(near(clearingValue(*m_db, 1, a), 3 * 4.0 + 5.5));
        saveClearingReasons(*m_db, 1, 1, 1, a);
        const ClearingReasons edited = loadClearingReasons(*m_db, 1, 1);
        // Saving freezes soap at the new cost of 4 and keeps rice at 5.5.
        QVERIFY(near(*edited.lines[0].unitCost, 4.0));
        QVERIFY(near(*edited.lines[1].unitCost, 5.5));
        QCOMPARE(edited.effectiveReason(edited.lines[0]), std::optional<qint32>(AnalysisFixture::Transit));

        // Cancelling marks the header only: reasons and frozen values stay as they were.
        m_db->execute(u"update LOsShopDamageClearingHeader set dchcancelled = 1, dchCancelledRemarks = 'x' where dchclearingid = 1"_s);
        m_db->execute(u"update aItem set itemrate = 100"_s);
        const ClearingReasons cancelled = loadClearingReasons(*m_db, 1, 1);
        QCOMPARE(cancelled.reasonId, edited.reasonId);
        QCOMPARE(cancelled.note, edited.note);
        // The rate of 100 is ignored because both lines carry frozen costs, so the value stays
        // 17.5.
        QVERIFY(near(clearingValue(*m_db, 1, cancelled), 3 * 4.0 + 5.5));
    }

    // A line listed twice (stored before or new) is written once; a stored line left out goes.
    void linesListedTwiceAreWrittenOnce()
    {
        AnalysisFixture f(m_db);
        f.quarter();
        const ClearingReasons stored = loadClearingReasons(*m_db, 1, 1);
        QCOMPARE(stored.lines.size(), 2);
        LineReason fresh = stored.lines[1];
        // The rice line moves to shipment 1020 (20 + 1000) and loses its cost, so it counts as a
        // new line.
        fresh.shipmentId += 1000;
        fresh.unitCost.reset();
        ClearingReasons edited = stored;
        // Soap and the moved rice line are each listed twice, and the stored rice line at shipment
        // 20 is left out.
        edited.lines = {stored.lines[0], fresh, stored.lines[0], fresh};
        saveClearingReasons(*m_db, 1, 1, 1, edited);
        const ClearingReasons after = loadClearingReasons(*m_db, 1, 1);
        // Only two rows remain: soap once and shipment 1020 once, with the row for shipment 20
        // deleted.
        QCOMPARE(after.lines.size(), 2);
        QCOMPARE(sqlNumber(*m_db, u"select count(*) from LOsShopDamageClearingLine where dclclearingid = 1 "
                                  "and dclShipmentID = ?"_s, {fresh.shipmentId}), 1.0);
        QCOMPARE(sqlNumber(*m_db, u"select count(*) from LOsShopDamageClearingLine where dclclearingid = 1 "
                                  "and dclShipmentID = ?"_s, {stored.lines[1].shipmentId}), 0.0);
    }

    void analysisTotals_data()
    {
        QTest::addColumn<int>("grouping");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<int>>("clearings");
        // Months come in calendar order, and the other groupings put the largest value first.
        // February holds clearings 6 and 7: 33 + 11 = 44 over 4 + 1 + 1 = 6 units.
        QTest::newRow("month") << int(Grouping::Month) << QStringList{u"2026-01"_s, u"2026-02"_s, u"2026-03"_s}
                               << QList<double>{3, 6, 3} << QList<double>{9.9, 44, 30} << QList<int>{1, 2, 1};
        // Not given is clearing 2 (3 × 10) plus clearing 7 (1 × 11), which gives 4 units and 41.
        // Broken in transit is 4.4 + 30 + 3 = 37.4.
        QTest::newRow("reason") << int(Grouping::Reason) << QStringList{u"Not given"_s, u"Broken in transit"_s, u"Other"_s}
                                << QList<double>{4, 7, 1} << QList<double>{41, 37.4, 5.5} << QList<int>{2, 2, 1};
        // RICE is 1 × 5.5 + 4 × 7.5 = 35.5, and SOAP is 2 × 2.2 + 1 × 3 = 7.4.
        QTest::newRow("item") << int(Grouping::Item) << QStringList{u"OIL Oil, Sunflower"_s, u"RICE Rice"_s, u"SOAP Soap"_s}
                              << QList<double>{4, 5, 3} << QList<double>{41, 35.5, 7.4} << QList<int>{2, 2, 2};
        // Grocery is department 10, which covers shops 1 and 3: 9.9 + 11 + 33 = 53.9 over three
        // clearings.
        QTest::newRow("department") << int(Grouping::Department) << QStringList{u"Grocery"_s, u"Household"_s}
                                    << QList<double>{9, 3} << QList<double>{53.9, 30} << QList<int>{3, 1};
        QTest::newRow("shop") << int(Grouping::Shop) << QStringList{u"Sharjah"_s, u"Karama, \"Main\""_s, u"Deira"_s}
                              << QList<double>{5, 3, 4} << QList<double>{33, 30, 20.9} << QList<int>{1, 1, 2};
    }
    void analysisTotals()
    {
        QFETCH(int, grouping);
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, quantities);
        QFETCH(QList<double>, values);
        QFETCH(QList<int>, clearings);
        AnalysisFixture f(m_db);
        f.quarter();
        int calls = 0;
        // The callback returns true only for a total of three months, which lets the run go on.
        // Four calls are expected: one before each month and one at the end.
        const AnalysisResult r = runAnalysis(*m_db, firstQuarter(Grouping(grouping)), [&](int done, int total) {
            ++calls;
            return done <= total && total == 3;
        });
        QVERIFY(r.complete);
        QCOMPARE(calls, 4); // before each of the three months and at the end
        QStringList got;
        for (const AnalysisRow &row : r.rows)
            got.append(row.label);
        QCOMPARE(got, labels);
        for (qsizetype i = 0; i < r.rows.size(); ++i) {
            QVERIFY2(near(r.rows[i].quantity, quantities[i]), qPrintable(labels[i]));
            QVERIFY2(near(r.rows[i].value, values[i]), qPrintable(u"%1: %2"_s.arg(labels[i]).arg(r.rows[i].value)));
            QCOMPARE(r.rows[i].clearings, clearings[i]);
        }
        // Only clearings 1, 2, 6 and 7 count. The quantity is 2 + 1 + 3 + 4 + 1 + 1 = 12 and the
        // value is 9.9 + 30 + 33 + 11 = 83.9. Cancelled clearing 5 is counted apart, and clearings
        // 3 and 4 fall outside the range.
        QVERIFY(near(r.totalQuantity, 12));
        QVERIFY(near(r.totalValue, 83.9));
        QCOMPARE(r.totalClearings, 4);
        QCOMPARE(r.cancelledClearings, 1);

        // The same totals by an independent statement: the days compared as text, the value
        // from the stored lines and today's cost where a line has none.
        const QString inRange = u" from LOsShopDamageClearingHeader, LOsShopDamageClearingDetails where dchclearingid = dcdclearingid "
                                "and dchshopid = dcdshopid and dchcancelled = 0 and dchshopid in (1, 2, 3) "
                                "and convert(varchar(10), dchclearingdate, 120) between '2026-01-01' and '2026-03-31'"_s;
        QVERIFY(near(sqlNumber(*m_db, u"select sum(dcdwriteoffqty)"_s + inRange), r.totalQuantity));
        QString withLines = inRange;
        // The join with the stored lines drops clearing 7, which has no line rows, so its 11 at
        // today's cost is added by hand: 72.9 + 11.
        withLines.replace(u"LOsShopDamageClearingDetails where"_s,
                          u"LOsShopDamageClearingDetails, LOsShopDamageClearingLine where dclclearingid = dcdclearingid "
                          "and dclshopid = dcdshopid and dclitemid = dcditemid and dclShipmentID = dcdShipmentID and"_s);
        const double frozen = sqlNumber(*m_db, u"select sum(dcdwriteoffqty * dclunitcost)"_s + withLines);
        QVERIFY(near(frozen + 11.0, r.totalValue));
    }

    void analysisRightsAndBounds()
    {
        AnalysisFixture f(m_db);
        f.quarter();
        QCOMPARE(visibleShops(*m_db, 1, 1), (QList<qint32>{1, 2, 3}));
        // User 2 also holds shop 4, but it belongs to company 2 and is left out. The unknown user
        // 9 sees no shop.
        QCOMPARE(visibleShops(*m_db, 1, 2), (QList<qint32>{1}));
        QCOMPARE(visibleShops(*m_db, 1, 9), QList<qint32>{});

        // Ravi sees shop 1 only.
        const AnalysisResult ravi = runAnalysis(*m_db, firstQuarter(Grouping::Reason, visibleShops(*m_db, 1, 2)));
        // With shop 1 only, clearings 1 and 7 count: 3 + 1 units and 9.9 + 11 in value.
        QVERIFY(near(ravi.totalQuantity, 4));
        QVERIFY(near(ravi.totalValue, 20.9));
        QCOMPARE(ravi.totalClearings, 2);
        QCOMPARE(ravi.cancelledClearings, 0);

        // Single days on the bounds: the first second and the last second count.
        AnalysisQuery day = firstQuarter(Grouping::Month);
        day.to = day.from;
        // With from equal to to, clearing 1, saved at the first second of the day, still counts.
        QCOMPARE(runAnalysis(*m_db, day).totalClearings, 1);
        day.from = day.to = QDate(2026, 3, 31);
        // Clearing 2, saved at the last second of the quarter's last day, falls on that day.
        QCOMPARE(runAnalysis(*m_db, day).rows.value(0).quantity, 3.0);
        day.from = day.to = QDate(2026, 4, 1);
        // The day after the quarter holds only clearing 3, with 100 units.
        QVERIFY(near(runAnalysis(*m_db, day).totalQuantity, 100));
        // A range across the year's end, and nothing for an empty choice of shops.
        AnalysisQuery wide = firstQuarter(Grouping::Month);
        wide.from = QDate(2025, 12, 31);
        wide.to = QDate(2026, 4, 1);
        const AnalysisResult all = runAnalysis(*m_db, wide);
        // This range runs from clearing 4's day to clearing 3's, which is five months and 100 + 12
        // + 100 = 212 units.
        QCOMPARE(all.rows.size(), 5);
        QCOMPARE(all.rows.first().label, u"2025-12"_s);
        QVERIFY(near(all.totalQuantity, 212));
        QVERIFY(runAnalysis(*m_db, firstQuarter(Grouping::Month, {})).rows.isEmpty());

        // Stopping halfway gives no partial rows.
        const AnalysisResult stopped = runAnalysis(*m_db, wide, [](int done, int) { return done < 2; });
        QVERIFY(!stopped.complete);
        QVERIFY(stopped.rows.isEmpty());
    }

    void csvRoundTrip()
    {
        AnalysisResult r;
        // The labels hold a comma, quotes, a line break, leading blanks, non-Latin scripts and an
        // empty text, all of which the CSV must quote or keep so that a standard reader gets them
        // back.
        const QStringList labels{u"Plain"_s, u"Oil, Sunflower"_s, u"Karama \"Main\""_s, u"two\nlines"_s,
                                 u"  leading blanks"_s, u"معجون أسنان"_s, u"大米 5kg"_s, u""_s};
        // Quantities are 1.5, 2.5 and so on, and values are q × 2.125. The first row should read
        // 1.500 and 3.19.
        double q = 1.5;
        for (const QString &label : labels) {
            AnalysisRow row;
            row.label = label;
            row.quantity = q;
            row.value = q * 2.125;
            row.clearings = 1;
            r.rows.append(row);
            r.totalQuantity += row.quantity;
            r.totalValue += row.value;
            q += 1;
        }
        r.totalClearings = int(labels.size());
        const QByteArray csv = analysisCsv(r, Grouping::Item);
        // The file must start with this exact byte prefix, then a header whose first word follows
        // the grouping, ended by CRLF.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF" "Item,Quantity,Value,Clearings\r\n"));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(u"analysis.csv"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(csv);
        file.close();
        QProcess python;
        // Python's csv module reads the file with utf-8-sig, and newline='' keeps the quoted line
        // break inside its field.
        python.start(u"python3"_s, {u"-c"_s,
                                   u"import csv, json, sys\n"
                                   "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                   "    print(json.dumps(list(csv.reader(f))))\n"_s,
                                   file.fileName()});
        // The test needs python3 on the path and gives it 30 seconds.
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
        // The expected rows are one header, eight data rows and one total row.
        QCOMPARE(rows.size(), labels.size() + 2);
        QCOMPARE(rows[0].toArray()[0].toString(), u"Item"_s);
        for (qsizetype i = 0; i < labels.size(); ++i) {
            const QJsonArray row = rows[i + 1].toArray();
            QCOMPARE(row.size(), 4);
            QCOMPARE(row[0].toString(), labels[i]);
            // Quantities are written with three decimals and values with two.
            QCOMPARE(row[1].toString(), QString::number(r.rows[i].quantity, 'f', 3));
            QCOMPARE(row[2].toString(), QString::number(r.rows[i].value, 'f', 2));
            QCOMPARE(row[3].toString(), u"1"_s);
        }
        QCOMPARE(rows.last().toArray()[0].toString(), u"Total"_s);
        QCOMPARE(rows.last().toArray()[3].toString(), QString::number(labels.size()));
    }

    void reportShowsReasonsAndFrozenValues()
    {
        AnalysisFixture f(m_db);
        f.quarter();
        // load takes no connection argument, so the test puts m_db into moduleContext().adocon for
        // it and resets it at the end.
        moduleContext().adocon = m_db;
        // Costs change after the save: the printed value stays as saved.
        m_db->execute(u"update aItem set itemrate = 50"_s);
        const ClearingReportData a = ClearingReportData::load(1, 1, u"Admin"_s, u"Grocery"_s);
        QCOMPARE(a.items.size(), 2);
        QCOMPARE(a.items[0].reason, u"Broken in transit"_s);
        // The rice line has no reason of its own, so the report shows the clearing's reason.
        QCOMPARE(a.items[1].reason, u"Other"_s); // the clearing's reason
        // Soap stays at 2 × 2.2 even though the rate is now 50.
        QVERIFY(near(a.items[0].value, 4.4));
        QVERIFY(near(a.totalValue, 9.9));
        // Shop 3 raises its costs by 50 %: 4 x 7.5 + 1 x 3.
        const ClearingReportData g = ClearingReportData::load(3, 6, u"Admin"_s, u"Grocery"_s);
        QCOMPARE(g.items.size(), 2);
        QVERIFY(near(g.totalValue, 33));
        // Saved without reasons: "Not given", valued at today's cost.
        const ClearingReportData old = ClearingReportData::load(1, 7, u"Admin"_s, u"Grocery"_s);
        QCOMPARE(old.items.value(0).reason, u"Not given"_s);
        // Clearing 7 has no frozen cost, so it is valued at today's rate: 1 × 50 × 1.1 = 55.
        QVERIFY(near(old.totalValue, 50 * 1.1));
        moduleContext().adocon.reset();
    }

    void migrationKeepsOldClearingsValued()
    {
        // A database at the step before the reasons, holding a clearing: the step values its
        // lines at the cost of the day and leaves them without reason.
        if (onServer())
            QSKIP("the step's backfill is the same statement on both engines; checked on the embedded one");
        auto db = SqliteConnection::openInMemory();
        // Build the schema up to version 4 by hand: every step, then the objects of step 5 and
        // later taken away again.
        const int target = currentSchemaVersion();
        // The step under test is step 5, so the schema must reach at least version 5.
        QVERIFY(target >= 5);
        migrateSchema(*db);
        AnalysisFixture f(db);
        f.masters();
        f.clearing(1, 1, QDateTime(QDate(2026, 1, 5), QTime(10, 0)), false, {{1, 10, 2, {}, {}}}, {}, {}, false);
        db->execute(u"drop table LOsShopDamageClearingLine"_s);
        db->execute(u"drop table LOsShopDamageClearingReason"_s);
        db->execute(u"drop trigger tr_LOsDamageReason_keep"_s);
        db->execute(u"drop table LOsDamageReason"_s);
        db->execute(u"drop index ix_LOsShopDamageClearingHeader_datestate"_s);
        db->execute(u"drop index ix_LOsShopDamageClearingHeader_shoplist"_s);
        // Setting the version to 4 makes migrateSchema run step 5 and the later steps again, and
        // it must return the version it reaches.
        db->execute(u"update SchemaVersion set version = 4"_s);
        QCOMPARE(migrateSchema(*db), target);
        const ClearingReasons a = loadClearingReasons(*db, 1, 1);
        QCOMPARE(a.lines.size(), 1);
        QVERIFY(a.lines[0].frozenCostHolds());
        // The backfill values the line at the rate of the day and shop 1's raise, 2 × 1.1 = 2.2,
        // and gives it no reason.
        QVERIFY(near(*a.lines[0].unitCost, 2.2));
        QCOMPARE(a.effectiveReason(a.lines[0]), std::nullopt);
    }
};

// The tests run on a core application, with no GUI application created.
QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
