/*
 * Keeps a grid of text cells, fixed header rows and columns included, and offers it to views as a
 * Qt table model. The model shows only the rows below fixedRows, so model row r is grid row r +
 * fixedRows, and grid row 0 gives the horizontal header. Setters check their indices and raise
 * ModuleErrors. While redraw is on, they announce each change through the model's
 * insert/remove/reset, dataChanged and header signals. Turning redraw off opens a model reset that
 * closes when it is turned back on. The current cell, selection and top row are plain state,
 * changed through setSelection and setTopRow, and sorting reorders the data rows and moves the
 * views' persistent indexes with them.
 */
#include "platform/FlexGrid.h"
#include "platform/PlatformColor.h"

#include "base/Convert.h"
#include "base/ModuleError.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace dmgclr {

namespace {

// Every error raised in this file names this source.
const QString GridSource = QStringLiteral("MSHierarchicalFlexGrid");

[[noreturn]] void raiseSubscript()
{
    throw ModuleError(381, GridSource, QStringLiteral("Subscript out of range"));
}

[[noreturn]] void raiseInvalidRow()
{
    throw ModuleError(30009, GridSource, QStringLiteral("Invalid Row value"));
}

[[noreturn]] void raiseInvalidCol()
{
    throw ModuleError(30010, GridSource, QStringLiteral("Invalid Col value"));
}

[[noreturn]] void raiseInvalidValue()
{
    throw ModuleError(380, GridSource, QStringLiteral("Invalid property value"));
}

// One grid row. Cells past the end of `cells` are empty; colours and tooltips are stored
// only once a cell of the row has one.
struct GridRow {
    // The list may be shorter than the column count. Setting an empty text into a cell past its
    // end stores nothing.
    QStringList cells;
    // The vector is either empty or as wide as the grid was when the first colour was set, with
    // unset cells holding DefaultColor.
    std::vector<qint32> colors;
    QStringList toolTips;
};

struct Column {
    int width = FlexGrid::DefaultColWidth;
    int alignment = FlexGrid::AlignGeneral;
};

// The key of a text for the kinds that ignore case: its upper-case form. Plain ASCII (the
// usual clearing number or name) is converted without the full Unicode tables.
QString upperKey(const QString &text)
{
    // QChar and char16_t share their layout, so the cell's UTF-16 data is read directly.
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    bool ascii = true;
    bool lower = false;
    // The loop stops at the first non-ASCII character. lower records whether any a-z letter has
    // been seen.
    for (qsizetype i = 0; i < n && ascii; ++i) {
        ascii = data[i] < 0x80;
        lower = lower || (data[i] >= u'a' && data[i] <= u'z');
    }
    if (!ascii)
        return text.toUpper();
    // Nothing to convert, so the same implicitly shared string is returned.
    if (!lower)
        return text; // shares the cell's text
    QString key(n, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(key.data());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = (data[i] >= u'a' && data[i] <= u'z') ? char16_t(data[i] - 32) : data[i];
    return key;
}

// Compares the upper-case forms of two texts by character code, without building them
// when both are plain ASCII (the check whether rows are already in order).
int compareUpperInPlace(QStringView a, QStringView b)
{
    const auto ascii = [](QStringView t) {
        return std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    if (!ascii(a) || !ascii(b)) {
        // With non-ASCII text, both sides are upper-cased in full and then compared by code.
        const int c = QStringView(a.toString().toUpper()).compare(b.toString().toUpper(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t ca = a[i].unicode();
        char16_t cb = b[i].unicode();
        if (ca >= u'a' && ca <= u'z')
            ca = char16_t(ca - 32);
        if (cb >= u'a' && cb <= u'z')
            cb = char16_t(cb - 32);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter comes first: "AB" before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Texts by character code.
int compareTexts(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareNumbers(double a, double b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

double leadingNumber(const QString &text)
{
    try {
        return convert::val(text);
    } catch (const ModuleError &) {
        // When val raises, the cell sorts as an infinite number, negative when its text starts
        // with "-", positive otherwise.
        return text.trimmed().startsWith(u'-') ? -HUGE_VAL : HUGE_VAL;
    }
}

Qt::Alignment toQtAlignment(int alignment, bool number)
{
    switch (alignment) {
    case FlexGrid::AlignLeftTop: return Qt::AlignLeft | Qt::AlignTop;
    case FlexGrid::AlignLeftCenter: return Qt::AlignLeft | Qt::AlignVCenter;
    case FlexGrid::AlignLeftBottom: return Qt::AlignLeft | Qt::AlignBottom;
    case FlexGrid::AlignCenterTop: return Qt::AlignHCenter | Qt::AlignTop;
    case FlexGrid::AlignCenterCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    case FlexGrid::AlignCenterBottom: return Qt::AlignHCenter | Qt::AlignBottom;
    case FlexGrid::AlignRightTop: return Qt::AlignRight | Qt::AlignTop;
    case FlexGrid::AlignRightCenter: return Qt::AlignRight | Qt::AlignVCenter;
    case FlexGrid::AlignRightBottom: return Qt::AlignRight | Qt::AlignBottom;
    // AlignGeneral, and any value not listed above, puts numbers on the right and texts on the
    // left, vertically centred.
    default: return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
}

} // namespace

struct FlexGrid::Impl {
    // A new grid has two rows and two columns, one of each fixed, and one data cell at (1,1),
    // which is the current cell.
    std::vector<GridRow> rows = std::vector<GridRow>(2);
    std::vector<Column> columns = std::vector<Column>(2);
    int fixedRows = 1;
    int fixedCols = 1;
    int row = 1;
    int col = 1;
    int rowSel = 1;
    int colSel = 1;
    int topRow = 1;
    int sortKind = SortNone;
    // DefaultColor means no colour was set. cellForeColorAt reports it as the system window-text
    // colour.
    qint32 foreColorSel = DefaultColor;
    int width = DefaultWidth;
    QString toolTipText;
    bool enabled = true;
    bool redraw = true;

    int rowCount() const { return int(rows.size()); }
    int colCount() const { return int(columns.size()); }

    void checkCell(int r, int c) const
    {
        // Row and column are checked against the whole grid, fixed parts included.
        if (r < 0 || r >= rowCount() || c < 0 || c >= colCount())
            raiseSubscript();
    }
    void checkColumn(int c) const
    {
        if (c < 0 || c >= colCount())
            raiseSubscript();
    }

    QString cell(int r, int c) const
    {
        const QStringList &cells = rows[size_t(r)].cells;
        // A cell past the stored list reads as empty.
        return c < cells.size() ? cells.at(c) : QString();
    }
    qint32 color(int r, int c) const
    {
        const std::vector<qint32> &colors = rows[size_t(r)].colors;
        return size_t(c) < colors.size() ? colors[size_t(c)] : DefaultColor;
    }
    QString toolTip(int r, int c) const
    {
        const QStringList &tips = rows[size_t(r)].toolTips;
        return c < tips.size() ? tips.at(c) : QString();
    }
};

FlexGrid::FlexGrid(QObject *parent) : QAbstractTableModel(parent), d(std::make_unique<Impl>()) {}

FlexGrid::~FlexGrid() = default;

// --- shape --------------------------------------------------------------------------------

int FlexGrid::rows() const
{
    return d->rowCount();
}

// Rows are added or dropped at the end. When the fixed header rows shrink too, the model is reset;
// otherwise only the data rows are announced.
void FlexGrid::setRows(int rows)
{
    if (rows < 0)
        raiseInvalidValue();
    const int old = d->rowCount();
    if (rows == old)
        return;
    const int oldFixed = d->fixedRows;
    // Fixed rows cannot outnumber the rows. With one fixed row, setRows(0) makes it 0 and takes
    // the reset path.
    const int newFixed = std::min(oldFixed, rows);
    const bool notify = d->redraw;
    if (newFixed != oldFixed) {
        // The header rows themselves go: the model's shape changes as a whole.
        if (notify)
            beginResetModel();
        d->rows.resize(size_t(rows));
        d->fixedRows = newFixed;
        if (notify)
            endResetModel();
    } else if (rows > old) {
        // These are model rows. With 1 fixed and old 2, setRows(5) inserts model rows 1 to 3.
        if (notify)
            beginInsertRows({}, old - oldFixed, rows - oldFixed - 1);
        d->rows.resize(size_t(rows));
        if (notify)
            endInsertRows();
    } else {
        // With 1 fixed and old 5, setRows(2) removes model rows 1 to 3.
        if (notify)
            beginRemoveRows({}, rows - oldFixed, old - oldFixed - 1);
        d->rows.resize(size_t(rows));
        if (notify)
            endRemoveRows();
    }
    // The current and selection rows are pulled into the new range, and columns are passed on
    // unchanged. With zero rows, last is 0, which setSelection accepts.
    const int last = std::max(0, rows - 1);
    setSelection(std::min(d->row, last), d->col, std::min(d->rowSel, last), d->colSel);
    if (d->topRow > last) {
        d->topRow = last;
        emit topRowChanged();
    }
}

int FlexGrid::cols() const
{
    return d->colCount();
}

void FlexGrid::setCols(int cols)
{
    if (cols < 0)
        raiseInvalidValue();
    const int old = d->colCount();
    if (cols == old)
        return;
    const bool notify = d->redraw;
    if (cols > old) {
        if (notify)
            beginInsertColumns({}, old, cols - 1);
        d->columns.resize(size_t(cols));
        if (notify)
            endInsertColumns();
    } else {
        if (notify)
            beginRemoveColumns({}, cols, old - 1);
        d->columns.resize(size_t(cols));
        // Stored cells, colours and tooltips past the new width are dropped, so widening again
        // shows those cells empty.
        for (GridRow &r : d->rows) {
            if (r.cells.size() > cols)
                r.cells.resize(cols);
            if (r.colors.size() > size_t(cols))
                r.colors.resize(size_t(cols));
            if (r.toolTips.size() > cols)
                r.toolTips.resize(cols);
        }
        if (notify)
            endRemoveColumns();
    }
    // Fixed columns stay within the column count. The model still lists them, since columnCount
    // counts every column.
    d->fixedCols = std::min(d->fixedCols, cols);
    const int last = std::max(0, cols - 1);
    setSelection(d->row, std::min(d->col, last), d->rowSel, std::min(d->colSel, last));
    emit layoutPropertiesChanged();
}

int FlexGrid::fixedRows() const
{
    return d->fixedRows;
}

void FlexGrid::setFixedRows(int fixedRows)
{
    // As many fixed rows as there are rows is allowed, which leaves the model no rows.
    if (fixedRows < 0 || fixedRows > d->rowCount())
        raiseInvalidValue();
    if (fixedRows == d->fixedRows)
        return;
    const bool notify = d->redraw;
    // Every model row maps to another grid row now, so views are reset rather than told of single
    // rows.
    if (notify)
        beginResetModel();
    d->fixedRows = fixedRows;
    if (notify)
        endResetModel();
    // The top row moves past the header only when at least one data row exists.
    if (d->topRow < fixedRows && fixedRows < d->rowCount()) {
        d->topRow = fixedRows;
        emit topRowChanged();
    }
}

int FlexGrid::fixedCols() const
{
    return d->fixedCols;
}

void FlexGrid::setFixedCols(int fixedCols)
{
    if (fixedCols < 0 || fixedCols > d->colCount())
        raiseInvalidValue();
    d->fixedCols = fixedCols;
    emit layoutPropertiesChanged();
}

void FlexGrid::clear()
{
    // Cell texts, colours and tooltips are erased. The row and column counts, widths, alignments,
    // selection and top row stay.
    for (GridRow &r : d->rows)
        r = GridRow();
    if (d->redraw) {
        if (d->fixedRows > 0)
            emit headerDataChanged(Qt::Horizontal, 0, std::max(0, d->colCount() - 1));
        // rowCount() here is the model's count, which leaves out the fixed rows.
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

// --- cells --------------------------------------------------------------------------------

QString FlexGrid::textMatrix(int row, int col) const
{
    d->checkCell(row, col);
    return d->cell(row, col);
}

bool FlexGrid::textIs(int row, int col, QStringView text) const
{
    d->checkCell(row, col);
    const QStringList &cells = d->rows[size_t(row)].cells;
    // The comparison makes no copy. A cell past the stored list equals only an empty text.
    return col < cells.size() ? cells.at(col) == text : text.isEmpty();
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text)
{
    d->checkCell(row, col);
    QStringList &cells = d->rows[size_t(row)].cells;
    // Setting an empty text into an unstored cell changes nothing and emits nothing.
    if (cells.size() <= col) {
        if (text.isEmpty())
            return;
        cells.resize(col + 1);
    }
    cells[col] = text;
    if (!d->redraw)
        return;
    if (row < d->fixedRows) {
        // Fixed rows below row 0 are not shown anywhere, so they are not announced.
        if (row == 0)
            emit headerDataChanged(Qt::Horizontal, col, col);
    } else {
        const QModelIndex at = index(row - d->fixedRows, col);
        emit dataChanged(at, at);
    }
}

void FlexGrid::addItem(const QString &tabSeparatedCells)
{
    // Unlike appendRow, a tab inside the text splits it into two cells.
    appendRow(tabSeparatedCells.split(u'\t'));
}

void FlexGrid::appendRow(QStringList cells)
{
    QList<QStringList> one;
    one.append(std::move(cells));
    appendRows(std::move(one));
}

void FlexGrid::appendRows(QList<QStringList> rows)
{
    // An empty list adds nothing and emits nothing.
    if (rows.isEmpty())
        return;
    int widest = 0;
    for (const QStringList &r : rows)
        widest = std::max(widest, int(r.size()));
    // The columns are widened before the rows go in. setCols sends its own column notifications.
    if (widest > d->colCount())
        setCols(widest);
    const int old = d->rowCount();
    const int added = int(rows.size());
    const bool notify = d->redraw;
    // With 1 fixed row, old 3 and 2 added, model rows 2 and 3 are inserted.
    if (notify)
        beginInsertRows({}, old - d->fixedRows, old + added - d->fixedRows - 1);
    const size_t needed = size_t(old) + size_t(added);
    if (d->rows.capacity() < needed)  // grow geometrically: row-by-row appends stay linear
        d->rows.reserve(std::max(needed, d->rows.capacity() * 2));
    for (QStringList &cells : rows) {
        GridRow r;
        r.cells = std::move(cells);
        d->rows.push_back(std::move(r));
    }
    if (notify)
        endInsertRows();
}

bool FlexGrid::redraw() const
{
    return d->redraw;
}

void FlexGrid::setRedraw(bool redraw)
{
    // A repeated call does nothing, so each begin of the reset meets exactly one end.
    if (redraw == d->redraw)
        return;
    if (!redraw) {
        // While redraw is off, no single change is announced; the reset that is held open covers
        // them all.
        beginResetModel();
        d->redraw = false;
    } else {
        d->redraw = true;
        endResetModel();  // views lay out and follow the current cell again on the reset
        emit layoutPropertiesChanged();
    }
}

// --- columns ------------------------------------------------------------------------------

int FlexGrid::colWidth(int col) const
{
    d->checkColumn(col);
    return d->columns[size_t(col)].width;
}

void FlexGrid::setColWidth(int col, int twips)
{
    d->checkColumn(col);
    if (twips < -1)
        raiseInvalidValue();
    // -1 restores the default width; anything below -1 raises.
    d->columns[size_t(col)].width = twips == -1 ? DefaultColWidth : twips;
    emit layoutPropertiesChanged();
}

int FlexGrid::colAlignment(int col) const
{
    d->checkColumn(col);
    return d->columns[size_t(col)].alignment;
}

void FlexGrid::setColAlignment(int col, int alignment)
{
    d->checkColumn(col);
    // Accepted alignments run from AlignLeftTop to AlignGeneral.
    if (alignment < AlignLeftTop || alignment > AlignGeneral)
        raiseInvalidValue();
    d->columns[size_t(col)].alignment = alignment;
    emit layoutPropertiesChanged();
    // Only the alignment role of this column changes, across every data row.
    if (d->redraw && rowCount() > 0)
        emit dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::TextAlignmentRole});
}

// --- current cell and selection -----------------------------------------------------------

int FlexGrid::row() const
{
    return d->row;
}

void FlexGrid::setRow(int row)
{
    if (row < 0 || row >= d->rowCount())
        raiseInvalidRow();
    // Moving the row collapses the selection onto the new current cell; setCol does the same for
    // columns.
    setSelection(row, d->col, row, d->col);
}

int FlexGrid::col() const
{
    return d->col;
}

void FlexGrid::setCol(int col)
{
    if (col < 0 || col >= d->colCount())
        raiseInvalidCol();
    setSelection(d->row, col, d->row, col);
}

int FlexGrid::rowSel() const
{
    return d->rowSel;
}

void FlexGrid::setRowSel(int row)
{
    if (row < 0 || row >= d->rowCount())
        raiseInvalidRow();
    // The current cell stays, and only the far corner of the selection moves.
    setSelection(d->row, d->col, row, d->colSel);
}

int FlexGrid::colSel() const
{
    return d->colSel;
}

void FlexGrid::setColSel(int col)
{
    if (col < 0 || col >= d->colCount())
        raiseInvalidCol();
    setSelection(d->row, d->col, d->rowSel, col);
}

void FlexGrid::setSelection(int row, int col, int rowSel, int colSel)
{
    // At least 1 is used, so an empty grid still accepts row and column 0. setRows and setCols
    // rely on this after clamping to 0.
    const int rowLimit = std::max(1, d->rowCount());
    const int colLimit = std::max(1, d->colCount());
    if (row < 0 || row >= rowLimit || rowSel < 0 || rowSel >= rowLimit)
        raiseInvalidRow();
    if (col < 0 || col >= colLimit || colSel < 0 || colSel >= colLimit)
        raiseInvalidCol();
    // Signals go out only for what actually moved. A call that repeats the selection emits
    // nothing.
    const bool currentMoved = row != d->row || col != d->col;
    const bool selectionMoved = currentMoved || rowSel != d->rowSel || colSel != d->colSel;
    d->row = row;
    d->col = col;
    d->rowSel = rowSel;
    d->colSel = colSel;
    if (currentMoved)
        emit currentCellChanged();
    if (selectionMoved)
        emit selectionChanged();
}

int FlexGrid::topRow() const
{
    return d->topRow;
}

void FlexGrid::setTopRow(int row)
{
    if (row < 0 || row >= d->rowCount())
        raiseInvalidRow();
    // A fixed row cannot be the top row while a data row exists. The request is moved to the first
    // data row.
    if (row < d->fixedRows && d->fixedRows < d->rowCount())
        row = d->fixedRows;
    if (row == d->topRow)
        return;
    d->topRow = row;
    emit topRowChanged();
}

QString FlexGrid::text() const
{
    // The current cell's text; textMatrix raises when that cell lies outside the grid.
    return textMatrix(d->row, d->col);
}

// --- colours ------------------------------------------------------------------------------

qint32 FlexGrid::cellForeColor() const
{
    return cellForeColorAt(d->row, d->col);
}

void FlexGrid::setCellForeColor(qint32 color)
{
    setCellForeColorAt(d->row, d->col, color);
}

qint32 FlexGrid::cellForeColorAt(int row, int col) const
{
    d->checkCell(row, col);
    const qint32 color = d->color(row, col);
    // A cell without a colour reports the system window-text colour, never DefaultColor.
    return color == DefaultColor ? SystemWindowText : color;
}

void FlexGrid::setCellForeColorAt(int row, int col, qint32 color)
{
    d->checkCell(row, col);
    std::vector<qint32> &colors = d->rows[size_t(row)].colors;
    if (colors.size() <= size_t(col)) {
        // A default colour for an unstored cell changes nothing.
        if (color == DefaultColor)
            return;
        // The first real colour in a row makes the vector as wide as the grid, filled with
        // DefaultColor.
        colors.resize(size_t(d->colCount()), DefaultColor);
    }
    colors[size_t(col)] = color;
    // A fixed row keeps its colour, but the change is not announced, since the model does not show
    // that row.
    if (d->redraw && row >= d->fixedRows) {
        const QModelIndex at = index(row - d->fixedRows, col);
        emit dataChanged(at, at, {Qt::ForegroundRole, CellColorRole});
    }
}

qint32 FlexGrid::foreColorSel() const
{
    return d->foreColorSel;
}

void FlexGrid::setForeColorSel(qint32 color)
{
    if (color == d->foreColorSel)
        return;
    d->foreColorSel = color;
    emit layoutPropertiesChanged();
}

// --- sorting ------------------------------------------------------------------------------

int FlexGrid::sort() const
{
    return d->sortKind;
}

void FlexGrid::setSort(int sortKind)
{
    // The kind is kept even when nothing gets sorted, and a later call with the same kind sorts
    // again.
    if (sortKind < SortNone || sortKind > SortStringDescending)
        raiseInvalidValue();
    d->sortKind = sortKind;
    const int first = d->fixedRows;
    const int count = d->rowCount() - first;
    if (sortKind == SortNone || count < 2 || d->colCount() == 0)
        return;
    // The key columns run from col to colSel in either direction. With col 3 and colSel 1, columns
    // 1, 2 and 3 are compared in that order.
    const int c1 = std::min(d->col, d->colSel);
    const int c2 = std::max(d->col, d->colSel);
    const int keyCount = c2 - c1 + 1;

    // Numbers are read once per row and key column; texts are compared in place.
    const bool generic = sortKind == SortGenericAscending || sortKind == SortGenericDescending;
    const bool numeric = sortKind == SortNumericAscending || sortKind == SortNumericDescending;
    std::vector<double> numbers;
    std::vector<char> isNumber;
    if (generic || numeric) {
        // The arrays are flat, indexed row * keyCount + key.
        numbers.resize(size_t(count) * size_t(keyCount));
        if (generic)
            isNumber.resize(numbers.size());
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < keyCount; ++k) {
                const size_t at = size_t(i) * size_t(keyCount) + size_t(k);
                const QString cell = d->cell(first + i, c1 + k);
                if (generic) {
                    double value = 0;
                    // Generic kinds note which cells read in full as numbers and keep their
                    // values.
                    isNumber[at] = convert::tryParseNumber(cell, &value);
                    numbers[at] = value;
                } else {
                    // Numeric kinds compare leading numbers, so a text without a number counts as
                    // 0.
                    numbers[at] = leadingNumber(cell);
                }
            }
        }
    }
    // An even kind sorts in descending order; the ascending result is negated.
    const bool descending = sortKind % 2 == 0;
    // Texts are compared on keys made once per row and key column: the upper-case form for
    // the kinds that ignore case (so the order agrees with an upper-case text comparison),
    // the text itself otherwise. A sort of many rows then costs one key per row, not two
    // case conversions per comparison.
    const bool noCase = sortKind == SortStringNoCaseAscending || sortKind == SortStringNoCaseDescending;

    // Rows already in order stay as they are (the search sorts on every keystroke); the
    // check compares the cells in place, without making keys.
    const auto cellAt = [&](int i, int c) -> QStringView {
        const GridRow &r = d->rows[size_t(first + i)];
        return c < r.cells.size() ? QStringView(r.cells.at(c)) : QStringView();
    };
    const auto compareInPlace = [&](int i, int j) -> int {
        for (int k = 0; k < keyCount; ++k) {
            int result = 0;
            const size_t ai = size_t(i) * size_t(keyCount) + size_t(k);
            const size_t bi = size_t(j) * size_t(keyCount) + size_t(k);
            if (numeric) {
                result = compareNumbers(numbers[ai], numbers[bi]);
            } else if (generic && (isNumber[ai] || isNumber[bi])) {
                // In generic kinds, numbers come before texts in ascending order, and descending
                // reverses that too.
                result = isNumber[ai] && isNumber[bi] ? compareNumbers(numbers[ai], numbers[bi]) : (isNumber[ai] ? -1 : 1);
            } else if (noCase) {
                result = compareUpperInPlace(cellAt(i, c1 + k), cellAt(j, c1 + k));
            } else {
                const int c = cellAt(i, c1 + k).compare(cellAt(j, c1 + k), Qt::CaseSensitive);
                result = c < 0 ? -1 : (c > 0 ? 1 : 0);
            }
            if (result != 0)
                return descending ? -result : result;
        }
        return 0;
    };
    bool ordered = true;
    // Every adjacent pair is compared. The loop stops at the first pair out of order, and the rows
    // stay untouched when none is.
    for (int i = 1; i < count && ordered; ++i)
        ordered = compareInPlace(i - 1, i) <= 0;
    if (ordered)
        return;

    // Keys are made only for cells compared as texts. Number cells keep an empty key.
    std::vector<QString> keys(size_t(count) * size_t(keyCount));
    for (int i = 0; i < count; ++i) {
        const GridRow &r = d->rows[size_t(first + i)];
        for (int k = 0; k < keyCount; ++k) {
            const size_t at = size_t(i) * size_t(keyCount) + size_t(k);
            if (numeric || (generic && isNumber[at]))
                continue;
            const int c = c1 + k;
            const QString cell = c < r.cells.size() ? r.cells.at(c) : QString();
            keys[at] = noCase ? upperKey(cell) : cell;
        }
    }
    // Three-way comparison of data rows i and j (0-based below the fixed rows), ascending.
    auto compare = [&](int i, int j) -> int {
        for (int k = 0; k < keyCount; ++k) {
            int result = 0;
            const size_t ai = size_t(i) * size_t(keyCount) + size_t(k);
            const size_t bi = size_t(j) * size_t(keyCount) + size_t(k);
            if (numeric) {
                result = compareNumbers(numbers[ai], numbers[bi]);
            } else if (generic && (isNumber[ai] || isNumber[bi])) {
                if (isNumber[ai] && isNumber[bi])
                    result = compareNumbers(numbers[ai], numbers[bi]);
                else
                    result = isNumber[ai] ? -1 : 1;
            } else {
                result = compareTexts(keys[ai], keys[bi]);
            }
            if (result != 0)
                return descending ? -result : result;
        }
        return 0;
    };

    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // The stable sort keeps rows with equal keys in their previous order. order ends up listing
    // old positions in their new order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });

    // The views hear of a new order of the same rows (a layout change): their current index,
    // selection and every other persistent index move with the rows they stand for.
    const bool notify = d->redraw;
    if (notify)
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<GridRow> sorted;
    sorted.reserve(size_t(count));
    for (int i : order)
        sorted.push_back(std::move(d->rows[size_t(first + i)]));
    std::move(sorted.begin(), sorted.end(), d->rows.begin() + first);
    if (notify) {
        std::vector<int> newPosition(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            newPosition[size_t(order[size_t(i)])] = i;
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &index : before) {
            // first equals fixedRows here, so modelRow is the index's own data row. Indexes
            // outside the data rows are left as they are.
            const int modelRow = index.row() + d->fixedRows - first;
            after.append(modelRow >= 0 && modelRow < count
                             ? this->index(newPosition[size_t(modelRow)] + first - d->fixedRows, index.column())
                             : index);
        }
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}

// --- control properties -------------------------------------------------------------------

int FlexGrid::width() const
{
    return d->width;
}

void FlexGrid::setWidth(int twips)
{
    if (twips < 0)
        raiseInvalidValue();
    // The width is stored only; no signal is sent.
    d->width = twips;
}

QString FlexGrid::toolTipText() const
{
    return d->toolTipText;
}

void FlexGrid::setToolTipText(const QString &text)
{
    if (text == d->toolTipText)
        return;
    d->toolTipText = text;
    emit layoutPropertiesChanged();
}

QString FlexGrid::cellToolTip(int row, int col) const
{
    d->checkCell(row, col);
    return d->toolTip(row, col);
}

void FlexGrid::setCellToolTip(int row, int col, const QString &text)
{
    d->checkCell(row, col);
    QStringList &tips = d->rows[size_t(row)].toolTips;
    if (tips.size() <= col) {
        if (text.isEmpty())
            return;
        tips.resize(col + 1);
    }
    // Tooltips are stored without notifying views; they are read on demand through the tooltip
    // role.
    tips[col] = text;
}

bool FlexGrid::enabled() const
{
    return d->enabled;
}

void FlexGrid::setEnabled(bool enabled)
{
    if (enabled == d->enabled)
        return;
    d->enabled = enabled;
    emit layoutPropertiesChanged();
}

void FlexGrid::setFocus()
{
    // The grid holds no focus of its own; a view that listens to this signal takes it.
    emit focusRequested();
}

// --- QAbstractTableModel ------------------------------------------------------------------

int FlexGrid::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Fixed rows are never model rows. A grid that is all header shows none.
    return std::max(0, d->rowCount() - d->fixedRows);
}

int FlexGrid::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : d->colCount();
}

QVariant FlexGrid::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int r = index.row() + d->fixedRows;
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return d->cell(r, c);
    case Qt::TextAlignmentRole: {
        const int alignment = d->columns[size_t(c)].alignment;
        double ignored = 0;
        // Under AlignGeneral, a cell that reads as a number is aligned right.
        const bool number = alignment == AlignGeneral && convert::tryParseNumber(d->cell(r, c), &ignored);
        return QVariant::fromValue(toQtAlignment(alignment, number));
    }
    case Qt::ForegroundRole: {
        const qint32 color = d->color(r, c);
        // A colour with the top bit set gives no foreground.
        if (color == DefaultColor || (color & qint32(0x80000000)) != 0)
            return {};
        return bgrColor(color); // system colours were answered above: the view's own palette
    }
    case CellColorRole: {
        const qint32 color = d->color(r, c);
        return color == DefaultColor ? QVariant() : QVariant(color);
    }
    case Qt::ToolTipRole: {
        const QString tip = d->toolTip(r, c);
        // A cell's own tooltip comes before the grid-wide one.
        if (!tip.isEmpty())
            return tip;
        return d->toolTipText.isEmpty() ? QVariant() : QVariant(d->toolTipText);
    }
    default:
        return {};
    }
}

QVariant FlexGrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= d->colCount())
            return {};
        if (role == Qt::DisplayRole)
            return d->fixedRows > 0 ? QVariant(d->cell(0, section)) : QVariant(QString());
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return {};
    }
    if (role == Qt::DisplayRole)
        return section + d->fixedRows;
    return {};
}

Qt::ItemFlags FlexGrid::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A disabled grid's cells can be neither used nor selected.
    return d->enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace dmgclr
