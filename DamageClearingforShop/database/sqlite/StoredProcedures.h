#pragma once

// The database's stored procedures, written in C++ on the SQLite connection. They run on the
// caller's connection inside the caller's transaction (SqliteConnection::callProcedure wraps
// each call in a savepoint of its own, so a failed call leaves nothing behind).
//
//   spUpdateshopDamageClearing(clearingId, shopId, mode)
//       "F" takes each detail row's write-off of that clearing and shop off the shop's bad
//       stock of the item and shipment, "R" puts it back; each movement is recorded in
//       ShopStockLedger (transtype 'DMGCLR' / 'DMGREV', refid = the clearing id, dated with
//       the clearing's date). A movement that would leave the bad stock below zero, or a
//       write-off without a stock row, is refused. Answers 0.
//   spupdateshopstock(dateText "yyyy/mm/dd", shopId, itemId, shipmentId)
//       Answers 1 when the bad stock of the item and shipment, replayed through the ledger
//       from that date on, goes below zero at some point; else 0.
//   spEditShopDamageClearing(clearingId, shopId, step)
//       An edit that rewrites a saved clearing's detail rows moves the stock once, by the
//       difference. Call "O" in the edit's transaction before the old detail rows are deleted:
//       it keeps them for the transaction, on the connection (the server's procedure keeps them
//       in ShopDamageClearingPrior), and moves nothing. Call "N" once the new rows
//       are written: for each item and shipment whose write-off changed (a row left out counts
//       as a new write-off of 0, a new row as an old one of 0) the bad stock gets the old
//       write-off back and loses the new one, one ledger movement per changed row records the
//       difference (transtype 'DMGEDT', refid = the clearing id, dated with the clearing's
//       date, as "R" and "F" date theirs), and the kept rows are forgotten. Unchanged rows move
//       nothing. The stock and ledger end as "R" before the delete and "F" after the insert
//       would leave them, less the movements that cancel out; the same refusals apply (below
//       zero, a write-off without a stock row). Answers 0.
//   spcheckshopdamageclearingstock(dateText "yyyy/mm/dd", shopId, clearingId)
//       spupdateshopstock for every detail row of the clearing at once: 1 when any of them
//       answers 1, 0 when none does, -1 when the clearing has no detail rows in that shop.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

namespace dmgclr {

class SqliteConnection;

using StoredProcedure = std::function<QVariant(SqliteConnection &, const QVariantList &)>;

// The procedure of that name (without regard to case), or nullptr.
const StoredProcedure *findStoredProcedure(const QString &name);
// Adds or replaces a procedure (tests may stand in their own).
void registerStoredProcedure(const QString &name, StoredProcedure procedure);

} // namespace dmgclr
