#include "lossviews/ClearingReasonsPanel.h"

#include "analysis/DamageReasons.h"
#include "browse/FrmMaster.h"
#include "browse/frmcancelreason.h"
#include "editor/frmDamageClearing.h"
#include "editor/frmWriteOff.h"
#include "printing/frmPrint.h"
#include "base/Convert.h"
#include "platform/ListView.h"
#include "base/MsgBox.h"
#include "database/Database.h"
#include "services/ModuleContext.h"
#include "services/ReportError.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace dmgclr {

namespace {

constexpr int DescriptionColumn = 2;
constexpr int WriteOffColumn = 4;
constexpr int ShipmentColumn = 5;
constexpr int ItemColumn = 6;

quint64 keyOf(qint32 item, qint32 shipment)
{
    return (quint64(quint32(item)) << 32) | quint32(shipment);
}

qint32 cellId(const ListView &list, int item, int column)
{
    return qint32(convert::val(list.subItem(item, column)));
}

// The layout that holds `widget`, searched from `layout` down.
QBoxLayout *rowOf(QLayout *layout, QWidget *widget)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return qobject_cast<QBoxLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout *found = rowOf(layout->itemAt(i)->layout(), widget))
            return found;
    }
    return nullptr;
}

} // namespace

ClearingReasonsPanel::ClearingReasonsPanel(QDialog *editor, ListView &list)
    : QObject(editor), m_editor(editor), m_list(list)
{
    setObjectName(u"ClearingReasonsPanel"_s);
    m_list.addColumnHeader(u"Reason"_s, 1800, ListView::AlignLeft);
    m_list.addColumnHeader(u"Value"_s, 1240, ListView::AlignRight);

    auto *label = new QLabel(u"Reason:"_s, editor);
    m_cboClearingReason = new QComboBox(editor);
    m_cboClearingReason->setObjectName(u"cboClearingReason"_s);
    m_cboClearingReason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_txtReasonNote = new QLineEdit(editor);
    m_txtReasonNote->setObjectName(u"txtReasonNote"_s);
    m_txtReasonNote->setMaxLength(200);
    m_txtReasonNote->setPlaceholderText(u"Note"_s);
    m_txtReasonNote->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_lblClearingValue = new QLabel(editor);
    m_lblClearingValue->setObjectName(u"lblClearingValue"_s);
    m_lblClearingValue->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    QPushButton *cancel = editor->findChild<QPushButton *>(u"cmdCancel"_s);
    QPushButton *ok = editor->findChild<QPushButton *>(u"cmdOk"_s);
    if (QBoxLayout *row = ok ? rowOf(editor->layout(), ok) : nullptr) {
        int at = 0;
        for (QWidget *w : std::initializer_list<QWidget *>{label, m_cboClearingReason, m_txtReasonNote, m_lblClearingValue})
            row->insertWidget(at++, w, w == label ? 0 : 2);
    }
    if (cancel) {
        QWidget::setTabOrder(cancel, m_cboClearingReason);
        QWidget::setTabOrder(m_cboClearingReason, m_txtReasonNote);
    }

    connect(m_cboClearingReason, &QComboBox::activated, this, [this] {
        refreshRows(1, m_list.itemCount());
        markChanged();
    });
    connect(&m_list, &QAbstractItemModel::modelReset, this, [this] { refreshRows(1, m_list.itemCount()); });
    connect(&m_list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { refreshRows(first + 1, last + 1); });
    connect(&m_list, &QAbstractItemModel::rowsRemoved, this, [this] { refreshTotal(); });
    connect(&m_list, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                // Only the texts of the item, shipment and write-off columns change a value.
                if (m_updating || !from.isValid() || !to.isValid()
                    || (!roles.isEmpty() && !roles.contains(Qt::DisplayRole)))
                    return;
                const auto within = [&](int column) { return from.column() <= column && column <= to.column(); };
                if (within(WriteOffColumn) || within(ShipmentColumn) || within(ItemColumn))
                    refreshRows(from.row() + 1, to.row() + 1);
            });
}

ClearingReasonsPanel *ClearingReasonsPanel::of(QObject *editor)
{
    return editor ? editor->findChild<ClearingReasonsPanel *>(u"ClearingReasonsPanel"_s, Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ClearingReasonsPanel::load(qint32 clearingId)
{
    ModuleContext &context = moduleContext();
    Connection &con = context.connection();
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
    fillReasonChoices(m_cboClearingReason, analysis::notGivenText(), clearingReason);
    m_txtReasonNote->setText(clearingNote);
    refreshRows(1, m_list.itemCount());
}

void ClearingReasonsPanel::fillReasonChoices(QComboBox *combo, const QString &noneText, std::optional<qint32> keep) const
{
    combo->clear();
    combo->addItem(noneText, 0);
    QList<analysis::DamageReason> reasons = m_reasons.values();
    std::sort(reasons.begin(), reasons.end(),
              [](const auto &a, const auto &b) { return a.text.compare(b.text, Qt::CaseInsensitive) < 0; });
    for (const analysis::DamageReason &r : reasons) {
        // Retired reasons are offered only where they are already chosen.
        if (!r.retired || (keep && *keep == r.id))
            combo->addItem(r.retired ? r.text + u" (retired)"_s : r.text, r.id);
    }
    const int at = keep ? combo->findData(*keep) : 0;
    combo->setCurrentIndex(at < 0 ? 0 : at);
}

QString ClearingReasonsPanel::reasonText(std::optional<qint32> id) const
{
    if (!id)
        return analysis::notGivenText();
    const auto it = m_reasons.constFind(*id);
    return it == m_reasons.cend() ? analysis::notGivenText() : it->text;
}

ClearingReasonsPanel::Line &ClearingReasonsPanel::lineAt(int item)
{
    return m_lines[keyOf(cellId(m_list, item, ItemColumn), cellId(m_list, item, ShipmentColumn))];
}

void ClearingReasonsPanel::readCosts(const QList<qint32> &items)
{
    ModuleContext &context = moduleContext();
    Connection &con = context.connection();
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
            m_costs.insert(id, 0.0);
            missing.append(id);
        }
    }
    // The ids travel as parameters: every full chunk runs the same statement, translated and
    // prepared once.
    constexpr qsizetype Chunk = 500;
    QString fullChunk;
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
    if (line.unitCost && std::abs(line.valuedQty - qty) < 0.0005)
        return *line.unitCost;
    return m_costs.value(itemId);
}

void ClearingReasonsPanel::refreshRows(int first, int last)
{
    if (m_updating)
        return;
    m_updating = true;
    // A pass over every row adds the total up on the way, in the same order and terms as
    // refreshTotal does, instead of going through the rows a second time.
    std::optional<double> wholeTotal;
    try {
        last = std::min(last, m_list.itemCount());
        const bool whole = first == 1 && last == m_list.itemCount();
        double total = 0;
        QList<qint32> items;
        for (int i = first; i <= last; ++i)
            items.append(cellId(m_list, i, ItemColumn));
        readCosts(items);
        const std::optional<qint32> clearingReason =
            m_cboClearingReason->currentData().toInt() ? std::optional<qint32>(m_cboClearingReason->currentData().toInt())
                                                       : std::nullopt;
        ListView::ChangeBatch batch(m_list); // told once, while this panel still ignores it
        for (int i = first; i <= last; ++i) {
            const qint32 itemId = cellId(m_list, i, ItemColumn);
            const auto it = m_lines.constFind(keyOf(itemId, cellId(m_list, i, ShipmentColumn)));
            const Line line = it == m_lines.cend() ? Line() : *it;
            const double qty = convert::val(m_list.subItem(i, WriteOffColumn));
            const QString reason = reasonText(line.reasonId ? line.reasonId : clearingReason);
            const double amount = costOf(itemId, line, qty) * qty;
            total += amount;
            const QString value = QString::number(amount, 'f', 2);
            if (m_list.subItem(i, ReasonColumn) != reason)
                m_list.setSubItem(i, ReasonColumn, reason);
            if (m_list.subItem(i, ValueColumn) != value)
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
    for (int i = 1; i <= m_list.itemCount(); ++i) {
        const qint32 itemId = cellId(m_list, i, ItemColumn);
        const auto it = m_lines.constFind(keyOf(itemId, cellId(m_list, i, ShipmentColumn)));
        const double qty = convert::val(m_list.subItem(i, WriteOffColumn));
        total += costOf(itemId, it == m_lines.cend() ? Line() : *it, qty) * qty;
    }
    showTotal(total);
}

void ClearingReasonsPanel::showTotal(double total)
{
    m_total = total;
    m_lblClearingValue->setText(u"Value: "_s + QString::number(total, 'f', 2));
}

void ClearingReasonsPanel::markChanged()
{
    if (auto *editor = qobject_cast<frmDamageClearing *>(m_editor))
        editor->blnItemChange = true;
}

analysis::ClearingReasons ClearingReasonsPanel::current() const
{
    analysis::ClearingReasons result;
    if (const int id = m_cboClearingReason->currentData().toInt())
        result.reasonId = id;
    result.note = m_txtReasonNote->text();
    for (int i = 1; i <= m_list.itemCount(); ++i) {
        analysis::LineReason l;
        l.itemId = cellId(m_list, i, ItemColumn);
        l.shipmentId = cellId(m_list, i, ShipmentColumn);
        l.itemText = m_list.subItem(i, DescriptionColumn);
        l.writeOffQty = convert::val(m_list.subItem(i, WriteOffColumn));
        const auto it = m_lines.constFind(keyOf(l.itemId, l.shipmentId));
        if (it != m_lines.cend()) {
            l.reasonId = it->reasonId;
            l.note = it->note;
            l.unitCost = it->unitCost;
            l.valuedQty = it->valuedQty;
        }
        result.lines.append(l);
    }
    return result;
}

bool ClearingReasonsPanel::confirmNotes()
{
    ModuleContext &context = moduleContext();
    const QString problem = analysis::checkNotes(context.connection(), context.intCompanyID, current());
    if (problem.isEmpty())
        return true;
    MsgBox(problem, vbOKOnly + vbInformation, context.strMsgboxCaption);
    return false;
}

void ClearingReasonsPanel::save(Connection &connection, qint32 clearingId)
{
    ModuleContext &context = moduleContext();
    analysis::saveClearingReasons(connection, context.intCompanyID, clearingId, context.intShopID, current());
}

void ClearingReasonsPanel::attachLineChooser(QDialog *writeOff)
{
    ClearingReasonsPanel *panel = this;
    auto *fields = writeOff->findChild<QGridLayout *>(u"layoutFields"_s);
    QPushButton *cancel = writeOff->findChild<QPushButton *>(u"cmdCancel"_s);
    if (!panel || !fields)
        return;

    auto *combo = new QComboBox(writeOff);
    combo->setObjectName(u"cboLineReason"_s);
    auto *note = new QLineEdit(writeOff);
    note->setObjectName(u"txtLineNote"_s);
    note->setMaxLength(200);
    const int row = fields->rowCount();
    fields->addWidget(new QLabel(u"Reason :"_s, writeOff), row, 0);
    fields->addWidget(combo, row, 1, 1, 2);
    fields->addWidget(new QLabel(u"Note :"_s, writeOff), row + 1, 0);
    fields->addWidget(note, row + 1, 1, 1, 2);
    if (cancel) {
        QWidget::setTabOrder(cancel, combo);
        QWidget::setTabOrder(combo, note);
    }

    // Shows the selected line's own reason ("the clearing's" when it has none).
    auto show = [panel, combo, note] {
        const int item = panel->m_list.selectedIndex();
        if (item < 1)
            return;
        const Line line = panel->lineAt(item);
        panel->fillReasonChoices(combo, u"(the clearing's: %1)"_s.arg(panel->reasonText(
                                            panel->m_cboClearingReason->currentData().toInt()
                                                ? std::optional<qint32>(panel->m_cboClearingReason->currentData().toInt())
                                                : std::nullopt)),
                                 line.reasonId);
        note->setText(line.note);
    };
    show();
    connect(&panel->m_list, &ListView::selectedIndexChanged, combo, show);
    auto apply = [panel, combo, note] {
        const int item = panel->m_list.selectedIndex();
        if (item < 1)
            return;
        Line &line = panel->lineAt(item);
        const int id = combo->currentData().toInt();
        line.reasonId = id ? std::optional<qint32>(id) : std::nullopt;
        line.note = note->text();
        panel->refreshRows(item, item);
        panel->markChanged();
    };
    connect(combo, &QComboBox::activated, panel, apply);
    connect(note, &QLineEdit::textEdited, panel, apply);
}

} // namespace dmgclr
