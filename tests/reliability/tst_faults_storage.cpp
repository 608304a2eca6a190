// The database's storage failing under the module: the file deleted, moved or replaced while
// it is open, a damaged page, a full disk, the process's file-size limit, and (on the server)
// a connection the server ends. Each is refused before anything is written where it would be
// lost or would spread damage, and each is told as what it is, never as "Data in Use".

#include "services/FailureMessage.h"
#include "database/postgresql/PgConnection.h"
#include "database/sqlite/SqliteConnection.h"

#include "TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace dmgclr;
using namespace dmgclr::test;
using namespace Qt::StringLiterals;

namespace {

// The error a call raises; number 0 when it raised none.
ModuleError errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const ModuleError &e) {
        return e;
    }
    return ModuleError(0, {}, {});
}

QString kindOf(const ModuleError &e)
{
    return e.number() == 0 ? u"none"_s : failureKindName(failureKind(e));
}

qint64 count(SqliteConnection &db, const QString &table)
{
    auto rs = db.openNative(u"select count(*) from "_s + table);
    return rs->field(0).toLongLong();
}

QString integrity(const QString &path)
{
    auto db = SqliteConnection::openExisting(path);
    auto rs = db->openNative(u"pragma integrity_check"_s);
    return rs->field(0).toString();
}

// A database file with a table of rows, a second table and an index; closed again.
void makeDatabase(const QString &path, int rows)
{
    auto db = SqliteConnection::create(path);
    db->executeScript(u"create table t(id integer primary key, v text); create index tv on t(v); "
                      "create table other(x integer)"_s);
    db->beginTrans();
    for (int i = 0; i < rows; ++i)
        db->executeNative(u"insert into t(v) values(?)"_s, {QString(u"row %1 "_s.arg(i) + QString(60, u'x'))});
    db->commitTrans();
}

} // namespace

class TestFaultsStorage : public QObject {
    Q_OBJECT

private slots:
    void fileGoneWhileOpen_data();
    void fileGoneWhileOpen();
    void damagedPageStopsWriting();
    void fullDisk_data();
    void fullDisk();
    void serverEndsConnection();
};

void TestFaultsStorage::fileGoneWhileOpen_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("deleted") << u"delete"_s;
    QTest::newRow("moved away") << u"move"_s;
    QTest::newRow("backup restored by renaming over it") << u"rename-over"_s;
    QTest::newRow("backup restored as a new file") << u"delete-copy"_s;
}

void TestFaultsStorage::fileGoneWhileOpen()
{
    QFETCH(QString, fault);
    if (onServer())
        QSKIP("SQLite only: the database file itself");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"shop.db"_s);
    const QString backup = dir.filePath(u"backup.db"_s);
    makeDatabase(path, 10);
    QVERIFY(QFile::copy(path, backup));

    auto db = SqliteConnection::openExisting(path);
    db->executeNative(u"insert into other values(1)"_s); // writing works before the fault
    if (fault == u"delete") {
        QVERIFY(QFile::remove(path));
    } else if (fault == u"move") {
        QVERIFY(QFile::rename(path, dir.filePath(u"moved.db"_s)));
    } else if (fault == u"rename-over") {
        QVERIFY(::rename(QFile::encodeName(backup).constData(), QFile::encodeName(path).constData()) == 0);
        QVERIFY(QFile::copy(path, backup));
    } else {
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(backup, path));
    }

    // A transaction and a lone statement are both refused before they write.
    ModuleError e = errorOf([&] { db->beginTrans(); });
    QCOMPARE(kindOf(e), u"file replaced"_s);
    QCOMPARE(db->transactionLevel(), 0);
    e = errorOf([&] { db->executeNative(u"insert into other values(2)"_s); });
    QCOMPARE(kindOf(e), u"file replaced"_s);
    QVERIFY(failureMessage(e, FailedAction::Save).startsWith(u"Nothing was saved: the database file was deleted"_s));
    db.reset();

    // What lies at the path now is untouched and whole.
    if (QFile::exists(path)) {
        QCOMPARE(integrity(path), u"ok"_s);
        auto now = SqliteConnection::openExisting(path);
        QCOMPARE(count(*now, u"t"_s), 10);
        QCOMPARE(count(*now, u"other"_s), 0);
    }
}

void TestFaultsStorage::damagedPageStopsWriting()
{
    if (onServer())
        QSKIP("SQLite only: a damaged page of the database file");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"shop.db"_s);
    makeDatabase(path, 2000);
    int pageSize = 0;
    int indexRoot = 0;
    {
        auto db = SqliteConnection::openExisting(path);
        pageSize = db->openNative(u"pragma page_size"_s)->field(0).toInt();
        indexRoot = db->openNative(u"select rootpage from sqlite_master where name = 'tv'"_s)->field(0).toInt();
    }
    // A torn page: the index's root page overwritten with other bytes.
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(qint64(pageSize) * (indexRoot - 1)));
        QVERIFY(file.write(QByteArray(pageSize, '\x5a')) == pageSize);
    }

    auto db = SqliteConnection::openExisting(path);
    const ModuleError read = errorOf([&] { db->openNative(u"select count(*) from t where v > 'row 5'"_s)->field(0); });
    QCOMPARE(kindOf(read), u"corrupt"_s);
    // A write that the damage does not touch is refused as well: nothing more goes into the file.
    for (const auto &write : std::initializer_list<std::function<void()>>{
             [&] { db->executeNative(u"insert into other values(1)"_s); },
             [&] {
                 db->beginTrans();
                 db->executeNative(u"insert into other values(1)"_s);
                 db->commitTrans();
             }}) {
        const ModuleError e = errorOf(write);
        QCOMPARE(kindOf(e), u"corrupt"_s);
        QVERIFY(failureMessage(e, FailedAction::Cancel).contains(u"--check"_s));
    }
    QCOMPARE(db->transactionLevel(), 0);
    QCOMPARE(count(*db, u"other"_s), 0);
}

void TestFaultsStorage::fullDisk_data()
{
    QTest::addColumn<QString>("limit");
    QTest::newRow("disk full") << u"pages"_s;
    QTest::newRow("file size limit (ulimit -f)") << u"rlimit"_s;
}

void TestFaultsStorage::fullDisk()
{
    QFETCH(QString, limit);
    if (onServer())
        QSKIP("SQLite only: the database file's disk");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"shop.db"_s);
    makeDatabase(path, 10);
    auto db = SqliteConnection::openExisting(path);
    db->openNative(u"pragma wal_checkpoint(truncate)"_s)->field(0);

    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    if (limit == u"pages") {
        const int pages = db->openNative(u"pragma page_count"_s)->field(0).toInt();
        db->openNative(u"pragma max_page_count = %1"_s.arg(pages + 2))->field(0);
    } else {
        rlimit small = before;
        small.rlim_cur = 64 * 1024;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    const ModuleError e = errorOf([&] {
        db->beginTrans();
        for (int i = 0; i < 400; ++i)
            db->executeNative(u"insert into t(v) values(?)"_s, {QString(1000, u'y')});
        db->commitTrans();
    });
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    if (db->transactionLevel() > 0)
        db->rollbackTrans();

    QCOMPARE(kindOf(e), u"disk full"_s);
    const QString told = failureMessage(e, FailedAction::Save);
    QVERIFY2(told.startsWith(u"Nothing was saved: the disk of the database is full"_s), qPrintable(told));
    QCOMPARE(count(*db, u"t"_s), 10); // nothing of the transaction kept
    db.reset();
    QCOMPARE(integrity(path), u"ok"_s);
}

void TestFaultsStorage::serverEndsConnection()
{
    if (!onServer())
        QSKIP("server only: a connection the server ends");
    std::shared_ptr<Connection> fresh;
    DMGCLR_FRESH_DATABASE(fresh);
    auto db = std::static_pointer_cast<PgConnection>(fresh);
    const int pid = db->openNative(u"select pg_backend_pid()"_s)->field(0).toInt();
    db->beginTrans();
    db->execute(u"insert into ErrorLog(formname, routinename) values('a', 'b')"_s);
    auto admin = secondConnection();
    admin->open(u"select pg_terminate_backend(%1)"_s.arg(pid))->field(0);

    const ModuleError e = errorOf([&] {
        db->execute(u"insert into ErrorLog(formname, routinename) values('c', 'd')"_s);
        db->commitTrans();
    });
    QCOMPARE(kindOf(e), u"server unreachable"_s);
    QVERIFY(!failureMessage(e, FailedAction::Cancel).contains(u"Data in Use"_s));
    if (db->transactionLevel() > 0)
        db->rollbackTrans();
    // The connection is made again for the next action, which works; nothing of the cut one stayed.
    db->execute(u"insert into ErrorLog(formname, routinename) values('e', 'f')"_s);
    QCOMPARE(admin->open(u"select count(*) from ErrorLog"_s)->field(0).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestFaultsStorage)
#include "tst_faults_storage.moc"
