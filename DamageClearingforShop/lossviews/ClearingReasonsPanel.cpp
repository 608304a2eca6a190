/*
 * Attaches reason tracking to the clearing editor. It adds Reason and Value columns to the
 * editor's list and places a reason combo, a note box and a value label on the editor. Each line's
 * own reason, note and stored cost is kept in m_lines, keyed by item and shipment ids, and the
 * current unit cost of each item is kept in m_costs. A list reset, inserted rows, edits in the
 * item, shipment or write-off columns, or a user's change of the clearing's reason recompute the
 * Reason and Value cells of the rows affected and the total shown. load fills the reasons and
 * stored lines first; reasonsFor, confirmedReasons and save carry the choices back out, and
 * m_updating keeps the panel's own writes to the list from re-entering it.
 */
#include "lossviews/ClearingReasonsPanel.h"

#include "analysis/DamageReasons.h"
#include "base/Convert.h"
#include "base/ValueTexts.h"
#include "platform/ListView.h"
#include "base/MsgBox.h"
#include "database/Database.h"
#include "services/ModuleContext.h"
#include "services/ReportError.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace dmgclr {

namespace {

// Column numbers of the write-off quantity, shipment id and item id, used both with subItemText
// and with the model's column indices.
constexpr int PanelWriteOffColumn = 4;
constexpr int PanelShipmentColumn = 5;
constexpr int PanelItemColumn = 6;

// Puts the item id in the high 32 bits and the shipment id in the low 32; the casts through
// quint32 keep a negative id from spilling into the other half. For example, item 7 and shipment 3
// give 0x0000000700000003.
quint64 keyOf(qint32 item, qint32 shipment)
{
    return (quint64(quint32(item)) << 32) | quint32(shipment);
}

qint32 cellId(const ListView &list, int item, int column)
{
    return qint32(convert::val(list.subItemText(item, column)));
}

} // namespace

// As a child of the editor, the panel is deleted with it and can be found again by of().
ClearingReasonsPanel::ClearingReasonsPanel(QDialog *editor, ListView &list)
    : QObject(editor), m_list(list)
{
    setObjectName(u"ClearingReasonsPanel"_s);
    m_list.addColumnHeader(u"Reason"_s, 1800, ListView::AlignLeft);
    m_list.addColumnHeader(u"Value"_s, 1240, ListView::AlignRight);

    auto *label = new QLabel(u"Reason:"_s, editor);
    m_cboClearingReason = new QComboBox(editor);
    m_cboClearingReason->setObjectName(u"cboClearingReason"_s);
    // An Ignored horizontal policy lets these widgets take whatever width the row gives them,
    // without widening the window.
    m_cboClearingReason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_txtReasonNote = new QLineEdit(editor);
    m_txtReasonNote->setObjectName(u"txtReasonNote"_s);
    m_txtReasonNote->setMaxLength(200);
    m_txtReasonNote->setPlaceholderText(u"Note"_s);
    m_txtReasonNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_lblClearingValue = new QLabel(editor);
    m_lblClearingValue->setObjectName(u"lblClearingValue"_s);
    m_lblClearingValue->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_label = label;

    // activated fires only when the user chooses an entry, not on setCurrentIndex, so filling the
    // combo during load emits no changed.
    connect(m_cboClearingReason, &QComboBox::activated, this, [this] {
        refreshRows(1, m_list.itemCount());
        emit changed();
    });
    // The model's rows count from 0 and the list's items count from 1, hence the +1 on inserted
    // rows.
    connect(&m_list, &QAbstractItemModel::modelReset, this, [this] { refreshRows(1, m_list.itemCount()); });
    connect(&m_list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { refreshRows(first + 1, last + 1); });
    // Removing rows leaves the remaining rows' cells as they are; only the total changes.
    connect(&m_list, &QAbstractItemModel::rowsRemoved, this, [this] { refreshTotal(); });
    connect(&m_list, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                // Only the texts of the item, shipment and write-off columns change a value.
                if (m_updating || !from.isValid() || !to.isValid()
                    || (!roles.isEmpty() && !roles.contains(Qt::DisplayRole)))
                    return;
                // Tests whether the changed column range covers a column; a change to columns 2
                // through 4, for example, covers the write-off column 4.
                const auto within = [&](int column) { return from.column() <= column && column <= to.column(); };
                if (within(PanelWriteOffColumn) || within(PanelShipmentColumn) || within(PanelItemColumn))
                    refreshRows(from.row() + 1, to.row() + 1);
            });
}

void ClearingReasonsPanel::placeIn(QBoxLayout &row, QWidget *tabAfter)
{
    // Puts the label, combo, note and value at the front of the row, with stretch 0 for the label
    // and 2 for the others, then chains the tab order as tabAfter, combo, note.
    int at = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{m_label, m_cboClearingReason, m_txtReasonNote, m_lblClearingValue})
        row.insertWidget(at++, w, w == m_label ? 0 : 2);
    QWidget::setTabOrder(tabAfter, m_cboClearingReason);
    QWidget::setTabOrder(m_cboClearingReason, m_txtReasonNote);
}

ClearingReasonsPanel *ClearingReasonsPanel::of(QObject *editor)
{
    // The panel is looked up by object name, and only among the editor's direct children.
    return editor ? editor->findChild<ClearingReasonsPanel *>(u"ClearingReasonsPanel"_s, Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ClearingReasonsPanel::load(qint32 clearingId)
{
    ModuleContext &context = moduleContext();
    Connection &con = context.connection();
    // The lines, the costs and the percent flag are reset so that the next refresh reads
    // everything again. For clearingId 0 nothing stored is read: the combo shows its first entry
    // and the note stays empty.
    m_lines.clear();
    m_costs.clear();
    m_percentRead = false;
    m_reasons.clear();
    for (const analysis::DamageReason &r : analysis::loadReasons(con, context.intCompanyID, true))
        m_reasons.insert(r.id, r);
    std::optional<qint32> clearingReason;
    QString clearingNote;
    if (clearingId != 0) {
        const analysis::ClearingReasons stored = analysis::loadClearingReasons(con, clearingId, context.intShopID);
        clearingReason = stored.reasonId;
        clearingNote = stored.note;
        for (const analysis::LineReason &l : stored.lines) {
            Line line;
            line.reasonId = l.reasonId;
            line.note = l.note;
            line.unitCost = l.unitCost;
            line.valuedQty = l.valuedQty;
            m_lines.insert(keyOf(l.itemId, l.shipmentId), line);
        }
    }
    fillClearingReasons(clearingReason);
    m_txtReasonNote->setText(clearingNote);
    // Refreshes every row once the stored lines are in, so the Reason and Value cells show them.
    refreshRows(1, m_list.itemCount());
}

QList<analysis::ReasonChoice> ClearingReasonsPanel::reasonChoices(const QString &noneText,
                                                                  std::optional<qint32> keep) const
{
    // Id 0 always comes first, carrying noneText, and the other reasons follow sorted
    // case-insensitively by text.
    QList<analysis::ReasonChoice> choices{{0, noneText}};
    QList<analysis::DamageReason> reasons = m_reasons.values();
    std::sort(reasons.begin(), reasons.end(),
              [](const auto &a, const auto &b) { return a.text.compare(b.text, Qt::CaseInsensitive) < 0; });
    for (const analysis::DamageReason &r : reasons) {
        // Retired reasons are offered only where they are already chosen.
        if (!r.retired || (keep && *keep == r.id))
            choices.append({r.id, r.retired ? r.text + u" (retired)"_s : r.text});
    }
    return choices;
}

void ClearingReasonsPanel::fillClearingReasons(std::optional<qint32> keep)
{
    m_cboClearingReason->clear();
    for (const analysis::ReasonChoice &choice : reasonChoices(analysis::notGivenText(), keep))
        m_cboClearingReason->addItem(choice.text, choice.id);
    // When the kept id is no longer offered, findData gives -1 and the combo falls back to index
    // 0.
    const int at = keep ? m_cboClearingReason->findData(*keep) : 0;
    m_cboClearingReason->setCurrentIndex(at < 0 ? 0 : at);
}

std::optional<qint32> ClearingReasonsPanel::clearingReason() const
{
    const int id = m_cboClearingReason->currentData().toInt();
    // Id 0 stands for no clearing reason.
    return id ? std::optional<qint32>(id) : std::nullopt;
}

QString ClearingReasonsPanel::reasonText(std::optional<qint32> id) const
{
    if (!id)
        return analysis::notGivenText();
    const auto it = m_reasons.constFind(*id);
    // An id that is not among the loaded reasons shows the same text as no reason.
    return it == m_reasons.cend() ? analysis::notGivenText() : it->text;
}

ClearingReasonsPanel::Line &ClearingReasonsPanel::lineAt(int item)
{
    // operator[] inserts a default Line when the key is missing, so a row without a stored line
    // gets one here.
    return m_lines[keyOf(cellId(m_list, item, PanelItemColumn), cellId(m_list, item, PanelShipmentColumn))];
}

void ClearingReasonsPanel::readCosts(const QList<qint32> &items)
{
    ModuleContext &context = moduleContext();
    Connection &con = context.connection();
    // The shop's percent is read only once per load. Each item's cost is its itemrate times (1 +
    // percent/100); for example, a rate of 10 at 20 percent gives 12.
    if (!m_percentRead) {
        auto rs = con.open(u"select RevisedCostPricePercent from ashops where shopid = ?"_s, CursorType::ForwardOnly,
                           LockType::ReadOnly, {context.intShopID});
        m_shopPercent = rs->eof() || rs->field(0).isNull() ? 0.0 : convert::toDouble(rs->field(0));
        rs->close();
        m_percentRead = true;
    }
    QList<qint32> missing;
    for (qint32 id : items) {
        if (!m_costs.contains(id)) {
            // Ids are entered at 0.0 first, so an id that aItem lacks keeps a cost of zero and is
            // not asked for again.
            m_costs.insert(id, 0.0);
            missing.append(id);
        }
    }
    // The ids travel as parameters: every full chunk runs the same statement, translated and
    // prepared once.
    constexpr qsizetype Chunk = 500;
    QString fullChunk;
    // For example, 1200 missing ids run as chunks of 500, 500 and 200; the two full chunks share
    // fullChunk, and the last one builds its own statement.
    for (qsizetype at = 0; at < missing.size(); at += Chunk) {
        const qsizetype count = std::min(Chunk, missing.size() - at);
        QVariantList ids;
        ids.reserve(count);
        for (qsizetype i = at; i < at + count; ++i)
            ids.append(missing[i]);
        const auto statement = [count]() -> QString {
            return u"select itemid, isnull(itemrate,0) from aItem where itemid in ("_s + QStringList(count, u"?"_s).join(u',')
                   + u")"_s;
        };
        if (count == Chunk && fullChunk.isEmpty())
            fullChunk = statement();
        auto rs = con.open(count == Chunk ? fullChunk : statement(), CursorType::ForwardOnly, LockType::ReadOnly, ids);
        for (; !rs->eof(); rs->moveNext())
            m_costs.insert(rs->field(0).toInt(), convert::toDouble(rs->field(1)) * (1 + m_shopPercent / 100));
        rs->close();
    }
}

double ClearingReasonsPanel::costOf(qint32 itemId, const Line &line, double qty)
{
    // The stored unit cost holds only while the quantity still matches the valued quantity within
    // 0.0005. With a valued quantity of 2.000, a quantity of 2.0004 keeps the stored cost, while
    // 2.5 takes the current cost.
    if (line.unitCost && std::abs(line.valuedQty - qty) < 0.0005)
        return *line.unitCost;
    return m_costs.value(itemId);
}

ClearingReasonsPanel::RowValue ClearingReasonsPanel::rowValue(int item, qint32 itemId)
{
    RowValue row;
    const auto it = m_lines.constFind(keyOf(itemId, cellId(m_list, item, PanelShipmentColumn)));
    // A row without a stored line takes a default Line, with no reason and no stored cost.
    if (it != m_lines.cend())
        row.line = *it;
    const double qty = convert::val(m_list.subItemText(item, PanelWriteOffColumn));
    row.amount = costOf(itemId, row.line, qty) * qty;
    return row;
}

void ClearingReasonsPanel::refreshRows(int first, int last)
{
    // The flag is set before any cell is written, so the dataChanged those writes raise is ignored
    // rather than re-entering here.
    if (m_updating)
        return;
    m_updating = true;
    // A pass over every row adds the total up on the way (rowValue, as refreshTotal does),
    // instead of going through the rows a second time.
    std::optional<double> wholeTotal;
    try {
        last = std::min(last, m_list.itemCount());
        // Only a pass over every row yields the total directly; a partial pass recounts through
        // refreshTotal after the flag is cleared.
        const bool whole = first == 1 && last == m_list.itemCount();
        double total = 0;
        QList<qint32> items;
        items.reserve(std::max(0, last - first + 1));
        for (int i = first; i <= last; ++i)
            items.append(cellId(m_list, i, PanelItemColumn));
        readCosts(items);
        const std::optional<qint32> clearingReason = this->clearingReason();
        ValueTexts valueTexts([](double amount) { return QString::number(amount, 'f', 2); });
        ListView::ChangeBatch batch(m_list); // told once, while this panel still ignores it
        for (int i = first; i <= last; ++i) {
            const RowValue row = rowValue(i, items[i - first]);
            // A line's own reason comes before the clearing's reason; when neither is set, the
            // none text is shown.
            const QString reason = reasonText(row.line.reasonId ? row.line.reasonId : clearingReason);
            total += row.amount;
            const QString &value = valueTexts.text(row.amount);
            // Only cells whose text differs are written, so unchanged rows raise no change.
            if (m_list.subItemText(i, ReasonColumn) != reason)
                m_list.setSubItem(i, ReasonColumn, reason);
            if (m_list.subItemText(i, ValueColumn) != value)
                m_list.setSubItem(i, ValueColumn, value);
        }
        if (whole)
            wholeTotal = total;
    } catch (const ModuleError &e) {
        fnReportError(u"frmDamageClearing"_s, u"ReasonsRefresh"_s, e);
    }
    m_updating = false;
    if (wholeTotal)
        showTotal(*wholeTotal);
    else
        refreshTotal();
}

void ClearingReasonsPanel::refreshTotal()
{
    // Summed unrounded, as the analysis sums the stored lines.
    double total = 0;
    // Recomputes every row and sums the unrounded amounts.
    for (int i = 1; i <= m_list.itemCount(); ++i)
        total += rowValue(i, cellId(m_list, i, PanelItemColumn)).amount;
    showTotal(total);
}

void ClearingReasonsPanel::showTotal(double total)
{
    m_total = total;
    // The total is kept unrounded in m_total; only the label shows two decimals.
    m_lblClearingValue->setText(u"Value: "_s + QString::number(total, 'f', 2));
}

analysis::ClearingReasons ClearingReasonsPanel::reasonsFor(const QList<ClearingLine> &lines) const
{
    analysis::ClearingReasons result;
    // Id 0 leaves reasonId unset.
    if (const int id = m_cboClearingReason->currentData().toInt())
        result.reasonId = id;
    result.note = m_txtReasonNote->text();
    result.lines.reserve(lines.size());
    for (const ClearingLine &drafted : lines) {
        analysis::LineReason l;
        l.itemId = drafted.itemId;
        l.shipmentId = drafted.shipmentId;
        l.itemText = drafted.description;
        l.writeOffQty = drafted.writeOff;
        const auto it = m_lines.constFind(keyOf(l.itemId, l.shipmentId));
        // A drafted line with no entry in m_lines goes out without a reason, note or stored cost.
        if (it != m_lines.cend()) {
            l.reasonId = it->reasonId;
            l.note = it->note;
            l.unitCost = it->unitCost;
            l.valuedQty = it->valuedQty;
        }
        result.lines.append(std::move(l));
    }
    return result;
}

std::optional<analysis::ClearingReasons> ClearingReasonsPanel::confirmedReasons(const QList<ClearingLine> &lines)
{
    ModuleContext &context = moduleContext();
    analysis::ClearingReasons reasons = reasonsFor(lines);
    const QString problem = analysis::checkNotes(context.connection(), context.intCompanyID, reasons);
    // An empty problem text means the notes pass; otherwise the message is shown and nothing is
    // returned.
    if (problem.isEmpty())
        return reasons;
    MsgBox(problem, vbOKOnly + vbInformation, context.strMsgboxCaption);
    return std::nullopt;
}

void ClearingReasonsPanel::save(Connection &connection, qint32 clearingId,
                                const analysis::ClearingReasons &reasons) const
{
    ModuleContext &context = moduleContext();
    // The company and shop come from the module context, while the connection comes from the
    // caller.
    analysis::saveClearingReasons(connection, context.intCompanyID, clearingId, context.intShopID, reasons);
}

analysis::LineReasonChoice ClearingReasonsPanel::lineReasonChoice(int item)
{
    analysis::LineReasonChoice choice;
    // An item out of range gets an empty choice, and lineAt is never reached for it.
    if (item < 1 || item > m_list.itemCount())
        return choice;
    const Line line = lineAt(item);
    // The none entry names the clearing's current reason, as in "(the clearing's: …)"; a retired
    // reason is kept only when this line already has it.
    choice.choices = reasonChoices(u"(the clearing's: %1)"_s.arg(reasonText(clearingReason())), line.reasonId);
    choice.reasonId = line.reasonId.value_or(0);
    choice.note = line.note;
    return choice;
}

void ClearingReasonsPanel::setLineReason(int item, qint32 reasonId, const QString &note)
{
    if (item < 1 || item > m_list.itemCount())
        return;
    Line &line = lineAt(item);
    // Id 0 clears the line's own reason, so the clearing's reason applies to it again. Only this
    // row is then refreshed before changed is emitted.
    line.reasonId = reasonId ? std::optional<qint32>(reasonId) : std::nullopt;
    line.note = note;
    refreshRows(item, item);
    emit changed();
}

} // namespace dmgclr
