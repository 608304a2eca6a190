// The exchange-rate text and the currency lookups.

#include "ModuleTestDb.h"

#include "module/basShopClearing.h"

#include <QTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

class TestModuleExchange : public QObject {
    Q_OBJECT
private slots:
    void init();

    void addExchangeRate_data();
    void addExchangeRate();
    void buildsTextStepByStep();
    void addExchangeRateFailures_data();
    void addExchangeRateFailures();

    void currencyId_data();
    void currencyId();

    void conversionRate_data();
    void conversionRate();
    void conversionRateWithoutDashRaises();

    void currencyListed();
};

// Company 1 keeps its books in currency 3 (rate 3.75), its cash group is currency 1 (rate 1).
// Currency 7 has no rate. Vendor 10 and customer 20 deal in currency 3, department 5 in 7,
// department 6 has no currency, account 1100 is in currency 1, account 1300 in currency 3.
// Company 2 has its own rates and must never leak into company 1's lookups.
void TestModuleExchange::init()
{
    auto con = test::freshModuleContext(1);
    const auto exec = [&con](const QString &sql, const QVariantList &params) { con->execute(sql, params); };
    exec(u"insert into acompanymaster (companyid, name, CurrencyID) values (?, ?, ?)"_s, {1, u"Gulf Star"_s, 3});
    exec(u"insert into acompanymaster (companyid, name, CurrencyID) values (?, ?, ?)"_s, {2, u"Other"_s, 1});
    exec(u"insert into aSettings (CompanyID, CashGroupID) values (?, ?)"_s, {1, 1});
    exec(u"insert into aSettings (CompanyID, CashGroupID) values (?, ?)"_s, {2, 3});
    const QString rate = u"insert into ExchangeRateDetail (CompanyID, ExchangeID, CurrencyID, BuyingRate, SellingRate) "
                         "values (?, ?, ?, ?, ?)"_s;
    exec(rate, {1, 1, 1, 1.0, 1.0});
    exec(rate, {1, 1, 3, 3.7, 3.75});
    exec(rate, {2, 1, 1, 1.0, 1.0});
    exec(rate, {2, 1, 3, 4.0, 4.5});
    exec(rate, {1, 1, 40, 0.00004, 0.00004});
    exec(rate, {1, 1, 41, 1.2e-5, 1.2e-5});
    exec(rate, {1, 1, 42, 0.0001, 0.0001});
    for (const int currency : {40, 41, 42})
        exec(u"insert into avendormaster (CompanyID, vendorID, vendorname, currencyid) values (?, ?, ?, ?)"_s,
             {1, currency, u"Vendor"_s, currency});
    exec(u"insert into avendormaster (CompanyID, vendorID, vendorname, currencyid) values (?, ?, ?, ?)"_s,
         {1, 10, u"Vendor"_s, 3});
    exec(u"insert into acustomermaster (CompanyID, customerID, customername, currencyid) values (?, ?, ?, ?)"_s,
         {1, 20, u"Customer"_s, 3});
    exec(u"insert into aDepartmentMaster (DepartmentID, CompanyID, departmentname, depcurrencyid) values (?, ?, ?, ?)"_s,
         {5, 1, u"Retail"_s, 7});
    exec(u"insert into aDepartmentMaster (DepartmentID, CompanyID, departmentname, depcurrencyid) values (?, ?, ?, ?)"_s,
         {6, 1, u"No currency"_s, QVariant()});
    exec(u"insert into aaccountmaster (CompanyID, accountID, accountname, currencyid) values (?, ?, ?, ?)"_s,
         {1, 1100, u"Inventory"_s, 1});
    exec(u"insert into aaccountmaster (CompanyID, accountID, accountname, currencyid) values (?, ?, ?, ?)"_s,
         {1, 1300, u"Euro account"_s, 3});
}

void TestModuleExchange::addExchangeRate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("partyType");
    QTest::addColumn<qint32>("partyId");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first call, cash group") << QString() << u"B"_s << 1 << u"1:-1:"_s;
    QTest::newRow("first call, blank text") << u"   "_s << u"b"_s << 1 << u"1:-1:"_s;
    QTest::newRow("company adds its currency") << u"1:-1:"_s << u"Z"_s << 1 << u"1:3:-1:3.75:"_s;
    QTest::newRow("lower-case party type") << u"1:-1:"_s << u"a"_s << 1300 << u"1:3:-1:3.75:"_s;
    QTest::newRow("customer adds its currency") << u"1:-1:"_s << u"C"_s << 20 << u"1:3:-1:3.75:"_s;
    QTest::newRow("vendor currency listed") << u"1:3:-1:3.75:"_s << u"V"_s << 10 << u"1:3:-1:3.75:"_s;
    QTest::newRow("listed with another rate") << u"1:3:-1:3.70:"_s << u"C"_s << 20 << u"1:3:-1:3.70:"_s;
    QTest::newRow("account currency listed") << u"1:3:-1:3.75:"_s << u"A"_s << 1100 << u"1:3:-1:3.75:"_s;
    QTest::newRow("currency without a rate") << u"1:3:-1:3.75:"_s << u"D"_s << 5 << u"1:3:-1:3.75:"_s;
    QTest::newRow("no such vendor") << u"1:-1:"_s << u"V"_s << 999 << u"1:-1:"_s;
    QTest::newRow("first call, no such company") << QString() << u"Z"_s << 42 << QString();
    // Rates below 0.0001 are written without an exponent, whose "-" would split the text.
    QTest::newRow("rate 0.00004") << u"1:-1:"_s << u"V"_s << 40 << u"1:40:-1:0.00004:"_s;
    QTest::newRow("rate 1.2E-05") << u"1:-1:"_s << u"V"_s << 41 << u"1:41:-1:0.000012:"_s;
    QTest::newRow("rate 0.0001") << u"1:-1:"_s << u"V"_s << 42 << u"1:42:-1:0.0001:"_s;
}

void TestModuleExchange::addExchangeRate()
{
    QFETCH(QString, text);
    QFETCH(QString, partyType);
    QFETCH(qint32, partyId);
    QFETCH(QString, expected);
    QCOMPARE(fnAddExchangeRate(text, partyType, partyId), expected);
}

void TestModuleExchange::buildsTextStepByStep()
{
    // The editor's sequence: cash group, company, accounts, department.
    QString text = fnAddExchangeRate(QString(), u"B"_s, 1);
    for (const auto &[type, id] : {std::pair{u"Z"_s, 1}, std::pair{u"A"_s, 1100}, std::pair{u"A"_s, 1300},
                                   std::pair{u"D"_s, 5}, std::pair{u"V"_s, 10}})
        text = fnAddExchangeRate(text, type, id);
    QCOMPARE(text, u"1:3:-1:3.75:"_s);
    QCOMPARE(moduleContext().exchangeCurrencyIds, (QStringList{u"1"_s, u"3"_s}));
    QCOMPARE(moduleContext().exchangeSellingRates, (QStringList{u"1"_s, u"3.75"_s}));
}

void TestModuleExchange::addExchangeRateFailures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("partyType");
    QTest::addColumn<qint32>("partyId");
    QTest::addColumn<qint32>("error");

    QTest::newRow("text without dash") << u"1:3:"_s << u"B"_s << 1 << 9;
    QTest::newRow("unknown party type") << QString() << u"X"_s << 1 << 5;
    QTest::newRow("empty party type") << QString() << QString() << 1 << 5;
}

void TestModuleExchange::addExchangeRateFailures()
{
    QFETCH(QString, text);
    QFETCH(QString, partyType);
    QFETCH(qint32, partyId);
    QFETCH(qint32, error);
    QCOMPARE(test::errorOf([&] { fnAddExchangeRate(text, partyType, partyId); }), error);
}

void TestModuleExchange::currencyId_data()
{
    QTest::addColumn<QString>("partyType");
    QTest::addColumn<qint32>("partyId");
    QTest::addColumn<int>("currency");
    QTest::addColumn<qint32>("error");

    QTest::newRow("company") << u"Z"_s << 0 << 3 << 0;
    QTest::newRow("department") << u"D"_s << 5 << 7 << 0;
    QTest::newRow("department, lower case") << u"d"_s << 5 << 7 << 0;
    QTest::newRow("missing department") << u"D"_s << 99 << 0 << 0;
    QTest::newRow("vendor") << u"V"_s << 10 << 3 << 0;
    QTest::newRow("missing vendor") << u"V"_s << 99 << 0 << 0;
    QTest::newRow("account") << u"A"_s << 1100 << 1 << 0;
    QTest::newRow("missing account") << u"A"_s << 99 << 0 << 0;
    QTest::newRow("no lookup for cash group") << u"B"_s << 1 << 0 << 5;
    QTest::newRow("department without currency") << u"D"_s << 6 << 0 << 94;
}

void TestModuleExchange::currencyId()
{
    QFETCH(QString, partyType);
    QFETCH(qint32, partyId);
    QFETCH(int, currency);
    QFETCH(qint32, error);
    qint16 answer = -1;
    QCOMPARE(test::errorOf([&] { answer = fnGetCurrencyID(partyType, partyId); }), error);
    if (error == 0)
        QCOMPARE(int(answer), currency);
}

void TestModuleExchange::conversionRate_data()
{
    QTest::addColumn<QString>("rates");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<double>("expected");

    const QString two = u"1:3:-1:3.75:"_s;
    QTest::newRow("no rates") << QString() << 1 << 3 << 1.0;
    QTest::newRow("blank rates") << u"  "_s << 1 << 3 << 1.0;
    QTest::newRow("1 to 3.75") << two << 1 << 3 << 3.75;
    QTest::newRow("3.75 to 1") << two << 3 << 1 << 1.0 / 3.75;
    QTest::newRow("same currency") << two << 3 << 3 << 1.0;
    QTest::newRow("to currency missing") << two << 1 << 7 << 1.0;
    QTest::newRow("from currency missing") << two << 7 << 3 << 1.0;
    QTest::newRow("from rate zero") << u"1:3:-0:3.75:"_s << 1 << 3 << 1.0;
    QTest::newRow("to rate zero") << u"1:3:-2:0:"_s << 1 << 3 << 1.0;
    QTest::newRow("three currencies") << u"1:2:3:-1:3.6725:4.02:"_s << 2 << 3 << 4.02 / 3.6725;
}

void TestModuleExchange::conversionRate()
{
    QFETCH(QString, rates);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(double, expected);
    moduleContext().strExchangeRates = rates;
    QCOMPARE(fnGetConversionRate(qint16(from), qint16(to)), expected);
}

void TestModuleExchange::conversionRateWithoutDashRaises()
{
    moduleContext().strExchangeRates = u"1:3:1:3.75:"_s;
    QCOMPARE(test::errorOf([] { fnGetConversionRate(1, 3); }), 9);
    // Ids without their rates cannot be read either.
    moduleContext().strExchangeRates = u"1:3:-1:"_s;
    QCOMPARE(test::errorOf([] { fnGetConversionRate(1, 3); }), 9);
}

void TestModuleExchange::currencyListed()
{
    QVERIFY(!fnCurrencyListed(1));
    moduleContext().strExchangeRates = u"1:3:-1:3.75:"_s;
    fnGetConversionRate(1, 3);   // takes the text apart into the working lists
    QVERIFY(fnCurrencyListed(1));
    QVERIFY(fnCurrencyListed(3));
    QVERIFY(!fnCurrencyListed(2));
    QVERIFY(!fnCurrencyListed(13));
}

QTEST_GUILESS_MAIN(TestModuleExchange)
#include "tst_module_exchange.moc"
