// Four tills saving clearings for one shop at once on the PostgreSQL server, each in its own
// process, over overlapping stock lots. Each save runs the statements the editor's save runs,
// in one transaction: the next clearing id and number, the header, the detail rows, the stock
// procedure; a conflict ("Data in Use": a failed statement, a lock or serialization failure,
// an id or number another till took first) is rolled back and the save is tried again.
// Afterwards ids and numbers are unique, no saved clearing is lost, and every lot's bad stock
// equals its opening stock less the write-offs saved, never below zero.

#include "TestDatabase.h"

#include <QProcess>
#include <QtTest>

#include <cstdio>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

constexpr int Tills = 4;
constexpr int SavesPerTill = 100;
constexpr int ShopId = 1;
// Lots (item, shipment) with their opening bad stock; lot 0 runs out, so some saves are refused.
struct Lot {
    int item;
    int shipment;
    int stock;
};
constexpr Lot Lots[] = {{10, 100, 150}, {11, 100, 1000}, {12, 101, 1000}, {13, 102, 1000}, {14, 102, 1000}};
constexpr int LotCount = int(sizeof Lots / sizeof Lots[0]);

QVariant scalar(Connection &db, const QString &sql, const QVariantList &params = {})
{
    auto rs = db.open(sql, CursorType::ForwardOnly, LockType::ReadOnly, params);
    return rs->eof() ? QVariant() : rs->field(0);
}

enum class Outcome { Saved, Refused };

// One clearing saved as the editor saves it; raises on a conflict.
Outcome saveClearing(Connection &db, int till, int n)
{
    TransactionGuard transaction(db);
    const int id = scalar(db, u"select max(dchclearingid) from LOsShopDamageClearingHeader"_s).toInt() + 1;
    const QString prefix = u"DC"_s;
    const QString L = QString::number(prefix.size());
    const QString last = scalar(db, u"Select isnull(max(convert(int,right(dchclearingNo,len(dchclearingNo)-"_s + L
                                        + u"))),0) from LOsShopDamageClearingHeader where dchshopid = "_s
                                        + QString::number(ShopId) + u" and len(dchclearingNo)>len('"_s + prefix
                                        + u"') and "_s + u" isnumeric(isnull(right(dchclearingNo,len(dchclearingNo)-"_s
                                        + L + u"),0)) =1 and substring(dchclearingNo,1,len('"_s + prefix + u"'))='"_s
                                        + prefix + u"'"_s)
                                 .toString();
    const QString number = prefix + QString::number(last == u"0" ? 1 : last.toInt() + 1);
    db.execute(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
               "dchclearingdoneby, dchcancelled) values (?, ?, ?, ?, ?, 0)"_s,
               {id, number, ShopId, QDateTime::currentDateTime(), u"till %1"_s.arg(till)});
    // Two lots per clearing, the first always the scarce one on every other save.
    const int first = (n % 2 == 0) ? 0 : (till + n) % LotCount;
    int second = (first + 1 + n % 3) % LotCount;
    if (second == first)
        second = (second + 1) % LotCount;
    for (int lot : {first, second}) {
        db.execute(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                   "dcdAvailableQty, dcdwriteoffqty) values (?, ?, ?, ?, ?, ?)"_s,
                   {id, ShopId, Lots[lot].item, Lots[lot].shipment, 1.0, 1.0});
    }
    try {
        db.callProcedure(u"spUpdateshopDamageClearing"_s, {id, ShopId, u"F"_s});
    } catch (const ModuleError &e) {
        if (e.description().contains(u"cannot write off"_s))
            return Outcome::Refused; // the guard rolls the clearing back
        throw;
    }
    transaction.commit();
    return Outcome::Saved;
}

int runTill(int till)
{
    auto db = PgConnection::connect(test::serverConnectionString());
    int saved = 0;
    int refused = 0;
    int retries = 0;
    for (int n = 0; n < SavesPerTill; ++n) {
        for (int attempt = 0;; ++attempt) {
            try {
                (saveClearing(*db, till, n) == Outcome::Saved ? saved : refused) += 1;
                break;
            } catch (const ModuleError &e) {
                const bool conflict = e.number() == ErrorNumber::CommandFailed
                                      || e.number() == ErrorNumber::IntegrityViolation;
                if (!conflict || attempt >= 200) {
                    std::fprintf(stderr, "till %d: %s\n", till, qPrintable(e.description()));
                    return 1;
                }
                ++retries;
            }
        }
    }
    std::printf("%d %d %d\n", saved, refused, retries);
    return 0;
}

} // namespace

class TestDbConcurrency : public QObject {
    Q_OBJECT
private slots:
    void fourTillsSaveTogether();
};

void TestDbConcurrency::fourTillsSaveTogether()
{
    if (!test::onServer())
        QSKIP("the embedded database serves one till; this runs on the server only");
    std::shared_ptr<Connection> db;
    DMGCLR_FRESH_DATABASE(db);
    for (const Lot &lot : Lots)
        db->execute(u"insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) values (?, ?, ?, 0, ?)"_s,
                    {ShopId, lot.item, lot.shipment, lot.stock});

    std::vector<std::unique_ptr<QProcess>> tills;
    for (int till = 1; till <= Tills; ++till) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DMGCLR_TEST_SCHEMA"_s, test::serverSchema());
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(), {u"--till"_s, QString::number(till)});
        tills.push_back(std::move(p));
    }
    int saved = 0;
    int refused = 0;
    int retries = 0;
    for (auto &p : tills) {
        QVERIFY(p->waitForFinished(300000));
        const QString err = QString::fromUtf8(p->readAllStandardError());
        QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, qPrintable(err));
        const QStringList counts = QString::fromUtf8(p->readAllStandardOutput()).trimmed().split(u' ');
        QCOMPARE(counts.size(), 3);
        saved += counts[0].toInt();
        refused += counts[1].toInt();
        retries += counts[2].toInt();
    }
    qInfo("saved %d, refused %d, retried %d", saved, refused, retries);
    QCOMPARE(saved + refused, Tills * SavesPerTill);
    QVERIFY(refused > 0); // the scarce lot ran out

    // Nothing lost, nothing twice.
    QCOMPARE(scalar(*db, u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), saved);
    QCOMPARE(scalar(*db, u"select count(distinct dchclearingid) from LOsShopDamageClearingHeader"_s).toInt(), saved);
    QCOMPARE(scalar(*db, u"select count(distinct dchclearingno) from LOsShopDamageClearingHeader"_s).toInt(), saved);
    QCOMPARE(scalar(*db, u"select count(*) from LOsShopDamageClearingDetails"_s).toInt(), 2 * saved);
    QCOMPARE(scalar(*db, u"select max(dchclearingid) from LOsShopDamageClearingHeader"_s).toInt(), saved);
    QCOMPARE(scalar(*db, u"select count(*) from LOsShopDamageClearingHeader h where not exists (select * from "
                          "LOsShopDamageClearingDetails d where d.dcdclearingid = h.dchclearingid)"_s)
                 .toInt(),
             0);
    // The stock invariant, lot by lot.
    for (const Lot &lot : Lots) {
        const QVariantList key{ShopId, lot.item, lot.shipment};
        const double bad = scalar(*db, u"select badstock from ShopStock where shopid = ? and itemid = ? and shipmentid = ?"_s,
                                  key)
                               .toDouble();
        const double written = scalar(*db, u"select isnull(sum(dcdwriteoffqty), 0) from LOsShopDamageClearingDetails "
                                           "where dcdshopid = ? and dcditemid = ? and dcdShipmentID = ?"_s,
                                      key)
                                   .toDouble();
        const double ledger = scalar(*db, u"select isnull(sum(badqty), 0) from ShopStockLedger "
                                          "where shopid = ? and itemid = ? and shipmentid = ?"_s,
                                     key)
                                  .toDouble();
        QVERIFY2(bad >= 0, qPrintable(u"lot %1: %2"_s.arg(lot.item).arg(bad)));
        QCOMPARE(bad, lot.stock - written);
        QCOMPARE(ledger, -written);
    }
    QCOMPARE(scalar(*db, u"select badstock from ShopStock where itemid = 10"_s).toDouble(), 0.0);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--till") == 0) {
        // A till of the test above, working in the test's schema.
        qputenv("DMGCLR_TEST_ENGINE", "postgresql");
        return runTill(QByteArray(argv[2]).toInt());
    }
    TestDbConcurrency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_concurrency.moc"
