#pragma once

// The editor's stock reversal, usable without the editor window being open: both the save of
// an edited clearing and the browse window's cancel command call it inside their own
// transaction.

namespace dmgclr {

// Takes back the stock effect of the clearing on the browse grid's current row (column 0,
// the clearing id): spUpdateshopDamageClearing(id, intShopID, "R") on the module's
// connection. Opens no transaction and traps nothing: a failure reaches the caller's trap,
// which rolls back. Without a loaded browse window it raises error 91.
void Reverse();

} // namespace dmgclr
