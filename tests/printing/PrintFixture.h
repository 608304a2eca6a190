/*
 * Builds an in-memory SQLite back office and a temporary application folder for the printing
 * tests, and points the shared module context at both. The constructor migrates the schema and
 * clears the component registry, the recent errors and the unhandled message boxes. It then seeds
 * the master rows and clearing 7, and tests add items or shop messages through exec. The settings
 * live in an ordered in-memory list that is rewritten in full to ShopSetting.txt after every set,
 * drop or add. print runs a TextReport into Damage.txt and reads the file back.
 */
#pragma once

// A small back office for the printing tests: company 1 with three address lines, shop 1
// "Main Shop" with its country and city, user 1 "Admin", clearing 7 "DC7" of 15 March 2023
// 10:30 and items added on demand, plus a ShopSetting.txt in a temporary application folder
// whose keys a test can change or drop. The signature clock is fixed at 15/03/2023 12:00:00.

#include "services/ModuleContext.h"
#include "base/ComponentRegistry.h"
#include "base/MsgBox.h"
#include "report/PrintOutput.h"
#include "report/TextReport.h"
#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"
#include "services/clsFaultKit.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace dmgclr::test {

using namespace Qt::StringLiterals;

// The clock that print installs returns this value, so every time stamp the report writes is the
// same on each run. It is noon on the same day as the 10:30 clearing date that addClearing stores.
inline const QDateTime FixedNow(QDate(2023, 3, 15), QTime(12, 0, 0));

class PrintFixture {
public:
    // Members are built in declaration order, so dir already exists when the body hands its path
    // to the context and to the screen report folder.
    PrintFixture() : con(SqliteConnection::openInMemory())
    {
        // The schema has to be in place before any of the inserts below can run.
        migrateSchema(*con);
        // Starting from an empty registry, error list and message-box list keeps anything left by
        // an earlier test out of reportedRoutines and unhandledMessageBoxes.
        resetComponentRegistry();
        clsFaultKit::clearRecentErrors();
        clearUnhandledMessageBoxes();
        // moduleContext() returns a reference, so these assignments change the context that the
        // code under test reads.
        ModuleContext &context = moduleContext();
        context.adocon = con;
        context.intCompanyID = 1;
        context.intShopID = 1;
        context.intUserID = 1;
        context.strMsgboxCaption = u"Damage Clearing"_s;
        context.objCoreDb.reset();
        context.objThemeKit.reset();
        // The application folder and the screen report folder are both the temporary directory, so
        // ShopSetting.txt, Damage.txt and any port file all land there.
        context.applicationFolder = dir.path();
        setScreenReportFolder(dir.path());

        exec(u"insert into acompanymaster (companyid, name, CurrencyID, Address1, Address2, Address3) "
             "values (1, 'ACME Trading', 1, 'PO Box 1', 'Deira', 'Dubai')"_s);
        exec(u"insert into acountrymaster (countryid, CountryName) values (1, 'UAE')"_s);
        exec(u"insert into acity (cityid, CityName, countryid) values (1, 'Dubai', 1)"_s);
        exec(u"insert into aDepartmentMaster (DepartmentID, CompanyID, departmentname) values (4, 1, 'Retail')"_s);
        // Shop 1 refers to department 4, country 1 and city 1, which are inserted just above. The
        // user and clearing rows refer to shop 1.
        exec(u"insert into ashops (shopid, companyid, shopname, address, countryid, cityid, telephoneno, faxno, "
             "DepartmentID, RevisedCostPricePercent) values (1, 1, 'Main Shop', '1 Road', 1, 1, '111', '222', 4, 10)"_s);
        exec(u"insert into lousers (userid, shopid, username) values (1, 1, 'Admin')"_s);
        exec(u"insert into aUnit (UnitId, UnitCode, UnitName) values (1, 'PCS', 'Pieces')"_s);
        // Clearing 7 starts with no detail rows; tests that need lines call addItems.
        addClearing(7, u"DC7"_s);

        // Order matters only for how the lines appear in the file; writeSettings keeps it.
        settings = {
            {u"printtoscreen"_s, u"1"_s}, {u"windowsprint"_s, u"1"_s}, {u"port"_s, u"out.txt"_s},
            {u"internalprintnoofrecords"_s, u"60"_s}, {u"pagewidth"_s, u"80"_s}, {u"SlNo"_s, u"5"_s},
            {u"Qty"_s, u"10"_s}, {u"Unit"_s, u"6"_s}, {u"Rate"_s, u"8"_s}, {u"Amount"_s, u"10"_s},
            {u"ExtraLine"_s, u"0"_s}, {u"EndPage"_s, u"0"_s}, {u"Seperator"_s, u"0"_s},
            {u"printheadertopline"_s, u"1"_s}, {u"printheaderbottomline"_s, u"1"_s},
            {u"printdetailbottomline"_s, u"1"_s}, {u"spaceinlinecode"_s, u"0"_s},
            {u"printfooterineachpage"_s, u"0"_s}, {u"showcostintrans"_s, u"0"_s},
            {u"showitemcodeinprint"_s, u"0"_s}, {u"printinsavedorder"_s, u"1"_s}, {u"showtotalqty"_s, u"1"_s},
            {u"headerleftmargin"_s, u"2"_s}, {u"linesafterheader"_s, u"0"_s}, {u"linesafteraddress"_s, u"0"_s},
            {u"totalheadcount"_s, u"0"_s}, {u"printtransnameabove"_s, u"2"_s}, {u"linetoskipfirst"_s, u"0"_s},
            {u"PrintCompanyName"_s, u"0"_s}, {u"printadd1"_s, u"0"_s}, {u"printadd2"_s, u"0"_s},
            {u"printadd3"_s, u"0"_s},
        };
        // The first write creates ShopSetting.txt, so the file exists before any test changes a
        // key.
        writeSettings();
    }

    // The registry is cleared so that a component a test registered, such as a fake report engine,
    // does not outlive the test. dir deletes its folder when it is destroyed after this body.
    ~PrintFixture()
    {
        setScreenReportFolder({});
        resetComponentRegistry();
    }

    // The values in params are bound to the "?" placeholders in order.
    void exec(const QString &sql, const QVariantList &params = {}) { con->execute(sql, params); }

    // cancelled is stored as 1 or 0, and reason goes to the cancelled-remarks column, empty by
    // default.
    void addClearing(int id, const QString &number, bool cancelled = false, const QString &reason = {})
    {
        exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
             "dchclearingdoneby, dchRemarks, dchcancelled, dchCancelledRemarks) values (?, ?, 1, ?, 'Admin', "
             "'Some remarks', ?, ?)"_s,
             {id, number, QDateTime(QDate(2023, 3, 15), QTime(10, 30)), cancelled ? 1 : 0, reason});
    }

    // Items 1..count named "Item n" (or the given names), damaged 2, cleared 1.5, rate 10.
    void addItems(int clearingId, int count, const QStringList &names = {})
    {
        // Item ids are clearingId * 1000 + i, so item 3 of clearing 7 gets id 7003 and code
        // "IT7003". Ids from different clearings stay apart while count is at most 1000.
        for (int i = 1; i <= count; ++i) {
            const int itemId = clearingId * 1000 + i;
            // Names beyond the end of the list fall back to the default. For example, names {"A"}
            // with count 3 gives "A", "Item 2" and "Item 3".
            const QString name = i <= names.size() ? names[i - 1] : u"Item %1"_s.arg(i);
            exec(u"insert into aItem (itemid, itemcode, itemname, UnitsId, itemrate) values (?, ?, ?, 1, 10)"_s,
                 {itemId, u"IT%1"_s.arg(itemId), name});
            exec(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
                 "dcdAvailableQty, dcdwriteoffqty) values (?, 1, ?, 1, 2, 1.5)"_s,
                 {clearingId, itemId});
        }
    }

    // The message is stored for shop 1 under trans type 'POSPO'. The column name "allignment" is
    // written as the table spells it.
    void addMessage(int id, const QString &alignment, const QString &message)
    {
        exec(u"insert into ashopprintmessages (shopid, transtype, messageid, allignment, message) "
             "values (1, 'POSPO', ?, ?, ?)"_s,
             {id, alignment, message});
    }

    // Changes every entry with this key. A key that is not in the list is not added (use add for
    // that), yet the file is still rewritten.
    void set(const QString &key, const QString &value)
    {
        for (auto &entry : settings)
            if (entry.first == key)
                entry.second = value;
        writeSettings();
    }
    void drop(const QString &key)
    {
        // Removes every entry with the key, so the reader finds it missing altogether.
        settings.removeIf([&](const auto &entry) { return entry.first == key; });
        writeSettings();
    }
    void add(const QString &key, const QString &value)
    {
        // Appends even when the key is already present, so the file can then hold the key twice.
        settings.append({key, value});
        writeSettings();
    }
    // Truncates the file and writes the whole list, one UTF-8 line per entry ending in CRLF; for
    // example "pagewidth :=80\r\n". If the open fails, QVERIFY records the failure and returns
    // before anything is written.
    void writeSettings()
    {
        QFile file(dir.filePath(u"ShopSetting.txt"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const auto &[key, value] : settings)
            file.write((key + u" :="_s + value + u"\r\n"_s).toUtf8());
    }

    // Runs the report to the screen file and answers its content as text.
    QString print(qint32 clearingId = 7, bool *completed = nullptr)
    {
        TextReport report;
        report.setClock([] { return FixedNow; });
        // The result is passed out only through completed. The file is read either way, so a
        // failed run returns whatever the file holds, or "(no file)".
        const bool done = report.PrintBill(clearingId, screenFile());
        if (completed)
            *completed = done;
        return readFile(screenFile());
    }

    QString screenFile() const { return dir.filePath(u"Damage.txt"_s); }

    static QString readFile(const QString &path)
    {
        QFile file(path);
        // Tests can then compare text even when no file was written.
        if (!file.open(QIODevice::ReadOnly))
            return u"(no file)"_s;
        return QString::fromUtf8(file.readAll());
    }

    // Declared before con so that it is constructed first; the constructor body relies on its
    // path.
    QTemporaryDir dir;
    std::shared_ptr<SqliteConnection> con;
    QList<QPair<QString, QString>> settings;
};

// "window/routine" of every error reported since the fixture was made.
inline QStringList reportedRoutines()
{
    // Each entry joins the form name and the routine name, for example
    // "FrmMaster/cmdPreview_Click". The fixture's constructor clears the list, so only errors
    // raised since then appear.
    QStringList out;
    for (const TrackedError &e : clsFaultKit::recentErrors())
        out.append(e.formName + u'/' + e.routineName);
    return out;
}

} // namespace dmgclr::test
