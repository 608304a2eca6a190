// A failed statement anywhere in a cancellation (Delete on the browse window): for every
// statement the command begins, that statement is made to fail, once as a plain error and
// once with the engine rolling the transaction back itself. Afterwards the database, as
// another till reads it, is exactly as before or exactly as after a good cancellation; the
// stock invariant holds; no transaction is left open; the failure is told and logged; the
// window keeps its row; and a second Delete cancels.

#include "../browse/CancelFixture.h"
#include "Snapshot.h"

#include "browse/frmcancelreason.h"
#include "widgets/ModalWindows.h"
#include "database/sqlite/SqliteFaultInjection.h"

#include <QLineEdit>
#include <QPushButton>

using namespace dmgclr;
using namespace dmgclr::test;
using namespace Qt::StringLiterals;

namespace {

const QString Reason = u"Counted again"_s;

// Presses Delete with the question answered Yes and the reason given; returns the texts of
// the messages shown.
QStringList pressDelete(FrmMaster &w)
{
    QStringList boxes;
    ScriptedMessageBoxes scripted;
    scripted.setResponder([&](const ShownMessageBox &box) {
        boxes.append(box.text);
        return box.text.startsWith(u"Are you sure"_s) ? vbYes : vbOK;
    });
    MessageBoxHandlerScope scope(scripted);
    ModalWatcher watcher;
    watcher.onModalShown([&](QWidget *window) {
        auto *reason = qobject_cast<frmcancelreason *>(window);
        QVERIFY(reason);
        (void)QTest::qWaitForWindowActive(reason);
        reason->txtcanreason()->setFocus();
        reason->txtcanreason()->insert(Reason);
        reason->cmdOk()->click();
        if (reason->isVisible()) {
            reason->cmdOk()->setEnabled(false);
            reason->close();
        }
    });
    w.CmdDelete()->click();
    if (!watcher.failures().isEmpty())
        boxes.append(u"window failures: "_s + watcher.failures().join(u"; "_s));
    return boxes;
}

// The database as another till reads it.
QStringList seenByOthers(const CancelFixture &f, bool maskMoments = false)
{
    auto other = SqliteConnection::openExisting(f.path());
    return snapshot(*other, maskMoments);
}

} // namespace

class TestFaultsCancel : public QObject {
    Q_OBJECT

private slots:
    void everyStatementFails_data()
    {
        QTest::addColumn<bool>("engineRollsBack");
        QTest::newRow("statement fails") << false;
        QTest::newRow("statement fails, engine rolls back") << true;
    }

    void everyStatementFails()
    {
        QFETCH(bool, engineRollsBack);
        const QString question = u"Are you sure you want to Delete the entry of - 'DC1' ?"_s;

        // A good Delete: how many statements it begins, and the database after it.
        qint64 statements = 0;
        QStringList after;
        {
            CancelFixture f;
            f.addUsualClearings();
            FrmMaster &w = f.open();
            w.flexMaster().setRow(rowOf(w.flexMaster(), u"DC1"_s));
            const qint64 first = SqliteFaultInjection::statementsBegun(sqliteOf(*f.con));
            QCOMPARE(pressDelete(w), QStringList{question});
            statements = SqliteFaultInjection::statementsBegun(sqliteOf(*f.con)) - first;
            QVERIFY(f.invariantBroken().isEmpty());
            after = seenByOthers(f, true);
        }
        QVERIFY(statements > 5);

        int rolledBack = 0;
        int completed = 0;
        for (qint64 n = 1; n <= statements; ++n) {
            const QByteArray at = "statement " + QByteArray::number(n) + " of " + QByteArray::number(statements);
            CancelFixture f;
            f.addUsualClearings();
            FrmMaster &w = f.open();
            FlexGrid &grid = w.flexMaster();
            const int row = rowOf(grid, u"DC1"_s);
            grid.setRow(row);
            clsFaultKit::clearRecentErrors();
            const QStringList before = seenByOthers(f);

            SqliteFaultInjection::failNthStatement(sqliteOf(*f.con), n, engineRollsBack);
            const QStringList boxes = pressDelete(w);
            SqliteFaultInjection::failNthStatement(sqliteOf(*f.con), 0);

            QVERIFY2(f.con->transactionLevel() == 0, QByteArray(at + ": a transaction was left open"));
            QVERIFY2(f.invariantBroken().isEmpty(), at);
            QVERIFY2(f.writeLockFree(), QByteArray(at + ": the write lock is still held"));
            QVERIFY2(!clsFaultKit::recentErrors().isEmpty(), QByteArray(at + ": nothing was reported"));
            const QStringList now = seenByOthers(f);
            if (now == before) {
                ++rolledBack;
                // Told (after the question, unless the first look failed), logged, and the row
                // as it was.
                // (An I/O error: told as what it is, not as "Data in Use".)
                QVERIFY2(!boxes.isEmpty() && boxes.last().startsWith(u"The clearing was not cancelled: disk I/O error"_s)
                             && boxes.size() <= 2,
                         QByteArray(at + ": " + boxes.join(u" / "_s).toUtf8()));
                QVERIFY2(f.value(u"select count(*) from ErrorLog"_s).toInt() == 1, at);
                QVERIFY2(grid.textMatrix(row, 4) != u"Yes"_s, at);
                QVERIFY2(w.CmdDelete()->isEnabled(), at);
                clsFaultKit::clearRecentErrors();
                const QStringList retry = pressDelete(w);
                QVERIFY2(retry == QStringList{question}, QByteArray(at + ": retry: " + retry.join(u" / "_s).toUtf8()));
                QVERIFY2(clsFaultKit::recentErrors().isEmpty(), at);
            } else {
                ++completed;
                // Stored: the user is not asked to try again.
                QVERIFY2(boxes == QStringList{question}, QByteArray(at + ": " + boxes.join(u" / "_s).toUtf8()));
                qInfo("%s: failed after the commit, in %s", at.constData(),
                      qPrintable(clsFaultKit::recentErrors().last().routineName));
            }
            QVERIFY2(seenByOthers(f, true) == after, QByteArray(at + ": the database is not as after a cancellation"));
            QVERIFY2(f.invariantBroken().isEmpty(), at);
            QCOMPARE(f.value(u"select dchCancelledRemarks from LOsShopDamageClearingHeader where dchclearingid = 1"_s).toString(),
                     Reason);
        }
        qInfo("%lld statements, %lld faults injected: %d rolled back whole and retried, %d after the commit",
              statements, statements, rolledBack, completed);
        QVERIFY(rolledBack > 0);
    }
};

QTEST_MAIN(TestFaultsCancel)
#include "tst_faults_cancel.moc"
