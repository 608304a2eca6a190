/*
 * Shows a FlexGrid model in a QTableView and keeps the two in step in both directions. The grid's
 * current row, selection end and top row count its fixed rows, while the view's model indexes and
 * scrollbar do not, so every crossing adds or subtracts fixedRows. Grid changes schedule a queued
 * syncFromGrid, and view changes call the grid's setters. m_applying blocks view-to-grid writes
 * during grid-to-view updates, and m_fromView blocks scheduling during view-to-grid writes.
 * m_layingOut separates set widths from user resizes, and m_syncPending merges queued syncs.
 */
#include "widgets/FlexGridView.h"

#include "platform/Keystrokes.h"
#include "platform/PlatformColor.h"
#include "widgets/ReadableColors.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <cmath>

namespace dmgclr {

namespace {

// Paints cells with their own (system) colours and selected cells with the grid's
// ForeColorSel.
class FlexGridDelegate : public QStyledItemDelegate {
public:
    FlexGridDelegate(FlexGridView *view) : QStyledItemDelegate(view), m_view(view) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QVariant own = index.data(FlexGrid::CellColorRole);
        if (own.isValid()) {
            // A cell's own colour code is turned into a colour through the palette; an invalid
            // result keeps the default text colour.
            const QColor color = platformColor(own.toInt(), option->palette);
            if (color.isValid())
                option->palette.setBrush(QPalette::Text, color);
        }
        if (option->state & QStyle::State_Selected) {
            // The focus state picks the active or inactive group, so a grid without the focus gets
            // the inactive selection colours.
            const QPalette::ColorGroup group = (option->state & QStyle::State_Active) ? QPalette::Active
                                                                                       : QPalette::Inactive;
            if (const auto colors = m_view->selectionColors(option->palette, group)) {
                option->palette.setBrush(QPalette::HighlightedText, colors->text);
                option->palette.setBrush(QPalette::Highlight, colors->background);
            }
        }
    }

private:
    FlexGridView *m_view;
};

} // namespace

FlexGridView::FlexGridView(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new FlexGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    setWordWrap(false);
    // Scrolling per item makes the vertical scrollbar value equal the first visible model row,
    // which onScrolled and syncFromGrid rely on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &FlexGridView::onScrolled);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int newSize) { onSectionResized(col, newSize); });
}

FlexGridView::~FlexGridView() = default;

FlexGrid *FlexGridView::grid() const
{
    return m_grid.data();
}

void FlexGridView::setGrid(FlexGrid *grid)
{
    // The old grid's connections are dropped first so that its signals no longer reach this view.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_grid = grid;
    // setModel replaces the selection model, so the selectionModel connections below must be made
    // after it.
    setModel(grid);
    if (!grid)
        return;
    m_connections << connect(grid, &FlexGrid::layoutPropertiesChanged, this, &FlexGridView::applyLayout)
                  << connect(grid, &QAbstractItemModel::columnsInserted, this, &FlexGridView::applyLayout)
                  << connect(grid, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_applying = true; })
                  << connect(grid, &QAbstractItemModel::modelReset, this, [this] {
                         m_applying = false;
                         applyLayout();
                         scheduleSync();
                     })
                  << connect(grid, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_applying = true; })
                  << connect(grid, &QAbstractItemModel::rowsRemoved, this, [this] {
                         m_applying = false;
                         scheduleSync();
                     })
                  << connect(grid, &QAbstractItemModel::columnsAboutToBeRemoved, this, [this] { m_applying = true; })
                  << connect(grid, &QAbstractItemModel::columnsRemoved, this, [this] {
                         m_applying = false;
                         scheduleSync();
                     })
                  << connect(grid, &FlexGrid::currentCellChanged, this, &FlexGridView::scheduleSync)
                  << connect(grid, &FlexGrid::selectionChanged, this, &FlexGridView::scheduleSync)
                  << connect(grid, &FlexGrid::topRowChanged, this, &FlexGridView::scheduleSync)
                  << connect(grid, &FlexGrid::focusRequested, this, [this] { setFocus(Qt::OtherFocusReason); })
                  << connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                             [this](const QModelIndex &current) { onViewCurrentChanged(current); })
                  << connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                             [this] { onViewSelectionChanged(); });
    applyLayout();
    syncFromGrid();
}

void FlexGridView::applyLayout()
{
    if (!m_grid)
        return;
    // While laying out, the sectionResized signals caused by setColumnWidth are not taken for user
    // resizes.
    const QScopedValueRollback layingOut(m_layingOut, true);
    setEnabled(m_grid->enabled());
    horizontalHeader()->setVisible(m_grid->fixedRows() > 0);
    for (int c = 0; c < m_grid->cols(); ++c) {
        const int twips = m_grid->colWidth(c);
        if (twips == 0) {
            setColumnHidden(c, true);
        } else {
            setColumnHidden(c, false);
            // A width of 0 twips hides the column; any other width becomes at least one pixel, so
            // a very narrow column still shows.
            setColumnWidth(c, std::max(1, int(std::lround(double(twips) / TwipsPerPixel))));
        }
    }
    viewport()->update();
}

// A width the user gave a column goes to the grid, in twips, so that the grid's layout and
// whatever stores it follow the user.
void FlexGridView::onSectionResized(int col, int newSize)
{
    if (m_layingOut || !m_grid || newSize <= 0 || col < 0 || col >= m_grid->cols())
        return;
    {
        // If the grid answers setColWidth by laying out again, the rounded width it sets back does
        // not re-enter here.
        const QScopedValueRollback layingOut(m_layingOut, true);
        m_grid->setColWidth(col, newSize * TwipsPerPixel);
    }
    emit columnResizedByUser(col);
}

std::optional<CellColors> FlexGridView::selectionColors(const QPalette &palette, QPalette::ColorGroup group) const
{
    if (!m_grid)
        return std::nullopt;
    const qint32 value = m_grid->foreColorSel();
    // The desktop's own selection colours are left as they are; a colour of the grid's own
    // (a cancelled row's red, the cyan of several rows) is made readable on the selection.
    if (value < 0 || value > 0xFFFFFF)
        return std::nullopt;
    // The grid's colour, the group's highlight and its base colour go to readableSelection, which
    // supplies the text and background the delegate paints.
    return readableSelection(platformColor(value, palette), palette.color(group, QPalette::Highlight),
                             palette.color(group, QPalette::Base));
}

int FlexGridView::visibleRowCount() const
{
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight);
}

void FlexGridView::scheduleSync()
{
    // A change the view itself pushed into the grid needs no sync back, and a sync already queued
    // will read the latest grid state.
    if (m_fromView || m_syncPending)
        return;
    m_syncPending = true;
    // The sync is queued, so several grid changes in one pass of the event loop produce one sync.
    QMetaObject::invokeMethod(this, &FlexGridView::syncFromGrid, Qt::QueuedConnection);
}

void FlexGridView::syncFromGrid()
{
    // The flag is cleared first so that grid changes made during this sync can queue another.
    m_syncPending = false;
    if (!m_grid || !m_grid->redraw())
        return;
    m_applying = true;
    const bool autoScrolling = hasAutoScroll();
    // Auto-scroll is off while the current index is set, so the view does not scroll on its own
    // away from the grid's top row.
    setAutoScroll(false);
    const int fixed = m_grid->fixedRows();
    const int row = m_grid->row() - fixed;
    const int rowSel = m_grid->rowSel() - fixed;
    const int lastCol = m_grid->cols() - 1;
    QItemSelectionModel *selection = selectionModel();
    if (row >= 0 && m_grid->row() < m_grid->rows() && lastCol >= 0) {
        const QModelIndex current = m_grid->index(row, m_grid->col());
        selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        // Example: with 1 fixed row, row 5 and rowSel 3 become model rows 4 and 2, so rows 2 to 4
        // are selected across every column; a rowSel inside the fixed rows clamps the top to 0.
        const int top = std::max(0, std::min(row, rowSel));
        const int bottom = std::max(row, rowSel);
        selection->select(QItemSelection(m_grid->index(top, 0), m_grid->index(bottom, lastCol)),
                          QItemSelectionModel::ClearAndSelect);
    } else {
        selection->clear();
    }
    // The scrollbar range is brought up to the current row count before the grid's top row is
    // applied.
    updateGeometries();
    verticalScrollBar()->setValue(std::max(0, m_grid->topRow() - fixed));
    setAutoScroll(autoScrolling);
    m_applying = false;
    viewport()->update();
}

void FlexGridView::onViewCurrentChanged(const QModelIndex &current)
{
    if (m_applying || !m_grid || !current.isValid())
        return;
    const int row = current.row() + m_grid->fixedRows();
    m_fromView = true;
    // A single-cell move makes the grid's row and rowSel the same cell.
    m_grid->setSelection(row, current.column(), row, current.column());
    m_fromView = false;
}

void FlexGridView::onViewSelectionChanged()
{
    if (m_applying || !m_grid)
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    const QModelIndex current = selectionModel()->currentIndex();
    // Single-row changes are left to onViewCurrentChanged.
    if (rows.size() < 2 || !current.isValid())
        return;
    int first = rows.first().row();
    int last = first;
    for (const QModelIndex &r : rows) {
        first = std::min(first, r.row());
        last = std::max(last, r.row());
    }
    const int fixed = m_grid->fixedRows();
    const int row = current.row() + fixed;
    // The anchor is the end opposite the current row: with rows 2 to 6 selected and the current
    // cell on 6, the grid gets row 6 and rowSel 2, each plus fixedRows.
    const int other = (current.row() == first ? last : first) + fixed;
    m_fromView = true;
    m_grid->setSelection(row, current.column(), other, current.column());
    m_fromView = false;
}

void FlexGridView::onScrolled(int value)
{
    if (m_applying || !m_grid || m_grid->rows() == 0)
        return;
    const int top = std::min(value + m_grid->fixedRows(), m_grid->rows() - 1);
    m_fromView = true;
    m_grid->setTopRow(top);
    m_fromView = false;
}

void FlexGridView::keyPressEvent(QKeyEvent *event)
{
    // keyDown is raised for every key, and keyPressed only when the key produces a character code.
    emit keyDown(keyCode(event), shiftState(event->modifiers()));
    const int ascii = keyAscii(event);
    if (ascii != 0)
        emit keyPressed(ascii);
    // Accepting without calling the base class keeps the table view from moving the current cell
    // and keeps Enter from reaching the parent.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();  // the grid takes Enter itself
        return;
    }
    QTableView::keyPressEvent(event);
}

void FlexGridView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first, so the selection already reflects the click when gridClicked is
    // raised.
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit gridClicked();
}

void FlexGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit gridDoubleClicked();
}

void FlexGridView::mouseMoveEvent(QMouseEvent *event)
{
    QTableView::mouseMoveEvent(event);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid() && m_grid) {
        // Mouse tracking is on, so moves are reported without a button held; positions are grid
        // rows including fixed rows, or -1, -1 off any cell.
        m_mouseRow = at.row() + m_grid->fixedRows();
        m_mouseCol = at.column();
    } else {
        m_mouseRow = -1;
        m_mouseCol = -1;
    }
    emit mouseMoved(m_mouseRow, m_mouseCol);
}

void FlexGridView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // The view syncs again once shown, when the viewport has its size and the scrollbar its range.
    syncFromGrid();
}

void FlexGridView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The view's width is reported to the grid in twips, only while a grid is set and the view is
    // visible.
    if (m_grid && isVisible())
        m_grid->setWidth(width() * TwipsPerPixel);
}

} // namespace dmgclr
