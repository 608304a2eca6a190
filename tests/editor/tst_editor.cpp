// The clearing editor and the write-off dialog: the stock invariant across new saves, edits
// and failed saves; the mended faults (unique numbers under two editors, stock taken
// meanwhile, a vanished header, a locked database, long lists); clearing numbers; the list's
// damaged quantities and sort; the write-off dialog's checks and navigation.

#include "EditorFixture.h"

#include "clearing/ClearingRoutines.h"
#include "widgets/ListViewView.h"
#include "database/sqlite/StoredProcedures.h"
#include "widgets/PopupMenu.h"
#include <QLabel>

#include <QAction>
#include <QMenu>

#include <QTemporaryDir>
#include <QToolButton>

using namespace dmgclr;
using namespace dmgclr::test;
using namespace Qt::StringLiterals;

namespace {

using EditorAction = std::function<void(frmDamageClearing &)>;
using DialogAction = std::function<void(frmWriteOff &)>;

// Opens the editor from the browse window (New or Edit) and runs the action inside it once
// it is active; an editor still open afterwards is closed without the closing question.
void inEditor(EditorFixture &f, ModalWatcher &watcher, bool edit, const EditorAction &action)
{
    FrmMaster &browse = f.browse();
    bool ran = false;
    watcher.onModalShown([&](QWidget *window) {
        auto *editor = qobject_cast<frmDamageClearing *>(window);
        QVERIFY(editor);
        QTRY_VERIFY(!editor->tag().isEmpty());
        ran = true;
        action(*editor);
        if (editor->isVisible())
            editor->QDialog::done(QDialog::Rejected);
    });
    if (edit)
        browse.CmdEdit_Click();
    else
        browse.cmdnew_Click();
    QVERIFY(ran);
    QVERIFY(watcher.failures().isEmpty());
}

// Opens the write-off dialog on the editor's selected row and runs the action inside it.
void inWriteOff(frmDamageClearing &editor, ModalWatcher &watcher, const DialogAction &action)
{
    watcher.onModalShown([&](QWidget *window) {
        auto *dialog = qobject_cast<frmWriteOff *>(window);
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->tag().isEmpty());
        action(*dialog);
        if (dialog->isVisible())
            dialog->QDialog::done(QDialog::Rejected);
    });
    editor.lvwItems_DblClick();
}

// Sets one row's write-off quantity as the user does, through the dialog.
void writeOff(frmDamageClearing &editor, ModalWatcher &watcher, int row, const QString &quantity)
{
    editor.lvwItems().setSelectedIndex(row);
    inWriteOff(editor, watcher, [&](frmWriteOff &dialog) {
        dialog.txtWriteOffQty()->setText(quantity);
        dialog.cmdOk()->click();
    });
}

// A new clearing with these write-offs (item, shipment -> quantity; other rows keep theirs).
void saveNew(EditorFixture &f, ModalWatcher &watcher, const QList<std::tuple<int, int, QString>> &quantities,
             const QString &remarks = u"Broken"_s)
{
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        for (const auto &[item, shipment, quantity] : quantities)
            writeOff(editor, watcher, listRow(editor.lvwItems(), item, shipment), quantity);
        editor.txtRemarks()->setText(remarks);
        editor.cmdOk()->click();
        QVERIFY(!editor.isVisible());
    });
}

// The write-offs of every detail row, in the order of the rows.
QStringList writeOffs(EditorFixture &f)
{
    QStringList out;
    auto rs = f.con->open(u"select dcdwriteoffqty from LOsShopDamageClearingDetails order by dcditemid, dcdShipmentID"_s);
    for (; !rs->eof(); rs->moveNext())
        out.append(QString::number(rs->field(0).toDouble()));
    return out;
}

double stockOf(EditorFixture &f, int item, int shipment)
{
    return f.value(u"select badstock from ShopStock where shopid=1 and itemid=? and shipmentid=?"_s, {item, shipment})
        .toDouble();
}

// Restores a stored procedure replaced by a test.
class ProcedureScope {
public:
    ProcedureScope(const QString &name, StoredProcedure replacement) : m_name(name), m_original(*findStoredProcedure(name))
    {
        registerStoredProcedure(name, std::move(replacement));
    }
    ~ProcedureScope() { registerStoredProcedure(m_name, m_original); }

private:
    QString m_name;
    StoredProcedure m_original;
};

} // namespace

class TestEditor : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        if (onServer() && qEnvironmentVariable("DMGCLR_TEST_PG").isEmpty())
            QSKIP("DMGCLR_TEST_PG names no PostgreSQL server (scripts/test.sh starts one)");
        m_boxes = std::make_unique<ScriptedMessageBoxes>();
        m_scope = std::make_unique<MessageBoxHandlerScope>(*m_boxes);
    }
    void cleanup() { m_scope.reset(); m_boxes.reset(); }

    // Stock invariant.
    void newSaveMovesStockByWhatIsWrittenOff();
    void editChangesStockByTheDifference_data();
    void editChangesStockByTheDifference();
    void backDatedEditRefusedLeavesEverything();
    void stockTakenMeanwhileRollsBackAndKeepsTheWindow();
    void editShortOfStockCountsWhatItHeldBefore();
    void lockedDatabaseSaysDataInUseThenSavesLater();
    void vanishedHeaderStopsTheEdit();
    void cancelledClearingIsMarkedAndReadOnly();
    void summaryUnderTheListFollowsIt();
    void removedRowsAskBeforeClosing();
    void cancelledMeanwhileStopsTheEdit();

    // Numbers.
    void clearingNumbers_data();
    void clearingNumbers();
    void numberTakenMeanwhileStoresTheNextOne();

    // The list.
    void damagedQuantityOfAnExistingClearing_data();
    void damagedQuantityOfAnExistingClearing();
    void columnClickSortsAsText();
    void emptyShopOpensEmptyAndRefusesEveryRoute();
    void deleteAsksForTheDescription();
    void longListOpensItsLastItems();
    void longListSavesEveryRow();

    // The write-off dialog.
    void writeOffInputs_data();
    void writeOffInputs();
    void navigationOnAOneItemList();
    void closingAsksOnlyAfterAChange();

    // Remarks and done-by.
    void headerTexts_data();
    void headerTexts();

private:
    std::unique_ptr<ScriptedMessageBoxes> m_boxes;
    std::unique_ptr<MessageBoxHandlerScope> m_scope;
};

// --- the stock invariant -------------------------------------------------------------------

void TestEditor::newSaveMovesStockByWhatIsWrittenOff()
{
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    QVERIFY(f.invariantBreaches().isEmpty());
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        QCOMPARE(editor.txtClearingNo()->text(), u"DC1"_s);
        QCOMPARE(editor.lvwItems().itemCount(), 4);
        const int rice20 = listRow(editor.lvwItems(), 2, 20);
        QCOMPARE(editor.lvwItems().subItem(rice20, 3), u"10.000"_s);
        QCOMPARE(editor.lvwItems().subItem(rice20, 4), u"10.000"_s);
        writeOff(editor, watcher, rice20, u"3"_s);
        QCOMPARE(editor.lvwItems().subItem(rice20, 4), u"3.000"_s);
        QVERIFY(editor.blnItemChange);
        editor.txtRemarks()->setText(u"Water damage"_s);
        editor.cmdOk()->click();
        QVERIFY(!editor.isVisible());
    });
    QCOMPARE(f.invariantBreaches(), QStringList());
    QCOMPARE(stockOf(f, 2, 20), 7.0);
    QCOMPARE(stockOf(f, 2, 21), 0.0);
    QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingDetails"_s).toInt(), 4);
    QCOMPARE(f.value(u"select dchclearingno from LOsShopDamageClearingHeader"_s).toString(), u"DC1"_s);
    QCOMPARE(f.value(u"select count(*) from AuditRecord"_s).toInt(), 1);
    // The browse window shows it, selected.
    FlexGrid &grid = f.browse().flexMaster();
    QCOMPARE(grid.textMatrix(grid.row(), 1), u"DC1"_s);
    QCOMPARE(f.con->transactionLevel(), 0);
}

void TestEditor::editChangesStockByTheDifference_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<double>("left");
    QTest::newRow("lowered") << u"8"_s << u"2.5"_s << 7.5;
    QTest::newRow("raised") << u"2"_s << u"10"_s << 0.0;
    QTest::newRow("unchanged") << u"4"_s << u"4"_s << 6.0;
}

void TestEditor::editChangesStockByTheDifference()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(double, left);
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    saveNew(f, watcher, {{2, 20, first}});
    QCOMPARE(f.invariantBreaches(), QStringList());
    QVERIFY(f.selectClearing(u"DC1"_s));
    inEditor(f, watcher, true, [&](frmDamageClearing &editor) {
        ListView &list = editor.lvwItems();
        const int rice20 = listRow(list, 2, 20);
        // The damaged quantity is what the shipment held when the clearing was made.
        QCOMPARE(list.subItem(rice20, 3), u"10.000"_s);
        writeOff(editor, watcher, rice20, second);
        editor.cmdOk()->click();
        QVERIFY(!editor.isVisible());
    });
    QCOMPARE(f.invariantBreaches(), QStringList());
    QCOMPARE(stockOf(f, 2, 20), left);
    QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 1);
    QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingDetails"_s).toInt(), 4);
}

void TestEditor::backDatedEditRefusedLeavesEverything()
{
    if (onServer())
        QSKIP("SQLite only: the test replaces the stock check by an embedded stand-in, and the server runs its own");
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    saveNew(f, watcher, {{2, 20, u"3"_s}});
    const QStringList detailsBefore = writeOffs(f);
    // The next day the stock check finds the second item inconsistent.
    moduleContext().dtProcessDate = ProcessDate.addDays(1);
    int checks = 0;
    QVariantList asked;
    ProcedureScope check(u"spcheckshopdamageclearingstock"_s, [&](SqliteConnection &, const QVariantList &params) -> QVariant {
        ++checks;
        asked = params;
        return 1;
    });
    int levelWhenTold = -1;
    m_boxes->setResponder([&](const ShownMessageBox &) {
        levelWhenTold = f.con->transactionLevel();
        return vbOK;
    });
    QVERIFY(f.selectClearing(u"DC1"_s));
    inEditor(f, watcher, true, [&](frmDamageClearing &editor) {
        writeOff(editor, watcher, listRow(editor.lvwItems(), 2, 20), u"1"_s);
        editor.cmdOk()->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.lvwItems().subItem(listRow(editor.lvwItems(), 2, 20), 4), u"1.000"_s);
    });
    // One check for the whole clearing, from the clearing's former date.
    QCOMPARE(checks, 1);
    QCOMPARE(asked, (QVariantList{u"2023/03/15"_s, 1, 1}));
    QCOMPARE(m_boxes->lastText(), u"Stock Inconsistent. Operation Aborted"_s);
    QCOMPARE(m_boxes->last().style & 0x70, vbCritical);
    QCOMPARE(levelWhenTold, 0); // told after the rollback
    QCOMPARE(f.invariantBreaches(), QStringList());
    QCOMPARE(stockOf(f, 2, 20), 7.0);
    QCOMPARE(writeOffs(f), detailsBefore);
    QCOMPARE(f.value(u"select dchclearingdate from LOsShopDamageClearingHeader"_s).toDateTime().date(),
             QDate(2023, 3, 15));
}

void TestEditor::stockTakenMeanwhileRollsBackAndKeepsTheWindow()
{
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    int levelWhenTold = -1;
    m_boxes->setResponder([&](const ShownMessageBox &) {
        levelWhenTold = f.con->transactionLevel();
        return vbOK;
    });
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        editor.txtRemarks()->setText(u"First"_s);
        // Another till clears 6 of the rice on shipment 20 meanwhile (as its save does).
        f.exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
               "dchcancelled) values (50, 'DC50', 1, '2023-03-15 10:00:00', 0)"_s);
        f.exec(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
               "dcdAvailableQty, dcdwriteoffqty) values (50, 1, 2, 20, 10, 6)"_s);
        f.con->callProcedure(u"spUpdateshopDamageClearing"_s, {50, 1, u"F"_s});
        editor.cmdOk()->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.txtRemarks()->text(), u"First"_s);
        QCOMPARE(editor.lvwItems().itemCount(), 4);
        QVERIFY(m_boxes->lastText().startsWith(u"Nothing was saved. The damaged stock of 'Rice' is now 4.000, less than the 10.000 to clear."_s));
        // Lowered to what is left, the second OK saves.
        writeOff(editor, watcher, listRow(editor.lvwItems(), 2, 20), u"4"_s);
        editor.cmdOk()->click();
        QVERIFY(!editor.isVisible());
    });
    QCOMPARE(levelWhenTold, 0);
    QCOMPARE(f.invariantBreaches(), QStringList());
    QCOMPARE(stockOf(f, 2, 20), 0.0);
    QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 2);
}

// An edit may clear again what the clearing already wrote off: the shortage it is told of is
// measured against the stock now plus that.
void TestEditor::editShortOfStockCountsWhatItHeldBefore()
{
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    saveNew(f, watcher, {{2, 20, u"2"_s}});
    const QString ownRows = u"select sum(dcdwriteoffqty) from LOsShopDamageClearingDetails where dcdclearingid = 1"_s;
    const double clearedBefore = f.value(ownRows).toDouble();
    QVERIFY(f.selectClearing(u"DC1"_s));
    inEditor(f, watcher, true, [&](frmDamageClearing &editor) {
        const int rice20 = listRow(editor.lvwItems(), 2, 20);
        writeOff(editor, watcher, rice20, u"4"_s);
        // Another till clears 7 of the 8 left meanwhile.
        f.exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
               "dchcancelled) values (50, 'DC50', 1, '2023-03-15 10:00:00', 0)"_s);
        f.exec(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
               "dcdAvailableQty, dcdwriteoffqty) values (50, 1, 2, 20, 8, 7)"_s);
        f.con->callProcedure(u"spUpdateshopDamageClearing"_s, {50, 1, u"F"_s});
        editor.cmdOk()->click();
        QVERIFY(editor.isVisible());
        QVERIFY2(m_boxes->lastText().startsWith(
                     u"Nothing was saved. The damaged stock of 'Rice' is now 3.000, less than the 4.000 to clear."_s),
                 qPrintable(m_boxes->lastText()));
        QCOMPARE(stockOf(f, 2, 20), 1.0);
        QCOMPARE(f.value(ownRows).toDouble(), clearedBefore); // its rows as they were
        // All of what is there now and what it held before: saved.
        writeOff(editor, watcher, rice20, u"3"_s);
        editor.cmdOk()->click();
        QVERIFY(!editor.isVisible());
    });
    QCOMPARE(f.invariantBreaches(), QStringList());
    QCOMPARE(stockOf(f, 2, 20), 0.0);
    QCOMPARE(f.value(u"select count(*) from ShopDamageClearingPrior"_s).toInt(), 0);
    QCOMPARE(f.con->transactionLevel(), 0);
}

void TestEditor::lockedDatabaseSaysDataInUseThenSavesLater()
{
    if (onServer())
        QSKIP("SQLite only: a second till holding the database file's write lock");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"shop.db"_s);
    auto file = SqliteConnection::create(path);
    migrateSchema(*file);
    EditorFixture f(file);
    auto otherTill = SqliteConnection::openExisting(path);
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    int levelWhenTold = -1;
    m_boxes->setResponder([&](const ShownMessageBox &) {
        levelWhenTold = f.con->transactionLevel();
        return vbOK;
    });
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        QCOMPARE(f.con->commandTimeout(), 0); // as the editor sets it
        f.con->setCommandTimeout(1);           // a bounded wait for the test
        editor.txtRemarks()->setText(u"Locked"_s);
        otherTill->beginTrans();
        otherTill->execute(u"update ShopStock set goodstock = 1 where itemid = 3"_s);
        editor.cmdOk()->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(m_boxes->lastText(), u"Data in Use"_s);
        QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 0);
        otherTill->rollbackTrans();
        editor.cmdOk()->click();
        QVERIFY(!editor.isVisible());
    });
    QCOMPARE(levelWhenTold, 0);
    QCOMPARE(f.invariantBreaches(), QStringList());
    QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 1);
}

void TestEditor::vanishedHeaderStopsTheEdit()
{
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    saveNew(f, watcher, {{1, 10, u"2"_s}});
    QVERIFY(f.selectClearing(u"DC1"_s));
    inEditor(f, watcher, true, [&](frmDamageClearing &editor) {
        f.exec(u"delete from LOsShopDamageClearingHeader"_s);
        editor.cmdOk()->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(m_boxes->lastText(), u"Nothing was saved: this clearing no longer exists."_s);
    });
    // The details and the stock are as they were: nothing was reversed or rewritten.
    QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingDetails"_s).toInt(), 4);
    QCOMPARE(stockOf(f, 1, 10), 3.0);
    QCOMPARE(f.value(u"select count(*) from ShopStockLedger where transtype='DMGREV'"_s).toInt(), 0);
}

// Another till cancels the clearing while it is open in the editor: the edit must not put it
// back in force nor give its stock back a second time.
void TestEditor::cancelledMeanwhileStopsTheEdit()
{
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    saveNew(f, watcher, {{1, 10, u"2"_s}});
    QVERIFY(f.selectClearing(u"DC1"_s));
    inEditor(f, watcher, true, [&](frmDamageClearing &editor) {
        writeOff(editor, watcher, listRow(editor.lvwItems(), 1, 10), u"1"_s);
        f.con->callProcedure(u"spUpdateshopDamageClearing"_s, {1, 1, u"R"_s});
        f.exec(u"update LOsShopDamageClearingHeader set dchcancelled = 1, dchCancelledRemarks = 'Other till'"_s);
        editor.cmdOk()->click();
        QVERIFY(editor.isVisible());
        QCOMPARE(m_boxes->lastText(), u"Nothing was saved: this clearing has been cancelled meanwhile."_s);
        QCOMPARE(editor.lvwItems().subItem(listRow(editor.lvwItems(), 1, 10), 4), u"1.000"_s);
    });
    QCOMPARE(f.value(u"select dchcancelled from LOsShopDamageClearingHeader"_s).toInt(), 1);
    QCOMPARE(f.invariantBreaches(), QStringList());
    QCOMPARE(stockOf(f, 1, 10), 5.0);
    QCOMPARE(f.value(u"select count(*) from ShopStockLedger where transtype='DMGREV'"_s).toInt(), 4);
    QCOMPARE(f.con->transactionLevel(), 0);
}

// --- numbers ---------------------------------------------------------------------------------

void TestEditor::clearingNumbers_data()
{
    QTest::addColumn<QString>("prefix"); // null: no prefix row for the current year
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("next");
    QTest::newRow("DC7 DC12 DCX1") << u"DC"_s << QStringList{u"DC7"_s, u"DC12"_s, u"DCX1"_s} << u"DC13"_s;
    QTest::newRow("none yet") << u"DC"_s << QStringList{} << u"DC1"_s;
    QTest::newRow("DC9 to DC10") << u"DC"_s << QStringList{u"DC9"_s, u"DC8"_s} << u"DC10"_s;
    QTest::newRow("other prefix ignored") << u"DC"_s << QStringList{u"OLD40"_s, u"DC2"_s} << u"DC3"_s;
    QTest::newRow("no prefix row") << QString() << QStringList{u"7"_s, u"DC30"_s, u"12"_s} << u"13"_s;
    QTest::newRow("quote in prefix") << u"D'C"_s << QStringList{u"D'C4"_s} << u"D'C5"_s;
    QTest::newRow("SQL in prefix") << u"x'); delete from aItem; --"_s << QStringList{} << u"x'); delete from aItem; --1"_s;
}

void TestEditor::clearingNumbers()
{
    QFETCH(QString, prefix);
    QFETCH(QStringList, stored);
    QFETCH(QString, next);
    EditorFixture f;
    if (prefix.isNull())
        f.exec(u"delete from aPrefix"_s);
    else
        f.exec(u"update aPrefix set Prefix = ? where FinancialId = 2"_s, {prefix});
    int id = 1;
    for (const QString &number : stored)
        f.exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate) "
               "values (?, ?, 1, '2023-01-01 00:00:00')"_s, {id++, number});
    // Another shop's numbers never count.
    f.exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate) "
           "values (99, 'DC500', 2, '2023-01-01 00:00:00')"_s);
    QCOMPARE(GenerateClearingNo(), next);
    QCOMPARE(f.value(u"select count(*) from aItem"_s).toInt(), 3);
}

void TestEditor::numberTakenMeanwhileStoresTheNextOne()
{
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    int levelWhenTold = -1;
    m_boxes->setResponder([&](const ShownMessageBox &) {
        levelWhenTold = f.con->transactionLevel();
        return vbOK;
    });
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        QCOMPARE(editor.txtClearingNo()->text(), u"DC1"_s);
        // A second editor of the shop stored DC1 meanwhile.
        f.exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate) "
               "values (7, 'DC1', 1, '2023-03-15 09:00:00')"_s);
        editor.txtRemarks()->setText(u"Second"_s);
        editor.cmdOk()->click();
        QVERIFY(!editor.isVisible());
    });
    QCOMPARE(m_boxes->lastText(), u"The clearing number DC1 was taken by another clearing meanwhile; this clearing was "
                                  "stored as DC2."_s);
    QCOMPARE(levelWhenTold, 0);
    QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingHeader where dchclearingno = 'DC1'"_s).toInt(), 1);
    QCOMPARE(f.value(u"select dchclearingno from LOsShopDamageClearingHeader where dchclearingid = 8"_s).toString(),
             u"DC2"_s);
}

// --- the list ----------------------------------------------------------------------------------

void TestEditor::damagedQuantityOfAnExistingClearing_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QString>("damaged");
    QTest::addColumn<QString>("writtenOff");
    QTest::newRow("in force") << false << u"3.500"_s << u"2.500"_s;
    QTest::newRow("cancelled") << true << u"1.000"_s << u"2.500"_s;
}

void TestEditor::damagedQuantityOfAnExistingClearing()
{
    QFETCH(bool, cancelled);
    QFETCH(QString, damaged);
    QFETCH(QString, writtenOff);
    EditorFixture f;
    // Rice: 1 left on shipment 20 after the clearing wrote off 2.5 there; shipment 21 holds 4,
    // which this row can never write off.
    f.exec(u"update ShopStock set badstock = 1 where itemid = 2 and shipmentid = 20"_s);
    f.exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
           "dchRemarks, dchclearingdoneby, dchcancelled) values (4, 'DC4', 1, '2023-03-15 00:00:00', 'R', 'Admin', ?)"_s,
           {cancelled ? 1 : 0});
    f.exec(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
           "dcdAvailableQty, dcdwriteoffqty) values (4, 1, 2, 20, 3.5, 2.5)"_s);
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    QVERIFY(f.selectClearing(u"DC4"_s));
    inEditor(f, watcher, true, [&](frmDamageClearing &editor) {
        QCOMPARE(editor.lvwItems().itemCount(), 1);
        QCOMPARE(editor.lvwItems().subItem(1, 3), damaged);
        QCOMPARE(editor.lvwItems().subItem(1, 4), writtenOff);
        QCOMPARE(editor.cmdOk()->isEnabled(), !cancelled);
        QCOMPARE(editor.txtRemarks()->text(), u"R"_s);
    });
}

// A cancelled clearing opened from the list: a band gives the reason, and Remarks and
// Done By take no typing.
void TestEditor::cancelledClearingIsMarkedAndReadOnly()
{
    EditorFixture f;
    f.exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
           "dchRemarks, dchclearingdoneby, dchcancelled, dchCancelledRemarks) "
           "values (4, 'DC4', 1, '2023-03-15 00:00:00', 'R', 'Admin', 1, 'Seal broken')"_s);
    f.exec(u"insert into LOsShopDamageClearingHeader (dchclearingid, dchclearingno, dchshopid, dchclearingdate, "
           "dchRemarks, dchclearingdoneby, dchcancelled) values (5, 'DC5', 1, '2023-03-15 00:00:00', 'R', 'Admin', 0)"_s);
    for (int id : {4, 5})
        f.exec(u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdshopid, dcditemid, dcdShipmentID, "
               "dcdAvailableQty, dcdwriteoffqty) values (?, 1, 2, 20, 3.5, 2.5)"_s,
               {id});
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    for (const bool cancelled : {true, false}) {
        QVERIFY(f.selectClearing(cancelled ? u"DC4"_s : u"DC5"_s));
        inEditor(f, watcher, true, [&](frmDamageClearing &editor) {
            auto *band = editor.findChild<QLabel *>(u"lblCancelledBand"_s);
            QVERIFY(band);
            QCOMPARE(band->isVisible(), cancelled);
            if (cancelled)
                QCOMPARE(band->text(), u"CANCELLED: Seal broken"_s);
            QCOMPARE(editor.txtRemarks()->isReadOnly(), cancelled);
            QCOMPARE(editor.txtClearing()->isReadOnly(), cancelled);
            QCOMPARE(editor.cmdOk()->isEnabled(), !cancelled);
        });
    }
}

// Rows and the quantity to write off, under the list, as the list changes.
void TestEditor::summaryUnderTheListFollowsIt()
{
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        auto *summary = editor.findChild<QLabel *>(u"lblItemsSummary"_s);
        QVERIFY(summary);
        ListView &list = editor.lvwItems();
        auto expected = [&list] {
            double total = 0;
            for (int i = 1; i <= list.itemCount(); ++i)
                total += list.subItem(i, 4).toDouble();
            return u"%1 items, %2 to write off"_s.arg(list.itemCount()).arg(QString::number(total, 'f', 3));
        };
        QVERIFY(list.itemCount() > 2);
        QCOMPARE(summary->text(), expected());
        const QString before = summary->text();
        writeOff(editor, watcher, 1, u"0.5"_s);
        QCOMPARE(summary->text(), expected());
        QVERIFY(summary->text() != before);
        list.setSelectedIndex(2);
        m_boxes->enqueue(vbYes);
        editor.lvwItems_KeyDown(46, 0);
        QCOMPARE(summary->text(), expected());
    });
}

// Removing a row is a change: Esc asks "Save Changes?" instead of dropping the removal.
void TestEditor::removedRowsAskBeforeClosing()
{
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        editor.lvwItems().setSelectedIndex(1);
        m_boxes->enqueue(vbYes);
        editor.lvwItems_KeyDown(46, 0);
        QVERIFY(!editor.blnItemChange);   // as the list's own rule has it
        const int shown = m_boxes->count();
        m_boxes->enqueue(vbCancel);
        QTest::keyClick(&editor, Qt::Key_Escape);
        QCOMPARE(m_boxes->count(), shown + 1);
        QCOMPARE(m_boxes->lastText(), u"Save Changes?"_s);
        QVERIFY(editor.isVisible());
    });
}

void TestEditor::columnClickSortsAsText()
{
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        editor.lvwItems_ColumnClick(4); // "Damage Qty"
        ListView &list = editor.lvwItems();
        QStringList order;
        for (int i = 1; i <= list.itemCount(); ++i)
            order << list.subItem(i, 3);
        QCOMPARE(order, (QStringList{u"10.000"_s, u"4.000"_s, u"5.000"_s, u"9.000"_s}));
    });
}

void TestEditor::emptyShopOpensEmptyAndRefusesEveryRoute()
{
    EditorFixture f;
    f.exec(u"update ShopStock set badstock = 0"_s);
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        QCOMPARE(editor.lvwItems().itemCount(), 0);
        editor.lvwItems_DblClick();
        editor.lvwItems_KeyPress('5');
        editor.lvwItems_KeyDown(46, 0);
        QAction *chosen = nullptr;
        PopupMenuChooser previous = setPopupMenuChooser([&](QMenu *, const QPoint &) { return editor.mnuedit(); });
        editor.lvwItems_MouseDown(2, 0, QPoint());
        setPopupMenuChooser(previous);
        QVERIFY(!editor.mnuedit()->isEnabled());
        QVERIFY(!editor.mnuDelete()->isEnabled());
        QVERIFY(editor.mnucancel()->isEnabled());
        Q_UNUSED(chosen)
        m_boxes->enqueue(vbOK);
        editor.txtRemarks()->setText(u"Nothing"_s);
        editor.cmdOk()->click();
        QCOMPARE(m_boxes->lastText(), u"Atleast one detail needed"_s);
    });
    QCOMPARE(watcher.unexpected(), QStringList()); // no write-off dialog came up
    QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 0);
}

void TestEditor::deleteAsksForTheDescription()
{
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        ListView &list = editor.lvwItems();
        list.setSelectedIndex(listRow(list, 3, 30));
        m_boxes->enqueue(vbNo);
        editor.lvwItems_KeyDown(46, 0);
        QCOMPARE(m_boxes->lastText(), u"Are you sure, you want to delete 'Oil'?"_s);
        QCOMPARE(m_boxes->last().style, vbYesNo + vbInformation + vbDefaultButton2);
        QCOMPARE(list.itemCount(), 4);
        m_boxes->enqueue(vbYes);
        PopupMenuChooser previous = setPopupMenuChooser([&](QMenu *, const QPoint &) { return editor.mnuDelete(); });
        editor.lvwItems_MouseDown(2, 0, QPoint());
        setPopupMenuChooser(previous);
        QCOMPARE(list.itemCount(), 3);
        QCOMPARE(listRow(list, 3, 30), 0);
        QVERIFY(!editor.blnItemChange);
    });
}

void TestEditor::longListOpensItsLastItems()
{
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        ListView &list = editor.lvwItems();
        QList<QStringList> rows;
        for (int i = 5; i <= 40000; ++i)
            rows.append({QString::number(i), u"C"_s, u"Item %1"_s.arg(i), u"1.000"_s, u"1.000"_s, u"1"_s, u"1"_s, u"PCS"_s});
        list.appendItems(std::move(rows));
        list.setSelectedIndex(40000);
        inWriteOff(editor, watcher, [&](frmWriteOff &dialog) {
            QCOMPARE(dialog.txtSlNo()->text(), u"40000"_s);
            dialog.cmdPrevious()->click();
            QCOMPARE(dialog.txtSlNo()->text(), u"39999"_s);
        });
        QCOMPARE(editor.intindexlist, 39999);
    });
}

void TestEditor::longListSavesEveryRow()
{
    EditorFixture f;
    for (int shipment = 100; shipment < 546; ++shipment) // 450 rows in all: batches and a rest
        f.setStock(3, shipment, 1 + shipment % 7);
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        QCOMPARE(editor.lvwItems().itemCount(), 450);
        writeOff(editor, watcher, listRow(editor.lvwItems(), 3, 345), u"2"_s);
        editor.txtRemarks()->setText(u"Many"_s);
        editor.cmdOk()->click();
        QVERIFY(!editor.isVisible());
    });
    QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingDetails"_s).toInt(), 450);
    QCOMPARE(f.value(u"select dcdwriteoffqty from LOsShopDamageClearingDetails where dcdShipmentID = 345"_s).toDouble(), 2.0);
    QCOMPARE(f.invariantBreaches(), QStringList());
}

// --- the write-off dialog --------------------------------------------------------------------

void TestEditor::writeOffInputs_data()
{
    QTest::addColumn<QString>("typed");     // put in as a paste does
    QTest::addColumn<bool>("whole");        // whole-number quantities required
    QTest::addColumn<QString>("message");   // "" when none
    QTest::addColumn<QString>("written");   // the row's write-off afterwards
    const QString enter = u"Enter the Write off quantity"_s;
    QTest::newRow("empty") << u""_s << false << enter << u"5.000"_s;
    QTest::newRow("0") << u"0"_s << false << enter << u"5.000"_s;
    QTest::newRow("0.000") << u"0.000"_s << false << enter << u"5.000"_s;
    QTest::newRow("0.0004") << u"0.0004"_s << false << QString() << u"0.000"_s;
    QTest::newRow("5 of 5.000") << u"5"_s << false << QString() << u"5.000"_s;
    QTest::newRow("5.001") << u"5.001"_s << false << u"Write off quantity should not exceed 5.000"_s << u"5.000"_s;
    QTest::newRow("12abc") << u"12abc"_s << false << u"Write off quantity should not exceed 5.000"_s << u"5.000"_s;
    QTest::newRow("3abc") << u"3abc"_s << false << QString() << u"5.000"_s;
    QTest::newRow("2.5 whole") << u"2.5"_s << true << u"Only Integer Quantity is allowed"_s << u"5.000"_s;
    QTest::newRow("2.5") << u"2.5"_s << false << QString() << u"2.500"_s;
    // Pasted texts that read differently by the leading number and in full: nothing is
    // written, and a negative quantity is no quantity.
    QTest::newRow("-5 pasted") << u"-5"_s << false << enter << u"5.000"_s;
    QTest::newRow("1,5 pasted") << u"1,5"_s << false << QString() << u"5.000"_s;
    QTest::newRow("1,000.5 pasted") << u"1,000.5"_s << false << QString() << u"5.000"_s;
    QTest::newRow("19 digits") << u"1234567890123456789"_s << false << u"Write off quantity should not exceed 5.000"_s
                               << u"5.000"_s;
}

void TestEditor::writeOffInputs()
{
    QFETCH(QString, typed);
    QFETCH(bool, whole);
    QFETCH(QString, message);
    QFETCH(QString, written);
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    moduleContext().blnIntegerQuantity = whole; // after the browse window read the setting
    ModalWatcher watcher;
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        const int soap = listRow(editor.lvwItems(), 1, 10);
        editor.lvwItems().setSelectedIndex(soap);
        inWriteOff(editor, watcher, [&](frmWriteOff &dialog) {
            dialog.txtWriteOffQty()->setText(typed);
            dialog.cmdOk()->click();
        });
        QCOMPARE(m_boxes->lastText(), message);
        QCOMPARE(editor.lvwItems().subItem(soap, 4), written);
    });
}

void TestEditor::navigationOnAOneItemList()
{
    EditorFixture f;
    f.exec(u"update ShopStock set badstock = 0 where itemid <> 3"_s);
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        QCOMPARE(editor.lvwItems().itemCount(), 1);
        inWriteOff(editor, watcher, [&](frmWriteOff &dialog) {
            dialog.cmdNext()->setEnabled(false); // as an earlier move could have left them
            dialog.cmdLast()->setEnabled(false);
            dialog.cmdFirst()->click();
            QVERIFY(!dialog.cmdFirst()->isEnabled());
            QVERIFY(!dialog.cmdPrevious()->isEnabled());
            QVERIFY(!dialog.cmdNext()->isEnabled()); // First leaves them as they were
            QVERIFY(!dialog.cmdLast()->isEnabled());
            dialog.cmdLast()->setEnabled(true);
            dialog.cmdLast()->click();
            QVERIFY(dialog.cmdFirst()->isEnabled());
            QVERIFY(dialog.cmdPrevious()->isEnabled());
            QVERIFY(!dialog.cmdLast()->isEnabled());
            QCOMPARE(dialog.txtSlNo()->text(), u"1"_s);
            // OK on the last (only) item writes and closes.
            dialog.txtWriteOffQty()->setText(u"4"_s);
            dialog.cmdOk()->click();
            QVERIFY(!dialog.isVisible());
        });
        QCOMPARE(editor.lvwItems().subItem(1, 4), u"4.000"_s);
    });
}

void TestEditor::closingAsksOnlyAfterAChange()
{
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        writeOff(editor, watcher, 1, u"1"_s);
        m_boxes->enqueue(vbCancel);
        editor.cmdCancel()->click();
        QCOMPARE(m_boxes->lastText(), u"Save Changes?"_s);
        QCOMPARE(m_boxes->last().style, vbYesNoCancel + vbInformation);
        QVERIFY(editor.isVisible());
        QVERIFY(!editor.blnItemChange);
        const int shown = m_boxes->count();
        editor.cmdCancel()->click(); // nothing typed: no question
        QCOMPARE(m_boxes->count(), shown);
        QVERIFY(!editor.isVisible());
    });
    // Yes with empty remarks: "Enter Remarks" and the window stays.
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        writeOff(editor, watcher, 1, u"1"_s);
        m_boxes->enqueue({vbYes, vbOK});
        editor.cmdCancel()->click();
        QCOMPARE(m_boxes->lastText(), u"Enter Remarks"_s);
        QVERIFY(editor.isVisible());
    });
    QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 0);
}

// --- remarks and done-by -----------------------------------------------------------------------

void TestEditor::headerTexts_data()
{
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QString>("doneBy");
    QTest::addColumn<QString>("message"); // "" when saved
    QTest::newRow("blanks") << u"   "_s << u"Admin"_s << u"Enter Remarks"_s;
    QTest::newRow("tab only") << u"\t"_s << u"Admin"_s << u"Enter Remarks"_s;
    QTest::newRow("done-by blank") << u"Broken"_s << u"  "_s << u"Enter Clearing done by"_s;
    QTest::newRow("at the limit") << QString(250, u'r') << QString(50, u'd') << QString();
    QTest::newRow("SQL") << u"x'); delete from aItem; --"_s << u"O'Brien"_s << QString();
    QTest::newRow("Arabic and Chinese") << u"تالف أثناء النقل"_s << u"王小明"_s << QString();
}

void TestEditor::headerTexts()
{
    QFETCH(QString, remarks);
    QFETCH(QString, doneBy);
    QFETCH(QString, message);
    EditorFixture f;
    f.browse(); // shown before the watcher starts looking for the editor
    ModalWatcher watcher;
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        // One over the limit is cut at the limit by the box itself.
        editor.txtRemarks()->setText(remarks + (remarks.size() == 250 ? u"X"_s : QString()));
        editor.txtClearing()->setText(doneBy + (doneBy.size() == 50 ? u"X"_s : QString()));
        if (!message.isEmpty())
            m_boxes->enqueue(vbOK);
        editor.cmdOk()->click();
        QCOMPARE(m_boxes->lastText(), message);
    });
    if (message.isEmpty()) {
        QCOMPARE(f.value(u"select dchRemarks from LOsShopDamageClearingHeader"_s).toString(), remarks);
        QCOMPARE(f.value(u"select dchclearingdoneby from LOsShopDamageClearingHeader"_s).toString(), doneBy);
        QCOMPARE(f.invariantBreaches(), QStringList());
    } else {
        QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 0);
    }
    QCOMPARE(f.value(u"select count(*) from aItem"_s).toInt(), 3);
}

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
