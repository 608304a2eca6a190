// Opening a database: another program's file, locks held by others, the checks before the
// module is shown, waits without a time-out and read-only files and folders.

#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"

#include <QtTest>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace dmgclr;
using namespace Qt::StringLiterals;

namespace {

// A second program's own connection, straight on the engine.
class RawConnection {
public:
    // Opens read-write and creates the file when absent, so the foreign database in the first test
    // is made by the engine directly and never passes through the module.
    explicit RawConnection(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    // Closing here releases any lock the connection still holds, so scoping a RawConnection in a
    // block ends its transaction before the module looks at the file.
    ~RawConnection() { sqlite3_close_v2(m_db); }
    // Returns the engine's result code with no row callback or error text, and several statements
    // separated by semicolons run in order, so a lock can be taken and a row written in one call.
    int exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }

private:
    sqlite3 *m_db = nullptr;
};

// Returns an empty array when the file cannot be opened; otherwise a SHA-256 hash of the whole
// contents, so any changed byte shows up as a different hash.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Turns a thrown ModuleError into its description and returns an empty string when nothing is
// thrown, so callers check for success with isEmpty. Other exception types pass through. The
// number is written only on an error and only when a pointer is given, so a caller's starting
// value, such as 0, survives a success.
QString errorText(const std::function<void()> &action, qint32 *number = nullptr)
{
    try {
        action();
    } catch (const ModuleError &e) {
        if (number)
            *number = e.number();
        return e.description();
    }
    return {};
}

// A database with the module's schema, in rollback-journal mode when asked (there a writer
// keeps readers out, as during another program's recovery of a write-ahead log).
QString moduleDatabase(const QTemporaryDir &dir, const QString &name, bool rollbackJournal)
{
    const QString path = dir.filePath(name);
    auto db = SqliteConnection::create(path);
    migrateSchema(*db);
    // The journal mode changes only after migration, so the schema is built the same way in both
    // cases and the connection is released when the function returns.
    if (rollbackJournal)
        db->executeNative(u"PRAGMA journal_mode = DELETE"_s);
    return path;
}

// Runs as an unprivileged user for its lifetime when the tests run as root (who may write
// any file), so that file and folder rights apply.
class Unprivileged {
public:
    // Gives up privileges only when the effective user is root, and m_dropped records whether that
    // worked, so the destructor restores only what was actually changed.
    Unprivileged()
    {
        if (::geteuid() == 0)
            m_dropped = ::seteuid(65534) == 0;
    }
    ~Unprivileged()
    {
        if (m_dropped)
            (void)::seteuid(0);
    }

private:
    bool m_dropped = false;
};

} // namespace

class TestDbOpening : public QObject {
    Q_OBJECT
private slots:
    void foreignDatabaseIsRefusedAndUntouched();
    void emptyFileGetsTheSchema();
    void openingWaitsForALock();
    void openingGivesUpSayingInUse();
    void upToDateDatabaseIsNotLockedToOpen();
    void checkSaysWhatIsWrong_data();
    void checkSaysWhatIsWrong();
    void noTimeoutWaitIsBounded();
    void readOnlyOpensForBrowsing_data();
    void readOnlyOpensForBrowsing();
};

// The file holds one foreign table and uses a rollback journal, so the refused migration cannot
// leave its changes in a separate log file where the hash would miss them.
void TestDbOpening::foreignDatabaseIsRefusedAndUntouched()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"other.db"_s);
    {
        RawConnection other(path);
        QCOMPARE(other.exec("PRAGMA journal_mode = DELETE; create table Customers (id integer, name text);"
                            "insert into Customers values (1, 'A');"),
                 SQLITE_OK);
    }
    const QByteArray before = fileHash(path);
    auto db = SqliteConnection::openExisting(path);
    const QString message = errorText([&] { migrateSchema(*db); });
    QVERIFY2(message.contains(u"another program"_s), qPrintable(message));
    // The module's connection is closed before hashing, so anything it had left unwritten would
    // already be in the file.
    db.reset();
    QCOMPARE(fileHash(path), before);
    auto again = SqliteConnection::openExisting(path);
    // A count of 1 means the catalogue still holds only Customers, so migration added no table,
    // view or index.
    QCOMPARE(again->open(u"select count(*) from sqlite_master"_s)->field(0).toInt(), 1);
}

void TestDbOpening::emptyFileGetsTheSchema()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"new.db"_s);
    auto db = SqliteConnection::create(path);
    // Migration returns the version it reached, and an empty problem list from checkDatabase means
    // a fresh file passes every check.
    QCOMPARE(migrateSchema(*db), currentSchemaVersion());
    QVERIFY(checkDatabase(*db).isEmpty());
}

void TestDbOpening::openingWaitsForALock()
{
    QTemporaryDir dir;
    const QString path = moduleDatabase(dir, u"locked.db"_s, true);
    RawConnection other(path);
    // In rollback-journal mode an exclusive lock keeps readers out as well. The row with version
    // 99 is never committed, so after the rollback migration still sees the current version.
    QCOMPARE(other.exec("BEGIN EXCLUSIVE; insert into SchemaVersion (version) values (99)"), SQLITE_OK);
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        other.exec("ROLLBACK");
    });
    QString message;
    std::shared_ptr<SqliteConnection> db;
    // Opening has to outlast the other connection's 400 ms hold. If it throws, db stays null and
    // message holds the reason. The join comes first, so the thread never outlives the connection
    // it uses.
    message = errorText([&] { db = SqliteConnection::openExisting(path); });
    release.join();
    QVERIFY2(message.isEmpty(), qPrintable(message));
    QCOMPARE(migrateSchema(*db), currentSchemaVersion());
}

void TestDbOpening::openingGivesUpSayingInUse()
{
    QTemporaryDir dir;
    const QString path = moduleDatabase(dir, u"held.db"_s, true);
    RawConnection other(path);
    QCOMPARE(other.exec("BEGIN EXCLUSIVE; insert into SchemaVersion (version) values (99)"), SQLITE_OK);
    SqliteConnection::OpenOptions options;
    options.timeoutSeconds = 1;
    QElapsedTimer timer;
    timer.start();
    // With a one-second limit, opening must fail as a lock and not be mistaken for an unusable
    // file. 900 rather than 1000 leaves room for timer granularity.
    const QString message = errorText([&] { SqliteConnection::openExisting(path, options); });
    QVERIFY2(message.contains(u"in use"_s), qPrintable(message));
    QVERIFY2(!message.contains(u"not a usable"_s), qPrintable(message));
    QVERIFY(timer.elapsed() >= 900); // it did wait
    other.exec("ROLLBACK");
}

// Another till's long save holds the write lock; browsing an up-to-date database still opens.
void TestDbOpening::upToDateDatabaseIsNotLockedToOpen()
{
    QTemporaryDir dir;
    // Write-ahead log mode lets readers continue past a writer, so opening and migrating an
    // up-to-date file must not need the write lock that the other connection holds for the whole
    // test.
    const QString path = moduleDatabase(dir, u"busy.db"_s, false);
    RawConnection other(path);
    QCOMPARE(other.exec("BEGIN IMMEDIATE; insert into SchemaVersion (version) values (1)"), SQLITE_OK);
    SqliteConnection::OpenOptions options;
    options.timeoutSeconds = 1;
    std::shared_ptr<SqliteConnection> db;
    const QString message = errorText([&] {
        db = SqliteConnection::openExisting(path, options);
        QCOMPARE(migrateSchema(*db), currentSchemaVersion());
    });
    QVERIFY2(message.isEmpty(), qPrintable(message));
    QVERIFY(checkDatabase(*db).isEmpty());
    other.exec("ROLLBACK");
}

void TestDbOpening::checkSaysWhatIsWrong_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("expected");
    // Each row pairs one damage with text that must appear in the problems found or in the error
    // from opening.
    QTest::newRow("missing table") << u"drop table aItem"_s << u"lacks the table(s) aItem"_s;
    QTest::newRow("missing view") << u"drop view vwItemDescription"_s << u"lacks the view(s) vwItemDescription"_s;
    QTest::newRow("older version") << u"update SchemaVersion set version = 0"_s << u"schema version 0"_s;
    // "corrupt" is not SQL. It selects the branch that overwrites raw bytes of the file.
    QTest::newRow("damaged page") << u"corrupt"_s << u"damaged"_s;
}

void TestDbOpening::checkSaysWhatIsWrong()
{
    QFETCH(QString, damage);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    // In rollback-journal mode, committed pages go straight into the main file, so its size and
    // contents on disk include the filler written below.
    const QString path = moduleDatabase(dir, u"check.db"_s, true);
    if (damage == u"corrupt"_s) {
        {
            auto db = SqliteConnection::openExisting(path);
            // The 400 rows of 200 characters put about 80,000 characters into the table and again
            // into the index on t, which spreads over many pages.
            db->execute(u"create table Filler (id integer primary key, t text)"_s);
            db->execute(u"create index FillerT on Filler (t)"_s);
            for (int i = 0; i < 400; ++i)
                db->execute(u"insert into Filler (t) values (?)"_s, {QString(200, QChar(u'a' + i % 26))});
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        // Checking for more than 40 pages of 4096 bytes ensures that the offset 20 pages before
        // the end is still past the first 20 pages. The 3000 bytes written 100 bytes into that
        // page stay inside it, because 100 + 3000 < 4096.
        QVERIFY(size > 40 * 4096);
        file.seek(size - 20 * 4096 + 100); // inside the index's pages, past the catalogue
        file.write(QByteArray(3000, '\x5a'));
        file.close();
    } else {
        auto db = SqliteConnection::openExisting(path);
        db->executeNative(damage);
    }
    QStringList problems;
    // A damaged file may already throw while opening, so the problems and the error text are
    // joined and either one can carry the expected words.
    const QString message = errorText([&] {
        auto db = SqliteConnection::openExisting(path);
        problems = checkDatabase(*db);
    });
    const QString all = problems.join(u'\n') + message;
    QVERIFY2(all.contains(expected), qPrintable(all));
}

void TestDbOpening::noTimeoutWaitIsBounded()
{
    QTemporaryDir dir;
    const QString path = moduleDatabase(dir, u"wait.db"_s, false);
    RawConnection other(path);
    // This write lock in write-ahead log mode leaves reading free, so only the delete below has to
    // wait.
    QCOMPARE(other.exec("BEGIN IMMEDIATE"), SQLITE_OK);
    auto db = SqliteConnection::openExisting(path);
    db->setCommandTimeout(0);
    QCOMPARE(db->commandTimeout(), 0);
    const int saved = SqliteConnection::longestWait();
    // A timeout of 0 means the wait has no limit of its own, so the process-wide longest wait of
    // 600 ms ends it. The previous value is restored afterwards so later tests keep it.
    SqliteConnection::setLongestWait(600);
    // These lists are static, so the callbacks can reach them without captures. They are cleared
    // because statics keep their contents across calls.
    static QList<bool> seen;
    seen.clear();
    SqliteConnection::setWaitObserver([](bool waiting) { seen.append(waiting); });
    // The wait tells how long it has lasted, often enough to be shown as it goes.
    static QList<qint64> waited;
    waited.clear();
    SqliteConnection::setWaitProgress([](qint64 ms) { waited.append(ms); });
    qint32 number = 0;
    QElapsedTimer timer;
    timer.start();
    const QString message = errorText([&] { db->execute(u"delete from aUnit"_s); }, &number);
    const qint64 elapsed = timer.elapsed();
    SqliteConnection::setWaitObserver(nullptr);
    SqliteConnection::setWaitProgress(nullptr);
    QVERIFY(!waited.isEmpty());
    QVERIFY(std::is_sorted(waited.cbegin(), waited.cend()));
    // The reports must rise steadily, reach at least 400 ms, and come no more than 150 ms apart.
    QVERIFY2(waited.last() >= 400, qPrintable(QString::number(waited.last())));
    for (qsizetype i = 1; i < waited.size(); ++i)
        QVERIFY2(waited[i] - waited[i - 1] <= 150, "a gap in the wait's progress");
    SqliteConnection::setLongestWait(saved);
    other.exec("ROLLBACK");
    QCOMPARE(number, ErrorNumber::CommandFailed); // shown as "Data in Use"
    QVERIFY2(message.contains(u"in use"_s), qPrintable(message));
    // 550 rather than 600 leaves room for timer granularity. The observer must see exactly one
    // start followed by one end.
    QVERIFY(elapsed >= 550);
    QCOMPARE(seen, (QList<bool>{true, false})); // the hourglass came and went
}

void TestDbOpening::readOnlyOpensForBrowsing_data()
{
    QTest::addColumn<QString>("how");
    // Read-only can come from the option, from the file's mode 0444, or from the folder's mode
    // 0555, which blocks creating files beside the database.
    QTest::newRow("asked") << u"asked"_s;
    QTest::newRow("read-only file") << u"file"_s;
    QTest::newRow("read-only folder") << u"folder"_s;
}

void TestDbOpening::readOnlyOpensForBrowsing()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    // Opening the folder to others lets the unprivileged user reach the file when the tests run as
    // root.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    const QString path = moduleDatabase(dir, u"ro.db"_s, true);
    {
        auto db = SqliteConnection::openExisting(path);
        // This row is written while everything is still writable, so reading PCS later proves that
        // data comes through in read-only mode.
        db->execute(u"insert into aUnit (UnitId, UnitCode) values (1, 'PCS')"_s);
    }
    SqliteConnection::OpenOptions options;
    options.readOnly = how == u"asked"_s;
    if (how == u"file"_s)
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    if (how == u"folder"_s)
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);

    QString opened;
    QString written;
    bool readOnly = false;
    QString read;
    {
        // Privileges are dropped only for opening and the attempted write. The modes are put back
        // afterwards so the temporary folder and file can be removed.
        Unprivileged user;
        opened = errorText([&] {
            auto db = SqliteConnection::openExisting(path, options);
            readOnly = db->isReadOnly();
            // Migration on a read-only, up-to-date file must report the current version without
            // writing anything.
            QCOMPARE(migrateSchema(*db), currentSchemaVersion());
            read = db->open(u"select UnitCode from aUnit"_s)->field(0).toString();
            // The write error is caught separately, so opened stays empty while written holds the
            // refusal.
            written = errorText([&] { db->execute(u"delete from aUnit"_s); });
        });
    }
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    ::chmod(QFile::encodeName(path).constData(), 0644);
    QVERIFY2(opened.isEmpty(), qPrintable(opened));
    QVERIFY(readOnly);
    QCOMPARE(read, u"PCS"_s);
    QVERIFY(!written.isEmpty()); // nothing can be written
}

// Runs the private slots as tests without a GUI application, with each _data slot providing the
// rows for the test of the same name.
QTEST_GUILESS_MAIN(TestDbOpening)
#include "tst_db_opening.moc"
