// Tills in their own processes. A till killed (SIGKILL) at random moments of the save of a
// large clearing: the database always passes the engine's integrity check, the clearing is
// there whole or not at all, and the stock invariant holds.

#include "Tills.h"
#include "Snapshot.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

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

using Before = QMap<std::pair<int, int>, double>;

// The shop of EditorFixture with 1,500 more lots of bad stock, in a database file; returns
// the bad stock before any clearing.
Before makeShop(const QString &path)
{
    Before before;
    {
    EditorFixture f(SqliteConnection::create(path));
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
    QApplication app(argc, argv);
    TestTills test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tills.moc"
