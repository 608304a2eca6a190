/*
 * Reads, checks and stores a clearing's reason and its per-line reasons, notes and unit costs, and
 * values the lines. currentUnitCost prices an item from its rate and the shop's percentage.
 * loadClearingReasons builds a ClearingReasons from the head row and ClearingStore's line values,
 * and checkNotes validates it against the company's reasons. saveClearingReasons runs checkNotes
 * before any write, replaces the head row, and reconciles the line table with what it read first:
 * new lines are inserted in batches, changed ones updated in place and leftovers deleted.
 * frozenCostHolds, lineUnitCost and clearingValue choose between a stored cost and today's cost
 * using the same quantity tolerance as the save.
 */
#include "analysis/ClearingLines.h"

#include "base/Convert.h"
#include "clearing/ClearingStore.h"

#include <QHash>
#include <QSet>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace dmgclr::analysis {

namespace {

const QString kLinesSource = u"dmgclr.ClearingLines"_s;

// Clearing lines written by one statement.
constexpr qsizetype LineBatchRows = 200;

// An unset id becomes a null QVariant, the form the writes below use for an absent reason; a set
// id, 0 included, stays a number.
QVariant optionalId(const std::optional<qint32> &id)
{
    return id ? QVariant(*id) : QVariant();
}

// A blank or whitespace-only note becomes a null QVariant and any other note is trimmed, so "
// torn  " is bound as "torn" and "   " as null. saveClearingReasons relies on this null-or-text
// split when it compares a line's note with the stored one.
QVariant noteValue(const QString &note)
{
    const QString t = note.trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// Packs the item id into the high 32 bits and the shipment id into the low 32, giving one key per
// item and shipment pair: item 5, shipment 7 gives 5 << 32 | 7 = 21474836487. The casts through
// quint32 keep the bits of negative ids, and the delete loop in saveClearingReasons unpacks the
// key with the reverse casts.
quint64 lineKey(qint32 itemId, qint32 shipmentId)
{
    return (quint64(quint32(itemId)) << 32) | quint32(shipmentId);
}

// Quantities count as equal within 0.0005. For example, 2.0 and 2.0004 match, so a frozen cost
// still holds, while 2.0 and 2.001 do not, and the line is valued again.
bool sameQuantity(double a, double b)
{
    return std::abs(a - b) < 0.0005;
}

} // namespace

// Two single-row reads. A missing item gives rate 0 and so cost 0; a missing shop row or a null
// percentage leaves the rate as it is.
double currentUnitCost(Connection &connection, qint32 shopId, qint32 itemId)
{
    auto rs = connection.open(u"select isnull(itemrate,0) from aItem where itemid = ?"_s, CursorType::ForwardOnly,
                              LockType::ReadOnly, {itemId});
    const double rate = rs->eof() ? 0.0 : convert::toDouble(rs->field(0));
    rs->close();
    auto shop = connection.open(u"select RevisedCostPricePercent from ashops where shopid = ?"_s,
                                CursorType::ForwardOnly, LockType::ReadOnly, {shopId});
    const QVariant percent = shop->eof() ? QVariant() : shop->field(0);
    shop->close();
    // Example: itemrate 10 with RevisedCostPricePercent 15 gives 10 * (1 + 15 / 100) = 11.5.
    return rate * (1 + (percent.isNull() ? 0.0 : convert::toDouble(percent)) / 100);
}

// Only the first head row is read; if there is none, the clearing's reason stays unset and its
// note empty. Each line from ClearingStore::lineValues is copied in the order it comes back.
ClearingReasons loadClearingReasons(Connection &connection, qint32 clearingId, qint32 shopId)
{
    ClearingReasons result;
    auto head = connection.open(
        u"select dcrreasonid, dcrnote from LOsShopDamageClearingReason where dcrclearingid = ? and dcrshopid = ?"_s,
        CursorType::ForwardOnly, LockType::ReadOnly, {clearingId, shopId});
    if (!head->eof()) {
        if (!head->field(0).isNull())
            result.reasonId = head->field(0).toInt();
        result.note = convert::toText(head->field(1));
    }
    head->close();

    for (const ClearingLineValue &stored : ClearingStore::lineValues(connection, clearingId, shopId)) {
        LineReason line;
        line.itemId = stored.itemId;
        line.shipmentId = stored.shipmentId;
        line.writeOffQty = stored.writeOffQty;
        line.reasonId = stored.reasonId;
        line.note = stored.note;
        // Without a value row, unitCost stays unset and valuedQty stays 0, so frozenCostHolds is
        // false and the line is priced at today's cost.
        if (stored.hasValueRow) {
            line.unitCost = stored.unitCost;
            line.valuedQty = stored.valuedQty;
        }
        result.lines.append(line);
    }
    return result;
}

// Reasons are loaded with retired ones included, so a line that still carries a retired reason
// passes; only an id the company no longer has at all is refused. The checks stop at the first
// problem, and the clearing's own reason is checked before any line.
QString checkNotes(Connection &connection, qint32 companyId, const ClearingReasons &reasons)
{
    QHash<qint32, DamageReason> known;
    for (const DamageReason &r : loadReasons(connection, companyId, true))
        known.insert(r.id, r);
    if (reasons.reasonId && !known.contains(*reasons.reasonId))
        return u"The clearing's reason no longer exists; choose another."_s;
    for (qsizetype i = 0; i < reasons.lines.size(); ++i) {
        const LineReason &line = reasons.lines[i];
        // A line with no applying reason, neither its own nor the clearing's, needs no note and is
        // skipped.
        const auto reasonId = reasons.effectiveReason(line);
        if (!reasonId)
            continue;
        const QString name = line.itemText.isEmpty() ? u"item %1"_s.arg(line.itemId) : line.itemText;
        const auto it = known.constFind(*reasonId);
        if (it == known.cend())
            return u"Line %1 (%2): its reason no longer exists; choose another."_s.arg(i + 1).arg(name);
        // A line with its own reason is judged on its own note only. A line that inherits the
        // clearing's reason uses its own note when that is not blank, else the clearing's note.
        // Example: clearing note "water", line note blank, no reason of its own: the note checked
        // is "water".
        const QString note = line.reasonId ? line.note : (line.note.trimmed().isEmpty() ? reasons.note : line.note);
        if (it->noteRequired && note.trimmed().isEmpty())
            return u"Line %1 (%2): the reason \"%3\" needs a note."_s.arg(i + 1).arg(name, it->text);
    }
    return {};
}

void saveClearingReasons(Connection &connection, qint32 companyId, qint32 clearingId, qint32 shopId,
                         const ClearingReasons &reasons)
{
    // Validation comes before any statement, so a refused clearing leaves the stored head row and
    // lines as this call found them.
    const QString problem = checkNotes(connection, companyId, reasons);
    if (!problem.isEmpty())
        throw ModuleError(ErrorNumber::InvalidProcedureCall, kLinesSource, problem);

    // What was stored before, line by line: the frozen costs and the quantities they were
    // frozen for, and what else the line holds. A line that stays as it was is not written
    // again (an unchanged clearing writes no line); a changed one is updated in place, a new
    // one inserted, and one no longer on the clearing deleted.
    struct StoredLine {
        std::optional<qint32> reasonId;
        std::optional<qint32> reasonApplied;
        QVariant note;
        double valuedQty = 0;
        double unitCost = 0;
        bool written = false; // a line of the clearing stands for it (the rest are deleted)
    };
    // Keyed by lineKey and filled before the head row is rewritten, so the costs frozen at the
    // last save are known when the lines are compared.
    QHash<quint64, StoredLine> stored;
    stored.reserve(reasons.lines.size()); // an edit's lines are mostly the stored ones
    {
        auto rs = connection.open(
            u"select dclitemid, dclShipmentID, dclvaluedqty, dclunitcost, dclreasonid, dclreasonapplied, dclnote "
            "from LOsShopDamageClearingLine where dclclearingid = ? and dclshopid = ?"_s,
            CursorType::ForwardOnly, LockType::ReadOnly, {clearingId, shopId});
        // This lambda shadows the file-level optionalId only inside this block; the parameter
        // lists further down still use the QVariant version.
        const auto optionalId = [&rs](int field) {
            return rs->fieldIsNull(field) ? std::optional<qint32>() : qint32(rs->fieldNumber(field));
        };
        for (; !rs->eof(); rs->moveNext()) {
            StoredLine line;
            line.valuedQty = rs->fieldNumber(2);
            line.unitCost = rs->fieldNumber(3);
            line.reasonId = optionalId(4);
            line.reasonApplied = optionalId(5);
            if (!rs->fieldIsNull(6))
                line.note = rs->field(6);
            stored.insert(lineKey(qint32(rs->fieldNumber(0)), qint32(rs->fieldNumber(1))), line);
        }
        rs->close();
    }

    // The head row is replaced by a delete followed by an insert, so it ends as exactly one row
    // even when none existed before.
    connection.execute(u"delete from LOsShopDamageClearingReason where dcrclearingid = ? and dcrshopid = ?"_s,
                       {clearingId, shopId});
    connection.execute(u"insert into LOsShopDamageClearingReason (dcrclearingid, dcrshopid, dcrreasonid, dcrnote) "
                       "values (?, ?, ?, ?)"_s,
                       {clearingId, shopId, optionalId(reasons.reasonId), noteValue(reasons.note)});

    QHash<qint32, double> costs; // today's cost per item, read once
    QSet<quint64> added; // lines not stored before, written once each
    // New lines go in batches of one statement each (a full batch's text is made once).
    const QString insert = u"insert into LOsShopDamageClearingLine (dclclearingid, dclshopid, dclitemid, "
                           "dclShipmentID, dclreasonid, dclreasonapplied, dclnote, dclvaluedqty, dclunitcost) values "_s;
    const QString oneRow = u"(?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    QString fullBatch;
    QVariantList params;
    qsizetype rows = 0;
    // Sends the pending rows as one multi-row insert with 9 parameters per row, then resets the
    // batch. With nothing pending it does nothing, so the final call after the loop is harmless
    // when the line count is a multiple of LineBatchRows.
    const auto flush = [&] {
        if (rows == 0)
            return;
        // The text for a full LineBatchRows batch (200 placeholder groups, 1800 parameters) is
        // built at the first full batch and reused after that; a shorter final batch gets text
        // built for its own row count.
        if (rows == LineBatchRows && fullBatch.isEmpty())
            fullBatch = insert + QStringList(rows, oneRow).join(u',');
        connection.execute(rows == LineBatchRows ? fullBatch : insert + QStringList(rows, oneRow).join(u','), params);
        params.clear();
        rows = 0;
    };
    for (const LineReason &line : reasons.lines) {
        const quint64 key = lineKey(line.itemId, line.shipmentId);
        // The detail table holds one row per item and shipment as well: a line listed twice is
        // written once.
        const auto old = stored.find(key);
        // A stored key already marked written, or a new key already in added, is a repeat of the
        // same item and shipment and is skipped. Only the first occurrence is written.
        if (old != stored.end()) {
            if (old->written)
                continue;
            old->written = true;
        } else if (added.contains(key)) {
            continue;
        } else {
            added.insert(key);
        }
        double cost = 0;
        // A stored line whose quantity matches its valued quantity within tolerance keeps its
        // frozen cost. A new line or a changed quantity takes today's cost, which is read once per
        // item through costs.
        if (old != stored.end() && sameQuantity(old->valuedQty, line.writeOffQty)) {
            cost = old->unitCost;
        } else {
            auto c = costs.constFind(line.itemId);
            if (c == costs.cend())
                c = costs.insert(line.itemId, currentUnitCost(connection, shopId, line.itemId));
            cost = *c;
        }
        const std::optional<qint32> applied = reasons.effectiveReason(line);
        const QVariant note = noteValue(line.note);
        // New lines are queued for the batched insert and skip the comparison below; the batch is
        // flushed as soon as it reaches LineBatchRows.
        if (old == stored.end()) {
            params << clearingId << shopId << line.itemId << line.shipmentId << optionalId(line.reasonId)
                   << optionalId(applied) << note << line.writeOffQty << cost;
            if (++rows == LineBatchRows)
                flush();
            continue;
        }
        // Notes match when both are null, or when both are text and equal; noteValue has already
        // trimmed the new one.
        const bool sameNote = old->note.isNull() ? note.isNull() : (!note.isNull() && old->note.toString() == note.toString());
        // A line is skipped only when every stored column equals what would be written. valuedQty
        // is compared exactly here, so a quantity that moved by less than the tolerance is
        // rewritten with the new quantity while keeping the frozen cost.
        if (old->reasonId == line.reasonId && old->reasonApplied == applied && sameNote
            && old->valuedQty == line.writeOffQty && old->unitCost == cost)
            continue; // stored as it stands
        connection.execute(u"update LOsShopDamageClearingLine set dclreasonid = ?, dclreasonapplied = ?, dclnote = ?, "
                           "dclvaluedqty = ?, dclunitcost = ? where dclclearingid = ? and dclshopid = ? "
                           "and dclitemid = ? and dclShipmentID = ?"_s,
                           {optionalId(line.reasonId), optionalId(applied), note, line.writeOffQty, cost, clearingId,
                            shopId, line.itemId, line.shipmentId});
    }
    // Writes the rows left in the last, partial batch.
    flush();
    // Every stored line not matched by a line of the clearing is deleted; its item and shipment
    // are recovered from the key by reversing lineKey's packing.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (it->written)
            continue;
        connection.execute(u"delete from LOsShopDamageClearingLine where dclclearingid = ? and dclshopid = ? "
                           "and dclitemid = ? and dclShipmentID = ?"_s,
                           {clearingId, shopId, qint32(it.key() >> 32), qint32(quint32(it.key()))});
    }
}

// Holds only when a cost was loaded and the current quantity equals the valued one within 0.0005.
// A cost frozen for 3 holds while writeOffQty is 3 and stops holding at 4.
bool LineReason::frozenCostHolds() const
{
    return unitCost.has_value() && sameQuantity(valuedQty, writeOffQty);
}

// Prices one line by the same rule as clearingValue but without a cache: each call whose frozen
// cost does not hold reads the item and the shop again.
double lineUnitCost(Connection &connection, qint32 shopId, const LineReason &line)
{
    return line.frozenCostHolds() ? *line.unitCost : currentUnitCost(connection, shopId, line.itemId);
}

// Sums cost times writeOffQty over the lines, giving 0 for no lines, and reads today's cost once
// per item. Example: 3 units at today's 11.5 plus 2 units at a frozen 4 gives 34.5 + 8 = 42.5.
double clearingValue(Connection &connection, qint32 shopId, const ClearingReasons &reasons)
{
    QHash<qint32, double> costs;
    double total = 0;
    for (const LineReason &line : reasons.lines) {
        double cost = 0;
        if (line.frozenCostHolds()) {
            cost = *line.unitCost;
        } else {
            auto c = costs.constFind(line.itemId);
            if (c == costs.cend())
                c = costs.insert(line.itemId, currentUnitCost(connection, shopId, line.itemId));
            cost = *c;
        }
        total += cost * line.writeOffQty;
    }
    return total;
}

} // namespace dmgclr::analysis
