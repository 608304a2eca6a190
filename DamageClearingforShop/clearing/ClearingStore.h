#pragma once

// The clearing store: the one home of every statement on the two clearing tables and of the
// stock rules a clearing obeys. Windows hand it values (clearing/Clearing.h) and show what it
// answers; it shows nothing itself.
//
// Transactions. save() and cancel() each run in one transaction of their own (a
// TransactionGuard: anything but the commit rolls back, so no failure leaves a lock or half a
// clearing behind). Inside it, the row or rows the operation depends on are locked before
// they are read, so two tills never act on the same clearing twice:
//   - a new clearing locks the header table for new rows (its number and id are worked out
//     from the rows present, which another till's save in flight must not change meanwhile);
//   - an edit and a cancellation lock the clearing's header row first, then read it afresh:
//     a clearing cancelled or removed by another till meanwhile is refused, never written.
// The window is told the outcome only after the transaction has ended.
//
// The store reads the module context (connection, company, shop, process date, exchange-rate
// text) as the routines below it do.

#include "clearing/Clearing.h"

#include <QString>

namespace dmgclr {

class Connection;
class ListView;
class clsAuditKit;
class clsCoreDb;
struct ModuleContext;

// Errors the store raises itself (the runtime's user-defined range, vbObjectError + n); their
// descriptions are written for the user.
namespace ClearingError {
// A write-off is larger than the bad stock of its item and shipment now holds.
inline constexpr qint32 StockShort = -2147221504 + 1001;
// The clearing being edited has no header row any more.
inline constexpr qint32 ClearingVanished = -2147221504 + 1002;
// The clearing being edited was cancelled (by another till) since the editor opened it.
inline constexpr qint32 ClearingCancelled = -2147221504 + 1003;
// A row breaks the write-off rule (below zero, or above its damaged quantity).
inline constexpr qint32 WriteOffRefused = -2147221504 + 1004;
// No clearing id is left: the largest id in use is the largest 32-bit number.
inline constexpr qint32 IdsExhausted = -2147221504 + 1005;
// The process date lies in the shop's closed period: the clearing would never be listed.
inline constexpr qint32 ClosedPeriod = -2147221504 + 1006;
} // namespace ClearingError

enum class SaveOutcome {
    Saved,
    // An edit of a back-dated clearing whose stock would become inconsistent: rolled back.
    StockInconsistent,
    // An edit of a back-dated clearing that has no detail rows left to check: rolled back.
    NothingChecked,
};

struct SaveResult {
    SaveOutcome outcome = SaveOutcome::Saved;
    SavedClearing saved;
};

enum class CancelOutcome {
    Cancelled,
    AlreadyCancelled, // by another till meanwhile: nothing was written
};

class ClearingStore {
public:
    explicit ClearingStore(ModuleContext &context);
    // The store of the calling thread's module context.
    static ClearingStore ofModule();

    // --- numbers ----------------------------------------------------------------------------
    // The shop's next clearing number: its prefix for the module's interface in the current
    // financial year followed by one more than the largest number behind that prefix (1 when
    // none). Numbers that cannot be read as such (a decimal point, more digits than an id
    // holds) are left out. Raises on a database failure.
    QString nextNumber();
    // Whether a clearing of the shop already carries that number (as the database compares).
    bool numberTaken(const QString &number);

    // --- reading ----------------------------------------------------------------------------
    // The browse list: the table it lists and its query (id, number, date, done by, "Yes" or
    // "No" for cancelled) over the shop's clearings dated after `from`, in id order.
    static inline const QString ListTable = QStringLiteral("LOsShopDamageClearingHeader");
    QString listQuery(const QDateTime &from) const;
    // The condition that picks one clearing's row out of the list query (" dchclearingid = N").
    static QString listRowCondition(qint32 clearingId);

    // The header of a clearing; raises 3021 when it does not exist.
    ClearingHeader header(qint32 clearingId);
    // The reason a clearing of the shop was cancelled with ("" when none, or no such clearing).
    QString cancelReason(qint32 clearingId);
    // Whether the shop's clearing is cancelled, asked through the database service.
    bool isCancelled(clsCoreDb &coreDb, qint32 clearingId);
    // Fills the editor's list with every stock row of the shop holding bad stock, each
    // written off in full, in key order (item, shipment).
    void listDamagedStock(clsCoreDb &coreDb, ListView &list);
    // Fills the editor's list with the clearing's rows in key order; each row's damaged
    // quantity is rebuilt from the bad stock of its own item and shipment (plus what the
    // clearing writes off, while it is in force).
    void listClearing(clsCoreDb &coreDb, ListView &list, const ClearingRef &clearing);

    // --- lines, values and losses (the module's reasons and loss analysis) ---------------------
    // These take the connection to read on, inside the caller's transaction if any.

    // A clearing's detail lines in (item, shipment) order, each with its value row if any.
    static QList<ClearingLineValue> lineValues(Connection &connection, qint32 clearingId, qint32 shopId);

    // The loss sums, grouped by `key`, of the lines of the shops' clearings in force dated on
    // the days [from, to); a group without lines is left out.
    static QList<LossSum> lossSums(Connection &connection, LossKey key, const QList<qint32> &shops,
                                   const QDate &from, const QDate &to);

    // How many of the shops' clearings dated on the days [from, to) are in force, and how
    // many are cancelled.
    struct ClearingCounts {
        qint32 inForce = 0;
        qint32 cancelled = 0;
    };
    static ClearingCounts clearingCounts(Connection &connection, const QList<qint32> &shops, const QDate &from,
                                         const QDate &to);

    // --- writing ----------------------------------------------------------------------------
    // Saves a new clearing (draft.ref.id 0) or an edit, with its stock movement and the
    // audit entry, in one transaction; see the top of this file. Raises on failure (after
    // the rollback), with ClearingError numbers for the refusals above.
    SaveResult save(const ClearingDraft &draft, clsAuditKit &audit);

    // Cancels a clearing with the user's reason: its stock comes back, its header is marked,
    // the action is audited, in one transaction. Raises on failure (after the rollback).
    CancelOutcome cancel(const ClearingRef &clearing, const QString &reason, clsAuditKit &audit);

    // Takes the clearing's stock effect back (the stock procedure in reverse). Opens no
    // transaction: the caller's save or cancellation holds one.
    void reverse(qint32 clearingId);

    // Raises ClearingError::StockShort when a line writes off more than the shop's bad
    // stock of its item and shipment now holds, naming the item and both quantities. For an
    // edit (editedClearingId not 0) the stock also holds what that clearing's stored rows
    // write off (outside the edit's transaction: what it wrote off before).
    void checkStockCovers(const QList<ClearingLine> &lines, qint32 editedClearingId = 0);

private:
    void lockHeaderRow(qint32 clearingId);
    qint32 writeHeader(const ClearingDraft &draft, const QString &number);
    void writeDetails(qint32 clearingId, const QList<ClearingLine> &lines);
    void applyStock(qint32 clearingId, bool editing);
    bool backDatedStockHolds(const ClearingDraft &draft, bool &anyDetail);
    QString readableNextNumber(const QString &prefix);

    ModuleContext &m_context;
};

} // namespace dmgclr
