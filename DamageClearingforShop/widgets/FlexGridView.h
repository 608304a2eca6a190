#pragma once

// Shows a FlexGrid: the fixed row 0 as the horizontal header, the data rows below it, widths
// from twips (15 twips a pixel; width 0 hides the column), per-cell text colours, whole-row
// selection painted with the grid's ForeColorSel, the grid's tooltips. The grid's current
// cell, selection and top row follow the user's clicks, keys and scrolling, and the view
// follows the grid's when code changes them (applied once control returns to the event
// loop, so code may move the current cell over many rows without the view repainting each
// time). The signals stand for the platform's grid events: Click, DblClick, KeyDown,
// KeyPress and MouseMove; RowColChange and SelChange are the grid's own currentCellChanged
// and selectionChanged. The grid takes Enter itself (keyPressed(13)), so Enter never reaches
// a dialog's default button from the grid; Tab moves to the next control. While the view is
// shown, the grid's width() follows the view's width.

#include "platform/FlexGrid.h"
#include "widgets/ReadableColors.h"

#include <QPalette>
#include <QPointer>
#include <QTableView>

#include <optional>

namespace dmgclr {

class FlexGridView : public QTableView {
    Q_OBJECT
public:
    static constexpr int TwipsPerPixel = 15;

    explicit FlexGridView(QWidget *parent = nullptr);
    ~FlexGridView() override;

    // The grid shown (not owned; may be nullptr).
    void setGrid(FlexGrid *grid);
    FlexGrid *grid() const;

    // The grid row and column under the mouse pointer at the last mouse movement (-1 none).
    int mouseRow() const { return m_mouseRow; }
    int mouseCol() const { return m_mouseCol; }

    // The text and background colours selected cells are painted with in that colour group
    // of the palette, when the grid's ForeColorSel is a colour of its own (a cancelled row's
    // red): the selection then keeps that hue and reads at a contrast of at least 4.5:1.
    // Nothing when the selection keeps the palette's own colours.
    std::optional<CellColors> selectionColors(const QPalette &palette, QPalette::ColorGroup group) const;

    // How many whole data rows the view shows at its present height (at least 1).
    int visibleRowCount() const;

    // Applies the grid's current cell, selection and top row now instead of on return to the
    // event loop.
    void syncFromGrid();

signals:
    void gridClicked();
    void gridDoubleClicked();
    void keyDown(int keyCode, int shift);
    void keyPressed(int keyAscii);
    void mouseMoved(int row, int col);
    // The user dragged the border of column `col` (the grid already holds its new width).
    void columnResizedByUser(int col);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyLayout();
    void onSectionResized(int col, int newSize);
    void scheduleSync();
    void onViewCurrentChanged(const QModelIndex &current);
    void onViewSelectionChanged();
    void onScrolled(int value);

    QPointer<FlexGrid> m_grid;
    QList<QMetaObject::Connection> m_connections;
    bool m_syncPending = false;
    bool m_applying = false;   // the view is being set from the grid
    bool m_fromView = false;   // the grid is being set from the view
    bool m_layingOut = false;  // the view's columns are being sized from the grid
    int m_mouseRow = -1;
    int m_mouseCol = -1;
};

} // namespace dmgclr
