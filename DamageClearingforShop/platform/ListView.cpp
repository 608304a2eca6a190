/*
 * Implements the list view as a Qt table model. Headers and items live in the Impl, and the
 * 1-based public positions become 0-based model rows and columns. Setters first validate through
 * Impl's check helpers, which throw ModuleError, then change the data and emit the matching model
 * signals so attached views stay in step. Cell edits go through cellChanged: it either emits at
 * once or, while a ChangeBatch is open, widens a pending rectangle that tellPendingChanges later
 * emits. Each change to the rows themselves flushes that rectangle first, so the pending indexes
 * still name the rows they were recorded against.
 */
#include "platform/ListView.h"

#include "base/ModuleError.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace dmgclr {

namespace {

// The one error source shared by both raisers below.
const QString ListSource = QStringLiteral("MSComctlLib.ListView");

[[noreturn]] void raiseIndexOutOfBounds()
{
    throw ModuleError(35600, ListSource, QStringLiteral("Index out of bounds"));
}

[[noreturn]] void raiseInvalidListValue()
{
    throw ModuleError(380, ListSource, QStringLiteral("Invalid property value"));
}

struct ColumnHeader {
    QString text;
    int width = 0;
    // Holds one of the ColumnAlignment values, already checked by checkAlignment.
    int alignment = ListView::AlignLeft;
};

// One item: cells[0] is the item text, cells[j] sub-item j; missing cells are empty.
// Tooltips are stored only once a cell of the item has one.
struct ListItem {
    QStringList cells;
    // Indexed like cells and grown separately by setCellOf, so it is often shorter than cells.
    QStringList toolTips;
};

// Any value other than right or centre falls back to left, and the text is always centred
// vertically.
Qt::Alignment toQtAlignment(int alignment)
{
    switch (alignment) {
    case ListView::AlignRight: return Qt::AlignRight | Qt::AlignVCenter;
    case ListView::AlignCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A column past the stored cells reads as empty, so short rows need no padding.
QString cellOf(const QStringList &cells, int column)
{
    return column < cells.size() ? cells.at(column) : QString();
}

// Empty text past the end leaves the list short rather than padding it. With cells {"A"}, setting
// column 3 to "x" gives {"A","","","x"}, while setting it to "" leaves {"A"}. Empty text inside
// the range is stored and does not shrink the list.
void setCellOf(QStringList &cells, int column, const QString &text)
{
    if (cells.size() <= column) {
        if (text.isEmpty())
            return;
        cells.resize(column + 1);
    }
    cells[column] = text;
}

} // namespace

struct ListView::Impl {
    std::vector<ColumnHeader> headers;
    std::vector<ListItem> items;
    int selected = 0;  // 1-based, 0 none
    int sortKey = 0;
    bool sorted = false;
    bool enabled = true;
    // Open change batches, and the rows and columns (0-based) changed under them.
    int batches = 0;
    // firstRow below 0 means nothing is pending; the other three bounds are always set and cleared
    // together with it.
    int firstRow = -1;
    int lastRow = -1;
    int firstColumn = -1;
    int lastColumn = -1;

    int itemCount() const { return int(items.size()); }

    void checkHeader(int position) const
    {
        if (position < 1 || position > int(headers.size()))
            raiseIndexOutOfBounds();
    }
    void checkItem(int item) const
    {
        if (item < 1 || item > itemCount())
            raiseIndexOutOfBounds();
    }
    // Cell columns: 0 is the item text; sub-items run to the last column header.
    void checkColumn(int column, bool subItemOnly) const
    {
        // With no headers, any column at or above the lower bound is accepted. With 3 headers,
        // columns 0..2 pass, which means sub-items 1 and 2.
        if (column < (subItemOnly ? 1 : 0) || (!headers.empty() && column >= int(headers.size())))
            raiseInvalidListValue();
    }
    static void checkAlignment(int position, int alignment)
    {
        if (alignment < AlignLeft || alignment > AlignCenter)
            raiseInvalidListValue();
        // The first column accepts only left alignment.
        if (position == 1 && alignment != AlignLeft)
            raiseInvalidListValue();
    }
};

ListView::ListView(QObject *parent) : QAbstractTableModel(parent), d(std::make_unique<Impl>()) {}

ListView::~ListView() = default;

// --- column headers -----------------------------------------------------------------------

int ListView::columnHeaderCount() const
{
    return int(d->headers.size());
}

void ListView::addColumnHeader(const QString &text, int widthTwips, int alignment)
{
    // The new header takes position count+1, so the first header ever added must be AlignLeft.
    const int position = columnHeaderCount() + 1;
    Impl::checkAlignment(position, alignment);
    if (widthTwips < 0)
        raiseInvalidListValue();
    // The insert brackets the push, so views learn of the new model column at position-1.
    beginInsertColumns({}, position - 1, position - 1);
    d->headers.push_back({text, widthTwips, alignment});
    endInsertColumns();
    // Widths and alignments reach the views only through this signal, besides the model signals.
    emit columnLayoutChanged();
}

QString ListView::columnHeaderText(int position) const
{
    d->checkHeader(position);
    return d->headers[size_t(position - 1)].text;
}

void ListView::setColumnHeaderText(int position, const QString &text)
{
    d->checkHeader(position);
    d->headers[size_t(position - 1)].text = text;
    emit headerDataChanged(Qt::Horizontal, position - 1, position - 1);
}

int ListView::columnWidth(int position) const
{
    d->checkHeader(position);
    return d->headers[size_t(position - 1)].width;
}

void ListView::setColumnWidth(int position, int widthTwips)
{
    d->checkHeader(position);
    if (widthTwips < 0)
        raiseInvalidListValue();
    d->headers[size_t(position - 1)].width = widthTwips;
    // Width appears in neither data nor headerData, so this signal is its only notice.
    emit columnLayoutChanged();
}

int ListView::columnAlignment(int position) const
{
    d->checkHeader(position);
    return d->headers[size_t(position - 1)].alignment;
}

void ListView::setColumnAlignment(int position, int alignment)
{
    d->checkHeader(position);
    Impl::checkAlignment(position, alignment);
    d->headers[size_t(position - 1)].alignment = alignment;
    emit columnLayoutChanged();
    emit headerDataChanged(Qt::Horizontal, position - 1, position - 1);
    // Alignment is served per cell through TextAlignmentRole, so the whole column is reported. An
    // empty list is skipped because index(-1, ...) would be invalid.
    if (!d->items.empty())
        emit dataChanged(index(0, position - 1), index(rowCount() - 1, position - 1), {Qt::TextAlignmentRole});
}

// --- items --------------------------------------------------------------------------------

int ListView::itemCount() const
{
    return d->itemCount();
}

int ListView::addItem(const QString &text)
{
    appendItem(QStringList{text});
    // Items are only ever appended, so the new count is the new item's position.
    return itemCount();
}

void ListView::appendItem(QStringList cellsFromColumn0)
{
    QList<QStringList> one;
    one.append(std::move(cellsFromColumn0));
    appendItems(std::move(one));
}

void ListView::appendItems(QList<QStringList> items)
{
    // Returning early keeps beginInsertRows from being called with last below first.
    if (items.isEmpty())
        return;
    const int columns = columnHeaderCount();
    for (const QStringList &cells : items) {
        // Every row is checked before anything changes, so one bad row leaves the list untouched.
        // A row may hold as many cells as there are headers; with no headers, any length passes.
        if (columns > 0 && cells.size() > columns)
            raiseInvalidListValue();
    }
    const int old = itemCount();
    tellPendingChanges();
    beginInsertRows({}, old, old + int(items.size()) - 1);
    const size_t needed = d->items.size() + size_t(items.size());
    if (d->items.capacity() < needed)  // grow geometrically: item-by-item appends stay linear
        d->items.reserve(std::max(needed, d->items.capacity() * 2));
    for (QStringList &cells : items)
        d->items.push_back({std::move(cells), {}});
    endInsertRows();
}

QString ListView::itemText(int item) const
{
    d->checkItem(item);
    return cellOf(d->items[size_t(item - 1)].cells, 0);
}

void ListView::setItemText(int item, const QString &text)
{
    d->checkItem(item);
    setCellOf(d->items[size_t(item - 1)].cells, 0, text);
    cellChanged(item - 1, 0);
}

QString ListView::subItem(int item, int column) const
{
    // Returns a copy of the text that subItemText answers by reference.
    return subItemText(item, column);
}

const QString &ListView::subItemText(int item, int column) const
{
    d->checkItem(item);
    d->checkColumn(column, true);
    // A function-local static, so a missing cell can still be answered by reference.
    static const QString missing;
    const QStringList &cells = d->items[size_t(item - 1)].cells;
    return column < cells.size() ? cells.at(column) : missing;
}

void ListView::setSubItem(int item, int column, const QString &text)
{
    d->checkItem(item);
    d->checkColumn(column, true);
    setCellOf(d->items[size_t(item - 1)].cells, column, text);
    // Without headers, columnCount is 0: the text is stored, but no model cell exists to report.
    if (column < columnCount())
        cellChanged(item - 1, column);
}

void ListView::cellChanged(int row, int column)
{
    // Outside any batch, the one changed cell is reported at once.
    if (d->batches == 0) {
        const QModelIndex at = index(row, column);
        emit dataChanged(at, at);
        return;
    }
    // The first change inside a batch sets the rectangle to that single cell.
    if (d->firstRow < 0) {
        d->firstRow = d->lastRow = row;
        d->firstColumn = d->lastColumn = column;
        return;
    }
    // Later changes widen the bounding rectangle. Cells (2,1) and (5,0) give rows 2..5 and columns
    // 0..1, which includes unchanged cells inside it.
    d->firstRow = std::min(d->firstRow, row);
    d->lastRow = std::max(d->lastRow, row);
    d->firstColumn = std::min(d->firstColumn, column);
    d->lastColumn = std::max(d->lastColumn, column);
}

void ListView::tellPendingChanges()
{
    if (d->firstRow < 0)
        return;
    const int firstRow = d->firstRow;
    // Bounds are clamped to the current model, and nothing is emitted if the rectangle comes out
    // empty.
    const int lastRow = std::min(d->lastRow, rowCount() - 1);
    const int firstColumn = d->firstColumn;
    const int lastColumn = std::min(d->lastColumn, columnCount() - 1);
    // Cleared before the signal, so listeners find nothing pending.
    d->firstRow = d->lastRow = d->firstColumn = d->lastColumn = -1;
    if (firstRow <= lastRow && firstColumn <= lastColumn)
        emit dataChanged(index(firstRow, firstColumn), index(lastRow, lastColumn));
}

ListView::ChangeBatch::ChangeBatch(ListView &list) : m_list(list)
{
    ++m_list.d->batches;
}

ListView::ChangeBatch::~ChangeBatch()
{
    // Only the outermost batch flushes when it ends.
    if (--m_list.d->batches == 0)
        m_list.tellPendingChanges();
}

void ListView::removeItem(int item)
{
    d->checkItem(item);
    const int before = d->selected;
    tellPendingChanges();
    beginRemoveRows({}, item - 1, item - 1);
    d->items.erase(d->items.begin() + (item - 1));
    if (before == item)
        d->selected = std::min(item, itemCount());
    else if (before > item)
        d->selected = before - 1;
    endRemoveRows();
    // The signal also fires when the number stays the same but names another item. With item 2
    // selected, removing item 2 keeps 2, yet a different item now holds it.
    if (d->selected != before || before == item)
        emit selectedIndexChanged();
}

void ListView::removeSelectedItem()
{
    if (d->selected > 0)
        removeItem(d->selected);
}

void ListView::clear()
{
    if (d->items.empty())
        return;
    const bool hadSelection = d->selected != 0;
    // The pending rectangle is dropped, not emitted, because the reset makes views read everything
    // again.
    d->firstRow = d->lastRow = d->firstColumn = d->lastColumn = -1; // every row goes
    beginResetModel();
    d->items.clear();
    d->selected = 0;
    endResetModel();
    if (hadSelection)
        emit selectedIndexChanged();
}

// --- selection ----------------------------------------------------------------------------

int ListView::selectedIndex() const
{
    return d->selected;
}

void ListView::setSelectedIndex(int item)
{
    // 0 clears without a range check; any other value must name an item.
    if (item != 0)
        d->checkItem(item);
    if (item == d->selected)
        return;
    d->selected = item;
    emit selectedIndexChanged();
}

// --- tooltips -----------------------------------------------------------------------------

QString ListView::toolTip(int item, int column) const
{
    d->checkItem(item);
    d->checkColumn(column, false);
    return cellOf(d->items[size_t(item - 1)].toolTips, column);
}

void ListView::setToolTip(int item, int column, const QString &text)
{
    d->checkItem(item);
    d->checkColumn(column, false);
    setCellOf(d->items[size_t(item - 1)].toolTips, column, text);
}

// --- sorting ------------------------------------------------------------------------------

int ListView::sortKey() const
{
    return d->sortKey;
}

void ListView::setSortKey(int column)
{
    // The same bounds as checkColumn with column 0 allowed.
    if (column < 0 || (!d->headers.empty() && column >= columnHeaderCount()))
        raiseInvalidListValue();
    d->sortKey = column;
    // While sorting is on, a new key re-sorts at once.
    if (d->sorted)
        setSorted(true);
}

bool ListView::sorted() const
{
    return d->sorted;
}

void ListView::setSorted(bool sorted)
{
    d->sorted = sorted;
    // Switching off, or a list of fewer than 2 items, only sets the flag.
    if (!sorted || d->items.size() < 2)
        return;
    const int key = d->sortKey;
    const int count = itemCount();
    // Keys are read once, so the comparator does not rebuild strings on each comparison.
    std::vector<QString> keys(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        keys[size_t(i)] = cellOf(d->items[size_t(i)].cells, key);
    auto less = [&](int a, int b) {
        return keys[size_t(a)].compare(keys[size_t(b)], Qt::CaseInsensitive) < 0;
    };
    bool ordered = true;
    // If no adjacent pair is descending, it returns without any layout signals. The keys "a", "B",
    // "b" already count as ordered.
    for (int i = 1; i < count && ordered; ++i)
        ordered = !less(i, i - 1);
    if (ordered)
        return;
    // Sorting row numbers, not items, yields the permutation that persistent indexes and the
    // selection need. stable_sort keeps equal keys in their old order.
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), less);

    tellPendingChanges();
    // The model protocol wants this signal before the persistent indexes are read and remapped.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<int> newPosition(static_cast<size_t>(count));
    // newPosition inverts order. With order {2,0,1}, old row 2 goes to 0, old row 0 to 1 and old
    // row 1 to 2.
    for (int i = 0; i < count; ++i)
        newPosition[size_t(order[size_t(i)])] = i;
    std::vector<ListItem> sortedItems;
    sortedItems.reserve(size_t(count));
    for (int i : order)
        sortedItems.push_back(std::move(d->items[size_t(i)]));
    d->items = std::move(sortedItems);
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (const QModelIndex &from : persistent)
        moved.append(index(newPosition[size_t(from.row())], from.column()));
    changePersistentIndexList(persistent, moved);
    const int before = d->selected;
    if (before > 0)
        d->selected = newPosition[size_t(before - 1)] + 1;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (d->selected != before)
        emit selectedIndexChanged();
}

// --- control properties -------------------------------------------------------------------

bool ListView::enabled() const
{
    return d->enabled;
}

void ListView::setEnabled(bool enabled)
{
    if (enabled == d->enabled)
        return;
    d->enabled = enabled;
    // Views read the enabled state through flags; this signal is the only notice of the change.
    emit columnLayoutChanged();
}

void ListView::setFocus()
{
    // The model owns no widget, so it can only ask through this signal.
    emit focusRequested();
}

// --- QAbstractTableModel ------------------------------------------------------------------

int ListView::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : itemCount();
}

int ListView::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnHeaderCount();
}

QVariant ListView::data(const QModelIndex &index, int role) const
{
    // Indexes out of range answer an empty variant rather than throwing.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const ListItem &item = d->items[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellOf(item.cells, index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(toQtAlignment(d->headers[size_t(index.column())].alignment));
    case Qt::ToolTipRole: {
        const QString tip = cellOf(item.toolTips, index.column());
        // An empty tooltip answers a null variant, so no tooltip is shown.
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    default:
        return {};
    }
}

QVariant ListView::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range answer nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnHeaderCount())
        return {};
    if (role == Qt::DisplayRole)
        return d->headers[size_t(section)].text;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(toQtAlignment(d->headers[size_t(section)].alignment));
    return {};
}

Qt::ItemFlags ListView::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // When disabled, every cell is neither enabled nor selectable.
    return d->enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace dmgclr
