// What a failed save, cancellation, load or print tells the user: the kind read from the
// errors the two engines really raise, and "Data in Use" for a lock only.

#include "services/FailureMessage.h"

#include <QtTest>

using namespace dmgclr;
using namespace Qt::StringLiterals;

// Registering both enums lets the QTest columns and QFETCH carry them.
Q_DECLARE_METATYPE(dmgclr::FailureKind)
Q_DECLARE_METATYPE(dmgclr::FailedAction)

class TestFailureMessage : public QObject {
    Q_OBJECT

private slots:
    void kind_data();
    void kind();
    void message_data();
    void message();
};

// Each case builds a ModuleError from a number and a description worded as the engine reports it;
// for PostgreSQL the bracketed SQLSTATE code is part of that wording.
void TestFailureMessage::kind_data()
{
    QTest::addColumn<qint32>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<FailureKind>("expected");
    const qint32 failed = ErrorNumber::CommandFailed;
    // SQLite, as SqliteConnection words its failures.
    QTest::newRow("sqlite busy") << failed
                                 << u"The data is in use by another user; the wait for it was given up after 30 seconds "
                                    "(database is locked) (Connection.Execute)"_s
                                 << FailureKind::Lock;
    // Unique-key violations count as Lock on both engines, yet IntegrityViolation alone is not
    // enough: the trigger refusal below lacks unique-key wording and is Other.
    QTest::newRow("sqlite unique key") << qint32(ErrorNumber::IntegrityViolation)
                                       << u"UNIQUE constraint failed: x.y (Connection.Execute)"_s << FailureKind::Lock;
    QTest::newRow("pg unique key") << qint32(ErrorNumber::IntegrityViolation)
                                   << u"duplicate key value violates unique constraint [SQLSTATE 23505] (x)"_s
                                   << FailureKind::Lock;
    QTest::newRow("refused by a trigger") << qint32(ErrorNumber::IntegrityViolation)
                                          << u"header refused (Connection.Execute)"_s << FailureKind::Other;
    QTest::newRow("sqlite full") << failed << u"database or disk is full (Connection.Execute)"_s << FailureKind::DiskFull;
    // A plain disk I/O error is Other, as the sqlite I/O case shows; the added "File too large"
    // makes this one DiskFull.
    QTest::newRow("file size limit") << failed << u"disk I/O error: File too large (Connection.CommitTrans)"_s
                                     << FailureKind::DiskFull;
    QTest::newRow("sqlite torn page") << failed << u"database disk image is malformed (Recordset.Open)"_s
                                      << FailureKind::Corrupt;
    QTest::newRow("sqlite replaced") << failed << u"malformed database schema (x) - invalid rootpage (Connection.Execute)"_s
                                     << FailureKind::Corrupt;
    // A file deleted, moved or replaced is its own kind, kept apart from Corrupt.
    QTest::newRow("sqlite moved") << failed
                                  << u"The database file was deleted, moved or replaced while it was open (Connection.BeginTrans)"_s
                                  << FailureKind::FileReplaced;
    QTest::newRow("sqlite read-only") << failed << u"attempt to write a readonly database (Connection.Execute)"_s
                                      << FailureKind::ReadOnly;
    QTest::newRow("sqlite I/O") << failed << u"disk I/O error (injected fault) (Connection.Execute)"_s << FailureKind::Other;
    // PostgreSQL, with the server's code appended (messages may come in any language).
    QTest::newRow("pg lock time-out") << failed << u"Sperre nicht verfügbar [SQLSTATE 55P03] (Connection.Execute)"_s
                                      << FailureKind::Lock;
    // The lock case above is worded in German, so only its code 55P03 can mark it; a statement
    // time-out (57014) and a serialization failure (40001) are Lock as well.
    QTest::newRow("pg statement time-out") << failed
                                           << u"canceling statement due to statement timeout [SQLSTATE 57014] (x)"_s
                                           << FailureKind::Lock;
    QTest::newRow("pg serialization") << failed << u"could not serialize access [SQLSTATE 40001] (x)"_s << FailureKind::Lock;
    QTest::newRow("pg disk full") << failed
                                  << u"could not extend file \"base/1/2\": No space left on device [SQLSTATE 53100] (x)"_s
                                  << FailureKind::DiskFull;
    // A server shutdown (57P01) and a lost connection (08006) are ServerUnreachable, as is the
    // refused connection below.
    QTest::newRow("pg server stopped") << failed
                                       << u"terminating connection due to administrator command [SQLSTATE 57P01] (x)"_s
                                       << FailureKind::ServerUnreachable;
    QTest::newRow("pg connection killed")
        << failed
        << u"server closed the connection unexpectedly The connection to the database server was lost. [SQLSTATE 08006] (x)"_s
        << FailureKind::ServerUnreachable;
    // This error has another number and no SQLSTATE, yet must still come out as ServerUnreachable.
    QTest::newRow("pg cannot connect") << qint32(-2147467259)
                                       << u"The database server cannot be reached: connection refused"_s
                                       << FailureKind::ServerUnreachable;
    QTest::newRow("pg read-only") << failed << u"cannot execute INSERT in a read-only transaction [SQLSTATE 25006] (x)"_s
                                  << FailureKind::ReadOnly;
    QTest::newRow("pg index corrupt") << failed << u"index \"x\" contains unexpected zero page [SQLSTATE XX002] (x)"_s
                                      << FailureKind::Corrupt;
    // A syntax error and a program error both fall through to Other.
    QTest::newRow("pg syntax") << failed << u"syntax error at or near \"x\" [SQLSTATE 42601] (x)"_s << FailureKind::Other;
    QTest::newRow("program error") << qint32(ErrorNumber::InvalidProcedureCall) << u"stock reversal failed"_s
                                   << FailureKind::Other;
}

void TestFailureMessage::kind()
{
    QFETCH(qint32, number);
    QFETCH(QString, description);
    QFETCH(FailureKind, expected);
    const FailureKind got = failureKind(ModuleError(number, u"test"_s, description));
    // On a mismatch both kinds are printed by name through failureKindName.
    QVERIFY2(got == expected, qPrintable(failureKindName(got) + u" instead of "_s + failureKindName(expected)));
}

// Each case checks the message's opening words and one phrase it must contain; an empty phrase is
// contained in any text, so the lock cases on save and cancel rest on the exact check in
// message().
void TestFailureMessage::message_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<FailedAction>("action");
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("holds");
    const QString lock = u"database is locked"_s;
    const QString full = u"database or disk is full"_s;
    // Only the code 57P01 is given, which the kind cases class as ServerUnreachable.
    const QString gone = u"x [SQLSTATE 57P01]"_s;
    QTest::newRow("save, lock") << lock << FailedAction::Save << u"Data in Use"_s << u""_s;
    QTest::newRow("cancel, lock") << lock << FailedAction::Cancel << u"Data in Use"_s << u""_s;
    // A lock while loading says more than "Data in Use": it also names the list of clearings and
    // asks for the window to be closed.
    QTest::newRow("load, lock") << lock << FailedAction::Load << u"Data in Use. The list of clearings"_s
                                << u"close this window"_s;
    QTest::newRow("save, full") << full << FailedAction::Save << u"Nothing was saved: "_s << u"disk of the database is full"_s;
    QTest::newRow("cancel, full") << full << FailedAction::Cancel << u"The clearing was not cancelled: "_s
                                  << u"is full"_s;
    QTest::newRow("load, full") << full << FailedAction::Load << u"The list of clearings could not be read: "_s
                                << u"is full"_s;
    QTest::newRow("save, server") << gone << FailedAction::Save << u"Nothing was saved: "_s << u"cannot be reached"_s;
    QTest::newRow("cancel, server") << gone << FailedAction::Cancel << u"The clearing was not cancelled: "_s
                                    << u"cannot be reached"_s;
    QTest::newRow("save, other") << u"stock reversal failed"_s << FailedAction::Save << u"Nothing was saved: "_s
                                 << u"stock reversal failed"_s;
    // A corrupt database on save directs the user to --check.
    QTest::newRow("save, corrupt") << u"database disk image is malformed"_s << FailedAction::Save
                                   << u"Nothing was saved: "_s << u"--check"_s;
}

void TestFailureMessage::message()
{
    QFETCH(QString, description);
    QFETCH(FailedAction, action);
    QFETCH(QString, starts);
    QFETCH(QString, holds);
    // Every message is built from CommandFailed, so only the description decides the kind.
    const QString text = failureMessage(ModuleError(ErrorNumber::CommandFailed, u"test"_s, description), action);
    QVERIFY2(text.startsWith(starts), qPrintable(text));
    QVERIFY2(text.contains(holds), qPrintable(text));
    // "Data in Use" is said for a lock only, and then exactly so on a save or cancellation.
    const bool lock = failureKind(ModuleError(ErrorNumber::CommandFailed, u"test"_s, description)) == FailureKind::Lock;
    QCOMPARE(text.contains(u"Data in Use"_s), lock);
    // On save or cancellation a lock yields the bare words, while Load adds to them as its row
    // shows.
    if (lock && action != FailedAction::Load)
        QCOMPARE(text, u"Data in Use"_s);
}

QTEST_GUILESS_MAIN(TestFailureMessage)
#include "tst_services_failuremessage.moc"
