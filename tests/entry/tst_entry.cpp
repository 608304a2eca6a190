// The component's entry: Show without a connection, a second Show, and the properties the
// module keeps but never reads.

#include "browse/FrmMaster.h"
#include "services/ModuleContext.h"
#include "entry/clsShopClearing.h"
#include "platform/FlexGrid.h"
#include "widgets/ModalWindows.h"
#include "base/MsgBox.h"
#include "database/setup/DemoData.h"
#include "database/sqlite/SqliteConnection.h"
#include "services/clsFaultKit.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace dmgclr;

namespace {

struct BrowseSeen {
    QString caption;
    QStringList rows; // each data row's cells joined by '|'
};

// Shows the component and records what its browse window lists, then closes it.
BrowseSeen showAndRead(clsShopClearing &component)
{
    BrowseSeen seen;
    ModalWatcher watcher;
    watcher.onModalShown([&seen](QWidget *window) {
        seen.caption = window->windowTitle();
        auto *browse = qobject_cast<FrmMaster *>(window);
        if (browse) {
            FlexGrid &grid = browse->flexMaster();
            for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
                QStringList cells;
                for (int c = 0; c < grid.cols(); ++c)
                    cells << grid.textMatrix(r, c);
                seen.rows << cells.join(u'|');
            }
            browse->CmdClose()->click();
        }
    });
    component.Show();
    return seen;
}

} // namespace

class TestEntry : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    std::shared_ptr<SqliteConnection> m_db;
    ScriptedMessageBoxes m_boxes;
    std::optional<MessageBoxHandlerScope> m_scope;

    clsShopClearing logIn(qint32 shop)
    {
        clsShopClearing component;
        component.adocon = m_db;
        component.strMsgboxCaption = QStringLiteral("Test");
        component.intCompanyID = 1;
        component.intShopID = shop;
        component.intUserID = 1;
        component.dtProcessDate = QDateTime(QDate::currentDate(), QTime(0, 0));
        return component;
    }

    QSet<int> shopsOf(const QStringList &rows)
    {
        QSet<int> shops;
        for (const QString &row : rows) {
            auto rs = m_db->open(QStringLiteral("select dchshopid from LOsShopDamageClearingHeader where dchclearingid = ?"),
                                 CursorType::ForwardOnly, LockType::ReadOnly, {row.section(u'|', 0, 0).toInt()});
            shops << (rs->eof() ? -1 : rs->field(0).toInt());
        }
        return shops;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        createDemoDatabase(m_dir.filePath(QStringLiteral("demo.db")));
        m_db = SqliteConnection::openExisting(m_dir.filePath(QStringLiteral("demo.db")));
        m_scope.emplace(m_boxes);
    }
    void init() { clsFaultKit::clearRecentErrors(); }
    void cleanup() { QVERIFY(!QApplication::activeModalWidget()); }

    void showWithoutConnectionOpensAndReportsTheFailedLoad()
    {
        clsShopClearing component;
        component.intShopID = 1;
        const BrowseSeen seen = showAndRead(component);
        QCOMPARE(seen.caption, QStringLiteral("Damage Clearance"));
        const auto errors = clsFaultKit::recentErrors();
        QVERIFY(!errors.isEmpty());
        QCOMPARE(errors.first().formName, QStringLiteral("FrmMaster"));
        QCOMPARE(errors.first().routineName, QStringLiteral("Form_Load "));
        QCOMPARE(m_boxes.count(), 0); // a failed load shows nothing itself
    }

    void secondShowListsWithTheValuesOfTheSecondCall()
    {
        clsShopClearing component = logIn(1);
        const BrowseSeen first = showAndRead(component);
        QVERIFY(!first.rows.isEmpty());
        QCOMPARE(shopsOf(first.rows), QSet<int>{1});

        component.intShopID = 2;
        const BrowseSeen second = showAndRead(component);
        QVERIFY(!second.rows.isEmpty());
        QCOMPARE(shopsOf(second.rows), QSet<int>{2});
        QCOMPARE(moduleContext().intShopID, 2);
        QVERIFY(clsFaultKit::recentErrors().isEmpty());
    }

    void unusedPropertiesChangeNothing()
    {
        clsShopClearing plain = logIn(1);
        const BrowseSeen before = showAndRead(plain);

        clsShopClearing other = logIn(1);
        other.intStockAccID = 901;
        other.intDeptID = 902;
        other.intAccID = 903;
        other.GstrExchangeRates = QStringLiteral("7:-9.5:");
        const BrowseSeen after = showAndRead(other);

        QCOMPARE(after.rows, before.rows);
        QCOMPARE(other.GstrExchangeRates, QStringLiteral("7:-9.5:")); // kept on the instance
        QVERIFY(moduleContext().strExchangeRates.isEmpty());
        QVERIFY(moduleContext().intInventoryID != 901 && moduleContext().intShopDeptID != 902);
    }
};

QTEST_MAIN(TestEntry)
#include "tst_entry.moc"
