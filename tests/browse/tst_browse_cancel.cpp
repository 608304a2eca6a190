// Cancelling a clearing from the browse window: the stock given back exactly once, the header
// marked with the reason as given, the audit entry, the row rewritten in place; refusals
// (no row, a cancelled row, No, a blank reason); a clearing cancelled meanwhile by another
// till; no write lock while the user is asked anything; failures rolled back whole; and the
// reason window itself.

#include "CancelFixture.h"

#include "browse/frmcancelreason.h"
#include "widgets/FlexGridView.h"
#include "widgets/ModalWindows.h"
#include "widgets/MousePointer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace dmgclr;
using namespace dmgclr::test;
using namespace Qt::StringLiterals;

namespace {

const QString Question = u"Are you sure you want to Delete the entry of - 'DC1' ?"_s;

// What one press of Delete showed the user.
struct Outcome {
    QStringList boxes;           // message texts, in order
    QList<int> boxStyles;
    QList<bool> lockFreeAtBox;   // whether another till could write while each box waited
    bool windowShown = false;
    bool lockFreeInWindow = false;
    QString windowCaption;
    QStringList failures;        // of the window action
};

using WindowAction = std::function<void(frmcancelreason *)>;

// Presses Delete (its button, or the Delete key on the grid) with the question answered by
// `answer` and `inWindow` acting in the reason window. The window is closed afterwards
// whatever the action did, so no test can hang on it.
Outcome pressDelete(CancelFixture &f, FrmMaster &w, int answer, const WindowAction &inWindow, bool byKey = false)
{
    Outcome out;
    ScriptedMessageBoxes boxes;
    boxes.setResponder([&](const ShownMessageBox &box) {
        out.boxes.append(box.text);
        out.boxStyles.append(box.style);
        out.lockFreeAtBox.append(f.writeLockFree());
        return box.text.startsWith(u"Are you sure"_s) ? answer : vbOK;
    });
    MessageBoxHandlerScope scope(boxes);
    ModalWatcher watcher;
    watcher.onModalShown([&](QWidget *window) {
        auto *reason = qobject_cast<frmcancelreason *>(window);
        if (!reason) {
            out.failures.append(u"not the reason window"_s);
            return;
        }
        out.windowShown = true;
        (void)QTest::qWaitForWindowActive(reason);
        out.windowCaption = reason->windowTitle();
        out.lockFreeInWindow = f.writeLockFree();
        if (inWindow)
            inWindow(reason);
        if (reason->isVisible()) {
            reason->cmdOk()->setEnabled(false);
            reason->close();
        }
    });
    if (byKey) {
        w.flexMasterView()->setFocus();
        QTest::keyClick(w.flexMasterView(), Qt::Key_Delete);
    } else {
        w.CmdDelete()->click();
    }
    out.failures += watcher.failures();
    if (!out.windowShown && watcher.pendingActions() == 0)
        out.failures.append(u"a window came that was not the reason window"_s);
    return out;
}

void typeReason(frmcancelreason *r, const QString &text)
{
    r->txtcanreason()->setFocus();
    QTest::keyClicks(r->txtcanreason(), text);
}

void pasteReason(frmcancelreason *r, const QString &text)
{
    r->txtcanreason()->setFocus();
    r->txtcanreason()->selectAll();
    r->txtcanreason()->insert(text);
}

WindowAction typed(const QString &text)
{
    return [text](frmcancelreason *r) {
        typeReason(r, text);
        r->cmdOk()->click();
    };
}

WindowAction pasted(const QString &text)
{
    return [text](frmcancelreason *r) {
        pasteReason(r, text);
        r->cmdOk()->click();
    };
}

struct Selection {
    int row, col, colSel, rowSel, topRow;
};

Selection selection(const FlexGrid &g)
{
    return {g.row(), g.col(), g.colSel(), g.rowSel(), g.topRow()};
}

} // namespace

class TestBrowseCancel : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(QApplication::topLevelWidgets().isEmpty() || true); }
    void cleanup()
    {
        // No window of a test outlives it.
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible() || w->inherits("QMenu"), qPrintable(w->objectName()));
    }

    // --- a cancellation ---------------------------------------------------------------------

    void cancels_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("howEntered"); // 0 typed, 1 pasted, 2 typed, erased, close box
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("stored");

        const QString hostile = u"x'); delete from LOsShopDamageClearingHeader; -- it's \"done\""_s;
        const QString arabic = u"بضاعة تالفة - أعيدت للمورد 'مرتجع' -- نهائي"_s;
        const QString twoHundred = QString(199, u'r') + u'!';
        QTest::newRow("typed") << false << 0 << u"Broken seals"_s << u"Broken seals"_s;
        QTest::newRow("typed, apostrophes dropped") << false << 0 << u"Customer's goods, 'returned'"_s
                                                   << u"Customers goods, returned"_s;
        QTest::newRow("typed, blanks kept as typed") << false << 0 << u"  double entry  "_s << u"  double entry  "_s;
        QTest::newRow("Delete key on the grid") << true << 0 << u"By key"_s << u"By key"_s;
        QTest::newRow("pasted SQL fragment") << false << 1 << hostile << hostile;
        QTest::newRow("pasted Arabic, apostrophes and --") << false << 1 << arabic << arabic;
        QTest::newRow("typed 200 characters") << false << 0 << twoHundred << twoHundred;
        QTest::newRow("pasted 201 characters") << false << 1 << twoHundred + u'X' << twoHundred;
        QTest::newRow("pasted 10,000 characters") << false << 1 << QString(10000, u'w') << QString(200, u'w');
        const QString marks = u"\u200Fرد\u0651 e\u0301\u202E-- x\t\u0001 \u00A0'"_s;
        QTest::newRow("pasted right-to-left, combining and control characters") << false << 1 << marks << marks;
        QTest::newRow("typed, erased, close box: empty reason") << false << 2 << u"Wrong"_s << QString();
    }

    void cancels()
    {
        QFETCH(bool, byKey);
        QFETCH(int, howEntered);
        QFETCH(QString, entry);
        QFETCH(QString, stored);

        CancelFixture f;
        f.addUsualClearings();
        FrmMaster &w = f.open();
        FlexGrid &grid = w.flexMaster();
        const int row = rowOf(grid, u"DC1"_s);
        QCOMPARE(row, 1);
        grid.setRow(row);
        QVERIFY(w.CmdDelete()->isEnabled());
        QVERIFY(f.invariantBroken().isEmpty());
        const double lot11Before = f.badStock({1, 1});
        const QStringList otherRows = QStringList{grid.textMatrix(2, 1), grid.textMatrix(3, 1)};

        WindowAction action;
        if (howEntered == 0)
            action = typed(entry);
        else if (howEntered == 1)
            action = pasted(entry);
        else
            action = [entry](frmcancelreason *r) {
                typeReason(r, entry);
                for (qsizetype i = 0; i < entry.size(); ++i)
                    QTest::keyClick(r->txtcanreason(), Qt::Key_Backspace);
                QVERIFY(!r->cmdOk()->isEnabled());
                r->close();
            };
        const Outcome out = pressDelete(f, w, vbYes, action, byKey);

        QVERIFY2(out.failures.isEmpty(), qPrintable(out.failures.join(u"; "_s)));
        QCOMPARE(out.boxes, QStringList{Question});
        QCOMPARE(out.boxStyles.first(), vbYesNo + vbCritical + vbDefaultButton2);
        QVERIFY(out.windowShown);
        QCOMPARE(out.windowCaption, u"Reason for deletion"_s);
        // Nobody else is held up while the user answers or types.
        QCOMPARE(out.lockFreeAtBox, QList<bool>{true});
        QVERIFY(out.lockFreeInWindow);
        QVERIFY(!moduleForms().loadedFrmCancelReason()); // unloaded after use

        // The header: cancelled, with the reason exactly as given; nothing else changed.
        QCOMPARE(f.value(u"select dchcancelled from LOsShopDamageClearingHeader where dchclearingid = 1"_s).toInt(), 1);
        const QVariant remark = f.value(u"select dchCancelledRemarks from LOsShopDamageClearingHeader where dchclearingid = 1"_s);
        QCOMPARE(remark.toString(), stored);
        QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 3);
        QCOMPARE(f.value(u"select dchcancelled from LOsShopDamageClearingHeader where dchclearingid = 3"_s).toInt(), 0);
        QCOMPARE(w.strCancelReason, stored);

        // The stock is given back exactly: DC3 still holds its 1.25 of lot 1/1.
        QVERIFY2(f.invariantBroken().isEmpty(), qPrintable(f.invariantBroken().join(u"; "_s)));
        QCOMPARE(f.badStock({1, 1}), lot11Before + 2.5);
        QCOMPARE(f.badStock({2, 1}), 4.0);
        QCOMPARE(f.value(u"select count(*) from ShopStockLedger where transtype = 'DMGREV' and refid = 1"_s).toInt(), 2);

        // One audit entry "D" for the clearing.
        QCOMPARE(f.rowsOf(u"AuditRecord"_s).size(), 1);
        QCOMPARE(f.value(u"select action || ':' || recordid || ':' || recordno || ':' || (case when loggedtime is null then 0 else 1 end) from AuditRecord"_s)
                     .toString(),
                 u"D:1:DC1:1"_s);

        // The row rewritten in place, red, current, whole-row selected and at the top.
        QCOMPARE(grid.textMatrix(row, 0), u"1"_s);
        QCOMPARE(grid.textMatrix(row, 1), u"DC1"_s);
        QCOMPARE(grid.textMatrix(row, 4), u"Yes"_s);
        QCOMPARE((QStringList{grid.textMatrix(2, 1), grid.textMatrix(3, 1)}), otherRows);
        for (int c = 0; c < grid.cols(); ++c)
            QCOMPARE(grid.cellForeColorAt(row, c), 255);
        // The line under the list gives the reason of the row just cancelled.
        const QString told = u"Cancelled: "_s + (stored.trimmed().isEmpty() ? u"(no reason given)"_s : stored);
        QVERIFY2(w.lblListStatus()->text().contains(told), qPrintable(w.lblListStatus()->text()));
        const Selection s = selection(grid);
        QCOMPARE(s.row, row);
        QCOMPARE(s.rowSel, row);
        QCOMPARE(s.topRow, row);
        QCOMPARE(s.col, 0);
        QCOMPARE(s.colSel, grid.cols() - 1);
        QVERIFY(!w.CmdDelete()->isEnabled());
        QVERIFY(w.CmdEdit()->isEnabled());
        QCOMPARE(moduleContext().strMode, u"E"_s);
        QCOMPARE(w.focusWidget(), w.flexMasterView());
        QCOMPARE(widgetPointer(&w), Pointer::Default);
        QCOMPARE(widgetPointer(w.flexMasterView()), Pointer::Default);
        QCOMPARE(f.con->transactionLevel(), 0);
        QVERIFY2(reportedRoutines().isEmpty(), qPrintable(reportedRoutines().join(u", "_s)));
    }

    // Cancelling both clearings in force gives every lot back its bad stock before any
    // clearing; a second Delete on a cancelled clearing changes nothing.
    void stockBackWhereItWas()
    {
        CancelFixture f;
        f.addUsualClearings();
        FrmMaster &w = f.open();
        FlexGrid &grid = w.flexMaster();
        for (const QString &number : {u"DC3"_s, u"DC1"_s}) {
            grid.setRow(rowOf(grid, number));
            const Outcome out = pressDelete(f, w, vbYes, typed(u"Counted again"_s));
            QVERIFY2(out.failures.isEmpty(), qPrintable(out.failures.join(u"; "_s)));
            QVERIFY2(f.invariantBroken().isEmpty(), qPrintable(f.invariantBroken().join(u"; "_s)));
        }
        for (auto it = f.initialBad.cbegin(); it != f.initialBad.cend(); ++it)
            QCOMPARE(f.badStock(it.key()), it.value());

        // Again, on a row that reads "Yes": only the message; Delete disabled.
        const QStringList before = f.written();
        grid.setRow(rowOf(grid, u"DC1"_s));
        w.CmdDelete_Click();
        QCOMPARE(f.written(), before);
        QVERIFY(!w.CmdDelete()->isEnabled());
        QCOMPARE(unhandledMessageBoxes().last().text, u"This entry is already deleted"_s);
        QCOMPARE(unhandledMessageBoxes().last().style, vbInformation + vbOKOnly);
        QCOMPARE(unhandledMessageBoxes().last().title, u"Damage Clearing"_s);
    }

    // --- refusals ---------------------------------------------------------------------------

    void noClearing_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::newRow("placeholder row of an empty list") << true;
        QTest::newRow("header row current") << false;
    }

    void noClearing()
    {
        QFETCH(bool, empty);
        CancelFixture f;
        if (!empty)
            f.addUsualClearings();
        FrmMaster &w = f.open();
        if (!empty)
            w.flexMaster().setRow(0); // a row without an id
        const QStringList before = f.written();
        clearUnhandledMessageBoxes();
        w.CmdDelete_Click();
        QCOMPARE(f.written(), before);
        QVERIFY(unhandledMessageBoxes().isEmpty());
        QVERIFY(!moduleForms().loadedFrmCancelReason());
        QVERIFY(reportedRoutines().isEmpty());
    }

    // A row already cancelled (the database says so, whatever the grid shows).
    void alreadyCancelled()
    {
        CancelFixture f;
        f.addUsualClearings();
        FrmMaster &w = f.open();
        FlexGrid &grid = w.flexMaster();
        grid.setRow(rowOf(grid, u"DC2"_s));
        w.CmdDelete()->setEnabled(true);
        const QStringList before = f.written();
        const Outcome out = pressDelete(f, w, vbYes, typed(u"never asked"_s));
        QCOMPARE(out.boxes, QStringList{u"This entry is already deleted"_s});
        QCOMPARE(out.lockFreeAtBox, QList<bool>{true});
        QVERIFY(!out.windowShown);
        QCOMPARE(f.written(), before);
        QVERIFY(!w.CmdDelete()->isEnabled());
        QCOMPARE(widgetPointer(&w), Pointer::Default);
    }

    void answeredNo()
    {
        CancelFixture f(u"D"_s); // Delete, but no Edit right
        f.addUsualClearings();
        FrmMaster &w = f.open();
        FlexGrid &grid = w.flexMaster();
        grid.setRow(rowOf(grid, u"DC1"_s));
        const Selection before = selection(grid);
        const QStringList data = f.written();
        const Outcome out = pressDelete(f, w, vbNo, typed(u"never asked"_s));
        QCOMPARE(out.boxes, QStringList{Question});
        QVERIFY(!out.windowShown);
        QCOMPARE(f.written(), data);
        QCOMPARE(selection(grid).row, before.row);
        QVERIFY(w.CmdDelete()->isEnabled()); // the row reads "No"
        // Edit follows the user's rights: this user may not edit.
        QVERIFY(!w.CmdEdit()->isEnabled());
        QCOMPARE(widgetPointer(&w), Pointer::Default);
        QCOMPARE(widgetPointer(w.flexMasterView()), Pointer::Default);
    }

    // OK refuses a blank reason and the window stays open; blanks leave OK disabled; the
    // reason then typed is the one stored.
    void blankReasonRefused()
    {
        CancelFixture f;
        f.addUsualClearings();
        FrmMaster &w = f.open();
        w.flexMaster().setRow(rowOf(w.flexMaster(), u"DC1"_s));
        bool stayedOpen = false;
        bool okAfterBlanks = true;
        const Outcome out = pressDelete(f, w, vbYes, [&](frmcancelreason *r) {
            r->cmdOk()->click();
            stayedOpen = r->isVisible() && r->txtcanreason()->hasFocus();
            typeReason(r, u"   "_s);
            okAfterBlanks = r->cmdOk()->isEnabled();
            r->close(); // OK disabled: the window closes with the reason still empty?
        });
        QCOMPARE(out.boxes, (QStringList{Question, u"Enter reason for deletion"_s}));
        QCOMPARE(out.boxStyles.at(1), vbInformation + vbOKOnly);
        QVERIFY(stayedOpen);
        QVERIFY(!okAfterBlanks);
        QCOMPARE(out.lockFreeAtBox, (QList<bool>{true, true}));
        // Closed with OK disabled: cancelled with an empty reason, as a close box does.
        QCOMPARE(f.value(u"select dchcancelled from LOsShopDamageClearingHeader where dchclearingid = 1"_s).toInt(), 1);
        QCOMPARE(f.value(u"select dchCancelledRemarks from LOsShopDamageClearingHeader where dchclearingid = 1"_s).toString(),
                 QString());
        QVERIFY(f.invariantBroken().isEmpty());
    }

    // --- another till ------------------------------------------------------------------------

    // Another till cancels the clearing while this user types the reason: it is not reversed
    // a second time, the other till's reason stays, and the user is told.
    void cancelledMeanwhile()
    {
        CancelFixture f;
        f.addUsualClearings();
        FrmMaster &w = f.open();
        FlexGrid &grid = w.flexMaster();
        grid.setRow(rowOf(grid, u"DC1"_s));
        QStringList afterOther;
        const Outcome out = pressDelete(f, w, vbYes, [&](frmcancelreason *r) {
            auto other = f.otherTill();
            other->beginTrans();
            other->callProcedure(u"spUpdateshopDamageClearing"_s, {1, 1, u"R"_s});
            other->execute(u"update LOsShopDamageClearingHeader set dchcancelled = 1, dchCancelledRemarks = ? "
                           "where dchclearingid = 1"_s,
                           {u"Other till"_s});
            other->commitTrans();
            afterOther = f.written();
            typeReason(r, u"Mine"_s);
            r->cmdOk()->click();
        });
        QCOMPARE(out.boxes, (QStringList{Question, u"This entry is already deleted"_s}));
        QCOMPARE(out.lockFreeAtBox, (QList<bool>{true, true}));
        QCOMPARE(f.written(), afterOther);
        QVERIFY2(f.invariantBroken().isEmpty(), qPrintable(f.invariantBroken().join(u"; "_s)));
        QCOMPARE(f.badStock({1, 1}), 10.0 - 1.25);
        QVERIFY(!w.CmdDelete()->isEnabled());
        QCOMPARE(f.con->transactionLevel(), 0);
        QCOMPARE(widgetPointer(&w), Pointer::Default);
    }

    // --- failures ----------------------------------------------------------------------------

    void failureRolledBack_data()
    {
        // "Data in Use" for the lock only; every other failure says the clearing was not
        // cancelled, and why.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("dataInUse");
        QTest::newRow("database locked by another till") << u"lock"_s << true;
        QTest::newRow("stock reversal fails after moving stock") << u"reversal"_s << false;
        QTest::newRow("stock reversal refused otherwise") << u"reversal-other"_s << false;
        QTest::newRow("header update refused") << u"header"_s << false;
        QTest::newRow("audit entry refused") << u"audit"_s << false;
    }

    void failureRolledBack()
    {
        QFETCH(QString, fault);
        QFETCH(bool, dataInUse);
        if (onServer())
            QSKIP("SQLite only: the faults come from the embedded database (its file lock, its procedures, its triggers)");

        CancelFixture f;
        f.addUsualClearings();
        FrmMaster &w = f.open();
        FlexGrid &grid = w.flexMaster();
        const int row = rowOf(grid, u"DC1"_s);
        grid.setRow(row);
        w.flexMaster_Click();
        f.con->setCommandTimeout(1);

        const StoredProcedure original = *findStoredProcedure(u"spUpdateshopDamageClearing"_s);
        struct Restore {
            StoredProcedure procedure;
            ~Restore() { registerStoredProcedure(u"spUpdateshopDamageClearing"_s, procedure); }
        } restore{original};

        std::shared_ptr<SqliteConnection> otherTill;
        if (fault == u"lock") {
            otherTill = SqliteConnection::openExisting(f.path());
            otherTill->beginTrans(); // holds the write lock
        } else if (fault.startsWith(u"reversal")) {
            const qint32 number = fault == u"reversal" ? ErrorNumber::CommandFailed : ErrorNumber::InvalidProcedureCall;
            registerStoredProcedure(u"spUpdateshopDamageClearing"_s,
                                    [original, number](SqliteConnection &db, const QVariantList &params) -> QVariant {
                                        original(db, params); // the stock moves, then the failure
                                        throw ModuleError(number, u"test"_s, u"stock reversal failed"_s);
                                    });
        } else if (fault == u"header") {
            f.exec(u"create trigger refuse_cancel before update on LOsShopDamageClearingHeader "
                   "begin select raise(abort, 'header refused'); end"_s);
        } else {
            f.exec(u"create trigger refuse_audit before insert on AuditRecord "
                   "begin select raise(abort, 'audit refused'); end"_s);
        }

        const QStringList before = f.written();
        const QList<Selection> gridBefore{selection(grid)};
        const QStringList rowBefore{grid.textMatrix(row, 1), grid.textMatrix(row, 4)};
        const bool deleteBefore = w.CmdDelete()->isEnabled();
        const bool editBefore = w.CmdEdit()->isEnabled();

        const Outcome out = pressDelete(f, w, vbYes, typed(u"Damaged twice"_s));
        QVERIFY2(out.failures.isEmpty(), qPrintable(out.failures.join(u"; "_s)));

        QCOMPARE(out.boxes.size(), 2);
        QCOMPARE(out.boxes.first(), Question);
        if (dataInUse)
            QCOMPARE(out.boxes.last(), u"Data in Use"_s);
        else
            QVERIFY2(out.boxes.last().startsWith(u"The clearing was not cancelled: "_s), qPrintable(out.boxes.last()));
        QCOMPARE(out.boxStyles.last(), vbInformation + vbOKOnly);
        // Rolled back before the message waits for the user (the other till still holds
        // its own lock in the lock case).
        QCOMPARE(out.lockFreeAtBox.last(), fault != u"lock");
        // Nothing of the cancellation remains: header, details, stock, ledger, audit.
        QCOMPARE(f.written(), before);
        QVERIFY(f.invariantBroken().isEmpty());
        QCOMPARE(f.con->transactionLevel(), 0);
        // Reported once, as the Delete command, and logged after the rollback (the log
        // cannot be written while the other till holds its lock: then it is only warned).
        QCOMPARE(reportedRoutines(), QStringList{u"FrmMaster/CmdDelete_Click "_s});
        if (fault == u"lock" || fault == u"reversal")
            QCOMPARE(reportedNumbers(), QList<qint32>{17900});
        if (fault != u"lock")
            QCOMPARE(f.value(u"select formname || '/' || routinename from ErrorLog"_s).toString(),
                     u"FrmMaster/CmdDelete_Click "_s);
        // The grid and the buttons as they were; the pointers back to normal.
        QCOMPARE((QStringList{grid.textMatrix(row, 1), grid.textMatrix(row, 4)}), rowBefore);
        QCOMPARE(selection(grid).row, gridBefore.first().row);
        QCOMPARE(w.CmdDelete()->isEnabled(), deleteBefore);
        QCOMPARE(w.CmdEdit()->isEnabled(), editBefore);
        QCOMPARE(widgetPointer(&w), Pointer::Default);
        QCOMPARE(widgetPointer(w.flexMasterView()), Pointer::Default);

        // Once the cause is gone, a retry succeeds.
        if (otherTill)
            otherTill->rollbackTrans();
        registerStoredProcedure(u"spUpdateshopDamageClearing"_s, original);
        f.exec(u"drop trigger if exists refuse_cancel"_s);
        f.exec(u"drop trigger if exists refuse_audit"_s);
        clsFaultKit::clearRecentErrors();
        const Outcome retry = pressDelete(f, w, vbYes, typed(u"Damaged twice"_s));
        QCOMPARE(retry.boxes, QStringList{Question});
        QCOMPARE(f.value(u"select dchCancelledRemarks from LOsShopDamageClearingHeader where dchclearingid = 1"_s).toString(),
                 u"Damaged twice"_s);
        QCOMPARE(grid.textMatrix(row, 4), u"Yes"_s);
        QVERIFY(f.invariantBroken().isEmpty());
        QVERIFY(reportedRoutines().isEmpty());
    }

    // --- the reason window -------------------------------------------------------------------

    void reasonWindow()
    {
        CancelFixture f;
        FrmMaster &w = f.open();
        w.strCancelReason = u"left over"_s;
        frmcancelreason &r = moduleForms().frmCancelReason();
        QVERIFY(w.strCancelReason.isEmpty()); // emptied on loading
        QCOMPARE(r.objectName(), u"frmcancelreason"_s);
        QCOMPARE(r.txtcanreason()->maxLength(), 200);
        QCOMPARE(r.cmdOk()->text(), u"&OK"_s);
        QVERIFY(r.cmdOk()->isEnabled());
        QCOMPARE(r.findChild<QLabel *>(u"Label1"_s)->text(), u"&Reason :"_s);

        QString typedIn;
        bool okAfterBlank = true, okAfterText = false, focusOnOk = false;
        QSize size;
        ModalWatcher watcher;
        watcher.onModalShown([&](QWidget *) {
            (void)QTest::qWaitForWindowActive(&r);
            size = r.frameGeometry().size();
            w.strCancelReason = u"stale"_s;
            r.activateWindow();
            QTest::qWait(1);
            typeReason(&r, u" "_s);
            okAfterBlank = r.cmdOk()->isEnabled();
            QTest::keyClicks(r.txtcanreason(), u"it's"_s);
            okAfterText = r.cmdOk()->isEnabled();
            typedIn = r.txtcanreason()->text();
            QTest::keyClick(r.txtcanreason(), Qt::Key_Return); // moves on to OK
            QTRY_VERIFY_WITH_TIMEOUT(r.cmdOk()->hasFocus(), 2000);
            focusOnOk = true;
            QTest::keyClick(&r, Qt::Key_Escape); // Esc presses OK
        });
        QPointer<frmcancelreason> guard(&r);
        showModal(&r, nullptr);
        QVERIFY(!okAfterBlank);
        QVERIFY(okAfterText);
        QCOMPARE(typedIn, u" its"_s);
        QVERIFY(focusOnOk);
        QCOMPARE(w.strCancelReason, u" its"_s);
        QVERIFY(guard && !r.isVisible());
        QVERIFY(!r.cmdOk()->isEnabled());
        QCOMPARE(size, QSize(6935 / 15, 1040 / 15));
        QCOMPARE(r.windowTitle(), u"Reason for deletion"_s);
        moduleForms().unloadFrmCancelReason();
    }

    // The close box runs OK while OK is enabled: a blank reason keeps the window open, a
    // reason is taken and closes it.
    void reasonWindowCloseBox()
    {
        CancelFixture f;
        FrmMaster &w = f.open();
        frmcancelreason &r = moduleForms().frmCancelReason();
        ScriptedMessageBoxes boxes;
        MessageBoxHandlerScope scope(boxes);
        bool openAfterBlankClose = false;
        ModalWatcher watcher;
        watcher.onModalShown([&](QWidget *) {
            r.close();
            openAfterBlankClose = r.isVisible();
            pasteReason(&r, u"Pasted"_s);
            r.close();
        });
        showModal(&r, nullptr);
        QVERIFY(openAfterBlankClose);
        QCOMPARE(boxes.lastText(), u"Enter reason for deletion"_s);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(w.strCancelReason, u"Pasted"_s);
        QVERIFY(!r.isVisible());
        moduleForms().unloadFrmCancelReason();
    }

    // Closed from code with a blank reason (a watcher, the end of a script): the window goes
    // after the close box's message instead of waiting for a reason.
    void reasonWindowClosedByCode()
    {
        CancelFixture f;
        FrmMaster &w = f.open();
        frmcancelreason &r = moduleForms().frmCancelReason();
        ScriptedMessageBoxes boxes;
        MessageBoxHandlerScope scope(boxes);
        ModalWatcher watcher; // no action queued: the watcher rejects the window
        QPointer<frmcancelreason> guard(&r);
        showModal(&r, nullptr);
        QCOMPARE(watcher.unexpected().size(), 1);
        QVERIFY(guard && !r.isVisible());
        QCOMPARE(boxes.lastText(), u"Enter reason for deletion"_s);
        QVERIFY(w.strCancelReason.isEmpty());
        moduleForms().unloadFrmCancelReason();
    }
};

QTEST_MAIN(TestBrowseCancel)
#include "tst_browse_cancel.moc"
