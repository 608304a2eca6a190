// fnReportError, the error component's log and the component registry.

#include "ServicesTestDb.h"

#include "services/ModuleContext.h"
#include "base/ComponentRegistry.h"
#include "services/ReportError.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreDb.h"
#include "services/clsCoreGen.h"
#include "services/clsFaultKit.h"
#include "services/clsGridKit.h"
#include "services/clsThemeKit.h"

#include <QtTest>

#include <atomic>

using namespace dmgclr;
using namespace Qt::StringLiterals;

class TestReportError : public QObject {
    Q_OBJECT
private:
    std::shared_ptr<SqliteConnection> m_db;

    // One ErrorLog row. number is declared last, so the braced initialiser in logRows passes field
    // 3 last.
    struct LogRow {
        QString form, user, routine, source, description, mode;
        int number = 0;
    };
    // Ordered by errorid, so rows come back in the order they were written.
    QList<LogRow> logRows()
    {
        QList<LogRow> rows;
        auto rs = m_db->open(u"select formname, username, routinename, errornumber, errorsource, errordescription, mode"
                             " from ErrorLog order by errorid"_s);
        for (; !rs->eof(); rs->moveNext())
            rows.append({rs->field(0).toString(), rs->field(1).toString(), rs->field(2).toString(),
                         rs->field(4).toString(), rs->field(5).toString(), rs->field(6).toString(),
                         rs->field(3).toInt()});
        return rows;
    }

private slots:
    void init()
    {
        // The registry and the fault journal persist for the whole process, so both are cleared
        // before each test. This stops registrations or entries from an earlier test from leaking
        // in.
        resetComponentRegistry();
        clsFaultKit::clearRecentErrors();
        m_db = test::migratedDatabase();
        // User 7 belongs to shop 10, the context's shop, and user 8 to shop 20. The apostrophe in
        // the name must come through the lookup and the log unchanged.
        m_db->execute(u"insert into lousers(userid, shopid, username) values(?, ?, ?), (?, ?, ?)"_s,
                      {7, 10, u"Kate O'Neil"_s, 8, 20, u"Other Shop"_s});
        ModuleContext &context = moduleContext();
        // moduleContext() returns one shared context, so it is first reset to defaults and then
        // filled for this test.
        context = ModuleContext();
        context.adocon = m_db;
        context.intShopID = 10;
        context.intUserID = 7;
        context.strMode = u"E"_s;
    }
    void cleanup()
    {
        resetComponentRegistry();
        moduleContext() = ModuleContext();
    }

    void loggedErrorNumber_data()
    {
        QTest::addColumn<qint32>("number");
        QTest::addColumn<qint32>("logged");
        // Codes with five digits or fewer pass unchanged, sign included (-5 stays -5). Longer
        // codes keep the last five digits of their magnitude: -2147217900 logs as 17900 and 123456
        // as 23456.
        QTest::newRow("long negative code") << qint32(-2147217900) << 17900;
        QTest::newRow("integrity code") << qint32(-2147217873) << 17873;
        QTest::newRow("short code") << 91 << 91;
        QTest::newRow("five digits") << 35600 << 35600;
        QTest::newRow("six digits") << 123456 << 23456;
        QTest::newRow("short negative") << -5 << -5;
        QTest::newRow("zero") << 0 << 0;
    }
    void loggedErrorNumber()
    {
        QFETCH(qint32, number);
        QFETCH(qint32, logged);
        QCOMPARE(dmgclr::loggedErrorNumber(number), logged);
    }

    void reportWritesTheLog_data()
    {
        QTest::addColumn<qint32>("userId");
        QTest::addColumn<qint32>("number");
        QTest::addColumn<QString>("expectedUser");
        QTest::addColumn<int>("expectedNumber");
        QTest::newRow("-2147217900 as 17900") << 7 << qint32(-2147217900) << "Kate O'Neil" << 17900;
        QTest::newRow("91 as 91") << 7 << 91 << "Kate O'Neil" << 91;
        // The name is looked up only within the context's shop 10, so user 8 of shop 20 and the
        // unknown user 99 are logged with an empty name.
        QTest::newRow("user of another shop: no name") << 8 << 91 << "" << 91;
        QTest::newRow("unknown user") << 99 << 13 << "" << 13;
    }
    void reportWritesTheLog()
    {
        QFETCH(qint32, userId);
        QFETCH(qint32, number);
        QFETCH(QString, expectedUser);
        QFETCH(int, expectedNumber);

        // The final true is passed in every call here. Each call writes one ErrorLog row and one
        // journal entry.
        fnReportError(u"frmWriteOff"_s, userId, u"cmdOk_Click "_s, number, u"dmgclr.SqliteConnection"_s,
                      u"near 'x': syntax error"_s, u"N"_s, true);

        const auto rows = logRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].form, u"frmWriteOff"_s);
        QCOMPARE(rows[0].user, expectedUser);
        QCOMPARE(rows[0].routine, u"cmdOk_Click "_s); // trailing blank kept
        QCOMPARE(rows[0].number, expectedNumber);
        QCOMPARE(rows[0].source, u"dmgclr.SqliteConnection"_s);
        QCOMPARE(rows[0].description, u"near 'x': syntax error"_s);
        QCOMPARE(rows[0].mode, u"N"_s);

        const auto journal = clsFaultKit::recentErrors();
        QCOMPARE(journal.size(), 1);
        // storedInLog is true because the ErrorLog row was written.
        QVERIFY(journal[0].storedInLog);
        QCOMPARE(journal[0].number, expectedNumber);
        QCOMPARE(journal[0].userName, expectedUser);
    }

    void reportFromModuleError()
    {
        // This overload takes the user (7) and the mode ("E") from the module context.
        // ErrorNumber::CommandFailed comes out in the log as 17900.
        fnReportError(u"FrmMaster"_s, u"Form_Load "_s,
                      ModuleError(ErrorNumber::CommandFailed, u"src"_s, u"locked"_s));
        const auto rows = logRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].user, u"Kate O'Neil"_s);
        QCOMPARE(rows[0].number, 17900);
        QCOMPARE(rows[0].mode, u"E"_s);
        QCOMPARE(rows[0].routine, u"Form_Load "_s);
    }

    void reportWithoutDatabase_data()
    {
        QTest::addColumn<int>("situation");
        QTest::newRow("no connection") << 0;
        QTest::newRow("unopened connection") << 1;
        QTest::newRow("log table unusable") << 2;
    }
    void reportWithoutDatabase()
    {
        QFETCH(int, situation);
        ModuleContext &context = moduleContext();
        // Three ways the log cannot be written: no connection, a connection that was never opened,
        // or an ErrorLog table that no longer exists.
        if (situation == 0)
            context.adocon.reset();
        else if (situation == 1)
            context.adocon = makeUnopenedConnection();
        else
            m_db->executeNative(u"drop table ErrorLog"_s);

        // Instead of an exception, a warning is expected that names the routine and the reduced
        // number 17900.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Error log unavailable.*cmdOk_Click.*17900"_s));
        fnReportError(u"frmDamageClearing"_s, 7, u"cmdOk_Click "_s, qint32(-2147217900), u"src"_s, u"failed"_s,
                      u"N"_s, true);

        const auto journal = clsFaultKit::recentErrors();
        QCOMPARE(journal.size(), 1);
        // The entry still reaches the journal, marked as not stored in the log.
        QVERIFY(!journal[0].storedInLog);
        QCOMPARE(journal[0].formName, u"frmDamageClearing"_s);
        QCOMPARE(journal[0].routineName, u"cmdOk_Click "_s);
        QCOMPARE(journal[0].number, 17900);
        QCOMPARE(journal[0].description, u"failed"_s);
        // The name is still found when only the log table failed.
        QCOMPARE(journal[0].userName, situation == 2 ? u"Kate O'Neil"_s : QString());
        if (situation == 0)
            QVERIFY(!context.adocon); // the report leaves the module's connection as it was
    }

    void reportWhenComponentsCannotBeCreated()
    {
        // No user-name lookup possible: logged with an empty name.
        registerComponent(ProgId::CoreDb, [] { return std::shared_ptr<Component>(); });
        fnReportError(u"frmPrint"_s, 7, u"cmdOK_Click"_s, 5, u"src"_s, u"d"_s, u"N"_s, true);
        QCOMPARE(logRows().size(), 1);
        QCOMPARE(logRows()[0].user, QString());

        // No error component: a warning, nothing thrown, nothing tracked.
        registerComponent(ProgId::FaultKit, []() -> std::shared_ptr<Component> {
            throw std::runtime_error("broken registration");
        });
        // 429 is ErrorNumber-style text in the warning, next to the form and routine joined as
        // frmPrint.cmdOK_Click.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Error not logged \\(429 .*frmPrint.cmdOK_Click"_s));
        fnReportError(u"frmPrint"_s, 7, u"cmdOK_Click"_s, 6, u"src"_s, u"d"_s, u"N"_s, true);
        // Both counts are still 1, left from the first report, so the second report wrote nothing
        // anywhere.
        QCOMPARE(logRows().size(), 1);
        QCOMPARE(clsFaultKit::recentErrors().size(), 1);
    }

    void journalKeepsTheLatest()
    {
        clsFaultKit kit;
        // Writes JournalCapacity + 5 entries numbered 0 upwards. The journal keeps only the newest
        // JournalCapacity of them, so the oldest kept is number 5 and the newest is
        // JournalCapacity + 4.
        for (int i = 0; i < clsFaultKit::JournalCapacity + 5; ++i)
            kit.ErrorTrack(u"w"_s, u"u"_s, u"r"_s, i, u"s"_s, u"d"_s, u"N"_s, true);
        const auto journal = clsFaultKit::recentErrors();
        QCOMPARE(journal.size(), clsFaultKit::JournalCapacity);
        QCOMPARE(journal.first().number, 5);
        QCOMPARE(journal.last().number, clsFaultKit::JournalCapacity + 4);
        clsFaultKit::clearRecentErrors();
        QVERIFY(clsFaultKit::recentErrors().isEmpty());
    }

    // ---- component registry ----

    void createsTheServiceComponents_data()
    {
        // kind is an index into the rightKind array below, so the order of the rows must match the
        // order of the array.
        QTest::addColumn<QString>("progId");
        QTest::addColumn<int>("kind");
        QTest::newRow("CoreKit.clsCoreDb") << ProgId::CoreDb << 0;
        QTest::newRow("CoreKit.clsCoreGen") << ProgId::CoreGen << 1;
        QTest::newRow("ThemeKit.clsThemeKit") << ProgId::ThemeKit << 2;
        QTest::newRow("AuditKit.clsAuditKit") << ProgId::AuditKit << 3;
        QTest::newRow("GridKit.clsGridKit") << ProgId::GridKit << 4;
        QTest::newRow("FaultKit.clsFaultKit") << ProgId::FaultKit << 5;
        // The lookup ignores case: this mixed-case ProgID still yields a clsCoreDb.
        QTest::newRow("any case") << u"corekit.CLSCOREDB"_s << 0;
    }
    void createsTheServiceComponents()
    {
        QFETCH(QString, progId);
        QFETCH(int, kind);
        const std::shared_ptr<Component> object = createObject(progId);
        // Exactly one cast can succeed for a given object. Its position in the array is the
        // expected kind.
        const bool rightKind[] = {
            bool(std::dynamic_pointer_cast<clsCoreDb>(object)), bool(std::dynamic_pointer_cast<clsCoreGen>(object)),
            bool(std::dynamic_pointer_cast<clsThemeKit>(object)), bool(std::dynamic_pointer_cast<clsAuditKit>(object)),
            bool(std::dynamic_pointer_cast<clsGridKit>(object)), bool(std::dynamic_pointer_cast<clsFaultKit>(object))};
        QVERIFY(rightKind[kind]);
        QVERIFY(createObject(progId) != object); // a new instance each time
    }

    void cannotCreate_data()
    {
        QTest::addColumn<QString>("progId");
        QTest::addColumn<int>("registration"); // 0 none, 1 throws, 2 answers nothing, 3 removed
        QTest::newRow("unknown ProgID") << u"NoSuch.clsThing"_s << 0;
        QTest::newRow("empty ProgID") << QString() << 0;
        QTest::newRow("factory throws") << ProgId::GridKit << 1;
        QTest::newRow("factory answers nothing") << ProgId::ThemeKit << 2;
        QTest::newRow("registration removed") << ProgId::AuditKit << 3;
    }
    void cannotCreate()
    {
        QFETCH(QString, progId);
        QFETCH(int, registration);
        if (registration == 1)
            registerComponent(progId, []() -> std::shared_ptr<Component> { throw std::runtime_error("no"); });
        else if (registration == 2)
            registerComponent(progId, [] { return std::shared_ptr<Component>(); });
        else if (registration == 3)
            registerComponent(progId, ComponentFactory());
        try {
            createObject(progId);
            QFAIL("no error raised");
        } catch (const ModuleError &e) {
            // Every kind of failure comes out as the same error number and description.
            QCOMPARE(e.number(), ErrorNumber::CannotCreateObject);
            QCOMPARE(e.description(), u"ActiveX component can't create object"_s);
        }
        // resetComponentRegistry brings back the standard registrations, not just an empty
        // registry, as the next check proves.
        resetComponentRegistry();
        if (registration > 0)
            QVERIFY(createObject(progId)); // the standard registration is back
    }

    void typedCreationChecksTheKind()
    {
        try {
            // Asking for the wrong type raises TypeMismatch instead of returning an empty pointer.
            createObject<clsCoreGen>(ProgId::CoreDb);
            QFAIL("no error raised");
        } catch (const ModuleError &e) {
            QCOMPARE(e.number(), ErrorNumber::TypeMismatch);
        }
        QVERIFY(createObject<clsCoreDb>(ProgId::CoreDb));
    }

    // Four threads each run 500 rounds: register their own ProgID, create through it and through
    // the shared CoreDb, remove it, then fail to create. That makes 4 × 500 = 2000 successes and
    // 2000 refusals.
    void registryIsSafeAcrossThreads()
    {
        std::atomic<int> created{0};
        std::atomic<int> refused{0};
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            // Each thread uses its own ProgID, so no thread removes another's registration. The
            // counters are atomics captured by reference and stay alive until every thread has
            // been waited for.
            threads << QThread::create([t, &created, &refused] {
                const QString own = u"Test.clsThread"_s + QString::number(t);
                for (int i = 0; i < 500; ++i) {
                    registerComponent(own, [] { return std::make_shared<clsCoreGen>(); });
                    if (createObject<clsCoreGen>(own) && createObject<clsCoreDb>(ProgId::CoreDb))
                        ++created;
                    registerComponent(own, ComponentFactory());
                    try {
                        createObject(own);
                    } catch (const ModuleError &) {
                        ++refused;
                    }
                }
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            thread->wait();
            // QThread::create hands over an unparented thread, so it is deleted here after wait().
            delete thread;
        }
        QCOMPARE(created.load(), 2000);
        QCOMPARE(refused.load(), 2000);
    }
};

QTEST_GUILESS_MAIN(TestReportError)
#include "tst_services_reporterror.moc"
