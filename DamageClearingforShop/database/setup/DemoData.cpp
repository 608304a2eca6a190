/*
 * Fills a migrated database with a fixed demo company, three shops, users, items, stock lots and
 * damage clearings, and writes print settings and a report design beside it. DemoBuilder::build
 * runs its steps in the order the data needs: shops fills m_shops for financialYears and
 * clearings, items and shipments feed stock, stock fills m_stock for clearings, and localNames
 * renames rows that items wrote. Every random choice comes from one Random with a constant seed,
 * so one today always gives the same rows, and moving any draw changes all later ones.
 * createDemoDatabase deletes the database files again when any step throws.
 */
#include "database/setup/DemoData.h"
#include "base/ModuleConstants.h"

#include "base/ModuleError.h"
#include "database/Database.h"
#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <algorithm>
#include <array>
#include <utility>

namespace dmgclr {

namespace {

// Source name given with every ModuleError raised here.
const QString kDemoSource = QStringLiteral("DemoData");
constexpr int kCompanyId = 1;
// The module's interface id, used for its rights rows and clearing prefixes; 1505 below is the
// stock transfer interface.
constexpr int kInterfaceId = intInterfaceID;
// The platform's "File already exists".
constexpr qint32 kFileAlreadyExists = 58;

// A small deterministic generator, so that every demo database holds the same data.
class Random {
public:
    // The whole sequence follows from the seed; DemoBuilder draws every number from one instance.
    explicit Random(quint64 seed) : m_state(seed) {}

    quint32 next()
    {
        // One 64-bit linear congruential step; next returns bits 33 to 63 of the state, a value
        // below 2^31. between takes that value modulo the width of the range, so high must not be
        // below low. chance(20) is true for 20 of the 100 values 1 to 100.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<quint32>(m_state >> 33);
    }
    // A whole number from low to high, both included.
    int between(int low, int high) { return low + static_cast<int>(next() % static_cast<quint32>(high - low + 1)); }
    // True with the given chance in percent.
    bool chance(int percent) { return between(1, 100) <= percent; }

private:
    quint64 m_state;
};

// Quantities are kept in whole thousandths while building, so sums and subtractions stay exact,
// and are turned into the stored unit quantity only when written: 1500 gives 1.5, 125 gives 0.125.
QVariant qty(qint64 thousandths)
{
    return QVariant(static_cast<double>(thousandths) / 1000.0);
}

// One catalogue line: the product name, the two-letter category that starts the item codes, the
// aUnit id from the list above and the base price before the brand factor.
struct Product {
    const char *name;
    const char *category;
    int unitId;
    double rate;
};

// Units: 1 PCS, 2 KG, 3 BOX, 4 LTR, 5 PKT, 6 DZN, 7 CTN, 8 MTR.
constexpr std::array<Product, 36> kProducts = {{
    {"Basmati Rice", "GR", 2, 6.50},
    {"White Sugar", "GR", 2, 3.25},
    {"Red Lentils", "GR", 2, 5.75},
    {"Chickpeas", "GR", 2, 6.00},
    {"Wheat Flour 2 KG", "GR", 5, 7.50},
    {"Olive Oil", "GR", 4, 32.00},
    {"Tomato Paste 400 G", "GR", 1, 3.50},
    {"Green Tea 100 Bags", "GR", 3, 12.00},
    {"Instant Coffee 200 G", "GR", 1, 24.50},
    {"Assorted Biscuits", "GR", 7, 45.00},
    {"Spaghetti 500 G", "GR", 5, 4.25},
    {"Tuna Chunks 185 G", "GR", 1, 6.75},
    {"Natural Honey 500 G", "GR", 1, 28.00},
    {"Mineral Water 1.5 L x 6", "BV", 7, 12.00},
    {"Orange Juice", "BV", 4, 8.50},
    {"Cola Can 330 ML", "BV", 6, 18.00},
    {"Mango Nectar 1 L", "BV", 1, 6.25},
    {"Fresh Milk", "DY", 4, 6.00},
    {"Plain Yoghurt 1 KG", "DY", 1, 7.25},
    {"Cheddar Cheese", "DY", 2, 38.00},
    {"Salted Butter 400 G", "DY", 1, 15.50},
    {"Eggs Tray of 30", "DY", 3, 19.00},
    {"Dishwashing Liquid 1 L", "HC", 1, 9.75},
    {"Laundry Powder 3 KG", "HC", 5, 27.50},
    {"Floor Cleaner 2 L", "HC", 1, 13.00},
    {"Kitchen Towels 6 Rolls", "HC", 5, 16.00},
    {"Garbage Bags 50 Pcs", "HC", 5, 11.25},
    {"Herbal Shampoo 400 ML", "PC", 1, 17.50},
    {"Toothpaste 120 G", "PC", 1, 8.00},
    {"Bath Soap 4 Pack", "PC", 5, 10.50},
    {"Hand Wash 500 ML", "PC", 1, 9.25},
    {"Electric Cable 2.5 MM", "HW", 8, 2.75},
    {"Nylon Rope 10 MM", "HW", 8, 1.50},
    {"LED Bulb 9 W", "HW", 1, 12.00},
    {"AA Batteries 4 Pack", "HW", 5, 14.50},
    {"Insulation Tape", "HW", 1, 3.00},
}};

// Every brand is combined with every product, giving 9 × 36 = 324 items. Item ids run brand by
// brand as brand index × 36 + product index + 1, an order that localNames relies on.
constexpr std::array<const char *, 9> kBrands = {
    "Al Rawabi", "Golden Crown", "Green Valley", "Royal Palm", "Sunrise",
    "Blue Ocean", "Desert Rose", "Family Choice", "Oasis",
};

// fractional comes from the unit: KG, LTR or MTR (ids 2, 4, 8) are sold in eighths, everything
// else in whole units.
struct Item {
    int id;
    int unitId;
    bool fractional; // sold by weight, volume or length
};

// One stock lot of an item from one shipment in one shop. bad is lowered as clearings write it
// off, so each later clearing sees what is left.
struct StockRow {
    int shopId;
    int itemId;
    int shipmentId;
    bool fractional;
    qint64 good; // thousandths
    qint64 bad;  // thousandths
};

// The demo's view of a shop. prefix starts its clearing numbers, and exchangeRates and depRate go
// unchanged into every clearing header. The shop plans olderOnes + clearings clearings, for
// example 2 + 10 = 12 for the Deira shop.
struct Shop {
    int id;
    QString name;
    QString prefix;
    QStringList clearers; // who clears damages in this shop
    QString exchangeRates;
    double depRate;
    int clearings;   // clearings within the last two months
    int olderOnes;   // clearings before that
    int cancelEvery; // every n-th clearing is cancelled
};

// A planned clearing; shopIndex indexes m_shops, it is not the shop id.
struct Clearing {
    int shopIndex;
    QDateTime date;
    bool cancelled;
};

class DemoBuilder {
public:
    // The seed is a constant, so the only input that changes the data is today, which moves every
    // date.
    DemoBuilder(Connection &db, const QDate &today) : m_db(db), m_today(today), m_random(20240611) {}

    // The order matters twice over. Later steps read the lists that earlier ones fill, and all
    // steps share m_random, so reordering them changes every row drawn afterwards.
    void build()
    {
        company();
        shops();
        users();
        financialYears();
        catalogues();
        items();
        shipments();
        stock();
        clearings();
        localNames();
        damageReasons();
    }

private:
    // Runs a statement with positional "?" values through the connection.
    void exec(const QString &sql, const QVariantList &params = {}) { m_db.execute(sql, params); }

    // A local date-time daysBack days before today at hour:minute; at(1, 9, 30) is yesterday at
    // 09:30.
    QDateTime at(int daysBack, int hour, int minute) const
    {
        return QDateTime(m_today.addDays(-daysBack), QTime(hour, minute));
    }

    // The company's reasons for clearing damaged stock (analysis/DamageReasons.h); "Other"
    // needs a note.
    void damageReasons()
    {
        // Reason ids 1 to 7 for the company; only OTHER has noterequired set, and none is retired.
        const QString reason = QStringLiteral("insert into LOsDamageReason (companyid, reasonid, reasoncode, "
                                              "reasontext, noterequired, retired) values (?, ?, ?, ?, ?, 0)");
        exec(reason, {kCompanyId, 1, QStringLiteral("TRANSIT"), QStringLiteral("Broken in transit"), 0});
        exec(reason, {kCompanyId, 2, QStringLiteral("EXPIRED"), QStringLiteral("Expired"), 0});
        exec(reason, {kCompanyId, 3, QStringLiteral("WATER"), QStringLiteral("Water damage"), 0});
        exec(reason, {kCompanyId, 4, QStringLiteral("RETURN"), QStringLiteral("Customer return"), 0});
        exec(reason, {kCompanyId, 5, QStringLiteral("SHELF"), QStringLiteral("Found damaged on shelf"), 0});
        exec(reason, {kCompanyId, 6, QStringLiteral("PEST"), QStringLiteral("Pest"), 0});
        exec(reason, {kCompanyId, 7, QStringLiteral("OTHER"), QStringLiteral("Other"), 1});
    }

    // The ids here are referenced elsewhere and must stay in step. Accounts 1100 and 1200 are the
    // ones aPackageSettings names as inventory and stock transfer control. Accounts 5101 to 5103
    // are the shops' write-off accounts in shops(). Currency ids 1 to 3 are used by the
    // departments, accounts, vendors and customers.
    void company()
    {
        const QString currency = QStringLiteral(
            "insert into acurrencymaster (currencyid, currencycode, currencyname, decimalplaces) values (?, ?, ?, ?)");
        exec(currency, {1, QStringLiteral("AED"), QStringLiteral("UAE Dirham"), 2});
        exec(currency, {2, QStringLiteral("USD"), QStringLiteral("US Dollar"), 2});
        exec(currency, {3, QStringLiteral("EUR"), QStringLiteral("Euro"), 2});

        exec(QStringLiteral("insert into acompanymaster (companyid, name, CurrencyID, Address1, Address2, Address3) "
                            "values (?, ?, ?, ?, ?, ?)"),
             {kCompanyId, QStringLiteral("Gulf Star Trading LLC"), 1, QStringLiteral("P.O. Box 24518"),
              QStringLiteral("Al Maktoum Road, Deira"), QStringLiteral("Dubai, United Arab Emirates")});
        exec(QStringLiteral("insert into aSettings (CompanyID, CashGroupID) values (?, ?)"), {kCompanyId, 1});

        exec(QStringLiteral("insert into ExchangeRate (CompanyID, ExchangeID, exchangedate, remarks) values (?, ?, ?, ?)"),
             {kCompanyId, 1, at(180, 9, 0), QStringLiteral("Rates of the half year")});
        const QString rate = QStringLiteral("insert into ExchangeRateDetail "
                                            "(CompanyID, ExchangeID, CurrencyID, BuyingRate, SellingRate) values (?, ?, ?, ?, ?)");
        // One exchange set dated 180 days back, with buying and selling rates per currency; the
        // base currency 1 is 1.0 both ways.
        exec(rate, {kCompanyId, 1, 1, 1.0, 1.0});
        exec(rate, {kCompanyId, 1, 2, 3.67, 3.6725});
        exec(rate, {kCompanyId, 1, 3, 3.98, 4.02});

        exec(QStringLiteral("insert into aPackageSettings (companyid, InventoryID, stocktransfercontrolacc, IntegerQuantity) "
                            "values (?, ?, ?, ?)"),
             {kCompanyId, 1100, 1200, 0});

        const QString account = QStringLiteral(
            "insert into aaccountmaster (CompanyID, accountID, accountname, currencyid) values (?, ?, ?, ?)");
        exec(account, {kCompanyId, 1100, QStringLiteral("Inventory"), 1});
        exec(account, {kCompanyId, 1200, QStringLiteral("Stock Transfer Control"), 1});
        exec(account, {kCompanyId, 2100, QStringLiteral("Trade Payables"), 1});
        exec(account, {kCompanyId, 5101, QStringLiteral("Stock Write-off - Deira"), 1});
        exec(account, {kCompanyId, 5102, QStringLiteral("Stock Write-off - Abu Dhabi"), 1});
        exec(account, {kCompanyId, 5103, QStringLiteral("Stock Write-off - Sharjah"), 2});

        const QString vendor = QStringLiteral(
            "insert into avendormaster (CompanyID, vendorID, vendorname, currencyid) values (?, ?, ?, ?)");
        exec(vendor, {kCompanyId, 1, QStringLiteral("Al Noor Foodstuff Trading"), 1});
        exec(vendor, {kCompanyId, 2, QStringLiteral("Pacific Imports Inc."), 2});
        exec(vendor, {kCompanyId, 3, QStringLiteral("EuroFoods GmbH"), 3});
        const QString customer = QStringLiteral(
            "insert into acustomermaster (CompanyID, customerID, customername, currencyid) values (?, ?, ?, ?)");
        exec(customer, {kCompanyId, 1, QStringLiteral("Cash Customer"), 1});
        exec(customer, {kCompanyId, 2, QStringLiteral("Marina Catering Services"), 1});
        exec(customer, {kCompanyId, 3, QStringLiteral("Atlantic Ship Chandlers"), 2});
    }

    // Writes countries, cities, departments and the three shops with their write-off accounts,
    // back-day settings, closing dates and print messages, then fills m_shops for the later steps.
    void shops()
    {
        const QString country = QStringLiteral("insert into acountrymaster (countryid, CountryName) values (?, ?)");
        exec(country, {1, QStringLiteral("United Arab Emirates")});
        exec(country, {2, QStringLiteral("Oman")});
        const QString city = QStringLiteral("insert into acity (cityid, CityName, countryid) values (?, ?, ?)");
        exec(city, {1, QStringLiteral("Dubai"), 1});
        exec(city, {2, QStringLiteral("Abu Dhabi"), 1});
        exec(city, {3, QStringLiteral("Sharjah"), 1});
        exec(city, {4, QStringLiteral("Muscat"), 2});

        const QString department = QStringLiteral(
            "insert into aDepartmentMaster (DepartmentID, CompanyID, departmentname, depcurrencyid) values (?, ?, ?, ?)");
        exec(department, {1, kCompanyId, QStringLiteral("Retail - Deira"), 1});
        exec(department, {2, kCompanyId, QStringLiteral("Retail - Abu Dhabi"), 2});
        exec(department, {3, kCompanyId, QStringLiteral("Retail - Sharjah"), 3});
        exec(department, {4, kCompanyId, QStringLiteral("Wholesale"), 1});

        const QString shop = QStringLiteral(
            "insert into ashops (shopid, companyid, shopname, address, countryid, cityid, telephoneno, faxno, "
            "stockWriteoffAccID, DepartmentID, RevisedCostPricePercent) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        exec(shop, {1, kCompanyId, QStringLiteral("Deira City Shop"),
                    QStringLiteral("Shop 14, Al Rigga Street\r\nDeira"), 1, 1, QStringLiteral("+971 4 2221234"),
                    QStringLiteral("+971 4 2221235"), 5101, 1, 12.5});
        exec(shop, {2, kCompanyId, QStringLiteral("Abu Dhabi Mall Shop"),
                    QStringLiteral("Unit G-21, Abu Dhabi Mall, Tourist Club Area"), 1, 2,
                    QStringLiteral("+971 2 6459870"), QStringLiteral("+971 2 6459871"), 5102, 2, 10.0});
        exec(shop, {3, kCompanyId, QStringLiteral("Sharjah Souq Shop"),
                    QStringLiteral("Shop 7, Central Souq, Al Majaz"), 1, 3, QStringLiteral("+971 6 5734410"),
                    QStringLiteral("+971 6 5734411"), 5103, 3, 15.0});

        // Shop 1 closed its days long before its 60 back days, shop 2 recently (35 days ago,
        // within its 90 back days), shop 3 never.
        const QString settings = QStringLiteral("insert into LOsSettings (shopid, sNoofBackDays) values (?, ?)");
        // Back days per shop: 60, 90 and 30. Only shops 1 and 2 get a closing date, 120 and 35
        // days before today; shop 3 has no row.
        exec(settings, {1, 60});
        exec(settings, {2, 90});
        exec(settings, {3, 30});
        const QString close = QStringLiteral("insert into ashopclosedate (shopid, closedate) values (?, ?)");
        exec(close, {1, QDateTime(m_today.addDays(-120), QTime(0, 0))});
        exec(close, {2, QDateTime(m_today.addDays(-35), QTime(0, 0))});

        const QString message = QStringLiteral(
            "insert into ashopprintmessages (shopid, transtype, messageid, allignment, message) values (?, ?, ?, ?, ?)");
        // Each shop gets three POSPO lines (aligned M, L and R) and one POS line, with message ids
        // starting at 1 per transaction type.
        for (int shopId = 1; shopId <= 3; ++shopId) {
            exec(message, {shopId, QStringLiteral("POSPO"), 1, QStringLiteral("M"),
                           QStringLiteral("*** Damaged stock written off ***")});
            exec(message, {shopId, QStringLiteral("POSPO"), 2, QStringLiteral("L"),
                           QStringLiteral("Cleared items were destroyed in the presence of the shop in-charge.")});
            exec(message, {shopId, QStringLiteral("POSPO"), 3, QStringLiteral("R"),
                           QStringLiteral("Checked by: ____________")});
            exec(message, {shopId, QStringLiteral("POS"), 1, QStringLiteral("M"),
                           QStringLiteral("Thank you for shopping with us")});
        }

        // Ids must match the ashops rows above, and prefixes are those financialYears writes to
        // aPrefix. Per shop, cancelEvery is 4, 3 and 5, so every fourth, third or fifth planned
        // clearing is cancelled.
        m_shops = {
            {1, QStringLiteral("Deira City Shop"), QStringLiteral("DC"),
             {QStringLiteral("Admin"), QStringLiteral("Ravi Kumar")}, QStringLiteral("1:-1:"), 1.0, 10, 2, 4},
            {2, QStringLiteral("Abu Dhabi Mall Shop"), QStringLiteral("DCB"),
             {QStringLiteral("Fatima Al Zaabi"), QStringLiteral("Sara Thomas")}, QStringLiteral("1:2:-1:3.6725:"),
             3.6725, 8, 2, 3},
            {3, QStringLiteral("Sharjah Souq Shop"), QStringLiteral("DCC"),
             {QStringLiteral("John Mathew"), QStringLiteral("Ahmed Hassan")}, QStringLiteral("1:2:3:-1:3.6725:4.02:"),
             4.02, 7, 1, 5},
        };
    }

    // Each user is attached to the listed shops in both user tables. A rights row for this module
    // is written only when rights is not empty, so John Mathew has none. Every user gets rights
    // for interface 1505.
    void users()
    {
        struct User {
            int id;
            QString name;
            QList<int> shops;
            QString rights; // for this module; empty: no rights row
        };
        const QList<User> users = {
            {1, QStringLiteral("Admin"), {1, 2, 3}, QStringLiteral("NEDP")},
            {2, QStringLiteral("Ravi Kumar"), {1}, QStringLiteral("NE")},
            {3, QStringLiteral("Fatima Al Zaabi"), {2}, QStringLiteral("P")},
            {4, QStringLiteral("John Mathew"), {3}, QString()},
            {5, QStringLiteral("Sara Thomas"), {2}, QStringLiteral("NEDP")},
            {6, QStringLiteral("Ahmed Hassan"), {3}, QStringLiteral("NEDP")},
        };
        const QString louser = QStringLiteral("insert into lousers (userid, shopid, username) values (?, ?, ?)");
        const QString auser = QStringLiteral("insert into aUsers (ShopID, userid, username) values (?, ?, ?)");
        const QString right = QStringLiteral(
            "insert into louserrights (userid, InterfaceID, FunctionRights) values (?, ?, ?)");
        // One lousers row and one aUsers row per user and shop; Admin appears three times in each.
        for (const User &user : users) {
            for (int shopId : user.shops) {
                exec(louser, {user.id, shopId, user.name});
                exec(auser, {shopId, user.id, user.name});
            }
            if (!user.rights.isEmpty())
                exec(right, {user.id, kInterfaceId, user.rights});
            // Rights of a neighbouring interface of the suite (stock transfers).
            exec(right, {user.id, 1505, QStringLiteral("NEDP")});
        }
    }

    // Two years from today's calendar year: last year as id 1 and not current, this year as id 2
    // and marked current.
    void financialYears()
    {
        const int year = m_today.year();
        const QString fy = QStringLiteral(
            "insert into aFinancialYear (FinancialId, CompanyID, startdate, enddate, CurFinancialYear) values (?, ?, ?, ?, ?)");
        exec(fy, {1, kCompanyId, QDateTime(QDate(year - 1, 1, 1), QTime(0, 0)),
                  QDateTime(QDate(year - 1, 12, 31), QTime(0, 0)), 0});
        exec(fy, {2, kCompanyId, QDateTime(QDate(year, 1, 1), QTime(0, 0)),
                  QDateTime(QDate(year, 12, 31), QTime(0, 0)), 1});

        // The prefixes stay the same from year to year, so the numbers continue.
        const QString prefix = QStringLiteral(
            "insert into aPrefix (CompanyID, shopid, FinancialId, InterfaceID, Prefix) values (?, ?, ?, ?, ?)");
        // For each shop and both years there is one row for this module's interface with the
        // shop's prefix, which the clearing numbers in clearings() also use, and one row for
        // interface 1505 with ST plus the shop id.
        for (const Shop &shop : m_shops) {
            for (int financialId = 1; financialId <= 2; ++financialId) {
                exec(prefix, {kCompanyId, shop.id, financialId, kInterfaceId, shop.prefix});
                exec(prefix, {kCompanyId, shop.id, financialId, 1505, QString(QStringLiteral("ST") + QString::number(shop.id))});
            }
        }
    }

    // Registers two tables with their column headers, plus the column widths and alignments of two
    // list views: four equal 1200-wide columns for the stock transfer list and the eight laid out
    // below.
    void catalogues()
    {
        const QString table = QStringLiteral("insert into atables (tableid, tablename) values (?, ?)");
        const QString column = QStringLiteral(
            "insert into atablecolumns (tableid, columnheader, columnname) values (?, ?, ?)");
        exec(table, {1, QStringLiteral("aItem")});
        exec(column, {1, QStringLiteral("Item ID"), QStringLiteral("itemid")});
        exec(column, {1, QStringLiteral("Item Code"), QStringLiteral("itemcode")});
        exec(column, {1, QStringLiteral("Item Name"), QStringLiteral("itemname")});

        exec(table, {2, QStringLiteral("LOsShopDamageClearingHeader")});
        exec(column, {2, QStringLiteral("Clearing ID"), QStringLiteral("dchclearingid")});
        exec(column, {2, QStringLiteral("Clearing No"), QStringLiteral("dchclearingno")});
        exec(column, {2, QStringLiteral("Clearing Date"), QStringLiteral("dchclearingdate")});
        exec(column, {2, QStringLiteral("Done By"), QStringLiteral("dchclearingdoneby")});
        exec(column, {2, QStringLiteral("Cancelled"), QStringLiteral("dchcancelled")});

        const QString header = QStringLiteral(
            "insert into alistviewheader (lvwid, lvwtransname, lvwname, lvwmodulename) values (?, ?, ?, ?)");
        const QString detail = QStringLiteral(
            "insert into alistviewdetails (lvwdid, lvwcolid, lvwdcolwidth, lvwdcolalign) values (?, ?, ?, ?)");
        exec(header, {1, QStringLiteral("StockTransferShop"), QStringLiteral("lvwItems"),
                      QStringLiteral("frmStockTransfer")});
        for (int col = 1; col <= 4; ++col)
            exec(detail, {1, col, 1200.0, 0});

        // The clearing editor's item list: serial, code (hidden), description, damaged and
        // written-off quantity (right-aligned), shipment and item (hidden), unit. Widths in twips.
        exec(header, {2, QStringLiteral("DamageClearingShop"), QStringLiteral("lvwItems"),
                      QStringLiteral("frmDamageClearing")});
        // Width and alignment per column 1 to 8. Zero width hides columns 2, 6 and 7, and
        // alignment 1 is used only by the two quantity columns.
        const std::array<std::pair<double, int>, 8> layout = {{
            {700.0, 0}, {0.0, 0}, {7600.0, 0}, {1400.0, 1}, {1400.0, 1}, {0.0, 0}, {0.0, 0}, {1200.0, 0},
        }};
        for (int col = 1; col <= 8; ++col) {
            const auto &[width, align] = layout[static_cast<std::size_t>(col - 1)];
            exec(detail, {2, col, width, align});
        }
    }

    // Writes the eight units with ids 1 to 8, then the 324 brand and product items in brand-major
    // order, recording each item's unit and fractional flag in m_items for stock().
    void items()
    {
        const QString unit = QStringLiteral("insert into aUnit (UnitId, UnitCode, UnitName) values (?, ?, ?)");
        const std::array<std::pair<const char *, const char *>, 8> units = {{
            {"PCS", "Pieces"}, {"KG", "Kilogram"}, {"BOX", "Box"}, {"LTR", "Litre"},
            {"PKT", "Packet"}, {"DZN", "Dozen"}, {"CTN", "Carton"}, {"MTR", "Metre"},
        }};
        for (std::size_t i = 0; i < units.size(); ++i)
            exec(unit, {static_cast<int>(i + 1), QString::fromLatin1(units[i].first), QString::fromLatin1(units[i].second)});

        const QString item = QStringLiteral(
            "insert into aItem (itemid, itemcode, itemname, UnitsId, itemrate) values (?, ?, ?, ?, ?)");
        QHash<QString, int> serials;
        int id = 0;
        for (std::size_t b = 0; b < kBrands.size(); ++b) {
            for (const Product &product : kProducts) {
                ++id;
                const QString category = QString::fromLatin1(product.category);
                // Serials count per category across all brands, starting at 1001. There are 13 GR
                // products per brand, so the first brand's Basmati Rice is GR1001 and the second
                // brand's is GR1014.
                const int serial = 1000 + ++serials[category];
                const QString code = category + QString::number(serial);
                const QString name = QString::fromLatin1(kBrands[b]) + u' ' + QString::fromLatin1(product.name);
                // Brands differ in price; the price is kept in quarters.
                const double factor = 0.85 + 0.05 * static_cast<double>(b);
                const double rate = qRound(product.rate * factor * 4.0) / 4.0;
                // A few new items have no rate yet.
                const QVariant rateValue = id % 97 == 0 ? QVariant() : QVariant(rate);
                exec(item, {id, code, name, product.unitId, rateValue});
                const bool fractional = product.unitId == 2 || product.unitId == 4 || product.unitId == 8;
                m_items.append({id, product.unitId, fractional});
            }
        }
    }

    // Items of two brands under their Arabic and Chinese names, for shops whose stock is
    // labelled so (the report, the lists and the preview show them): the first thirteen
    // products of "Oasis" in Arabic and of "Family Choice" in Chinese. Only the names change,
    // so every count and quantity of the demo stays as it was.
    void localNames()
    {
        // With 36 products per brand, the Oasis rows are item ids 289 to 301 and the Family Choice
        // rows 253 to 265, the same products in both lists.
        static const std::array<const char16_t *, 13> arabic = {
            u"الواحة أرز بسمتي", u"الواحة سكر أبيض", u"الواحة عدس أحمر", u"الواحة حمص حب",
            u"الواحة دقيق قمح 2 كغ", u"الواحة زيت زيتون", u"الواحة معجون طماطم 400 غ",
            u"الواحة شاي أخضر 100 كيس", u"الواحة قهوة سريعة التحضير 200 غ", u"الواحة بسكويت مشكل",
            u"الواحة سباغيتي 500 غ", u"الواحة قطع تونة 185 غ", u"الواحة عسل طبيعي 500 غ",
        };
        static const std::array<const char16_t *, 13> chinese = {
            u"家庭之选 印度香米", u"家庭之选 白砂糖", u"家庭之选 红扁豆", u"家庭之选 鹰嘴豆",
            u"家庭之选 小麦面粉 2 公斤", u"家庭之选 橄榄油", u"家庭之选 番茄酱 400 克",
            u"家庭之选 绿茶 100 袋", u"家庭之选 速溶咖啡 200 克", u"家庭之选 什锦饼干",
            u"家庭之选 意大利面 500 克", u"家庭之选 金枪鱼块 185 克", u"家庭之选 天然蜂蜜 500 克",
        };
        const int products = static_cast<int>(kProducts.size());
        // Must match the positions in kBrands; a reordered brand list would rename other items.
        const int oasis = 8;          // index of "Oasis" in kBrands
        const int familyChoice = 7;   // index of "Family Choice"
        const QString rename = QStringLiteral("update aItem set itemname = ? where itemid = ?");
        for (int p = 0; p < static_cast<int>(arabic.size()); ++p) {
            exec(rename, {QString::fromUtf16(arabic[static_cast<std::size_t>(p)]), oasis * products + p + 1});
            exec(rename, {QString::fromUtf16(chinese[static_cast<std::size_t>(p)]), familyChoice * products + p + 1});
        }
    }

    // Writes kShipments shipments, one a week, and keeps their dates in m_shipmentDates, indexed
    // by shipment id minus 1.
    void shipments()
    {
        const QString shipment = QStringLiteral(
            "insert into ashipment (shipmentid, shipmentno, receivedate) values (?, ?, ?)");
        for (int id = 1; id <= kShipments; ++id) {
            // Shipment 1 is 400 days back and shipment 36 is 400 - 35 × 7 = 155 days back;
            // received between 08:00 and 12:00.
            const int daysBack = 400 - (id - 1) * 7; // weekly receipts up to about 150 days back
            const QDateTime received = at(daysBack, 8 + id % 5, 0);
            // Numbered by receipt year and zero-padded id, for example SHP/<year>/0007.
            exec(shipment, {id, QStringLiteral("SHP/%1/%2").arg(received.date().year()).arg(id, 4, 10, QLatin1Char('0')),
                            received});
            m_shipmentDates.append(received);
        }
    }

    // Returns thousandths. Whole goods are multiples of 1000. Fractional goods are multiples of
    // 125, so (4, 180) gives 32 to 1440 eighths, 4.000 to 180.000 in steps of 0.125.
    qint64 quantity(bool fractional, int lowWhole, int highWhole)
    {
        if (!fractional)
            return static_cast<qint64>(m_random.between(lowWhole, highWhole)) * 1000;
        // Weighed goods in eighths of their unit.
        return static_cast<qint64>(m_random.between(lowWhole * 8, highWhole * 8)) * 125;
    }

    // Writes 150, 120 and 80 stocked items for the three shops. Each lot has 4 to 180 good, and
    // with a 45, 40 or 35 percent chance also 1 to 14 damaged, each with a matching ledger
    // history.
    void stock()
    {
        const std::array<int, 3> rowsPerShop = {150, 120, 80};
        const std::array<int, 3> badPercent = {45, 40, 35};
        const QString insertStock = QStringLiteral(
            "insert into ShopStock (shopid, itemid, shipmentid, goodstock, badstock) values (?, ?, ?, ?, ?)");

        for (qsizetype s = 0; s < m_shops.size(); ++s) {
            const int shopId = m_shops[s].id;
            // A fresh list of all item indexes per shop, shuffled by Fisher–Yates with the shared
            // generator. Taking the first rowsPerShop entries gives each shop distinct items.
            QList<int> itemIndexes;
            for (int i = 0; i < m_items.size(); ++i)
                itemIndexes.append(i);
            // Shuffle deterministically and take the shop's range of items.
            for (qsizetype i = itemIndexes.size() - 1; i > 0; --i)
                std::swap(itemIndexes[i], itemIndexes[m_random.between(0, static_cast<int>(i))]);

            for (int n = 0; n < rowsPerShop[static_cast<std::size_t>(s)]; ++n) {
                const Item &item = m_items[itemIndexes[n]];
                // One lot in five is split into two lots from consecutive shipments.
                const int lots = m_random.chance(20) ? 2 : 1;
                // Drawn from 1 to kShipments - 1, so a second lot's shipment id stays within the
                // 36 shipments written.
                int shipmentId = m_random.between(1, kShipments - 1);
                for (int lot = 0; lot < lots; ++lot, ++shipmentId) {
                    StockRow row{shopId, item.id, shipmentId, item.fractional, quantity(item.fractional, 4, 180), 0};
                    if (m_random.chance(badPercent[static_cast<std::size_t>(s)]))
                        row.bad = quantity(item.fractional, 1, 14);
                    exec(insertStock, {row.shopId, row.itemId, row.shipmentId, qty(row.good), qty(row.bad)});

                    // Received with the shipment; the damaged part was found later.
                    const QDateTime received = m_shipmentDates[shipmentId - 1];
                    // The opening entry books good plus bad as good stock on the receipt date, and
                    // the DAMAGE entry then moves the bad part from good to bad.
                    ledger(row, received, QStringLiteral("OPENING"), row.good + row.bad, 0);
                    if (row.bad > 0) {
                        const QDateTime found = at(m_random.between(95, 140), m_random.between(9, 18),
                                                   m_random.between(0, 59));
                        // Found 95 to 140 days back between 09:00 and 18:59. The max keeps it at
                        // least a day after the lot was received.
                        ledger(row, std::max(found, received.addDays(1)), QStringLiteral("DAMAGE"), -row.bad, row.bad);
                    }
                    m_stock.append(row);
                }
            }
        }
    }

    // Ledger rows carry no refid; quantities are given in thousandths and written as unit
    // quantities.
    void ledger(const StockRow &row, const QDateTime &date, const QString &type, qint64 good, qint64 bad)
    {
        exec(QStringLiteral("insert into ShopStockLedger (shopid, itemid, shipmentid, transdate, transtype, refid, "
                            "goodqty, badqty) values (?, ?, ?, ?, ?, ?, ?, ?)"),
             {row.shopId, row.itemId, row.shipmentId, date, type, QVariant(), qty(good), qty(bad)});
    }

    // Writes each planned clearing: header, a few damaged lots as details, the procedure call, and
    // for planned cancellations the cancel flag and reason. After a clearing that stays in force,
    // m_stock is lowered.
    void clearings()
    {
        // Plan every shop's clearings, then write them in date order so that ids rise with
        // the date and every clearing sees the stock its predecessors left.
        QList<Clearing> plan;
        for (int s = 0; s < static_cast<int>(m_shops.size()); ++s) {
            const Shop &shop = m_shops[s];
            int k = 0;
            // Older clearings sit about 12 days apart from 90 to 94 days back; shop 1's two fall
            // at 90–94 and 78–82 days back. k runs across older and recent clearings, so the
            // cancel pattern continues through both.
            for (int older = 0; older < shop.olderOnes; ++older, ++k)
                plan.append({s, at(90 - older * 12 + m_random.between(0, 4), m_random.between(9, 19),
                                   m_random.between(0, 59)), k % shop.cancelEvery == shop.cancelEvery - 1});
            for (int n = 0; n < shop.clearings; ++n, ++k) {
                // Spread from 58 days back to today. For shop 1, with 10 clearings, n = 5 gives 58
                // - 290 / 9 = 26, minus 0 to 2. The last one would go below zero and is held at 0
                // by the max below. The division needs at least two recent clearings.
                const int daysBack = 58 - n * 58 / (shop.clearings - 1) - m_random.between(0, 2);
                plan.append({s, at(std::max(daysBack, 0), m_random.between(9, 19), m_random.between(0, 59)),
                             k % shop.cancelEvery == shop.cancelEvery - 1});
            }
        }
        // Sorting by date across shops interleaves them; stable_sort keeps the planned order of
        // equal dates.
        std::stable_sort(plan.begin(), plan.end(),
                         [](const Clearing &a, const Clearing &b) { return a.date < b.date; });

        const QStringList remarks = {
            QStringLiteral("Expired goods found during the monthly stock check"),
            QStringLiteral("Packaging damaged in the store room after the roof leak"),
            QStringLiteral("Items broken while shelving; written off with the supervisor's approval"),
            QStringLiteral("Returned by customers as damaged; supplier does not accept returns"),
            QStringLiteral("Cold chain failure over the weekend - dairy and juices spoiled"),
            QStringLiteral("Rodent damage in the back store"),
            QStringLiteral("Quarterly clearing of damaged stock"),
        };
        const QStringList reasons = {
            QStringLiteral("Entered twice by mistake"),
            QStringLiteral("Supplier agreed to take the goods back"),
            QStringLiteral("Wrong items selected; a new clearing follows"),
        };

        const QString header = QStringLiteral(
            "insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
            "dchclearingdoneby, dchRemarks, dchcancelled, dchCancelledRemarks, dchconexrate, dchdepexrate, "
            "dchexchangerates, updatetime) values (?, ?, ?, ?, ?, ?, 0, null, ?, ?, ?, ?)");
        const QString detail = QStringLiteral(
            "insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
            "dcdAvailableQty, dcdwriteoffqty) values (?, ?, ?, ?, ?, ?)");
        const QString cancel = QStringLiteral(
            "update LOsShopDamageClearingHeader set dchcancelled = 1, dchCancelledRemarks = ? "
            "where dchclearingid = ? and dchshopid = ?");

        // Per-shop counters for the visible clearing numbers, indexed like m_shops, while
        // clearingId counts across all shops. So the first clearing of shop 2 is DCB1 whatever its
        // id.
        std::array<int, 3> numbers = {0, 0, 0};
        int clearingId = 0;
        for (const Clearing &clearing : std::as_const(plan)) {
            const Shop &shop = m_shops[clearing.shopIndex];
            ++clearingId;
            const QString number = shop.prefix + QString::number(++numbers[static_cast<std::size_t>(clearing.shopIndex)]);
            const QString doneBy = shop.clearers[m_random.between(0, static_cast<int>(shop.clearers.size()) - 1)];
            // Now and then a clearing was opened again and saved later the same day.
            const QVariant updated = m_random.chance(25) ? QVariant(clearing.date.addSecs(3600 * m_random.between(1, 5)))
                                                          : QVariant();
            // dchcancelled is written 0 for every clearing and set later by the cancel update.
            // dchconexrate is always 1.0.
            exec(header, {clearingId, number, shop.id, clearing.date, doneBy,
                          remarks[m_random.between(0, static_cast<int>(remarks.size()) - 1)], 1.0, shop.depRate,
                          shop.exchangeRates, updated});

            // The damaged lots of the shop at this moment; the user kept a few of them.
            QList<int> damaged;
            // Gathered anew for each clearing from m_stock, which earlier clearings in force have
            // already lowered, so only lots of this shop still holding damaged stock are offered.
            for (int i = 0; i < m_stock.size(); ++i) {
                if (m_stock[i].shopId == shop.id && m_stock[i].bad > 0)
                    damaged.append(i);
            }
            // keep is 3 to 9 lots, or fewer when the shop has fewer. A partial Fisher–Yates
            // shuffle puts a random choice of keep lots at the front before the list is cut.
            const int keep = std::min(static_cast<int>(damaged.size()), m_random.between(3, 9));
            for (int i = 0; i < keep; ++i)
                std::swap(damaged[i], damaged[m_random.between(i, static_cast<int>(damaged.size()) - 1)]);
            damaged.resize(keep);
            // Back in m_stock order, so detail rows follow the stock order rather than the draw
            // order.
            std::sort(damaged.begin(), damaged.end());

            bool anyWrittenOff = false;
            QList<qint64> writeOffs;
            for (int i = 0; i < damaged.size(); ++i) {
                const StockRow &row = m_stock[damaged[i]];
                qint64 writeOff = 0;
                // A pick of 1 to 35 writes off the whole damaged quantity, 36 to 85 writes off
                // part of it, and 86 to 100 writes off nothing for that lot.
                const int pick = m_random.between(1, 100);
                if (pick <= 35) {
                    writeOff = row.bad; // all of it
                } else if (pick <= 85) {
                    const qint64 step = row.fractional ? 125 : 1000;
                    // A fractional lot with 1375 damaged steps by 125 and draws 1 to 11 steps, 125
                    // to 1375. A whole lot with 3000 damaged draws 1000, 2000 or 3000. The min
                    // keeps the result within row.bad.
                    writeOff = step * m_random.between(1, static_cast<int>(std::max<qint64>(row.bad / step, 1)));
                    writeOff = std::min(writeOff, row.bad);
                }
                // The last row makes sure the clearing writes something off.
                if (i == damaged.size() - 1 && !anyWrittenOff && writeOff == 0)
                    writeOff = row.bad;
                anyWrittenOff = anyWrittenOff || writeOff > 0;
                writeOffs.append(writeOff);
                exec(detail, {clearingId, shop.id, row.itemId, row.shipmentId, qty(row.bad), qty(writeOff)});
            }

            // Each clearing is passed to the procedure with "F" right after its rows are written.
            // A cancelled one is passed again with "R" before its header gets the cancel flag and
            // a drawn reason. Date order makes each call follow those of earlier clearings.
            m_db.callProcedure(QStringLiteral("spUpdateshopDamageClearing"), {clearingId, shop.id, QStringLiteral("F")});
            if (clearing.cancelled) {
                m_db.callProcedure(QStringLiteral("spUpdateshopDamageClearing"),
                                   {clearingId, shop.id, QStringLiteral("R")});
                exec(cancel, {reasons[m_random.between(0, static_cast<int>(reasons.size()) - 1)], clearingId, shop.id});
            } else {
                // Only a clearing that stays in force lowers the remaining damaged stock. A
                // cancelled one leaves m_stock as it was, so its lots stay open to later
                // clearings.
                for (int i = 0; i < damaged.size(); ++i)
                    m_stock[damaged[i]].bad -= writeOffs[i];
            }
        }
    }

    // Shipment count; stock() relies on it to keep second lots within the written shipments.
    static constexpr int kShipments = 36;

    Connection &m_db;
    QDate m_today;
    Random m_random;
    QList<Shop> m_shops;
    QList<Item> m_items;
    QList<QDateTime> m_shipmentDates;
    QList<StockRow> m_stock;
};

// Written by writeDemoSettingsFile in this order, one "name :=value" line each with CRLF endings,
// for example "pagewidth :=80".
const std::array<std::pair<const char *, const char *>, 37> kSettings = {{
    {"printtoscreen", "1"},
    {"windowsprint", "1"},
    {"port", "printer.txt"},
    {"internalprintnoofrecords", "60"},
    {"pagewidth", "80"},
    {"SlNo", "5"},
    {"Qty", "10"},
    {"Unit", "6"},
    {"Rate", "8"},
    {"Amount", "10"},
    {"ExtraLine", "0"},
    {"EndPage", "0"},
    {"Seperator", "0"},
    {"printheadertopline", "1"},
    {"printheaderbottomline", "1"},
    {"printdetailbottomline", "1"},
    {"spaceinlinecode", "0"},
    {"printfooterineachpage", "0"},
    {"showcostintrans", "1"},
    {"showitemcodeinprint", "0"},
    {"printinsavedorder", "1"},
    {"showtotalqty", "1"},
    {"headerleftmargin", "2"},
    {"linesafterheader", "0"},
    {"linesafteraddress", "1"},
    {"totalheadcount", "0"},
    {"printtransnameabove", "1"},
    {"linetoskipfirst", "1"},
    {"PrintCompanyName", "1"},
    {"printadd1", "1"},
    {"printadd2", "1"},
    {"printadd3", "1"},
    // The code page of the text report (empty: the system's) and where the report engine's
    // data lies (the built-in engine reads the module's own connection and needs no password).
    {"codepage", ""},
    {"reportserver", "admindsnv2"},
    {"reportdatabase", "adminv2"},
    {"reportuser", "admin"},
    {"reportpassword", ""},
}};

// The design of the printed clearing that "Windows Print" previews (reports/rptshopdamage.rpt);
// its format is described in printing/ClearingReport.h.
const QString kReportDesign = QStringLiteral(uR"(# Report design of the printed damage clearing ("Windows Print" in the print dialog).
# Edit freely: one setting per line as "name = value"; lines starting with # are comments.
# Texts may hold the fields {company} {companyaddress} {shop} {department} {clearingno}
# {clearingdate} {doneby} {remarks} {user} {printed} {page} {pages}.
# A cancelled clearing always shows a CANCELLED mark and its reason under the heading.
design = dmgclr-report 1

# Paper (A4, A5 or Letter) and orientation (portrait or landscape); margins in millimetres.
page = A4 portrait
margin = 15
# Body font: family and size in points.
font = Helvetica 9

title = Damage Clearing For Shop
heading = {company}
heading = {companyaddress}
heading = {shop} - {department}

# Label | value lines under the heading.
field = Clearing No | {clearingno}
field = Clearing Date | {clearingdate}
field = Done By | {doneby}
field = Remarks | {remarks}

# Item columns: heading | source | relative width | alignment.
# Sources: serial, itemcode, description, damaged, cleared, unit, reason, value.
column = Sl.No | serial | 6 | right
column = Item Code | itemcode | 14 | left
column = Item Description | description | 36 | left
column = Damaged Qty | damaged | 15 | right
column = Cleared Qty | cleared | 15 | right
column = Unit | unit | 8 | right
column = Reason | reason | 18 | left
column = Value | value | 13 | right

# Label of the totals line (the damaged and cleared quantities and the value are summed).
totals = Grand Total

footer = Printed by {user} on {printed}
pagenumber = Page {page} of {pages}
)");

// Writes the report design into folder/reports unless one is there already.
void writeDemoReportDesign(const QDir &folder)
{
    // Callers create the reports folder first, since opening the file does not create folders. An
    // existing design is left untouched, and a failed open or short write throws with the file's
    // error text.
    const QString path = folder.filePath(QStringLiteral("reports/rptshopdamage.rpt"));
    if (QFileInfo::exists(path))
        return;
    QFile file(path);
    const QByteArray bytes = kReportDesign.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        throw ModuleError(ErrorNumber::FileNotFound, kDemoSource,
                          QStringLiteral("The report design %1 cannot be written: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

} // namespace

// Runs the builder on the caller's connection. Unlike createDemoDatabase, it migrates nothing and
// opens no transaction here.
void buildDemoData(Connection &db, const QDate &today)
{
    DemoBuilder(db, today).build();
}

// Creates the folder when needed, always rewrites ShopSetting.txt from kSettings, makes the
// reports folder and adds the report design only if none is there.
void writeDemoSettingsFile(const QString &folder)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        throw ModuleError(ErrorNumber::FileNotFound, kDemoSource,
                          QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder)));
    }
    QByteArray text;
    // Bytes are appended as they stand, with no encoding step.
    for (const auto &[name, value] : kSettings) {
        text += name;
        text += " :=";
        text += value;
        text += "\r\n";
    }
    QFile file(dir.filePath(QStringLiteral("ShopSetting.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        throw ModuleError(ErrorNumber::FileNotFound, kDemoSource,
                          QStringLiteral("The print settings file %1 cannot be written: %2")
                              .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    }
    file.close();
    if (!dir.mkpath(QStringLiteral("reports"))) {
        throw ModuleError(ErrorNumber::FileNotFound, kDemoSource,
                          QStringLiteral("The reports folder cannot be created in %1.")
                              .arg(QDir::toNativeSeparators(folder)));
    }
    writeDemoReportDesign(dir);
}

// Refuses an existing file with kFileAlreadyExists, then creates the parent folders, where an
// existing folder also counts as success.
void createDemoDatabase(const QString &dbPath, const QDate &today)
{
    const QFileInfo info(dbPath);
    if (info.exists()) {
        throw ModuleError(kFileAlreadyExists, kDemoSource,
                          QStringLiteral("The file %1 already exists; the demo database is only created as a new file.")
                              .arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    }
    if (!QDir().mkpath(info.absolutePath())) {
        throw ModuleError(ErrorNumber::FileNotFound, kDemoSource,
                          QStringLiteral("The folder %1 cannot be created.")
                              .arg(QDir::toNativeSeparators(info.absolutePath())));
    }

    // The inner block releases this function's reference to the connection before the settings
    // files are written, and before the catch deletes the database files.
    try {
        {
            std::shared_ptr<Connection> db = SqliteConnection::create(info.absoluteFilePath());
            migrateSchema(*db);
            // Schema migration runs before the guard, outside this transaction; the demo rows are
            // committed together at commit.
            TransactionGuard transaction(*db);
            DemoBuilder(*db, today).build();
            transaction.commit();
        }
        // Print settings someone already keeps in that folder stay as they are.
        const QDir folder(info.absolutePath());
        if (folder.exists(QStringLiteral("ShopSetting.txt"))) {
            if (!folder.mkpath(QStringLiteral("reports"))) {
                throw ModuleError(ErrorNumber::FileNotFound, kDemoSource,
                                  QStringLiteral("The reports folder cannot be created in %1.")
                                      .arg(QDir::toNativeSeparators(folder.path())));
            }
            writeDemoReportDesign(folder);
        } else {
            writeDemoSettingsFile(folder.path());
        }
    } catch (...) {
        // Leave no half-built database behind: the next attempt starts afresh.
        const QString path = info.absoluteFilePath();
        // Removes the database and any journal, WAL or shared-memory file beside it. A failure
        // while writing the settings or report design also deletes the committed database, so a
        // retry always starts with no file.
        for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
        throw;
    }
}

} // namespace dmgclr
