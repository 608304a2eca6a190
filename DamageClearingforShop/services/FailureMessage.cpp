/*
 * Sorts a database failure into a FailureKind from the SQLSTATE code embedded in its description,
 * the description's wording and its error number, and turns that kind plus the failed action into
 * the text shown to the user. failureMessage calls failureKind, then picks a lead phrase and a
 * retry phrase for the action. failureKindName gives a short name for each kind.
 */
#include "services/FailureMessage.h"

#include <QRegularExpression>
#include <QStringList>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

// Takes the five characters from a "[SQLSTATE xxxxx]" tag, so "... [SQLSTATE 23505] ..." gives
// "23505". Without a tag it gives an empty text, which matches none of the state tests below and
// leaves only the wording tests.
QString sqlState(const QString &description)
{
    static const QRegularExpression state(u"\\[SQLSTATE ([0-9A-Z]{5})\\]"_s);
    const auto match = state.match(description);
    return match.hasMatch() ? match.captured(1) : QString();
}

// Each needle is matched as a case-insensitive substring anywhere in the text; an empty needle
// list answers false.
bool containsAny(const QString &text, std::initializer_list<const char16_t *> needles)
{
    for (const char16_t *needle : needles)
        if (text.contains(QStringView(needle), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

// The tests run in a fixed order and the first match wins, so a description naming both a full
// disk and a lock counts as DiskFull. A CommandFailed error reading "database is locked" with no
// SQLSTATE passes every earlier test and becomes Lock.
FailureKind failureKind(const ModuleError &error)
{
    const QString &text = error.description();
    const QString state = sqlState(text);

    if (containsAny(text, {u"was deleted, moved or replaced"}))
        return FailureKind::FileReplaced;
    if (state == u"XX001"_s || state == u"XX002"_s
        || containsAny(text, {u"disk image is malformed", u"malformed database schema", u"file is not a database",
                              u"database is damaged"}))
        return FailureKind::Corrupt;
    if (state == u"53100"_s
        || containsAny(text, {u"database or disk is full", u"disk is full", u"no space left on device", u"disk full",
                              u"file too large", u"file size limit"}))
        return FailureKind::DiskFull;
    // Any state beginning "08" counts as unreachable, as well as the three listed 57P codes.
    if (state.startsWith(u"08"_s) || state == u"57P01"_s || state == u"57P02"_s || state == u"57P03"_s
        || containsAny(text, {u"server closed the connection", u"no connection to the server",
                              u"could not connect to server", u"connection refused", u"terminating connection",
                              u"cannot be reached", u"connection to the database server was lost",
                              u"could not send data to server", u"could not receive data from server",
                              u"the database system is shutting down", u"the database system is starting up"}))
        return FailureKind::ServerUnreachable;
    if (state == u"25006"_s || containsAny(text, {u"readonly database", u"read-only"}))
        return FailureKind::ReadOnly;
    // Two tills writing the same key at once: the other one holds it, as with a lock. A rule
    // of the database refusing the row (a trigger, a check) is not a lock.
    if (error.number() == ErrorNumber::IntegrityViolation
        && (state == u"23505"_s || containsAny(text, {u"unique constraint", u"duplicate key", u"primary key"})))
        return FailureKind::Lock;
    // These states count as Lock whatever the error number is.
    if (state == u"55P03"_s || state == u"40P01"_s || state == u"40001"_s || state == u"57014"_s)
        return FailureKind::Lock;
    // The wording test applies only when the number is CommandFailed, so "busy" under any other
    // number falls through to Other.
    if (error.number() == ErrorNumber::CommandFailed
        && containsAny(text, {u"in use by another user", u"database is locked", u"database table is locked",
                              u"locked", u"busy", u"timeout", u"time-out", u"timed out"}))
        return FailureKind::Lock;
    return FailureKind::Other;
}

// Other falls out of the switch to the same "other" text as the final return.
QString failureKindName(FailureKind kind)
{
    switch (kind) {
    case FailureKind::Lock:
        return u"lock"_s;
    case FailureKind::DiskFull:
        return u"disk full"_s;
    case FailureKind::ServerUnreachable:
        return u"server unreachable"_s;
    case FailureKind::Corrupt:
        return u"corrupt"_s;
    case FailureKind::FileReplaced:
        return u"file replaced"_s;
    case FailureKind::ReadOnly:
        return u"read-only"_s;
    case FailureKind::Other:
        break;
    }
    return u"other"_s;
}

// A Lock during Save or Cancel gives only "Data in Use". A Lock during Load or Print gets the full
// sentence, such as "Data in Use. The report was not printed: another till holds the data. Wait a
// moment, then print it again."
QString failureMessage(const ModuleError &error, FailedAction action)
{
    const FailureKind kind = failureKind(error);
    if (kind == FailureKind::Lock && (action == FailedAction::Save || action == FailedAction::Cancel))
        return u"Data in Use"_s;

    QString lead;
    QString again;
    switch (action) {
    case FailedAction::Save:
        lead = u"Nothing was saved"_s;
        again = u"press OK again"_s;
        break;
    case FailedAction::Cancel:
        lead = u"The clearing was not cancelled"_s;
        again = u"cancel it again"_s;
        break;
    case FailedAction::Load:
        lead = u"The list of clearings could not be read"_s;
        again = u"close this window and open it again"_s;
        break;
    case FailedAction::Print:
        lead = u"The report was not printed"_s;
        again = u"print it again"_s;
        break;
    }

    switch (kind) {
    case FailureKind::Lock:
        return u"Data in Use. "_s + lead + u": another till holds the data. Wait a moment, then "_s + again + u'.';
    case FailureKind::DiskFull:
        return lead + u": the disk of the database is full. Free space on it (or ask the administrator to), then "_s
               + again + u'.';
    case FailureKind::ServerUnreachable:
        return lead + u": the database server cannot be reached (it was stopped or restarted, or the connection "
                      "was cut). Check the network and the server, then "_s
               + again + u'.';
    // Corrupt, FileReplaced and ReadOnly leave out the retry phrase and send the user to the
    // administrator or to reopening the module instead.
    case FailureKind::Corrupt:
        return lead + u": the database is damaged, and nothing more is written to it. Ask the administrator to "
                      "check it (shopclearing --check) and to restore the last backup."_s;
    case FailureKind::FileReplaced:
        return lead + u": the database file was deleted, moved or replaced while the module had it open, and "
                      "nothing is written to it any more. Close the module and open it again."_s;
    case FailureKind::ReadOnly:
        return lead + u": the database can only be read (the file, its folder or the server refuses writing). "
                      "Ask the administrator for write access."_s;
    case FailureKind::Other:
        break;
    }
    // For Print with the description "  Disk I/O error. ", this gives "The report was not printed:
    // Disk I/O error. The error has been logged; print it again, or tell the administrator if it
    // happens again."
    return lead + u": "_s + error.description().trimmed() + u" The error has been logged; "_s + again
           + u", or tell the administrator if it happens again."_s;
}

} // namespace dmgclr
