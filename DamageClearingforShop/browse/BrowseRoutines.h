#pragma once

// The module routines that work on the browse window's grid, in the form the other windows
// call them: on the loaded FrmMaster (FrmMaster::slot().loaded()), with no grid to pass.

#include <QString>

namespace dmgclr {

// Delete follows the browse grid's current row, every cell of a cancelled clearing's row
// shows red text, and the last row becomes current, the top row and selected as a whole.
// Without a loaded browse window it raises error 91 to the caller's trap.
void MarkCancelledRows();

// Brings the browse grid up to date for one clearing through the browse query (strsql):
// rewrites the current row (strMode "E"), fills the empty placeholder row or appends a row
// holding clearingId. Traps its failures (reported as "basShopClearing" / "UpdateEditedRow"),
// a missing browse window included.
void UpdateEditedRow(const QString &condition, qint32 &clearingId);

} // namespace dmgclr
