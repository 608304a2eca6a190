// Tills in their own processes. A till killed (SIGKILL) at random moments of the save of a
// large clearing: the database always passes the engine's integrity check, the clearing is
// there whole or not at all, and the stock invariant holds. Two tills saving, editing and
// cancelling at once: no clearing lost or doubled, ids and numbers unique and without gaps,
// no bad stock below zero, the invariant holds, and a till held up by the other retries and
// goes through; every wait is bounded.

#include "Tills.h"
#include "Snapshot.h"

#include "browse/frmcancelreason.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <random>
#include <thread>

#include <signal.h>

using namespace dmgclr;
using namespace dmgclr::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int LargeClearingLots = 1500; // besides the fixture's four
constexpr int Kills = 60;
constexpr unsigned Seed = 20261212;
constexpr int TillOperations = 200;

using Before = QMap<std::pair<int, int>, double>;

// A new database file with the module's schema.
std::shared_ptr<Connection> newDatabaseFile(const QString &path)
{
    std::shared_ptr<Connection> con = SqliteConnection::create(path);
    migrateSchema(*con);
    return con;
}

// The shop of EditorFixture with 1,500 more lots of bad stock, in a database file; returns
// the bad stock before any clearing.
Before makeShop(const QString &path)
{
    Before before;
    {
    EditorFixture f(newDatabaseFile(path));
    f.con->beginTrans();
    for (int i = 0; i < LargeClearingLots; ++i) {
        const int item = 100 + i;
        f.exec(u"insert into aItem (itemid, itemcode, itemname, UnitsId) values (?, ?, ?, 1)"_s,
               {item, u"L%1"_s.arg(item), u"Lot item %1"_s.arg(item)});
        f.setStock(item, 1000 + i, 2.5 + (i % 7));
    }
    f.con->commitTrans();
    }
    moduleContext() = ModuleContext(); // closes the file: a copy of it is the whole database
    for (const StockRow &s : InitialStock)
        before[{s.item, s.shipment}] = s.bad;
    for (int i = 0; i < LargeClearingLots; ++i)
        before[{100 + i, 1000 + i}] = 2.5 + (i % 7);
    return before;
}

// --- the children ----------------------------------------------------------------------------

// Saves a new clearing of every lot at its full quantity; tells "ready" just before OK and
// "saved" once the editor has closed on a good save.
int saveChild(const QString &path)
{
    auto con = attachTill(path);
    ScriptedMessageBoxes boxes;
    boxes.setResponder([](const ShownMessageBox &box) { return box.text.startsWith(u"Are you sure"_s) ? vbYes : vbOK; });
    MessageBoxHandlerScope scope(boxes);
    shownBrowse();
    ModalWatcher watcher;
    bool saved = false;
    watcher.onModalShown([&](QWidget *window) {
        auto *editor = qobject_cast<frmDamageClearing *>(window);
        if (!editor)
            return;
        editor->txtRemarks()->setText(u"Flooded store room"_s);
        tell("ready");
        editor->cmdOk()->click();
        saved = !editor->isVisible();
        if (editor->isVisible())
            editor->QDialog::done(QDialog::Rejected);
    });
    moduleForms().frmMaster().cmdnew_Click();
    if (saved)
        tell("saved");
    moduleForms().unloadFrmMaster();
    return saved ? 0 : 1;
}

// What one till did, told to the parent as its last line.
struct TillCount {
    int saved = 0, edited = 0, cancelled = 0; // commands that went through
    int dataInUse = 0;                         // "Data in Use" met (then retried)
    int stockShort = 0;                        // a write-off refused for stock taken meanwhile
    int gaveUp = 0;                            // commands dropped after the retries
    int renumbered = 0;                        // a new clearing stored under the next number
    int raced = 0;                             // a clearing the other till had cancelled first
    int other = 0;                             // any other message
    int lockWaits = 0;                         // statements that waited for the other till's lock
};

std::atomic<int> lockWaits{0};

// The lots both tills clear: plenty of stock on five, little on the sixth.
const QList<std::tuple<int, int, double>> SharedLots{{1, 10, 400}, {2, 20, 400}, {2, 21, 400}, {3, 30, 400},
                                                      {4, 40, 400}, {5, 50, 12}};

// One till: `operations` commands drawn from the seed: new clearings of one or two lots,
// edits of a clearing in force (one line's quantity changed), cancellations. A command the
// other till holds up is retried; every wait is bounded by a one-second command time-out.
int tillChild(const QString &path, unsigned seed, int operations)
{
    auto con = attachTill(path);
    SqliteConnection::setLongestWait(3000);
    SqliteConnection::setWaitObserver([](bool waiting) {
        if (waiting)
            ++lockWaits;
    });
    std::mt19937 random(seed);
    TillCount n;
    QString lastBox;
    QStringList seen; // the messages of the command in progress
    ScriptedMessageBoxes boxes;
    boxes.setResponder([&](const ShownMessageBox &box) {
        lastBox = box.text;
        seen.append(box.text);
        if (box.text == u"Data in Use"_s)
            ++n.dataInUse;
        else if (box.text.startsWith(u"Nothing was saved. "_s))
            ++n.stockShort;
        else if (box.text.startsWith(u"The clearing number "_s))
            ++n.renumbered;
        else if (box.text == u"This entry is already deleted"_s
                 || box.text == u"Nothing was saved: this clearing has been cancelled meanwhile."_s)
            ++n.raced;
        else if (!box.text.startsWith(u"Are you sure"_s)) {
            ++n.other;
            qWarning("till %u: %s", seed, qPrintable(box.text));
        }
        return box.text.startsWith(u"Are you sure"_s) ? vbYes : vbOK;
    });
    MessageBoxHandlerScope scope(boxes);
    const auto pause = [&] { std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 15)); };

    // Presses OK until the editor closes (at most four times); on stock taken meanwhile the
    // line's quantity is lowered to nothing, and a clearing left with nothing is given up.
    const auto save = [&](frmDamageClearing &editor, int line) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            con->setCommandTimeout(1); // the editor sets no time-out: bounded for the test
            lastBox.clear();
            editor.cmdOk()->click();
            if (!editor.isVisible())
                return true;
            if (lastBox == u"Nothing was saved: this clearing has been cancelled meanwhile."_s)
                return false; // nothing left to edit
            if (lastBox.startsWith(u"Nothing was saved. "_s) && line > 0) {
                ListView &list = editor.lvwItems();
                list.setSubItem(line, 4, u"0.000"_s);
                // The other till took all the stock this clearing wrote off: nothing is left
                // to save (pressing OK again would rightly say a detail is needed).
                bool anyLeft = false;
                for (int i = 1; i <= list.itemCount(); ++i)
                    anyLeft = anyLeft || list.subItem(i, 4).toDouble() > 0;
                if (!anyLeft)
                    return false;
            }
            pause();
        }
        ++n.gaveUp;
        return false;
    };

    for (int op = 0; op < operations; ++op) {
        moduleForms().unloadFrmMaster(); // the browse reloaded: the other till's clearings too
        FrmMaster &browse = shownBrowse();
        FlexGrid &grid = browse.flexMaster();
        QList<int> inForce;
        for (int r = 1; r < grid.rows(); ++r)
            if (!grid.textMatrix(r, 0).isEmpty() && grid.textMatrix(r, 4) != u"Yes"_s)
                inForce.append(r);
        const int kind = int(random() % 100);
        ModalWatcher watcher;
        if (kind < 45 || inForce.isEmpty()) {
            // A new clearing: one or two lots written off in part, the others not at all.
            const int first = int(random() % SharedLots.size());
            const int second = random() % 2 ? int(random() % SharedLots.size()) : -1;
            const double quantity = 0.5 + double(random() % 6) / 2;
            watcher.onModalShown([&](QWidget *window) {
                auto *editor = qobject_cast<frmDamageClearing *>(window);
                if (!editor)
                    return;
                ListView &list = editor->lvwItems();
                int line = 0;
                for (int i = 1; i <= list.itemCount(); ++i) {
                    const int item = list.subItem(i, 6).toInt();
                    const int shipment = list.subItem(i, 5).toInt();
                    bool chosen = false;
                    for (int lot : {first, second})
                        chosen = chosen || (lot >= 0 && std::get<0>(SharedLots[lot]) == item
                                            && std::get<1>(SharedLots[lot]) == shipment);
                    const double available = list.subItem(i, 3).toDouble();
                    list.setSubItem(i, 4, QString::number(chosen ? std::min(quantity, available) : 0.0, 'f', 3));
                    if (chosen)
                        line = i;
                }
                editor->txtRemarks()->setText(u"Till %1 operation %2"_s.arg(seed).arg(op));
                if (line > 0 && save(*editor, line))
                    ++n.saved;
                if (editor->isVisible())
                    editor->QDialog::done(QDialog::Rejected);
            });
            browse.cmdnew_Click();
        } else if (kind < 75) {
            // An edit: one line of a clearing in force gets a new quantity.
            grid.setRow(inForce[int(random() % inForce.size())]);
            browse.flexMaster_Click();
            const unsigned pick = random();
            watcher.onModalShown([&](QWidget *window) {
                auto *editor = qobject_cast<frmDamageClearing *>(window);
                if (!editor)
                    return;
                ListView &list = editor->lvwItems();
                if (list.itemCount() > 0 && editor->cmdOk()->isEnabled()) {
                    const int line = 1 + int(pick % unsigned(list.itemCount()));
                    const double available = list.subItem(line, 3).toDouble();
                    list.setSubItem(line, 4, QString::number(std::min(available, 0.5 + double(pick % 6) / 2), 'f', 3));
                    if (save(*editor, line))
                        ++n.edited;
                }
                if (editor->isVisible())
                    editor->QDialog::done(QDialog::Rejected);
            });
            browse.CmdEdit_Click();
        } else {
            // A cancellation.
            grid.setRow(inForce[int(random() % inForce.size())]);
            browse.flexMaster_Click();
            const auto giveReason = [&](QWidget *window) {
                auto *reason = qobject_cast<frmcancelreason *>(window);
                if (!reason)
                    return;
                reason->txtcanreason()->setFocus();
                reason->txtcanreason()->insert(u"Till %1"_s.arg(seed));
                reason->cmdOk()->click();
                if (reason->isVisible())
                    reason->close();
            };
            con->setCommandTimeout(1);
            bool done = false;
            for (int attempt = 0; attempt < 4 && !done; ++attempt) {
                seen.clear();
                watcher.onModalShown(giveReason); // the reason window of this press
                browse.CmdDelete()->click();
                if (seen == QStringList{seen.value(0)} && seen.value(0).startsWith(u"Are you sure"_s)) {
                    ++n.cancelled;
                    done = true;
                } else if (seen.contains(u"This entry is already deleted"_s)) {
                    done = true;
                } else if (seen.isEmpty() || seen.last() != u"Data in Use"_s) {
                    ++n.other;
                    qWarning("till %u: cancelling showed %s", seed, qPrintable(seen.join(u" / "_s)));
                    done = true;
                }
                if (!done)
                    pause();
            }
            if (!done)
                ++n.gaveUp;
        }
        for (const TrackedError &e : clsFaultKit::recentErrors())
            qWarning("till %u: logged %s/%s %d: %s", seed, qPrintable(e.formName), qPrintable(e.routineName), e.number,
                     qPrintable(e.description));
        clsFaultKit::clearRecentErrors();
        for (const QString &odd : watcher.unexpected() + watcher.failures()) {
            ++n.other;
            qWarning("till %u: window %s", seed, qPrintable(odd));
        }
        pause();
    }
    moduleForms().unloadFrmMaster();
    tell(qPrintable(u"done %1 %2 %3 %4 %5 %6 %7 %8 %9 "_s.arg(n.saved).arg(n.edited).arg(n.cancelled).arg(n.dataInUse)
                        .arg(n.stockShort).arg(n.gaveUp).arg(n.other).arg(n.renumbered).arg(n.raced)
                    + QString::number(lockWaits.load())));
    return 0;
}

// --- the parent's checks -----------------------------------------------------------------------

QString integrity(SqliteConnection &con)
{
    auto rs = con.openNative(u"PRAGMA integrity_check"_s);
    QStringList lines;
    for (; !rs->eof(); rs->moveNext())
        lines.append(rs->field(0).toString());
    return lines.join(u"; "_s);
}

int count(SqliteConnection &con, const QString &sql)
{
    auto rs = con.openNative(sql);
    return rs->eof() ? -1 : rs->field(0).toInt();
}

} // namespace

class TestTills : public QObject {
    Q_OBJECT

private slots:
    void killedMidSave()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString base = dir.filePath(u"base.db"_s);
        const Before before = makeShop(base);
        const int lines = int(before.size());
        const QString run = dir.filePath(u"run.db"_s);

        const auto fresh = [&] {
            for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
                QFile::remove(run + suffix);
            return QFile::copy(base, run);
        };
        const auto start = [&](QProcess &child) {
            child.setProgram(QCoreApplication::applicationFilePath());
            child.setArguments({u"--save-child"_s, run});
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start();
            QElapsedTimer waited;
            waited.start();
            while (!child.canReadLine() && waited.elapsed() < 30000 && child.state() != QProcess::NotRunning)
                child.waitForReadyRead(100);
            return child.readLine().trimmed() == "ready";
        };

        // One save left alone: it completes, and tells how long a save takes.
        QVERIFY(fresh());
        qint64 saveMs = 0;
        {
            QProcess child;
            QVERIFY(start(child));
            QElapsedTimer timer;
            timer.start();
            QVERIFY(child.waitForFinished(60000));
            saveMs = timer.elapsed();
            QCOMPARE(child.exitCode(), 0);
            auto con = SqliteConnection::openExisting(run);
            QCOMPARE(count(*con, u"select count(*) from LOsShopDamageClearingDetails"_s), lines);
            QCOMPARE(invariantBreaches(*con, before), QStringList());
        }

        std::mt19937 random(Seed);
        std::uniform_int_distribution<qint64> moment(0, saveMs);
        int absent = 0;
        int whole = 0;
        for (int k = 0; k < Kills; ++k) {
            const QByteArray at = "kill " + QByteArray::number(k + 1);
            const qint64 afterMs = moment(random);
            QVERIFY(fresh());
            {
                QProcess child;
                QVERIFY2(start(child), at);
                std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
                ::kill(pid_t(child.processId()), SIGKILL);
                QVERIFY2(child.waitForFinished(30000), at);
            }
            auto con = SqliteConnection::openExisting(run);
            QCOMPARE(integrity(*con), u"ok"_s);
            const int headers = count(*con, u"select count(*) from LOsShopDamageClearingHeader"_s);
            const int details = count(*con, u"select count(*) from LOsShopDamageClearingDetails"_s);
            const int audits = count(*con, u"select count(*) from AuditRecord"_s);
            if (headers == 0) {
                ++absent;
                QVERIFY2(details == 0 && audits == 0, at);
            } else {
                ++whole;
                QVERIFY2(headers == 1 && details == lines && audits == 1,
                         QByteArray(at + ": " + QByteArray::number(headers) + " headers, " + QByteArray::number(details)
                                    + " details"));
                QVERIFY2(count(*con, u"select count(*) from ShopStock where badstock <> 0"_s) == 0, at);
            }
            const QStringList breaches = invariantBreaches(*con, before);
            QVERIFY2(breaches.isEmpty(), QByteArray(at + ": " + breaches.join(u"; "_s).toUtf8()));
        }
        qInfo("a save of %d lines takes %lld ms; %d kills: %d left no clearing, %d a whole one", lines, saveMs, Kills,
              absent, whole);
        QCOMPARE(absent + whole, Kills);
    }
    // Two tills saving, editing and cancelling clearings of one shop at once, some on the same
    // lots (one of them small enough to run out).
    void twoTillsAtOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"shop.db"_s);
        Before before;
        {
            EditorFixture f(newDatabaseFile(path));
            f.exec(u"insert into aItem (itemid, itemcode, itemname, UnitsId) values (4, 'I4', 'Salt', 1)"_s);
            f.exec(u"insert into aItem (itemid, itemcode, itemname, UnitsId) values (5, 'I5', 'Tea', 1)"_s);
            for (const auto &[item, shipment, bad] : SharedLots) {
                f.setStock(item, shipment, bad);
                before[{item, shipment}] = bad;
            }
        }
        moduleContext() = ModuleContext();

        QProcess tills[2];
        QElapsedTimer timer;
        timer.start();
        for (int t = 0; t < 2; ++t) {
            tills[t].setProgram(QCoreApplication::applicationFilePath());
            tills[t].setArguments({u"--till-child"_s, path, QString::number(Seed + t), QString::number(TillOperations)});
            tills[t].setProcessChannelMode(QProcess::ForwardedErrorChannel);
            tills[t].start();
        }
        TillCount total;
        for (QProcess &till : tills) {
            QVERIFY(till.waitForFinished(150000));
            QCOMPARE(till.exitStatus(), QProcess::NormalExit);
            QCOMPARE(till.exitCode(), 0);
            QByteArray last;
            for (const QByteArray &line : till.readAllStandardOutput().split('\n'))
                if (line.startsWith("done "))
                    last = line;
            const QList<QByteArray> f = last.split(' ');
            QCOMPARE(f.size(), 11);
            total.saved += f[1].toInt();
            total.edited += f[2].toInt();
            total.cancelled += f[3].toInt();
            total.dataInUse += f[4].toInt();
            total.stockShort += f[5].toInt();
            total.gaveUp += f[6].toInt();
            total.other += f[7].toInt();
            total.renumbered += f[8].toInt();
            total.raced += f[9].toInt();
            total.lockWaits += f[10].toInt();
        }
        const qint64 ms = timer.elapsed();

        auto con = SqliteConnection::openExisting(path);
        QCOMPARE(integrity(*con), u"ok"_s);
        // Every save is there once: ids 1..n, numbers DC1..DCn, each with its lines.
        const int headers = count(*con, u"select count(*) from LOsShopDamageClearingHeader"_s);
        QCOMPARE(headers, total.saved);
        QCOMPARE(count(*con, u"select count(distinct dchclearingid) from LOsShopDamageClearingHeader"_s), headers);
        QCOMPARE(count(*con, u"select count(distinct dchclearingno) from LOsShopDamageClearingHeader"_s), headers);
        QCOMPARE(count(*con, u"select max(dchclearingid) from LOsShopDamageClearingHeader"_s), headers);
        QCOMPARE(count(*con, u"select count(*) from LOsShopDamageClearingHeader where dchclearingno = 'DC' || dchclearingid"_s),
                 headers);
        QCOMPARE(count(*con, u"select count(*) from LOsShopDamageClearingHeader h where not exists (select 1 from "
                              "LOsShopDamageClearingDetails d where d.dcdclearingid = h.dchclearingid)"_s),
                 0);
        QCOMPARE(count(*con, u"select count(*) from LOsShopDamageClearingHeader where dchcancelled = 1"_s), total.cancelled);
        QCOMPARE(count(*con, u"select count(*) from ShopStock where badstock < 0"_s), 0);
        QCOMPARE(invariantBreaches(*con, before), QStringList());
        QCOMPARE(total.other, 0);
        qInfo("two tills, %d operations each, in %lld ms: %d saved, %d edited, %d cancelled; %d waits for the other "
              "till's lock, %d times \"Data in Use\", "
              "%d write-offs refused for stock taken meanwhile, %d numbers taken meanwhile, %d edits or cancellations "
              "of a clearing the other till had cancelled first, %d commands given up after 4 tries",
              TillOperations, ms, total.saved, total.edited, total.cancelled, total.lockWaits, total.dataInUse,
              total.stockShort, total.renumbered, total.raced, total.gaveUp);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--save-child") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        try {
            return saveChild(QString::fromLocal8Bit(argv[2]));
        } catch (const ModuleError &e) {
            qCritical("save child: %s", qPrintable(e.description()));
            return 2;
        }
    }
    if (argc >= 5 && qstrcmp(argv[1], "--till-child") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        try {
            return tillChild(QString::fromLocal8Bit(argv[2]), unsigned(atoi(argv[3])), atoi(argv[4]));
        } catch (const ModuleError &e) {
            qCritical("till child: %s", qPrintable(e.description()));
            return 2;
        }
    }
    QApplication app(argc, argv);
    TestTills test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tills.moc"
