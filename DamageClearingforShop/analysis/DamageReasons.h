#pragma once

// The company's list of damage reasons: a short code, a text, whether a line cleared for
// that reason needs a note, and whether the reason is retired. Reasons are retired, never
// deleted, so clearings keep their labels; a retired reason is no longer offered for new
// choices but still names the lines that carry it.
//
// Every function runs on the given connection inside the caller's transaction, if any; user
// text travels as bound parameters. Failures raise ModuleError.

#include "database/Database.h"

#include <QList>
#include <QString>

#include <optional>

namespace dmgclr::analysis {

// The label of a line that carries no reason.
QString notGivenText();

struct DamageReason {
    qint32 id = 0;
    QString code;
    QString text;
    bool noteRequired = false;
    bool retired = false;
};

// A choice of reason as a window offers it: id 0 is "no reason of its own".
struct ReasonChoice {
    qint32 id = 0;
    QString text;
};

// What a line's reason chooser shows: the choices in order, the line's own reason (0: none)
// and its note.
struct LineReasonChoice {
    QList<ReasonChoice> choices;
    qint32 reasonId = 0;
    QString note;
};

// The company's reasons ordered by code; retired ones only when asked for.
QList<DamageReason> loadReasons(Connection &connection, qint32 companyId, bool includeRetired);

std::optional<DamageReason> findReason(Connection &connection, qint32 companyId, qint32 reasonId);

// What is wrong with a reason about to be stored, one sentence; empty when nothing is: a
// missing code or text, a code over 10 or a text over 60 characters, a code another reason of
// the company already uses (compared without regard to case).
QString checkReason(Connection &connection, qint32 companyId, const DamageReason &reason);

// Adds the reason with the next id of the company and answers that id; raises ModuleError
// (ErrorNumber::InvalidProcedureCall) with checkReason's sentence when the reason is not
// acceptable.
qint32 addReason(Connection &connection, qint32 companyId, const DamageReason &reason);

// Changes code, text, note flag and retired flag of an existing reason (same checks).
void updateReason(Connection &connection, qint32 companyId, const DamageReason &reason);

} // namespace dmgclr::analysis
