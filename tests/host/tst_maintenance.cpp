// The host's --check and --backup: the full check finds the damage the quick check at
// start-up does not; the backup is a whole, checked copy made while another till writes,
// and never replaces a file or leaves a half-made one under its name.

#include "database/setup/DatabaseMaintenance.h"

#include "base/ModuleError.h"
#include "database/sqlite/SqliteConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

void makeDatabase(const QString &path)
{
    auto db = SqliteConnection::create(path);
    db->executeScript(u"create table t(id integer primary key, v text); create index tv on t(v)"_s);
    db->beginTrans();
    for (int i = 0; i < 3000; ++i)
        db->executeNative(u"insert into t(v) values(?)"_s, {u"value %1"_s.arg(i, 6, 10, QChar(u'0'))});
    db->commitTrans();
}

} // namespace

class TestMaintenance : public QObject {
    Q_OBJECT

private slots:
    void check_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("whole");
        QTest::newRow("whole") << u"none"_s << true;
        QTest::newRow("torn index page") << u"torn"_s << false;
    }

    void check()
    {
        QFETCH(QString, damage);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"shop.db"_s);
        makeDatabase(path);
        if (damage == u"torn"_s) {
            int pageSize = 0;
            int root = 0;
            {
                auto db = SqliteConnection::openExisting(path);
                pageSize = db->openNative(u"pragma page_size"_s)->field(0).toInt();
                root = db->openNative(u"select rootpage from sqlite_master where name = 'tv'"_s)->field(0).toInt();
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // A leaf page of the index, half overwritten: the quick check at opening reads
            // only the catalogue.
            QVERIFY(file.seek(qint64(pageSize) * root + pageSize / 2));
            QVERIFY(file.write(QByteArray(pageSize / 2, '\x11')) == pageSize / 2);
            file.close();
            SqliteConnection::openExisting(path); // still opens
        }
        const QStringList problems = host::fullDatabaseCheck(path);
        QCOMPARE(problems.isEmpty(), whole);
    }

    void backup()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"shop.db"_s);
        const QString copy = dir.filePath(u"backup.db"_s);
        makeDatabase(path);
        // Another till is in the middle of writing: its unfinished work is not in the copy.
        auto till = SqliteConnection::openExisting(path);
        till->beginTrans();
        till->executeNative(u"insert into t(v) values('unfinished')"_s);
        host::backupDatabase(path, copy);
        till->rollbackTrans();

        QVERIFY(!QFile::exists(copy + u".part"_s));
        QVERIFY(host::fullDatabaseCheck(copy).isEmpty());
        auto restored = SqliteConnection::openExisting(copy);
        QCOMPARE(restored->openNative(u"select count(*) from t"_s)->field(0).toInt(), 3000);
        QCOMPARE(QFile::permissions(copy) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }

    void backupRefused_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("said");
        QTest::newRow("file exists") << u"exists"_s << u"already exists"_s;
        QTest::newRow("server") << u"server"_s << u"pg_dump"_s;
        QTest::newRow("no folder") << u"nofolder"_s << u"was not made"_s;
    }

    void backupRefused()
    {
        QFETCH(QString, target);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"shop.db"_s);
        makeDatabase(path);
        QString source = path;
        QString file = dir.filePath(u"backup.db"_s);
        if (target == u"exists"_s) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        } else if (target == u"server"_s) {
            source = u"postgresql://till:secret@dbhost/shop"_s;
        } else {
            file = dir.filePath(u"missing/backup.db"_s);
        }
        try {
            host::backupDatabase(source, file);
            QFAIL("the backup was not refused");
        } catch (const ModuleError &e) {
            QVERIFY2(e.description().contains(said), qPrintable(e.description()));
            QVERIFY(!e.description().contains(u"secret"_s));
        }
        if (target == u"exists"_s) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("keep me"));
        }
    }
};

QTEST_GUILESS_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
