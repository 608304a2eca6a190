#pragma once

// A damage clearing as values: what the windows hand each other instead of reading one
// another's controls, and what the clearing store reads and writes.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace dmgclr {

class Connection;

// One clearing as the browse list shows it: enough to open, cancel or print it.
struct ClearingRef {
    qint32 id = 0; // 0: no clearing (a new one is being entered)
    QString number;
    QDateTime date;
    bool cancelled = false;

    bool isNew() const { return id == 0; }
};

// One row of a clearing: an item and shipment of the shop's damaged stock, with the damaged
// quantity and the quantity written off. Quantities carry three decimals.
struct ClearingLine {
    qint32 itemId = 0;
    qint32 shipmentId = 0;
    double damaged = 0;
    double writeOff = 0;
    QString description; // the item's name, for messages
};

// A stored detail line with the value row the module keeps beside it
// (LOsShopDamageClearingLine), when there is one: its own reason and note and the unit cost
// frozen when it was saved, for the quantity it was valued at.
struct ClearingLineValue {
    qint32 itemId = 0;
    qint32 shipmentId = 0;
    double writeOffQty = 0;
    bool hasValueRow = false;
    std::optional<qint32> reasonId;
    QString note;
    double unitCost = 0;
    double valuedQty = 0;
};

// What the loss sums of the clearings in force are grouped by.
enum class LossKey {
    None,          // one sum over every line
    ReasonApplied, // the reason that applied when the line was saved (0: none)
    Item,
    Department,    // the shop's department (0: none)
    Shop,
};

// One group of the loss sums: its key (0 for LossKey::None), the quantity written off, its
// value (each line at its frozen cost, else today's) and the clearings it spans.
struct LossSum {
    qint32 key = 0;
    double quantity = 0;
    double value = 0;
    qint32 clearings = 0;
};

// The header fields of a stored clearing.
struct ClearingHeader {
    qint32 id = 0;
    QString number;
    QDateTime date;
    QString remarks;
    QString doneBy;
    bool cancelled = false;
    QString cancelReason;
};

// What the editor asks the store to save.
struct ClearingDraft {
    ClearingRef ref;  // the clearing edited, as it was when the editor opened it (id 0: new)
    QString number;   // the number shown for a new clearing ("" when none could be worked out)
    QString remarks;
    QString doneBy;
    QList<ClearingLine> lines;
    // What else the module keeps of this clearing in tables of its own (the lines' reasons
    // and values): written inside the save's transaction, after the lines and their stock,
    // so it commits or rolls back with the clearing.
    std::function<void(Connection &connection, qint32 clearingId)> saveAlongside;
};

// A save that went through: the clearing as stored, and a note for the user when its number
// had to change because another till took the one shown meanwhile.
struct SavedClearing {
    ClearingRef ref;
    QString numberNote;
};

} // namespace dmgclr
