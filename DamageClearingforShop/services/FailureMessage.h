#pragma once

// What a failed database action tells the user. A save, an edit, a cancellation or a load
// that fails is first undone and logged (fnReportError); the user is then told in plain words
// what happened and what to do. "Data in Use" is said for a lock (another till holds the
// data, or wrote the same key meanwhile) and for nothing else: a full disk, a server that is
// gone, a damaged or replaced database file each say so.
//
// The kind is read from the error the database layer raised: its number (a constraint
// violation), the engine's own wording (SQLite's messages are fixed English texts) and the
// server's SQLSTATE, which the PostgreSQL connection appends as "[SQLSTATE xxxxx]".

#include "base/ModuleError.h"

#include <QString>

namespace dmgclr {

enum class FailureKind { Lock, DiskFull, ServerUnreachable, Corrupt, FileReplaced, ReadOnly, Other };

// What the user was doing when it failed: it decides the first words of the message.
enum class FailedAction { Save, Cancel, Load, Print };

FailureKind failureKind(const ModuleError &error);

// The message for the user: "Data in Use" for a lock on a save or a cancellation (the words
// the module has always used there); otherwise what was not done, why, and what to do.
QString failureMessage(const ModuleError &error, FailedAction action);

// The plain name of a kind, for logs and test output ("lock", "disk full", ...).
QString failureKindName(FailureKind kind);

} // namespace dmgclr
