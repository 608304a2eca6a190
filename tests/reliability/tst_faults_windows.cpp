// What the windows say when the database fails under them or cannot be written: a browse
// load that cannot read the list says why instead of showing an empty list; a read-only
// database still lists and prints (no session record, nothing to write); a process date in
// the shop's closed period saves nothing.

#include "browse/FrmMaster.h"
#include "entry/ModuleForms.h"
#include "entry/clsShopClearing.h"
#include "module/ClosedPeriod.h"
#include "platform/FlexGrid.h"
#include "widgets/ModalWindows.h"
#include "base/MsgBox.h"
#include "report/PrintOutput.h"
#include "report/TextReport.h"
#include "database/setup/DemoData.h"
#include "services/ModuleContext.h"
#include "database/sqlite/SqliteConnection.h"
#include "services/clsFaultKit.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// What showAndPrint reads off the browse window while it is shown. newEnabled starts true and
// printEnabled false, so a window that never appears fails the read-only checks instead of passing
// them.
struct Seen {
    int rows = 0;
    bool newEnabled = true;
    bool printEnabled = false;
    bool printed = false;
    QString report;
};

// Shows the module for shop 1 on the connection and reads the browse window, printing its
// last row to the screen file; closes it again.
Seen showAndPrint(const std::shared_ptr<Connection> &con, const QString &folder)
{
    Seen seen;
    // The window is read inside the handler while it is shown, and closed there by its close
    // button. Show() then returns with no modal window left, which cleanup() checks.
    ModalWatcher watcher;
    watcher.onModalShown([&](QWidget *window) {
        auto *browse = qobject_cast<FrmMaster *>(window);
        if (!browse)
            return;
        // The qualified call runs FrmMaster's own flexMaster_Click and skips any override a
        // subclass may have.
        browse->FrmMaster::flexMaster_Click();
        FlexGrid &grid = browse->flexMaster();
        // Header rows below fixedRows() are skipped, and only rows with text in column 0 count. A
        // load that fails and leaves a blank grid therefore counts 0.
        for (int r = grid.fixedRows(); r < grid.rows(); ++r)
            if (!grid.textMatrix(r, 0).isEmpty())
                ++seen.rows;
        seen.newEnabled = browse->cmdnew()->isEnabled();
        seen.printEnabled = browse->cmdPreview()->isEnabled();
        // Printing needs at least one row. The last row's first column is read as the bill number;
        // a text that is not a number gives 0.
        if (seen.rows > 0) {
            TextReport report;
            const QString file = QDir(folder).filePath(u"Damage.txt"_s);
            seen.printed = report.PrintBill(grid.textMatrix(grid.rows() - 1, 0).toInt(), file);
            QFile f(file);
            // If the screen file cannot be opened, report stays empty and the "Grand Total:" check
            // fails.
            if (f.open(QIODevice::ReadOnly))
                seen.report = QString::fromLocal8Bit(f.readAll());
        }
        browse->CmdClose()->click();
    });
    // Company, shop and user 1, with the process date set to today at midnight.
    clsShopClearing component;
    component.adocon = con;
    component.strMsgboxCaption = u"Test"_s;
    component.intCompanyID = 1;
    component.intShopID = 1;
    component.intUserID = 1;
    component.dtProcessDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    component.Show();
    return seen;
}

qint64 sessions(const QString &path)
{
    // Opens its own connection, so the count shows what is in the file and not what another open
    // connection holds.
    auto db = SqliteConnection::openExisting(path);
    return db->openNative(u"select count(*) from AuditWorkSession"_s)->field(0).toLongLong();
}

} // namespace

class TestFaultsWindows : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;
    ScriptedMessageBoxes m_boxes;
    // Optional so the scope can be made in initTestCase, after m_boxes exists. From then on,
    // message boxes for the whole run are recorded in m_boxes and counted there.
    std::optional<MessageBoxHandlerScope> m_scope;

private slots:
    void initTestCase()
    {
        m_path = m_dir.filePath(u"demo.db"_s);
        createDemoDatabase(m_path);
        writeDemoSettingsFile(m_dir.path());
        moduleContext().applicationFolder = m_dir.path();
        setScreenReportFolder(m_dir.path());
        registerModuleComponents();
        m_scope.emplace(m_boxes);
    }
    void init()
    {
        // Both lists are emptied before each test, so its checks see only its own errors and
        // boxes.
        clsFaultKit::clearRecentErrors();
        m_boxes.clear();
    }
    void cleanup() { QVERIFY(!QApplication::activeModalWidget()); }

    void readOnlyDatabaseListsAndPrints()
    {
        // Counted before opening and again after the read-only connection is gone. An equal count
        // shows that opening read-only wrote no session record.
        const qint64 before = sessions(m_path);
        SqliteConnection::OpenOptions options;
        options.readOnly = true;
        auto con = SqliteConnection::openExisting(m_path, options);
        QVERIFY(con->isReadOnly());
        const Seen seen = showAndPrint(con, m_dir.path());
        QVERIFY(seen.rows > 0);
        QVERIFY(!seen.newEnabled);   // nothing that writes
        QVERIFY(seen.printEnabled);
        QVERIFY(seen.printed);
        QVERIFY(seen.report.contains(u"Grand Total:"_s));
        QVERIFY2(clsFaultKit::recentErrors().isEmpty(), qPrintable(clsFaultKit::recentErrors().value(0).description));
        QCOMPARE(m_boxes.count(), 0); // the host says "read-only" once, at opening
        con.reset();
        QCOMPARE(sessions(m_path), before);
    }

    void loadThatCannotReadSays_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("starts");
        QTest::newRow("another till holds the database") << u"lock"_s << u"Data in Use. The list of clearings"_s;
        QTest::newRow("disk full") << u"full"_s << u"The list of clearings could not be read: the disk"_s;
    }

    void loadThatCannotReadSays()
    {
        QFETCH(QString, fault);
        QFETCH(QString, starts);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"shop.db"_s);
        QVERIFY(QFile::copy(m_path, path));
        auto con = SqliteConnection::openExisting(path);
        // A short timeout makes the other till's lock fail the read quickly instead of leaving the
        // load waiting.
        con->setCommandTimeout(1);
        std::shared_ptr<SqliteConnection> otherTill;
        if (fault == u"lock"_s) {
            otherTill = SqliteConnection::openExisting(path);
            // An open transaction on a second connection holds the database while the window
            // loads.
            otherTill->beginTrans();
        }
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        // Ignoring SIGXFSZ makes a write past the file-size limit fail with an error instead of
        // ending the test process.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (fault == u"full"_s) {
            // The file-size limit: the next write finds no room, as on a full disk.
            con->openNative(u"pragma wal_checkpoint(truncate)"_s)->field(0);
            rlimit small = before;
            small.rlim_cur = 1;
            QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        }
        const Seen seen = showAndPrint(con, dir.path());
        // The limit and the signal are restored before any check, because a failing check returns
        // at once and would leave them set for later tests.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(seen.rows, 0);
        QVERIFY2(m_boxes.count() >= 1, qPrintable(clsFaultKit::recentErrors().value(0).description));
        // Only the first box is compared: it is the one that says why the list could not be read.
        QVERIFY2(m_boxes.shown().first().text.startsWith(starts), qPrintable(m_boxes.shown().first().text));
        if (otherTill)
            otherTill->rollbackTrans();
    }

    void closedPeriod_data()
    {
        QTest::addColumn<QDateTime>("processDate");
        QTest::addColumn<QDate>("closeDate");
        QTest::addColumn<bool>("closed");
        // These rows place the boundary: a process date counts as closed up to the close date at
        // 00:00. 2023-02-28 15:00 and 2023-03-01 00:00 are closed; 2023-03-01 09:00 and later are
        // not. An invalid close date closes nothing.
        const QDate close(2023, 3, 1);
        QTest::newRow("day before the close date") << QDateTime(close.addDays(-1), QTime(15, 0)) << close << true;
        QTest::newRow("the close date at midnight") << QDateTime(close, QTime(0, 0)) << close << true;
        QTest::newRow("the close date later in the day") << QDateTime(close, QTime(9, 0)) << close << false;
        QTest::newRow("day after") << QDateTime(close.addDays(1), QTime(0, 0)) << close << false;
        QTest::newRow("no close date") << QDateTime(close, QTime(0, 0)) << QDate() << false;
    }

    void closedPeriod()
    {
        QFETCH(QDateTime, processDate);
        QFETCH(QDate, closeDate);
        QFETCH(bool, closed);
        QCOMPARE(inClosedPeriod(processDate, closeDate), closed);
    }

    void closeDateOfTheShop()
    {
        auto con = SqliteConnection::openExisting(m_path);
        // The demo's shop 1 closed 120 days ago, shop 3 never.
        QCOMPARE(shopCloseDate(*con, 1), QDate::currentDate().addDays(-120));
        QVERIFY(!shopCloseDate(*con, 3).isValid());
        QVERIFY(inClosedPeriod(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), shopCloseDate(*con, 1)));
        QVERIFY(closedPeriodMessage(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), shopCloseDate(*con, 1))
                    .startsWith(u"Nothing was saved: the process date 01/01/2000"_s));
    }
};

QTEST_MAIN(TestFaultsWindows)
#include "tst_faults_windows.moc"
