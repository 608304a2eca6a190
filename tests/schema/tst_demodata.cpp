// The demo database and settings file: what they promise, and that the module's statements
// run on them.

#include "database/setup/DemoData.h"
#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"

#include <QtTest>

#include <QCryptographicHash>
#include <QTemporaryDir>

using namespace dmgclr;

namespace {

// The day the demo data is counted back from.
const QDate kToday(2025, 6, 16);

QVariant scalar(Connection &db, const QString &sql, const QVariantList &params = {})
{
    auto rs = db.open(sql, CursorType::ForwardOnly, LockType::ReadOnly, params);
    const QVariant value = rs->eof() ? QVariant() : rs->field(0);
    rs->close();
    return value;
}

// Collects the first field of every row as text, in the order the query returns them; every caller
// here gives an order by, so the list compared against a fixed one has a fixed order.
QStringList column(Connection &db, const QString &sql)
{
    QStringList values;
    auto rs = db.open(sql);
    for (; !rs->eof(); rs->moveNext())
        values << rs->field(0).toString();
    return values;
}

// Every row of a query as text, for comparing two databases.
QByteArray digest(Connection &db, const QString &sql)
{
    // Hashes every field of every row in turn as its text plus '|' and ends each row with a
    // newline. Two databases give the same digest only when a query yields the same values in the
    // same order. The separators keep pairs such as "1","23" and "12","3" apart. A null field and
    // an empty text both become empty text, so those two are not told apart.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    auto rs = db.open(sql);
    for (; !rs->eof(); rs->moveNext()) {
        for (int i = 0; i < rs->fieldCount(); ++i)
            hash.addData(QByteArray(rs->field(i).toString().toUtf8() + '|'));
        hash.addData("\n");
    }
    // The raw SHA-256 bytes, compared directly by sameContentEveryTime; they are never printed.
    return hash.result();
}

} // namespace

// The slots share one demo database built once in initTestCase, and QtTest runs them in
// declaration order. moduleWritesAndProcedures, declared last, runs after every read-only check
// and ends by checking that its own writes are gone.
class tst_DemoData : public QObject {
    Q_OBJECT

private slots:
    // Builds the demo database and finds the ids that the statement rows need; if it fails, QtTest
    // runs none of the other slots.
    void initTestCase();

    // Creating over an existing file must throw and leave the file's bytes as they were.
    void refusesExistingFile();
    void failedCreationLeavesNoFile();
    void keepsExistingSettingsFile();
    // A second build from the same day must match the shared one, table by table.
    void sameContentEveryTime();
    void companyShopsAndUsers();
    void rightsTexts();
    void browseCatalogueAndLayouts();
    void damagedStock();
    void clearings();
    void stockAgreesWithLedger();
    // QtTest runs valuesReadBackTyped once per row added here, and moduleStatements once per row
    // of moduleStatements_data.
    void valuesReadBackTyped_data();
    void valuesReadBackTyped();
    void settingsFile();
    void moduleStatements_data();
    void moduleStatements();
    void moduleWritesAndProcedures();

private:
    // Replaces the placeholders {live}, {cancelled}, {item} and {from} with the values found in
    // initTestCase; the text is taken by value, so the caller's copy keeps its placeholders.
    QString fill(QString sql) const;

    // Owns the folder that holds the demo database, its settings file and its reports folder; it
    // lives as long as the test object, so the files stay for every slot.
    QTemporaryDir m_dir;
    QString m_path;
    // The one connection every slot reads through; moduleWritesAndProcedures writes through it
    // only inside a transaction.
    std::shared_ptr<SqliteConnection> m_db;
    int m_live = 0;      // a clearing of shop 1 in force, within the browse list's dates
    int m_cancelled = 0; // a cancelled clearing of shop 1
    int m_item = 0;      // an item of the live clearing
    QString m_fromDate;  // shop 1's browse bound, yyyyMMdd
};

void tst_DemoData::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("demo/shop.db"));
    // m_path must not exist yet. refusesExistingFile relies on the same path existing afterwards,
    // and the schema version read back must be the current one.
    createDemoDatabase(m_path, kToday);
    m_db = SqliteConnection::openExisting(m_path);
    QCOMPARE(databaseSchemaVersion(*m_db), currentSchemaVersion());

    // Shop 1 lists 60 days back (its last close is older).
    m_fromDate = kToday.addDays(-60).toString(QStringLiteral("yyyyMMdd"));
    // The latest shop 1 clearing in force dated after midnight sixty days back, which is the same
    // bound m_fromDate gives the browse statement, so the browse-row statement can find it. With
    // no match, max() yields null and toInt() yields 0, which the checks below catch.
    m_live = scalar(*m_db, QStringLiteral("select max(dchclearingid) from LOsShopDamageClearingHeader "
                                          "where dchshopid = 1 and dchcancelled = 0 and dchclearingdate > ?"),
                    {QDateTime(kToday.addDays(-60), QTime(0, 0))})
                 .toInt();
    m_cancelled = scalar(*m_db, QStringLiteral("select max(dchclearingid) from LOsShopDamageClearingHeader "
                                               "where dchshopid = 1 and dchcancelled = 1"))
                      .toInt();
    // The lowest item of m_live that writes off more than zero; moduleWritesAndProcedures later
    // looks up its shipment in a new clearing.
    m_item = scalar(*m_db, QStringLiteral("select min(dcditemid) from LOsShopDamageClearingDetails "
                                          "where dcdclearingid = ? and dcdwriteoffqty > 0"),
                    {m_live})
                 .toInt();
    // A zero in any of the three would make {live}, {cancelled} or {item} match nothing, and the
    // statement rows would prove nothing.
    QVERIFY(m_live > 0);
    QVERIFY(m_cancelled > 0);
    QVERIFY(m_item > 0);
}

void tst_DemoData::refusesExistingFile()
{
    // m_path already holds the demo database here; its SHA-256 is taken before and after the
    // refused call.
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    file.close();
    // createDemoDatabase must throw a ModuleError whose text says the file already exists.
    // Returning normally reaches QFAIL. Any other exception type is not caught here.
    try {
        createDemoDatabase(m_path, kToday);
        QFAIL("an existing file was accepted");
    } catch (const ModuleError &error) {
        QVERIFY2(error.description().contains(u"already exists"), qPrintable(error.description()));
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Equal hashes show the refused call wrote nothing into the existing file.
    QCOMPARE(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), before);
}

void tst_DemoData::failedCreationLeavesNoFile()
{
    // A file where the reports folder should go makes the last step fail.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile blocker(dir.filePath(QStringLiteral("reports")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    // The throw alone is not enough: no half-built database may remain at the path, or the retry
    // below would meet the "already exists" refusal.
    QVERIFY_THROWS_EXCEPTION(ModuleError, createDemoDatabase(path, kToday));
    QVERIFY(!QFileInfo::exists(path));
    // Once the obstacle is gone a new attempt succeeds.
    QVERIFY(blocker.remove());
    createDemoDatabase(path, kToday);
    QVERIFY(QFileInfo::exists(path));
    // The retry makes the reports folder itself, where the blocking file stood.
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("reports"))).isDir());
}

void tst_DemoData::keepsExistingSettingsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The settings file is placed before creation with one CRLF-ended line. Creation must keep it
    // byte for byte and still make the reports folder beside it.
    QFile settings(dir.filePath(QStringLiteral("ShopSetting.txt")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write("pagewidth :=132\r\n");
    settings.close();
    createDemoDatabase(dir.filePath(QStringLiteral("demo.db")), kToday);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), QByteArray("pagewidth :=132\r\n"));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("reports"))).isDir());
}

void tst_DemoData::sameContentEveryTime()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Same day, fresh folder. Each query below orders its rows by key, so the digests compare
    // contents, not storage order.
    const QString path = dir.filePath(QStringLiteral("again.db"));
    createDemoDatabase(path, kToday);
    auto other = SqliteConnection::openExisting(path);
    const QStringList queries = {
        QStringLiteral("select * from LOsShopDamageClearingHeader order by dchclearingid"),
        QStringLiteral("select * from LOsShopDamageClearingDetails order by dcdclearingid, dcditemid, dcdShipmentID"),
        QStringLiteral("select * from ShopStock order by shopid, itemid, shipmentid"),
        QStringLiteral("select shopid, itemid, shipmentid, transdate, transtype, refid, goodqty, badqty "
                       "from ShopStockLedger order by ledgerid"),
        QStringLiteral("select * from aItem order by itemid"),
    };
    // The message names the query whose digests differ, which points at the table that changed
    // between builds.
    for (const QString &sql : queries)
        QVERIFY2(digest(*m_db, sql) == digest(*other, sql), qPrintable(sql));
}

void tst_DemoData::companyShopsAndUsers()
{
    Connection &db = *m_db;
    // Exactly three shops with ids 1 to 3, which the per-shop loops in damagedStock and clearings
    // assume.
    QCOMPARE(column(db, QStringLiteral("select shopid from ashops order by shopid")),
             (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    // A test written as <> '' also rejects a null address line, since null <> '' is not true.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from acompanymaster where companyid = 1 and name <> '' "
                                       "and Address1 <> '' and Address2 <> '' and Address3 <> ''"))
                 .toInt(),
             1);
    // One shop's address spans two lines.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from ashops where instr(address, char(13, 10)) > 0")).toInt(), 1);
    // Every shop has its department, city, country, back days and prefix; one has no close date.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from ashops s join aDepartmentMaster d on d.DepartmentID = s.DepartmentID "
                                       "join acity c on c.cityid = s.cityid join acountrymaster co on co.countryid = s.countryid "
                                       "join LOsSettings l on l.shopid = s.shopid join aaccountmaster a on a.accountID = s.stockWriteoffAccID "
                                       "where d.depcurrencyid is not null and l.sNoofBackDays > 0"))
                 .toInt(),
             3);
    // Only one shop lacks a close date; the "close date, none" statement row expects it to be shop
    // 3.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from ashops where shopid not in (select shopid from vwshopCloseDate)")).toInt(), 1);
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from ExchangeRateDetail where CompanyID = 1")).toInt(), 3);
    // The rate must read back as exactly this double, since QCOMPARE on doubles allows only
    // rounding noise.
    QCOMPARE(scalar(db, QStringLiteral("select SellingRate from ExchangeRateDetail where CurrencyID = 2")).toDouble(), 3.6725);
    QVERIFY(scalar(db, QStringLiteral("select count(*) from aItem")).toInt() >= 200);
    // The left join leaves u.UnitId null for an item whose unit is missing; none may be.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from aItem i left join aUnit u on u.UnitId = i.UnitsId "
                                       "where u.UnitId is null"))
                 .toInt(),
             0);
    // Exactly one current year, because the prefix statement compares FinancialId with a subquery
    // on CurFinancialYear = 1.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from aFinancialYear where CurFinancialYear = 1")).toInt(), 1);
    // Ordered by shop id, so this is shop 1's prefix, then shop 2's, then shop 3's; "DCB1" in
    // clearings uses shop 2's.
    QCOMPARE(column(db, QStringLiteral("select Prefix from aPrefix p join aFinancialYear f on f.FinancialId = p.FinancialId "
                                       "where f.CurFinancialYear = 1 and p.InterfaceID = 1510 order by p.shopid")),
             (QStringList{QStringLiteral("DC"), QStringLiteral("DCB"), QStringLiteral("DCC")}));
    // Only print messages with one of the three alignments are counted; the "print messages" row
    // wants at least 3 for shop 1.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from ashopprintmessages where transtype = 'POSPO' "
                                       "and allignment in ('L', 'R', 'M')"))
                 .toInt(),
             9);
    // Every user can sign in at each of their shops in both user tables.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from lousers l left join aUsers a on a.userid = l.userid "
                                       "and a.ShopID = l.shopid where a.userid is null"))
                 .toInt(),
             0);
}

void tst_DemoData::rightsTexts()
{
    Connection &db = *m_db;
    // User 1 holds the full rights text, and the "rights" statement row expects the same.
    QCOMPARE(scalar(db, QStringLiteral("select FunctionRights from louserrights where userid = 1 and InterfaceID = 1510")).toString(),
             QStringLiteral("NEDP"));
    // These are distinct values sorted, so exactly these three rights texts occur among users with
    // a right row for this interface. The "rights, none" statement row needs user 4 to have no
    // such row.
    QCOMPARE(column(db, QStringLiteral("select distinct FunctionRights from louserrights where InterfaceID = 1510 "
                                       "order by FunctionRights")),
             (QStringList{QStringLiteral("NE"), QStringLiteral("NEDP"), QStringLiteral("P")}));
    // A user of the shops without any right for this module.
    QVERIFY(scalar(db, QStringLiteral("select count(*) from lousers where userid not in "
                                      "(select userid from louserrights where InterfaceID = 1510)"))
                .toInt()
            > 0);
}

void tst_DemoData::browseCatalogueAndLayouts()
{
    Connection &db = *m_db;
    // Each catalogue row becomes "header/column name". The browse grid's five columns must be
    // these, and the "grid columns" row expects the first header to be "Clearing ID".
    auto rs = db.open(QStringLiteral("select tc.columnheader,tc.columnname from atables t,atablecolumns tc "
                                     "where t.tableid = tc.tableid and tablename ='LOsShopDamageClearingHeader'"));
    QStringList rows;
    for (; !rs->eof(); rs->moveNext())
        rows << rs->field(0).toString() + u'/' + rs->field(1).toString();
    QCOMPARE(rows, (QStringList{QStringLiteral("Clearing ID/dchclearingid"), QStringLiteral("Clearing No/dchclearingno"),
                                QStringLiteral("Clearing Date/dchclearingdate"),
                                QStringLiteral("Done By/dchclearingdoneby"), QStringLiteral("Cancelled/dchcancelled")}));

    // Each layout column of the editor's item list is read as "id:alignment", ordered by id. Eight
    // columns, and only 4 and 5 have alignment 1.
    QCOMPARE(column(db, QStringLiteral("select d.lvwcolid || ':' || d.lvwdcolalign from alistviewdetails d "
                                       "join alistviewheader h on h.lvwid = d.lvwdid where h.lvwtransname = 'DamageClearingShop' "
                                       "and h.lvwname = 'lvwItems' and h.lvwmodulename = 'frmDamageClearing' order by d.lvwcolid")),
             (QStringList{QStringLiteral("1:0"), QStringLiteral("2:0"), QStringLiteral("3:0"), QStringLiteral("4:1"),
                          QStringLiteral("5:1"), QStringLiteral("6:0"), QStringLiteral("7:0"), QStringLiteral("8:0")}));
}

void tst_DemoData::damagedStock()
{
    Connection &db = *m_db;
    // Shops 1 and 2 need at least 24 lots with bad stock and shop 3 at least 12; the "damaged
    // items" statement row asks shop 1 for the same 24.
    for (int shop = 1; shop <= 3; ++shop) {
        const int damaged = scalar(db, QStringLiteral("select count(*) from ShopStock where shopid = ? and badstock > 0"),
                                   {shop})
                                .toInt();
        QVERIFY2(damaged >= (shop == 3 ? 12 : 24), qPrintable(QStringLiteral("shop %1: %2").arg(shop).arg(damaged)));
    }
    // No lot may hold negative stock of either kind, the same rule the tills test checks after
    // concurrent saves.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from ShopStock where badstock < 0 or goodstock < 0")).toInt(), 0);
    // Some weighed goods carry fractions.
    QVERIFY(scalar(db, QStringLiteral("select count(*) from ShopStock where badstock > 0 and badstock <> round(badstock)")).toInt() > 0);
}

void tst_DemoData::clearings()
{
    Connection &db = *m_db;
    // Each shop's browse list (back days, or the last day close when later) shows clearings
    // in force and cancelled ones.
    const std::array<int, 3> listedDays = {60, 35, 30};
    // For shop 2, for instance, the counts look only at clearings dated after midnight 35 days
    // back, with the same strict > the browse statement uses.
    for (int shop = 1; shop <= 3; ++shop) {
        // listedDays is indexed from zero, so shop s uses entry s - 1.
        const QVariantList p{shop, QDateTime(kToday.addDays(-listedDays[std::size_t(shop - 1)]), QTime(0, 0))};
        QVERIFY(scalar(db, QStringLiteral("select count(*) from LOsShopDamageClearingHeader where dchshopid = ? "
                                          "and dchcancelled = 0 and dchclearingdate > ?"), p).toInt() >= 3);
        // length() > 0 requires a reason to be given; a null reason gives a null length and the
        // clearing is not counted.
        QVERIFY(scalar(db, QStringLiteral("select count(*) from LOsShopDamageClearingHeader where dchshopid = ? "
                                          "and dchcancelled = 1 and length(dchCancelledRemarks) > 0 and dchclearingdate > ?"), p).toInt() >= 1);
    }
    // Live clearings have no reason; every clearing has details and writes something off,
    // never more than was damaged.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from LOsShopDamageClearingHeader where dchcancelled = 0 "
                                       "and dchCancelledRemarks is not null")).toInt(), 0);
    // A clearing counts as empty when none of its detail rows, matched on both id and shop, writes
    // off more than zero.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from LOsShopDamageClearingHeader h where not exists "
                                       "(select 1 from LOsShopDamageClearingDetails d where d.dcdclearingid = h.dchclearingid "
                                       "and d.dcdshopid = h.dchshopid and d.dcdwriteoffqty > 0)")).toInt(), 0);
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from LOsShopDamageClearingDetails "
                                       "where dcdwriteoffqty > dcdAvailableQty or dcdwriteoffqty < 0")).toInt(), 0);
    // Numbers run per shop from 1 with the shop's prefix, ids rise with the date.
    QCOMPARE(column(db, QStringLiteral("select dchclearingno from LOsShopDamageClearingHeader where dchshopid = 2 "
                                       "order by dchclearingid")).first(), QStringLiteral("DCB1"));
    // Counts every pair in which the lower id carries the later date; a single such pair breaks
    // the rule that ids follow dates.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from LOsShopDamageClearingHeader a, LOsShopDamageClearingHeader b "
                                       "where a.dchclearingid < b.dchclearingid and a.dchclearingdate > b.dchclearingdate")).toInt(), 0);
    // The exchange-rate text matches the shop's currencies.
    QCOMPARE(scalar(db, QStringLiteral("select distinct dchexchangerates from LOsShopDamageClearingHeader where dchshopid = 2")).toString(),
             QStringLiteral("1:2:-1:3.6725:"));
}

void tst_DemoData::stockAgreesWithLedger()
{
    Connection &db = *m_db;
    // Good and bad stock of each lot must each equal the sum of the ledger quantities for that
    // shop, item and shipment, within 0.0005, which is half a unit of the third decimal. For
    // example, bad stock 2.5 against ledger rows 4 and -1.5 passes.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from ShopStock s where abs(s.badstock - (select sum(l.badqty) "
                                       "from ShopStockLedger l where l.shopid = s.shopid and l.itemid = s.itemid "
                                       "and l.shipmentid = s.shipmentid)) > 0.0005 or abs(s.goodstock - (select sum(l.goodqty) "
                                       "from ShopStockLedger l where l.shopid = s.shopid and l.itemid = s.itemid "
                                       "and l.shipmentid = s.shipmentid)) > 0.0005")).toInt(), 0);
    // Every ledger row must belong to a lot in ShopStock, so the sums above account for all ledger
    // rows.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from ShopStockLedger l where not exists (select 1 from ShopStock s "
                                       "where l.shopid = s.shopid and l.itemid = s.itemid and l.shipmentid = s.shipmentid)")).toInt(), 0);
    // Every live clearing's write-offs left the bad stock: the clearing ledger rows of a
    // live clearing add up to minus its write-offs, those of a cancelled one to nothing.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from LOsShopDamageClearingHeader h where abs("
                                       "(select sum(badqty) from ShopStockLedger l where l.refid = h.dchclearingid "
                                       "and l.shopid = h.dchshopid and l.transtype not in ('OPENING', 'DAMAGE')) + "
                                       "case h.dchcancelled when 0 then (select sum(dcdwriteoffqty) from LOsShopDamageClearingDetails d "
                                       "where d.dcdclearingid = h.dchclearingid and d.dcdshopid = h.dchshopid) else 0 end) > 0.0005"))
                 .toInt(),
             0);
    // Opening and damage rows lie in the past, before the first clearing.
    QCOMPARE(scalar(db, QStringLiteral("select count(*) from ShopStockLedger where transtype in ('OPENING', 'DAMAGE') "
                                       "and transdate >= (select min(dchclearingdate) from LOsShopDamageClearingHeader)")).toInt(), 0);
}

void tst_DemoData::valuesReadBackTyped_data()
{
    // Dates and quantities keep their types through the views the module reads.
    QTest::addColumn<QString>("sql");
    // The expected type is held as an int QMetaType id, so it compares directly with
    // QVariant::typeId().
    QTest::addColumn<int>("type");
    // A date read back as text would report QString and fail this row.
    QTest::newRow("close date") << QStringLiteral("select closedate from vwshopCloseDate where shopid = 1")
                                << int(QMetaType::QDateTime);
    QTest::newRow("clearing date") << QStringLiteral("select dchclearingdate from vwshopdamageclearing")
                                   << int(QMetaType::QDateTime);
    QTest::newRow("bad stock") << QStringLiteral("select badstock from vwInquiryShopStock where badstock > 0")
                               << int(QMetaType::Double);
    QTest::newRow("write-off") << QStringLiteral("select dcdwriteoffqty from LOsShopDamageClearingDetails")
                               << int(QMetaType::Double);
    // Layout widths must come back as double, not as integer.
    QTest::newRow("column width") << QStringLiteral("select lvwdcolwidth from alistviewdetails") << int(QMetaType::Double);
    QTest::newRow("item rate") << QStringLiteral("select itemrate from aItem where itemrate is not null")
                               << int(QMetaType::Double);
    QTest::newRow("description") << QStringLiteral("select ItemDescription from vwItemDescription")
                                 << int(QMetaType::QString);
}

void tst_DemoData::valuesReadBackTyped()
{
    QFETCH(QString, sql);
    QFETCH(int, type);
    // A query that returns no row gives a null QVariant whose type id is none of the expected
    // ones, so an empty view fails too.
    const QVariant value = scalar(*m_db, sql);
    QCOMPARE(value.typeId(), type);
}

void tst_DemoData::settingsFile()
{
    // The print settings, as the printing routines ask for them.
    const QStringList keys = {
        QStringLiteral("printtoscreen"), QStringLiteral("windowsprint"), QStringLiteral("port"),
        QStringLiteral("internalprintnoofrecords"), QStringLiteral("pagewidth"), QStringLiteral("SlNo"),
        QStringLiteral("Qty"), QStringLiteral("Unit"), QStringLiteral("Rate"), QStringLiteral("Amount"),
        QStringLiteral("ExtraLine"), QStringLiteral("EndPage"), QStringLiteral("Seperator"),
        QStringLiteral("printheadertopline"), QStringLiteral("printheaderbottomline"),
        QStringLiteral("printdetailbottomline"), QStringLiteral("spaceinlinecode"),
        QStringLiteral("printfooterineachpage"), QStringLiteral("showcostintrans"),
        QStringLiteral("showitemcodeinprint"), QStringLiteral("printinsavedorder"), QStringLiteral("showtotalqty"),
        QStringLiteral("headerleftmargin"), QStringLiteral("linesafterheader"), QStringLiteral("linesafteraddress"),
        QStringLiteral("totalheadcount"), QStringLiteral("printtransnameabove"), QStringLiteral("linetoskipfirst"),
        QStringLiteral("PrintCompanyName"), QStringLiteral("printadd1"), QStringLiteral("printadd2"),
        QStringLiteral("printadd3"),
    };
    // The settings file and the reports folder sit beside the database, in its demo subfolder.
    const QString folder = QFileInfo(m_path).absolutePath();
    QVERIFY(QFileInfo(folder + QStringLiteral("/reports")).isDir());
    QFile file(folder + QStringLiteral("/ShopSetting.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    // The file must end with CRLF and contain as many "\n" as "\r\n", so no line ends in a bare
    // LF.
    QVERIFY(content.endsWith("\r\n"));
    QCOMPARE(content.count('\n'), content.count("\r\n"));

    QHash<QString, QString> values;
    QList<QByteArray> lines = content.split('\n');
    // Splitting on '\n' leaves an empty piece after the final CRLF; taking it off leaves one entry
    // per line.
    QVERIFY(lines.takeLast().isEmpty());
    for (QByteArray line : lines) {
        // Every line, the last included, must still carry its '\r', which is then chopped.
        QVERIFY(line.endsWith('\r'));
        line.chop(1);
        const QString text = QString::fromLatin1(line);
        // The name is everything before the one character in front of ":=".
        const qsizetype p = text.indexOf(QStringLiteral(":="));
        // p >= 2 leaves room for at least one name character and the space.
        QVERIFY2(p >= 2, qPrintable(text));
        QCOMPARE(text.at(p - 1), QLatin1Char(' '));
        const QString name = text.left(p - 1);
        QVERIFY2(!name.contains(u' '), qPrintable(text));
        // Names are upper-cased before the lookup, so "PageWidth" and "pagewidth" in one file
        // would fail as a duplicate.
        QVERIFY2(!values.contains(name.toUpper()), qPrintable(text));
        // The value is kept as stored, untrimmed; only the number test below trims it, while the
        // exact comparisons use it as written.
        values.insert(name.toUpper(), text.mid(p + 2));
    }
    for (const QString &key : keys) {
        QVERIFY2(values.contains(key.toUpper()), qPrintable(key));
        const QString value = values.value(key.toUpper()).trimmed();
        // The port need only be non-empty. Each other listed key must parse as a short after
        // trimming, so " 80" passes and "80a" fails.
        if (key == u"port") {
            QVERIFY(!value.isEmpty());
            continue;
        }
        bool number = false;
        value.toShort(&number);
        QVERIFY2(number, qPrintable(key + u'=' + value));
    }
    // Beside them: the text report's code page (empty: the system's) and the report engine's
    // log-on values, with no password.
    QCOMPARE(values.value(QStringLiteral("CODEPAGE")), QString());
    // The report log-on entries must read back exactly as stored, with no surrounding spaces.
    QCOMPARE(values.value(QStringLiteral("REPORTSERVER")), QStringLiteral("admindsnv2"));
    QCOMPARE(values.value(QStringLiteral("REPORTDATABASE")), QStringLiteral("adminv2"));
    QCOMPARE(values.value(QStringLiteral("REPORTUSER")), QStringLiteral("admin"));
    QCOMPARE(values.value(QStringLiteral("REPORTPASSWORD")), QString());
    // The five extra keys are CODEPAGE and the four report entries; any further key in the file
    // makes the count too high.
    QCOMPARE(values.size(), keys.size() + 5);
    QVERIFY(QFileInfo(folder + QStringLiteral("/reports/rptshopdamage.rpt")).isFile());
    // Compared as stored text, so no padding may surround these two values.
    QCOMPARE(values.value(QStringLiteral("PAGEWIDTH")), QStringLiteral("80"));
    QCOMPARE(values.value(QStringLiteral("INTERNALPRINTNOOFRECORDS")), QStringLiteral("60"));
    // The report layout leaves the description column room.
    const int description = values.value(QStringLiteral("PAGEWIDTH")).toInt() - values.value(QStringLiteral("SLNO")).toInt()
        - 2 * values.value(QStringLiteral("QTY")).toInt() - values.value(QStringLiteral("UNIT")).toInt()
        - values.value(QStringLiteral("RATE")).toInt() - values.value(QStringLiteral("AMOUNT")).toInt()
        - (values.value(QStringLiteral("SHOWITEMCODEINPRINT")).toInt() != 0 ? 15 : 0);
    // For example, with PAGEWIDTH 80, SLNO 4, QTY 8, UNIT 5, RATE 10, AMOUNT 12 and item codes
    // shown, the room is 80-4-16-5-10-12-15 = 18, and the check fails.
    QVERIFY(description >= 20);
}

QString tst_DemoData::fill(QString sql) const
{
    // Replacement is literal text; a zero id would still give valid SQL, which is why initTestCase
    // rejects zeros.
    sql.replace(QStringLiteral("{live}"), QString::number(m_live));
    sql.replace(QStringLiteral("{cancelled}"), QString::number(m_cancelled));
    sql.replace(QStringLiteral("{item}"), QString::number(m_item));
    // {from} is a yyyyMMdd text, which the browse statement puts inside quotes.
    sql.replace(QStringLiteral("{from}"), m_fromDate);
    return sql;
}

void tst_DemoData::moduleStatements_data()
{
    // The statements as the module builds them for shop 1, user 1, company 1; {live} is a
    // clearing in force, {cancelled} a cancelled one, {item} an item of {live}, {from} the
    // browse list's date bound. minRows: rows the demo promises; first: the first value when
    // it is known.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("minRows");
    QTest::addColumn<QString>("first");

    // The browse statement with its '{from}' bound; two rows append an order by or an id filter to
    // it.
    const QString browse = QStringLiteral(
        "select dchclearingid,dchclearingno,dchclearingdate,dchclearingdoneby, case dchcancelled when 1 then 'Yes' "
        "when 0 then 'No' end from LOsShopDamageClearingHeader where  dchshopid=1 and dchclearingdate > '{from}'");
    // The report statement, shared by three rows that differ only in the order by they append.
    const QString report = QStringLiteral(
        "select min(UnitCode) UnitCode, ai.itemcode, dchclearingid, dchclearingno, dchclearingdate, dchclearingdoneby, "
        "  dchRemarks, v.itemdescription, sum(dcdAvailableQty) BeforeVerify,  sum(dcdWriteOffQty) AfterVerify, "
        "max(isnull(itemrate,0)) itemrate  from losShopDamageClearingHeader, losShopDamageClearingDetails, aItem ai,  "
        "vwitemdescriptionPrint v, aUnit u  where dchclearingid = dcdclearingid and dchshopid = dcdshopid  and ai.itemid = "
        "dcditemid and ai.itemid = v.itemid  and ai.UnitsId = u.UnitId and dchclearingid={live} and dchshopid=1 group by "
        "dchshopid, dchclearingid, dcdclearingid,   dcditemid, v.itemdescription, ai.itemcode, dchclearingno,  "
        "dchclearingdate, dchclearingdoneby ,  dchRemarks ");

    // first defaults to empty, which moduleStatements reads as "first value not checked".
    auto row = [](const char *name, const QString &sql, int minRows, const QString &first = QString()) {
        QTest::newRow(name) << sql << minRows << first;
    };

    // Rights and user names.
    row("rights", QStringLiteral("select FunctionRights from louserrights where userid =1 and InterfaceID = 1510"), 1,
        QStringLiteral("NEDP"));
    // minRows 0 means the statement must return no row at all.
    row("rights, none", QStringLiteral("select FunctionRights from louserrights where userid =4 and InterfaceID = 1510"), 0);
    row("user name", QStringLiteral("SELECT UserName FROM loUsers WHERE UserId = 1"), 1, QStringLiteral("Admin"));
    row("error log user", QStringLiteral("select username from LOUSERS where userid=1 and shopid = 1"), 1);

    // Exchange rates and currencies.
    row("rate B", QStringLiteral("select a.CashGroupID CurID,SellingRate from aSettings a, ExchangeRateDetail b  Where "
                                 "a.CompanyID = b.CompanyID And a.CashGroupID = b.CurrencyID  and a.companyid=1"), 1,
        QStringLiteral("1"));
    row("rate Z", QStringLiteral("select a.CurrencyID CurID,SellingRate from acompanymaster a, ExchangeRateDetail b  Where "
                                 "a.CompanyID = b.CompanyID And a.currencyid = b.CurrencyID  and a.Companyid=1"), 1);
    row("rate A", QStringLiteral("select a.currencyid CurID,SellingRate from aaccountmaster a, ExchangeRateDetail b Where "
                                 "a.CompanyID = b.CompanyID And a.currencyid = b.CurrencyID and a.accountID=5103 and "
                                 "a.companyid=1"), 1, QStringLiteral("2"));
    row("rate D", QStringLiteral("select depcurrencyid CurID,SellingRate from aDepartmentMaster a, ExchangeRateDetail b Where "
                                 "a.CompanyID = b.CompanyID And a.depcurrencyid = b.CurrencyID and a.DepartmentID=3 and "
                                 "a.companyid=1"), 1, QStringLiteral("3"));
    row("rate V", QStringLiteral("select a.currencyid CurID,SellingRate from avendormaster a, ExchangeRateDetail b Where "
                                 "a.CompanyID = b.CompanyID And a.currencyid = b.CurrencyID and a.vendorID=2 and "
                                 "a.companyid=1"), 1, QStringLiteral("2"));
    row("rate C", QStringLiteral("select a.currencyid CurID,SellingRate from acustomermaster a, ExchangeRateDetail b Where "
                                 "a.CompanyID = b.CompanyID And a.currencyid = b.CurrencyID and a.customerID=1 and "
                                 "a.companyid=1"), 1, QStringLiteral("1"));
    row("currency Z", QStringLiteral("select CurrencyID curID from acompanyMaster where companyID=1"), 1, QStringLiteral("1"));
    row("currency D", QStringLiteral("select depcurrencyid curID from adepartmentMaster where DepartmentID=2 and CompanyID=1"), 1,
        QStringLiteral("2"));
    row("currency V", QStringLiteral("select CurrencyID curID from avendorMaster where companyid=1 and vendorID=3"), 1,
        QStringLiteral("3"));
    row("currency A", QStringLiteral("select CurrencyID curID from aaccountmaster where companyid=1 and accountid=1100"), 1,
        QStringLiteral("1"));
    row("selling rate", QStringLiteral("select ED.sellingrate from  ExchangeRate EH, ExchangeRateDetail ED where EH.CompanyID =  "
                                       "ED.CompanyID and EH.ExchangeID = ED.ExchangeID and  EH.CompanyID = 1  and "
                                       "ED.CurrencyID = 2"), 1, QStringLiteral("3.6725"));

    // List layouts and the browse list.
    row("list layout", QStringLiteral("select * from alistviewdetails where lvwdid=(select lvwid from alistviewheader where   "
                                      "ltrim(rtrim(upper(lvwtransname)))='DAMAGECLEARINGSHOP' and "
                                      "ltrim(rtrim(upper(lvwname)))='LVWITEMS' and "
                                      "ltrim(rtrim(upper(lvwmodulename)))='FRMDAMAGECLEARING')"), 8);
    // At least the three clearings in force that clearings() promises for shop 1.
    row("browse list", browse + QStringLiteral(" order by dchclearingid "), 3);
    // The browse statement narrowed to m_live must return it, so m_live lies within shop 1's
    // browse bound.
    row("browse row", browse + QStringLiteral(" and  dchclearingid = {live}"), 1, QStringLiteral("{live}"));
    row("back days", QStringLiteral("select sNoofBackDays from LOsSettings where  shopid=1"), 1, QStringLiteral("60"));
    row("close date", QStringLiteral("select closedate from vwshopCloseDate where  shopid=1"), 1);
    // Shop 3 has no close date, so its browse bound comes from its back days alone.
    row("close date, none", QStringLiteral("select closedate from vwshopCloseDate where  shopid=3"), 0);
    row("integer quantity", QStringLiteral("select IntegerQuantity from aPAckageSettings"), 1, QStringLiteral("0"));
    row("grid columns", QStringLiteral("select tc.columnheader,tc.columnname from atables t,atablecolumns tc where t.tableid = "
                                       "tc.tableid and tablename ='LOsShopDamageClearingHeader'"), 5,
        QStringLiteral("Clearing ID"));
    row("user name for editor", QStringLiteral("select username from ausers where ShopID=1 and userid = 2"), 1,
        QStringLiteral("Ravi Kumar"));
    // count(*) always returns one row, so the first value carries the answer: 1 for the cancelled
    // clearing, 0 for the live one below.
    row("already cancelled", QStringLiteral("select count(*) from losShopDamageClearingHeader where  dchCancelled = 1  and "
                                            "dchClearingId = {cancelled} and dchShopId = 1"), 1, QStringLiteral("1"));
    row("not cancelled", QStringLiteral("select count(*) from losShopDamageClearingHeader where  dchCancelled = 1  and "
                                        "dchClearingId = {live} and dchShopId = 1"), 1, QStringLiteral("0"));

    // Editor.
    row("package accounts", QStringLiteral("select InventoryID,stocktransfercontrolacc from apackagesettings where companyid=1"),
        1, QStringLiteral("1100"));
    row("write-off account", QStringLiteral("select stockWriteoffAccID from ashops where shopid=1"), 1, QStringLiteral("5101"));
    row("shop department", QStringLiteral("select DepartmentID from ashops where ShopID = 1"), 1, QStringLiteral("1"));
    // Shop 1's lots with bad stock, as the editor lists them; damagedStock promises the same 24.
    row("damaged items", QStringLiteral("select i.itemcode,v.ItemDescription,cast(cast(M.badstock as decimal(18,3)) as "
                                        "varchar(20)),cast(cast(M.badstock as decimal(18,3)) as varchar(20)),shipmentid,"
                                        "M.itemID,u.UnitCode from vwInquiryShopStock M, aItem I, vwItemDescription v, aUnit u "
                                        "where M.shopid = 1 and I.ItemId = M.itemID  and i.Itemid = v.itemid  and i.UnitsId "
                                        "= u.UnitId and badstock > 0"), 24);
    row("clearing header", QStringLiteral("select * from LOsShopDamageClearingHeader where  dchclearingid = {live}"), 1,
        QStringLiteral("{live}"));
    row("clearing items", QStringLiteral("select itemcode,vwItemDescription.ItemDescription,dcdwriteoffqty,dcdwriteoffqty,"
                                         "dcdShipmentID,dcditemID,UnitCode from LOsShopDamageClearingDetails, aitem, "
                                         "vwItemDescription, aUnit u  where dcdclearingid = {live} and dcdshopID = 1 and "
                                         "dcdItemId = aitem.itemID  and aItem.UnitsId = u.UnitId and vwItemDescription.itemid "
                                         "= aitem.itemid "), 1);
    row("item bad stock", QStringLiteral("select sum(badstock) from vwInquiryShopStock where  Shopid=1 and Itemid={item}"), 1);
    row("prefix", QStringLiteral("SELECT Prefix FROM aPrefix WHERE   FinancialId = (Select FinancialId from aFinancialYear "
                                 "where CurFinancialYear = 1) and CompanyID = 1 AND InterfaceID = 1510 and shopid =1"), 1,
        QStringLiteral("DC"));
    // The largest number after the two-letter prefix among shop 1's clearing numbers must equal
    // shop 1's count of clearings. With four clearings numbered DC1 to DC4, for example, both are
    // 4.
    row("highest number", QStringLiteral("Select isnull(max(convert(int,right(dchclearingNo,len(dchclearingNo)-2))),0) from "
                                         "LOsShopDamageClearingHeader where dchshopid = 1 and len(dchclearingNo)>len('DC') and  "
                                         "isnumeric(isnull(right(dchclearingNo,len(dchclearingNo)-2),0)) =1 and "
                                         "substring(dchclearingNo,1,len('DC'))='DC'"), 1, QStringLiteral("{shop1count}"));
    // The highest id must equal the count of all clearings, in line with the tills test's ids
    // 1..n.
    row("next id", QStringLiteral("select max(dchclearingID) from LosShopDamageClearingheader"), 1,
        QStringLiteral("{clearings}"));
    row("header for update", QStringLiteral("select * from LosShopDamageClearingheader  where dchclearingid = {live}"), 1);
    row("saved details", QStringLiteral("Select dcdItemid,dcdshipmentid from LOsShopDamageClearingDetails where "
                                        "dcdClearingID={live} and dcdShopID=1"), 1);

    // Printing.
    row("report heading", QStringLiteral("select dchclearingno,dchclearingdate,dchclearingdoneby,dchRemarks from "
                                         "vwshopdamageclearing where dchclearingid={live} and dchshopid=1"), 1);
    row("report shop", QStringLiteral("select shopname, address, CityName, CountryName, telephoneno, faxno from ashops s, "
                                      "acountrymaster co, acity  ci where s.countryid = co.countryid and  ci.cityid = "
                                      "s.cityid and s.shopid=1"), 1, QStringLiteral("Deira City Shop"));
    row("company name", QStringLiteral("select name from acompanymaster"), 1, QStringLiteral("Gulf Star Trading LLC"));
    row("company address 3", QStringLiteral("select Address3 from acompanymaster"), 1);
    row("print messages", QStringLiteral("select * from ashopprintmessages where shopid = 1 and transtype = 'POSPO' order by "
                                         "messageid"), 3);
    row("footer user", QStringLiteral("select Username from Lousers where userid = 1 and shopid = 1"), 1,
        QStringLiteral("Admin"));
    row("report, saved order", report + QStringLiteral(" order by dcdclearingid, dcditemid"), 1);
    row("report, by description", report + QStringLiteral(" order by v.itemdescription"), 1);
    row("report, unordered", report, 1);
    // Compared as text, so the stored percentage must print as "12.5".
    row("cost percentage", QStringLiteral("select RevisedCostPricePercent from ashops where shopid=1"), 1,
        QStringLiteral("12.5"));
    row("engine user", QStringLiteral("select username from lousers where userid=1"), 1, QStringLiteral("Admin"));
    row("engine department", QStringLiteral("select departmentname from ashops a,adepartmentmaster b where shopid=1 and  "
                                            "a.DepartmentID=b.departmentid"), 1, QStringLiteral("Retail - Deira"));
}

void tst_DemoData::moduleStatements()
{
    QFETCH(QString, sql);
    QFETCH(int, minRows);
    QFETCH(QString, first);

    // Both counts are read afresh for each row, after any earlier slot, and replace {shop1count}
    // and {clearings} in the expected value.
    const QString shop1Count = scalar(*m_db, QStringLiteral("select count(*) from LOsShopDamageClearingHeader "
                                                            "where dchshopid = 1")).toString();
    const QString clearings = scalar(*m_db, QStringLiteral("select count(*) from LOsShopDamageClearingHeader")).toString();
    // The count placeholders go first, then fill() handles the rest; a first of "{live}" becomes
    // m_live's number as text.
    first.replace(QStringLiteral("{shop1count}"), shop1Count);
    first.replace(QStringLiteral("{clearings}"), clearings);
    first = fill(first);

    // Every row is read to the end, so rows holds the full count and not just the minimum.
    auto rs = m_db->open(fill(sql), CursorType::Keyset, LockType::ReadOnly);
    int rows = 0;
    QString firstValue;
    for (; !rs->eof(); rs->moveNext()) {
        // Only the first row's first field is kept, read as text.
        if (rows == 0)
            firstValue = rs->field(0).toString();
        ++rows;
    }
    // A minRows of 0 demands exactly no rows; any other value is a lower bound.
    if (minRows == 0)
        QCOMPARE(rows, 0);
    else
        QVERIFY2(rows >= minRows, qPrintable(QStringLiteral("%1 rows").arg(rows)));
    if (!first.isEmpty())
        QCOMPARE(firstValue, first);
}

void tst_DemoData::moduleWritesAndProcedures()
{
    // The writes of saving and cancelling, and the stock procedures, on the demo data; all
    // undone at the end.
    Connection &db = *m_db;
    // The total bad stock of the lots that m_live's details name, read before, in the middle and
    // after the writes.
    const auto badOfLive = [&] {
        return scalar(db, QStringLiteral("select sum(s.badstock) from ShopStock s join LOsShopDamageClearingDetails d "
                                         "on d.dcdshopid = s.shopid and d.dcditemid = s.itemid and d.dcdShipmentID = s.shipmentid "
                                         "where d.dcdclearingid = ?"), {m_live}).toDouble();
    };
    const double writtenOff = scalar(db, QStringLiteral("select sum(dcdwriteoffqty) from LOsShopDamageClearingDetails "
                                                        "where dcdclearingid = ?"), {m_live}).toDouble();
    const double before = badOfLive();
    {
        // Nothing inside the block calls a commit. The two checks after the closing brace hold
        // only if every write made here was undone.
        TransactionGuard transaction(db);
        // After the call with "R", the bad stock of m_live's lots must have risen by exactly what
        // it wrote off. Both sides are rounded in thousandths, so 3.4999999 and 3.5 both give
        // 3500.
        db.callProcedure(QStringLiteral("spUpdateshopDamageClearing"), {m_live, 1, QStringLiteral("R")});
        QCOMPARE(qRound64((badOfLive() - before) * 1000), qRound64(writtenOff * 1000));

        // The cancellation must hit exactly one row; the reason is passed as a parameter, so its
        // apostrophe needs no quoting.
        QCOMPARE(db.execute(fill(QStringLiteral("update LOsShopDamageClearingHeader set dchcancelled = 1 "
                                                ",dchCancelledRemarks = ? where dchshopid=1 and dchclearingid  = '{live}'")),
                            {QStringLiteral("Customer's goods returned")}), 1);
        QCOMPARE(db.execute(fill(QStringLiteral("Update LosShopDamageClearingheader set updatetime=getdate() "
                                                "where dchclearingid={live}  and dchShopid=1"))), 1);
        // m_live has at least one detail (initTestCase found an item in it), so the delete must
        // remove something.
        QVERIFY(db.execute(fill(QStringLiteral("DELETE FROM LOsShopDamageClearingDetails WHERE  dcdclearingid = {live} "
                                               "and dcdShopid= 1"))) > 0);

        // A new clearing through an editable result, as the save writes it.
        const int next = scalar(db, QStringLiteral("select max(dchclearingID) from LosShopDamageClearingheader")).toInt() + 1;
        // An editable Keyset cursor; addNew, the setField calls and update write one new header
        // row.
        auto rs = db.open(QStringLiteral("select * from LosShopDamageClearingheader"), CursorType::Keyset,
                          LockType::Optimistic);
        rs->addNew();
        rs->setField(u"dchclearingID", next);
        rs->setField(u"dchclearingno", QStringLiteral("DC99"));
        rs->setField(u"dchshopid", 1);
        rs->setField(u"dchclearingdate", QDateTime(kToday, QTime(11, 30)));
        rs->setField(u"dchRemarks", QStringLiteral("Test"));
        rs->setField(u"dchclearingdoneby", QStringLiteral("Admin"));
        rs->setField(u"dchcancelled", 0);
        rs->setField(u"dchconexrate", 1.0);
        rs->setField(u"dchdepexrate", 1.0);
        rs->setField(u"dchexchangerates", QStringLiteral("1:-1:"));
        rs->update();
        rs->close();
        // The details write off the whole bad stock of every shop 1 lot that still has any,
        // including the lots of m_live raised by the "R" call.
        db.execute(QStringLiteral("insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, "
                                  "dcdShipmentID, dcdAvailableQty, dcdwriteoffqty) select ?, shopid, itemid, shipmentid, "
                                  "badstock, badstock from ShopStock where shopid = 1 and badstock > 0"),
                   {next});
        // After the call with "F", no shop 1 lot may keep bad stock of any sign, since each was
        // written off in full.
        db.callProcedure(QStringLiteral("spUpdateshopDamageClearing"), {next, 1, QStringLiteral("F")});
        QCOMPARE(scalar(db, QStringLiteral("select count(*) from ShopStock where shopid = 1 and badstock <> 0")).toInt(), 0);

        // Called with a date 30 days back as yyyy/MM/dd text, shop 1, m_item and the lowest
        // shipment of m_item in the new clearing; the result must not be 1.
        const QVariant check = db.callProcedure(
            QStringLiteral("spupdateshopstock"),
            {kToday.addDays(-30).toString(QStringLiteral("yyyy/MM/dd")), 1, m_item,
             scalar(db, QStringLiteral("select min(dcdShipmentID) from LOsShopDamageClearingDetails where dcdclearingid = ? "
                                       "and dcditemid = ?"), {next, m_item})});
        QVERIFY(check.toInt() != 1);
    }
    // Once the guard is gone, the connection must be outside any transaction.
    QCOMPARE(db.transactionLevel(), 0);
    // Exact equality: after the writes are undone, the same stored values are read back.
    QCOMPARE(badOfLive(), before);
}

// Runs the slots under a QCoreApplication without a GUI; this test opens no windows.
QTEST_GUILESS_MAIN(tst_DemoData)
#include "tst_demodata.moc"
