// A failed statement anywhere in the editor's save: for every statement a new save and an
// edit (one quantity raised, one lowered, the clearing dated before the process date) begin,
// that statement is made to fail, once as a plain error and once with the engine rolling the
// transaction back itself. Afterwards the database is exactly as before the OK or exactly as
// after a good save, the stock invariant holds, nothing is left in a transaction, the editor
// is still open with everything the user entered, the failure is logged, and a second OK
// saves.

#include "../editor/EditorFixture.h"
#include "Snapshot.h"

#include "database/sqlite/SqliteFaultInjection.h"

#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace dmgclr;
using namespace dmgclr::test;
using namespace Qt::StringLiterals;

namespace {

using EditorAction = std::function<void(frmDamageClearing &)>;

// Opens the editor from the browse window (New or Edit) and runs the action inside it; an
// editor still open afterwards is closed without the closing question.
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

// Sets one row's write-off quantity through the write-off dialog, as the user does.
void writeOff(frmDamageClearing &editor, ModalWatcher &watcher, int item, int shipment, const QString &quantity)
{
    editor.lvwItems().setSelectedIndex(listRow(editor.lvwItems(), item, shipment));
    watcher.onModalShown([&](QWidget *window) {
        auto *dialog = qobject_cast<frmWriteOff *>(window);
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog->tag().isEmpty());
        dialog->txtWriteOffQty()->setText(quantity);
        dialog->cmdOk()->click();
        if (dialog->isVisible())
            dialog->QDialog::done(QDialog::Rejected);
    });
    editor.lvwItems_DblClick();
}

// What the user has entered in the editor.
QStringList entries(frmDamageClearing &editor)
{
    QStringList out{editor.txtClearingNo()->text(), editor.txtClearingDate()->text(), editor.txtRemarks()->text(),
                    editor.txtClearing()->text()};
    ListView &list = editor.lvwItems();
    for (int i = 1; i <= list.itemCount(); ++i)
        for (int c = 1; c <= 6; ++c)
            out.append(list.subItem(i, c));
    return out;
}

enum class Command { NewSave, Edit };

// The fixture ready for the command: for an edit, a clearing saved the day before (so the
// edit is back-dated and checks the stock from that day on).
void prepare(EditorFixture &f, ModalWatcher &watcher, Command command)
{
    if (command != Command::Edit)
        return;
    inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
        writeOff(editor, watcher, 2, 20, u"3"_s);
        writeOff(editor, watcher, 1, 10, u"4"_s);
        editor.txtRemarks()->setText(u"Water damage"_s);
        editor.cmdOk()->click();
        QVERIFY(!editor.isVisible());
    });
    moduleContext().dtProcessDate = ProcessDate.addDays(1);
    QVERIFY(f.selectClearing(u"DC1"_s));
}

// The user's changes before OK: a new clearing of part of the rice and the oil (the rest at
// their full quantities); an edit raising the rice from 3 to 6 and lowering the soap from 4 to 1.
void enter(frmDamageClearing &editor, ModalWatcher &watcher, Command command)
{
    if (command == Command::NewSave) {
        writeOff(editor, watcher, 2, 20, u"3"_s);
        writeOff(editor, watcher, 3, 30, u"2.5"_s);
        editor.txtRemarks()->setText(u"Water damage"_s);
    } else {
        writeOff(editor, watcher, 2, 20, u"6"_s);
        writeOff(editor, watcher, 1, 10, u"1"_s);
        editor.txtRemarks()->setText(u"Counted again"_s);
    }
}

struct Figures {
    qint64 statements = 0; // begun by one good OK
    int injected = 0;
    int rolledBack = 0;    // the command left the database as before
    int completed = 0;     // the fault came after the commit
};

} // namespace

class TestFaultsEditor : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_boxes = std::make_unique<ScriptedMessageBoxes>();
        m_scope = std::make_unique<MessageBoxHandlerScope>(*m_boxes);
    }
    void cleanup()
    {
        m_scope.reset();
        m_boxes.reset();
    }

    void everyStatementFails_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("engineRollsBack");
        QTest::newRow("new save") << int(Command::NewSave) << false;
        QTest::newRow("new save, engine rolls back") << int(Command::NewSave) << true;
        QTest::newRow("back-dated edit, raised and lowered") << int(Command::Edit) << false;
        QTest::newRow("back-dated edit, engine rolls back") << int(Command::Edit) << true;
    }

    void everyStatementFails()
    {
        QFETCH(int, command);
        QFETCH(bool, engineRollsBack);
        const auto cmd = Command(command);
        Figures figures;

        // A good OK: how many statements it begins, and the database after it.
        QStringList after;
        {
            EditorFixture f;
            f.browse(); // shown before the watcher starts looking for the editor
            ModalWatcher watcher;
            prepare(f, watcher, cmd);
            inEditor(f, watcher, cmd == Command::Edit, [&](frmDamageClearing &editor) {
                enter(editor, watcher, cmd);
                const qint64 first = SqliteFaultInjection::statementsBegun(sqliteOf(*f.con));
                editor.cmdOk()->click();
                figures.statements = SqliteFaultInjection::statementsBegun(sqliteOf(*f.con)) - first;
                QVERIFY(!editor.isVisible());
            });
            QCOMPARE(f.invariantBreaches(), QStringList());
            QVERIFY(clsFaultKit::recentErrors().isEmpty());
            after = snapshot(sqliteOf(*f.con), true);
        }
        QVERIFY(figures.statements > 10);

        for (qint64 n = 1; n <= figures.statements; ++n) {
            const QByteArray at = "statement " + QByteArray::number(n) + " of " + QByteArray::number(figures.statements);
            EditorFixture f;
            f.browse(); // shown before the watcher starts looking for the editor
            ModalWatcher watcher;
            prepare(f, watcher, cmd);
            clsFaultKit::clearRecentErrors();
            const QStringList before = snapshot(sqliteOf(*f.con));
            bool stayedOpen = false;
            inEditor(f, watcher, cmd == Command::Edit, [&](frmDamageClearing &editor) {
                enter(editor, watcher, cmd);
                const QStringList entered = entries(editor);
                SqliteFaultInjection::failNthStatement(sqliteOf(*f.con), n, engineRollsBack);
                editor.cmdOk()->click();
                SqliteFaultInjection::failNthStatement(sqliteOf(*f.con), 0);
                ++figures.injected;
                QVERIFY2(f.con->transactionLevel() == 0, at);
                QVERIFY2(f.invariantBreaches().isEmpty(), QByteArray(at + ": " + f.invariantBreaches().join(u"; "_s).toUtf8()));
                // The failure is logged, whether or not the save had gone through.
                QVERIFY2(!clsFaultKit::recentErrors().isEmpty(), at);
                if (!editor.isVisible()) {
                    ++figures.completed;
                    qInfo("%s: failed after the commit, in %s", at.constData(),
                          qPrintable(clsFaultKit::recentErrors().last().routineName));
                    return;
                }
                QVERIFY2(clsFaultKit::recentErrors().last().routineName.startsWith(u"cmdOk_Click"_s), at);
                // Told that nothing was saved, never as "Data in Use".
                QVERIFY2(m_boxes->lastText().startsWith(u"Nothing was saved"_s),
                         QByteArray(at + ": " + m_boxes->lastText().toUtf8()));
                stayedOpen = true;
                ++figures.rolledBack;
                QVERIFY2(snapshot(sqliteOf(*f.con)) == before, QByteArray(at + ": the database changed"));
                QVERIFY2(entries(editor) == entered, QByteArray(at + ": the user's entries changed"));
                QVERIFY2(f.value(u"select count(*) from ErrorLog"_s).toInt() == 1, at);
                // A second OK saves.
                editor.cmdOk()->click();
                QVERIFY2(!editor.isVisible(), QByteArray(at + ": the retry did not save"));
            });
            QVERIFY2(f.invariantBreaches().isEmpty(), at);
            QVERIFY2(f.con->transactionLevel() == 0, at);
            const QStringList now = snapshot(sqliteOf(*f.con), true);
            QVERIFY2(now == after, QByteArray(at + (stayedOpen ? ": after the retry" : ": after the save") + " the database differs"));
        }
        qInfo("%lld statements, %d faults injected: %d rolled back whole and retried, %d after the commit",
              figures.statements, figures.injected, figures.rolledBack, figures.completed);
        QCOMPARE(figures.injected, int(figures.statements));
        QVERIFY(figures.rolledBack > 0);
    }

    // A save that cannot be written is told as what it is, the editor stays open with the
    // user's entries, nothing is written, and once the cause is gone OK saves.
    void toldWhatHappened_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told");
        QTest::newRow("file size limit (disk full)") << u"limit"_s << u"Nothing was saved: the disk of the database is full"_s;
        QTest::newRow("process date in the closed period") << u"closed"_s << u"Nothing was saved: the process date 15/03/2023"_s;
        QTest::newRow("database file deleted while open") << u"deleted"_s
                                                         << u"Nothing was saved: the database file was deleted"_s;
    }

    void toldWhatHappened()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        if (onServer())
            QSKIP("SQLite only: the database file's size limit");
        QTemporaryDir dir;
        auto file = SqliteConnection::create(dir.filePath(u"shop.db"_s));
        migrateSchema(*file);
        EditorFixture f(file);
        f.browse();
        ModalWatcher watcher;
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        inEditor(f, watcher, false, [&](frmDamageClearing &editor) {
            enter(editor, watcher, Command::NewSave);
            const QStringList entered = entries(editor);
            if (fault == u"limit"_s) {
                file->openNative(u"pragma wal_checkpoint(truncate)"_s)->field(0);
                rlimit small = before;
                small.rlim_cur = 1;
                QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
            } else if (fault == u"closed"_s) {
                f.exec(u"insert into ashopclosedate (shopid, closedate) values (1, ?)"_s, {ProcessDate});
            } else {
                QVERIFY(QFile::remove(dir.filePath(u"shop.db"_s)));
            }
            editor.cmdOk()->click();
            setrlimit(RLIMIT_FSIZE, &before);
            QVERIFY(editor.isVisible());
            QVERIFY2(m_boxes->lastText().startsWith(told), qPrintable(m_boxes->lastText()));
            QCOMPARE(entries(editor), entered);
            QCOMPARE(f.con->transactionLevel(), 0);
            if (fault == u"deleted"_s) {
                // Nothing went into the orphaned file's log: a new file at the path stays empty.
                QVERIFY(!QFile::exists(dir.filePath(u"shop.db"_s)));
                editor.QDialog::done(QDialog::Rejected);
                return;
            }
            QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 0);
            f.exec(u"delete from ashopclosedate"_s);
            editor.cmdOk()->click();
            QVERIFY(!editor.isVisible());
        });
        std::signal(SIGXFSZ, previous);
        if (fault == u"deleted"_s)
            return;
        QCOMPARE(f.value(u"select count(*) from LOsShopDamageClearingHeader"_s).toInt(), 1);
        QVERIFY(f.invariantBreaches().isEmpty());
    }

private:
    std::unique_ptr<ScriptedMessageBoxes> m_boxes;
    std::unique_ptr<MessageBoxHandlerScope> m_scope;
};

QTEST_MAIN(TestFaultsEditor)
#include "tst_faults_editor.moc"
