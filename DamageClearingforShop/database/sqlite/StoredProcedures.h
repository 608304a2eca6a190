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
