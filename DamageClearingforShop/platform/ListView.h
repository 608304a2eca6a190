#pragma once

// The stand-in for the list view in report (details) view: items with a text (column 0) and
// sub-items (columns 1 and on), column headers with a width in twips (0 hides the column)
// and an alignment, one selected item, per-cell tooltips and a sort by a clicked column.
// Items and column headers are addressed from 1, as on the platform; sub-item j of an item
// is column j. A model without widgets: ListViewView (gui) shows it.
//
// Errors (ModuleError, source "MSComctlLib.ListView"): an item or column header position out
// of range 35600 "Index out of bounds"; a bad property value (a sub-item column below 1 or
// beyond the column headers, a negative width, an unknown alignment, or any alignment but
// left for the first column) 380 "Invalid property value".

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace dmgclr {

class ListView : public QAbstractTableModel {
    Q_OBJECT
public:
    enum ColumnAlignment { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };

    explicit ListView(QObject *parent = nullptr);
    ~ListView() override;

    // Column headers, 1-based. Positions out of range raise ModuleError 35600
    // ("Index out of bounds"); the first column only takes AlignLeft (ModuleError 380).
    int columnHeaderCount() const;
    void addColumnHeader(const QString &text, int widthTwips, int alignment = AlignLeft);
    QString columnHeaderText(int position) const;
    int columnWidth(int position) const;
    void setColumnWidth(int position, int widthTwips);   // 0 hides the column
    int columnAlignment(int position) const;
    void setColumnAlignment(int position, int alignment);
    void setColumnHeaderText(int position, const QString &text);

    // Items, 1-based.
    int itemCount() const;
    int addItem(const QString &text);                 // answers the new item's position
    void appendItem(QStringList cellsFromColumn0);    // fast path for filling
    void appendItems(QList<QStringList> items);        // many at once, one notification
    QString itemText(int item) const;
    void setItemText(int item, const QString &text);
    QString subItem(int item, int column) const;       // column >= 1; missing sub-items read empty
    // The same text without a copy, for reading every row: valid until the list changes.
    const QString &subItemText(int item, int column) const;
    void setSubItem(int item, int column, const QString &text);
    // Removing the selected item selects the item that takes its place (the one before it
    // when it was the last; none when the list becomes empty). Items after a removed one
    // move up, and the selected position follows its item.
    void removeItem(int item);
    void removeSelectedItem();                         // does nothing when none is selected
    void clear();                                      // removes every item, keeps the headers

    // Selection: the selected item's position, 0 when none (0 clears the selection).
    int selectedIndex() const;
    void setSelectedIndex(int item);

    // Tooltips per cell (column 0 is the item text).
    QString toolTip(int item, int column) const;
    void setToolTip(int item, int column, const QString &text);

    // Sorting: by the text of column sortKey() (0 is the item text, j sub-item j), ascending,
    // comparing texts without regard to case by character code ("10.000" before "9.000").
    // The sort is stable and happens when sorting is switched on, or when the key changes
    // while it is on; items added later are appended (call setSorted(true) to re-sort).
    // The selected item and the tooltips move with their items.
    int sortKey() const;
    void setSortKey(int column);
    bool sorted() const;
    void setSorted(bool sorted);

    bool enabled() const;
    void setEnabled(bool enabled);
    void setFocus();

    // Cell texts changed while a batch is open reach the views (and every other listener) as
    // one dataChanged over the rows and columns changed, when the last open batch closes: a
    // pass over many rows costs the listeners one look, not one per cell. A change of the
    // rows themselves (added, removed, sorted, cleared) first tells what was pending.
    class ChangeBatch {
    public:
        explicit ChangeBatch(ListView &list);
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch &) = delete;
        ChangeBatch &operator=(const ChangeBatch &) = delete;

    private:
        ListView &m_list;
    };

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void selectedIndexChanged();
    void columnLayoutChanged();
    void focusRequested();

private:
    void cellChanged(int row, int column);
    void tellPendingChanges();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace dmgclr
