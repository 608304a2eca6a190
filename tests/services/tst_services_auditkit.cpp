// clsAuditKit on the database: work sessions and audit records.

#include "ServicesTestDb.h"

#include "services/ModuleContext.h"
#include "services/clsAuditKit.h"

#include <QtTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

// init gives each test a freshly migrated in-memory database and clears the module context, and
// cleanup clears it again so no connection or ids leak into the next test.
class TestAuditKit : public QObject {
    Q_OBJECT
private:
    // The same database as m_con, typed as SqliteConnection so tests can run native SQL such as
    // dropping a table.
    std::shared_ptr<SqliteConnection> m_db;
    // The same object as m_db, typed as a Connection pointer for OpenObject.
    std::shared_ptr<Connection> m_con;

    // Fields stay QVariants so tests can check for nulls as well as values.
    struct AuditRow {
        QVariant sessionId, companyId, shopId, userId, interfaceId, recordId, recordNo, action, loggedTime, savedAt, detail;
    };
    // Reads every audit record in auditid order, so rows come back in the order they were written.
    QList<AuditRow> auditRows()
    {
        QList<AuditRow> rows;
        auto rs = m_db->open(u"select sessionid, companyid, shopid, userid, interfaceid, recordid, recordno, action,"
                             " loggedtime, savedat, detail from AuditRecord order by auditid"_s);
        for (; !rs->eof(); rs->moveNext())
            rows.append({rs->field(0), rs->field(1), rs->field(2), rs->field(3), rs->field(4), rs->field(5),
                         rs->field(6), rs->field(7), rs->field(8), rs->field(9), rs->field(10)});
        return rows;
    }

    // The ids are passed as variables because OpenObject receives them as such; the interface id
    // comes from intInterfaceID, which the records test expects to be stored as 1510.
    void openSession(clsAuditKit &audit)
    {
        qint32 company = 1, shop = 10, user = 7;
        audit.OpenObject(m_con, company, shop, user, qint16(intInterfaceID), QDateTime::currentDateTime());
    }

private slots:
    void init()
    {
        m_db = test::migratedDatabase();
        m_con = m_db;
        moduleContext() = ModuleContext();
    }
    void cleanup() { moduleContext() = ModuleContext(); }

    // OpenObject must write a session row with the given ids, interface and opening time, and
    // leave the connection pointer and the three id variables unchanged; a later session gets a
    // larger id.
    void openObjectOpensASessionAndHandsBackTheConnection()
    {
        clsAuditKit audit;
        qint32 company = 1, shop = 10, user = 7;
        const QDateTime opened(QDate(2023, 3, 15), QTime(9, 30));
        const Connection *before = m_con.get();
        audit.OpenObject(m_con, company, shop, user, 1510, opened);

        QCOMPARE(m_con.get(), before);
        QCOMPARE(company, 1);
        QCOMPARE(shop, 10);
        QCOMPARE(user, 7);
        QVERIFY(audit.sessionId() > 0);
        auto rs = m_db->open(u"select companyid, shopid, userid, interfaceid, openedat from AuditWorkSession"
                             " where sessionid = ?"_s, CursorType::ForwardOnly, LockType::ReadOnly,
                             {qlonglong(audit.sessionId())});
        QVERIFY(!rs->eof());
        QCOMPARE(rs->field(0).toInt(), 1);
        QCOMPARE(rs->field(1).toInt(), 10);
        QCOMPARE(rs->field(2).toInt(), 7);
        QCOMPARE(rs->field(3).toInt(), 1510);
        QCOMPARE(rs->field(4).toDateTime(), opened);

        clsAuditKit again;
        openSession(again);
        QVERIFY(again.sessionId() > audit.sessionId());
    }

    // Each row pairs a connection state with the error number OpenObject must raise for it.
    void openObjectFailures_data()
    {
        QTest::addColumn<bool>("unopened"); // false: no connection object at all
        QTest::addColumn<qint32>("number");
        QTest::newRow("no connection object") << false << ErrorNumber::ObjectNotSet;
        QTest::newRow("unopened connection") << true << ErrorNumber::ConnectionClosed;
    }
    void openObjectFailures()
    {
        QFETCH(bool, unopened);
        QFETCH(qint32, number);
        std::shared_ptr<Connection> con = unopened ? makeUnopenedConnection() : nullptr;
        clsAuditKit audit;
        qint32 company = 1, shop = 10, user = 7;
        try {
            audit.OpenObject(con, company, shop, user, 1510, QDateTime::currentDateTime());
            QFAIL("no error raised");
        } catch (const ModuleError &e) {
            QCOMPARE(e.number(), number);
        }
    }

    // Quotes and SQL fragments in the strings must come back exactly as given, so they are never
    // read as part of a statement.
    void auditRecordsStoredVerbatim_data()
    {
        QTest::addColumn<bool>("onSave");      // the save overload, else the cancel overload
        QTest::addColumn<QString>("first");    // record id (cancel) or ignored (save)
        QTest::addColumn<QString>("second");   // record number (cancel) or done by (save)
        QTest::addColumn<QString>("action");
        QTest::newRow("cancel") << false << "12" << "DC/0012" << "D";
        QTest::newRow("cancel, quotes in the number") << false << "12" << "DC'0012' or '1'='1" << "D";
        QTest::newRow("new") << true << "" << "Anne" << "N";
        QTest::newRow("edit, quote in the name") << true << "" << "O'Brien; drop table AuditRecord --" << "E";
    }
    void auditRecordsStoredVerbatim()
    {
        QFETCH(bool, onSave);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, action);

        clsAuditKit audit;
        openSession(audit);
        audit.LoggedTime = QDateTime(QDate(2023, 3, 15), QTime(10, 0));
        // One second of slack so the saved time can't fall before this mark through clock
        // rounding.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        if (onSave) {
            qint32 id = 12;
            QString mode = action;
            QObject window;
            audit.SaveUserAuditingInfo(id, second, true, mode, &window);
        } else {
            audit.SaveUserAuditingInfo(first, second, true, action);
        }

        const auto rows = auditRows();
        QCOMPARE(rows.size(), 1);
        const AuditRow &row = rows.first();
        QCOMPARE(row.sessionId.toLongLong(), audit.sessionId());
        QCOMPARE(row.companyId.toInt(), 1);
        QCOMPARE(row.shopId.toInt(), 10);
        QCOMPARE(row.userId.toInt(), 7);
        QCOMPARE(row.interfaceId.toInt(), 1510);
        QCOMPARE(row.action.toString(), action);
        QCOMPARE(row.loggedTime.toDateTime(), audit.LoggedTime);
        QVERIFY(row.savedAt.toDateTime() >= before);
        // Both overloads record "12": the save overload from its id argument, the cancel overload
        // from the first string.
        QCOMPARE(row.recordId.toString(), u"12"_s);
        // The save overload leaves the record number null and keeps its string in the detail
        // column.
        if (onSave) {
            QVERIFY(row.recordNo.isNull());
            QCOMPARE(row.detail.toString(), second);
        } else {
            QCOMPARE(row.recordNo.toString(), second);
        }
    }

    // The audit row is written on the caller's connection inside its open transaction, so when the
    // guard is destroyed without commit the row is rolled back too.
    void auditRecordBelongsToTheCallersTransaction()
    {
        clsAuditKit audit;
        openSession(audit);
        {
            TransactionGuard transaction(*m_con);
            audit.SaveUserAuditingInfo(u"1"_s, u"DC1"_s, true, u"D"_s);
            // Leaving without commit: the save failed, the audit row goes with it.
        }
        QCOMPARE(auditRows().size(), 0);
    }

    // Without OpenObject there is no session: the ids come from the module context, and the
    // session id and logged time are stored as null.
    void withoutSessionTheModuleContextIsUsed()
    {
        ModuleContext &context = moduleContext();
        context.adocon = m_con;
        context.intCompanyID = 2;
        context.intShopID = 20;
        context.intUserID = 9;
        clsAuditKit audit;
        audit.SaveUserAuditingInfo(u"5"_s, u"DC5"_s, true, u"D"_s);

        const auto rows = auditRows();
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows.first().sessionId.isNull());
        QVERIFY(rows.first().loggedTime.isNull());
        QCOMPARE(rows.first().companyId.toInt(), 2);
        QCOMPARE(rows.first().shopId.toInt(), 20);
        QCOMPARE(rows.first().userId.toInt(), 9);
    }

    // Saving fails both with no session and no module connection, and when the AuditRecord table
    // is gone; in each case a ModuleError is raised rather than the failure being swallowed.
    void writeFailureIsRaised()
    {
        clsAuditKit audit; // no session, and the module has no connection
        QVERIFY_THROWS_EXCEPTION(ModuleError, audit.SaveUserAuditingInfo(u"5"_s, u"DC5"_s, true, u"D"_s));
        clsAuditKit inSession;
        openSession(inSession);
        m_db->executeNative(u"drop table AuditRecord"_s);
        QVERIFY_THROWS_EXCEPTION(ModuleError, inSession.SaveUserAuditingInfo(u"5"_s, u"DC5"_s, true, u"D"_s));
    }
};

QTEST_GUILESS_MAIN(TestAuditKit)
#include "tst_services_auditkit.moc"
