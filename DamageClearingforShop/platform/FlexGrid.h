#pragma once

// The stand-in for the hierarchical flex grid: a table of text cells with a fixed header
// row, widths in twips, per-column alignment, per-cell text colour, a current cell, a
// selection (current row/col to RowSel/ColSel), a top visible row and a sort over whole
// data rows. It is a model (no widgets): FlexGridView (gui) shows it, the module's routines
// and tests work on it directly. Built for 100,000 rows and more; all counters are int.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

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

    explicit FlexGrid(QObject *parent = nullptr);
    ~FlexGrid() override;

    // Shape. Rows/Cols resize keeping existing cells; clear() empties every cell's text
    // (shape kept); FixedRows is the header rows count (0 or 1 in this module).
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
    void setTextMatrix(int row, int col, const QString &text);
    // Adds a row at the end: cells from the tab-separated text.
    void addItem(const QString &tabSeparatedCells);
    // Appends a whole data row at once (fast path for filling).
    void appendRow(QStringList cells);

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
    int rowSel() const;
    void setRowSel(int row);
    int colSel() const;
    void setColSel(int col);
    int topRow() const;
    void setTopRow(int row);
    // Text of the current cell.
    QString text() const;

    // Colours: the current cell's text colour, and any cell's.
    qint32 cellForeColor() const;
    void setCellForeColor(qint32 color);
    qint32 cellForeColorAt(int row, int col) const;
    // Text colour of the selected cells (the view paints the selection with it).
    qint32 foreColorSel() const;
    void setForeColorSel(qint32 color);

    // Sorts the data rows (below the fixed rows) by the columns from col() to colSel(),
    // with one of the SortKind values; cells, colours and tooltips move with their rows.
    void setSort(int sortKind);

    // Width of the control in twips (the layout code compares column widths with it).
    int width() const;
    void setWidth(int twips);

    QString toolTipText() const;
    void setToolTipText(const QString &text);

    bool enabled() const;
    void setEnabled(bool enabled);
    // Asks the view showing this grid to take the keyboard focus.
    void setFocus();

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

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
