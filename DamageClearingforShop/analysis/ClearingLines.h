#pragma once

// Why each line of a clearing was cleared and what it cost. A clearing carries a reason of
// its own, which applies to every line that has none; each line (item and shipment) may
// carry its own reason and a note. The cost of a line is the item's rate raised by the shop's
// RevisedCostPricePercent, as the printed report computes it; it is frozen when the line is
// saved, so a later change of cost does not rewrite history. A line whose written-off
// quantity changes is valued again at today's cost when saved; an unchanged line keeps its
// frozen cost. Cancelling a clearing leaves all of this as it was.
//
// The functions run inside the caller's transaction (the save's); they never begin one.

#include "analysis/DamageReasons.h"
#include "database/Database.h"

#include <QList>
#include <QString>

#include <optional>

namespace dmgclr::analysis {

struct LineReason {
    qint32 itemId = 0;
    qint32 shipmentId = 0;
    QString itemText;                // for messages only ("Al Rawabi Spaghetti 500 G")
    std::optional<qint32> reasonId;  // none: the clearing's reason applies
    QString note;
    double writeOffQty = 0;
    std::optional<double> unitCost;  // the frozen cost when stored; none when not yet valued
    double valuedQty = 0;            // the quantity the frozen cost was fixed for

    // True while the frozen cost still holds: the quantity is the one it was fixed for.
    bool frozenCostHolds() const;
};

struct ClearingReasons {
    std::optional<qint32> reasonId;  // the clearing's own reason
    QString note;
    QList<LineReason> lines;

    // The reason that applies to a line: its own, else the clearing's.
    std::optional<qint32> effectiveReason(const LineReason &line) const
    {
        return line.reasonId ? line.reasonId : reasonId;
    }
};

// Today's unit cost of an item in a shop: isnull(itemrate,0) * (1 + RevisedCostPricePercent / 100),
// a missing percentage counting as 0.
double currentUnitCost(Connection &connection, qint32 shopId, qint32 itemId);

// What the clearing holds: its reason and note, and per detail line (in item, shipment order)
// the stored reason, note, written-off quantity and frozen cost. Detail lines without a row
// of their own come back without reason and cost.
ClearingReasons loadClearingReasons(Connection &connection, qint32 clearingId, qint32 shopId);

// The note rule: a line whose applying reason requires a note must have one (its own note,
// or the clearing's note when the clearing's reason applies). Answers the message naming the
// first line (1-based, in the order given) that breaks it, empty when none does. A reason
// that does not exist in the company is refused the same way.
QString checkNotes(Connection &connection, qint32 companyId, const ClearingReasons &reasons);

// Stores the clearing's reason and its lines' reasons, notes and costs, replacing what was
// stored. Lines that were stored before with the same written-off quantity keep their frozen
// cost; every other line is valued at today's cost. Refuses (ModuleError, nothing written by
// it) what checkNotes refuses. Call it inside the save's transaction, after the detail rows.
void saveClearingReasons(Connection &connection, qint32 companyId, qint32 clearingId, qint32 shopId,
                         const ClearingReasons &reasons);

// A line's unit cost: the frozen one while it holds, else today's.
double lineUnitCost(Connection &connection, qint32 shopId, const LineReason &line);

// The value of the lines: sum of written-off quantity times cost (frozen, or today's where a
// line is not yet valued).
double clearingValue(Connection &connection, qint32 shopId, const ClearingReasons &reasons);

} // namespace dmgclr::analysis
