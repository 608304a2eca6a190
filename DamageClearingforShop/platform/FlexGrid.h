#pragma once

// The stand-in for the hierarchical flex grid: a table of text cells with a fixed header
// row, widths in twips, per-column alignment, per-cell text colour, a current cell, a
// selection (current row/col to RowSel/ColSel), a top visible row and a sort over whole
// data rows. It is a model (no widgets): FlexGridView (gui) shows it, the module's routines
// and tests work on it directly. Built for 100,000 rows and more; all counters are int.
//
// Rows and columns are the grid's own, fixed header row included: textMatrix(0, c) is the
// heading of column c. As a Qt model it shows only the rows below the fixed rows (model row
// r is grid row r + fixedRows()); the fixed row 0 is the horizontal header.
//
// Errors, as the platform's grid raises them (ModuleError, source "MSHierarchicalFlexGrid"):
// a cell or column index out of range 381 "Subscript out of range"; Row/RowSel/TopRow out of
// range 30009 "Invalid Row value"; Col/ColSel out of range 30010 "Invalid Col value"; an
// invalid property value (negative Rows, unknown sort kind) 380 "Invalid property value".

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace dmgclr {

class FlexGrid : public QAbstractTableModel {
    Q_OBJECT
public:
    // Colour values as the platform writes them: 0x00BBGGRR (255 is pure red).
    static constexpr qint32 DefaultColor = -1; // "no colour of its own": the view's text colour
    static constexpr qint32 SystemWindowText = qint32(0x80000008);
    static constexpr qint32 SystemHighlightText = qint32(0x8000000E);

    enum Alignment { AlignLeftTop = 0, AlignLeftCenter = 1, AlignLeftBottom = 2,
                     AlignCenterTop = 3, AlignCenterCenter = 4, AlignCenterBottom = 5,
                     AlignRightTop = 6, AlignRightCenter = 7, AlignRightBottom = 8, AlignGeneral = 9 };
    enum SortKind { SortNone = 0, SortGenericAscending = 1, SortGenericDescending = 2,
                    SortNumericAscending = 3, SortNumericDescending = 4,
                    SortStringNoCaseAscending = 5, SortStringNoCaseDescending = 6,
                    SortStringAscending = 7, SortStringDescending = 8 };
    // Width a column has until it is given one (and after setColWidth(col, -1)).
    static constexpr int DefaultColWidth = 960;
    static constexpr int DefaultWidth = 4800;
    // Model data role answering a cell's colour value as stored (qint32), or nothing.
    static constexpr int CellColorRole = Qt::UserRole + 1;

    explicit FlexGrid(QObject *parent = nullptr);
    ~FlexGrid() override;

    // Shape. Rows/Cols resize keeping existing cells; clear() empties every cell's text,
    // colour and tooltip (shape kept); FixedRows is the header rows count (0 or 1 in this
    // module). A new grid has 2 rows, 2 columns, 1 fixed row and 1 fixed column, like the
    // platform's; the current cell and selection are clamped when the shape shrinks.
    int rows() const;
    void setRows(int rows);
    int cols() const;
    void setCols(int cols);
    int fixedRows() const;
    void setFixedRows(int fixedRows);
    int fixedCols() const;
    void setFixedCols(int fixedCols);
    void clear();

    // Cells. Out-of-range positions raise ModuleError 381 ("Subscript out of range").
    QString textMatrix(int row, int col) const;
    // Whether the cell shows `text`: textMatrix(row, col) == text, without copying the cell.
    bool textIs(int row, int col, QStringView text) const;
    void setTextMatrix(int row, int col, const QString &text);
    // Adds a row at the end: cells from the tab-separated text.
    void addItem(const QString &tabSeparatedCells);
    // Appends a whole data row at once (fast path for filling).
    void appendRow(QStringList cells);
    // Appends many rows with one notification to the views (fastest filling path). Rows with
    // more cells than the grid has columns widen the grid; nothing is dropped.
    void appendRows(QList<QStringList> rows);

    // Redraw off: views are told once, when it is switched on again, that everything changed
    // (the platform's Redraw property). Use it around cell-by-cell filling of many rows.
    bool redraw() const;
    void setRedraw(bool redraw);
    // Switches redraw off for its lifetime.
    class RedrawOff {
    public:
        explicit RedrawOff(FlexGrid &grid) : m_grid(grid), m_was(grid.redraw()) { grid.setRedraw(false); }
        ~RedrawOff() { m_grid.setRedraw(m_was); }
        RedrawOff(const RedrawOff &) = delete;
        RedrawOff &operator=(const RedrawOff &) = delete;
    private:
        FlexGrid &m_grid;
        bool m_was;
    };

    // Columns.
    int colWidth(int col) const;             // twips
    void setColWidth(int col, int twips);
    int colAlignment(int col) const;
    void setColAlignment(int col, int alignment);

    // Current cell and selection.
    int row() const;
    void setRow(int row);
    int col() const;
    void setCol(int col);
    // Setting Row or Col collapses the selection to the current cell (RowSel = Row,
    // ColSel = Col), as on the platform; set RowSel/ColSel afterwards to extend it.
    int rowSel() const;
    void setRowSel(int row);
    int colSel() const;
    void setColSel(int col);
    // All four at once, each signal emitted at most once (used by the view).
    void setSelection(int row, int col, int rowSel, int colSel);
    // Top visible row: the value last set (by code, or by the view when the user scrolls).
    // Setting a fixed row makes the first data row the top row.
    int topRow() const;
    void setTopRow(int row);
    // Text of the current cell.
    QString text() const;

    // Colours: the current cell's text colour, and any cell's. A cell without a colour of its
    // own answers SystemWindowText (the grid's text colour); setting DefaultColor removes the
    // cell's own colour.
    qint32 cellForeColor() const;
    void setCellForeColor(qint32 color);
    qint32 cellForeColorAt(int row, int col) const;
    void setCellForeColorAt(int row, int col, qint32 color);
    // Text colour of the selected cells (the view paints the selection with it).
    qint32 foreColorSel() const;
    void setForeColorSel(qint32 color);

    // Sorts the data rows (below the fixed rows) by the columns from col() to colSel(),
    // with one of the SortKind values; cells, colours and tooltips move with their rows.
    // Generic kinds (1, 2) compare numbers by value and place them before texts (after them
    // when descending), texts by character code; numeric kinds (3, 4) read every cell as its
    // leading number; kinds 5, 6 compare the upper-case texts by character code (so the
    // order agrees with an upper-case text comparison); 7, 8 compare texts as they are.
    // The sort is stable and leaves rows already in order untouched. Row, Col, the
    // selection and TopRow keep their indexes (the current row now shows whatever row
    // was sorted into its place), as on the platform. The views hear of it as a layout
    // change: persistent indexes (a view's current index and selection among them) move
    // with their rows, so a caller that wants the current row to stay current holds a
    // QPersistentModelIndex on it across the sort.
    void setSort(int sortKind);
    // The last sort kind set (the property reads back what was written).
    int sort() const;

    // Width of the control in twips (the layout code compares column widths with it).
    int width() const;
    void setWidth(int twips);

    // The grid's tooltip, shown over every cell without a tooltip of its own.
    QString toolTipText() const;
    void setToolTipText(const QString &text);
    // A cell's own tooltip; it moves with its row when the grid is sorted.
    QString cellToolTip(int row, int col) const;
    void setCellToolTip(int row, int col, const QString &text);

    bool enabled() const;
    void setEnabled(bool enabled);
    // Asks the view showing this grid to take the keyboard focus.
    void setFocus();

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void currentCellChanged();   // row or col changed (the grid's RowColChange)
    void selectionChanged();     // row, col, rowSel or colSel changed (the grid's SelChange)
    void topRowChanged();
    void layoutPropertiesChanged(); // widths, alignments, enabled, tooltip
    void focusRequested();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dmgclr
