/*
 * Reads, validates and writes a company's damage reasons in LOsDamageReason. loadReasons and
 * findReason share one column list and one row reader. addReason and updateReason first pass the
 * reason through checkReason via refuseIfWrong, which turns its sentence into a ModuleError. They
 * then store the code and text trimmed and the two flags as 1 or 0.
 */
#include "analysis/DamageReasons.h"

#include "base/Convert.h"

using namespace Qt::Literals::StringLiterals;

namespace dmgclr::analysis {

namespace {

const QString kSource = u"dmgclr.DamageReasons"_s;

// Column positions follow kColumns: id, code, text, then the two flags, where any non-zero value
// counts as true. kColumns and this reader must change together.
DamageReason readReason(const Recordset &rs)
{
    DamageReason r;
    r.id = rs.field(0).toInt();
    r.code = rs.field(1).toString();
    r.text = rs.field(2).toString();
    r.noteRequired = rs.field(3).toInt() != 0;
    r.retired = rs.field(4).toInt() != 0;
    return r;
}

// Ends in a space so that a where clause can be appended directly.
const QString kColumns = u"select reasonid, reasoncode, reasontext, noterequired, retired from LOsDamageReason "_s;

void refuseIfWrong(Connection &connection, qint32 companyId, const DamageReason &reason)
{
    const QString problem = checkReason(connection, companyId, reason);
    if (!problem.isEmpty())
        throw ModuleError(ErrorNumber::InvalidProcedureCall, kSource, problem);
}

} // namespace

QString notGivenText()
{
    return u"Not given"_s;
}

QList<DamageReason> loadReasons(Connection &connection, qint32 companyId, bool includeRetired)
{
    QList<DamageReason> reasons;
    // Without includeRetired only rows with retired = 0 come back. Ties on code are broken by id,
    // which keeps the order stable.
    auto rs = connection.open(kColumns + u"where companyid = ?"_s + (includeRetired ? u""_s : u" and retired = 0"_s)
                                  + u" order by reasoncode, reasonid"_s,
                              CursorType::ForwardOnly, LockType::ReadOnly, {companyId});
    for (; !rs->eof(); rs->moveNext())
        reasons.append(readReason(*rs));
    rs->close();
    return reasons;
}

std::optional<DamageReason> findReason(Connection &connection, qint32 companyId, qint32 reasonId)
{
    auto rs = connection.open(kColumns + u"where companyid = ? and reasonid = ?"_s, CursorType::ForwardOnly,
                              LockType::ReadOnly, {companyId, reasonId});
    // Stays empty when the id does not exist in that company.
    std::optional<DamageReason> found;
    if (!rs->eof())
        found = readReason(*rs);
    rs->close();
    return found;
}

// The checks run in order on the trimmed values and stop at the first failure, so "  DMG  " passes
// as the 3-character code "DMG"; lengths are QString sizes. The uniqueness query excludes the
// reason's own id, so updating a reason without changing its code does not clash with itself.
QString checkReason(Connection &connection, qint32 companyId, const DamageReason &reason)
{
    const QString code = reason.code.trimmed();
    const QString text = reason.text.trimmed();
    if (code.isEmpty())
        return u"Enter the reason's code."_s;
    if (code.size() > 10)
        return u"The reason's code may hold at most 10 characters."_s;
    if (text.isEmpty())
        return u"Enter the reason's text."_s;
    if (text.size() > 60)
        return u"The reason's text may hold at most 60 characters."_s;
    auto rs = connection.open(u"select reasonid from LOsDamageReason where companyid = ? and reasoncode = ? and reasonid <> ?"_s,
                              CursorType::ForwardOnly, LockType::ReadOnly, {companyId, code, reason.id});
    const bool taken = !rs->eof();
    rs->close();
    if (taken)
        return u"The code %1 is already used by another reason."_s.arg(code);
    return {};
}

qint32 addReason(Connection &connection, qint32 companyId, const DamageReason &reason)
{
    refuseIfWrong(connection, companyId, reason);
    auto rs = connection.open(u"select isnull(max(reasonid),0) from LOsDamageReason where companyid = ?"_s,
                              CursorType::ForwardOnly, LockType::ReadOnly, {companyId});
    // The next id is the company's highest plus one: 1 for a company with no reasons, 8 after a
    // maximum of 7.
    const qint32 id = rs->field(0).toInt() + 1;
    rs->close();
    connection.execute(u"insert into LOsDamageReason (companyid, reasonid, reasoncode, reasontext, noterequired, retired) "
                       "values (?, ?, ?, ?, ?, ?)"_s,
                       {companyId, id, reason.code.trimmed(), reason.text.trimmed(), reason.noteRequired ? 1 : 0,
                        reason.retired ? 1 : 0});
    return id;
}

void updateReason(Connection &connection, qint32 companyId, const DamageReason &reason)
{
    refuseIfWrong(connection, companyId, reason);
    const int changed = connection.execute(
        u"update LOsDamageReason set reasoncode = ?, reasontext = ?, noterequired = ?, retired = ? "
        "where companyid = ? and reasonid = ?"_s,
        {reason.code.trimmed(), reason.text.trimmed(), reason.noteRequired ? 1 : 0, reason.retired ? 1 : 0, companyId,
         reason.id});
    // execute's answer is taken as the count of rows changed. Anything other than one means no
    // reason with this id exists in the company, reported as NoCurrentRecord.
    if (changed != 1) {
        throw ModuleError(ErrorNumber::NoCurrentRecord, kSource,
                          u"The reason %1 no longer exists; nothing was changed."_s.arg(reason.code.trimmed()));
    }
}

} // namespace dmgclr::analysis
