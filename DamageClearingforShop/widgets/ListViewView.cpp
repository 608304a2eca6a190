/*
 * Keeps a QTreeView in step with a ListView model. setList wires the list's layout, selection and
 * reset signals to the view. applyLayout sizes and hides columns from twips, and fitWidestColumn
 * then narrows the widest column to fit the viewport. showSelection moves the view's current row
 * to the list's 1-based selectedIndex. The m_applying flag is raised while the view is set from
 * the list and from the moment a reset, row removal or layout change is announced, so the
 * currentChanged handler does not write the selection back. The key and mouse overrides turn
 * events into the platform-style signals, with 1-based rows.
 */
#include "widgets/ListViewView.h"

#include "platform/Keystrokes.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

#include <cmath>

namespace dmgclr {

ListViewView::ListViewView(QWidget *parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setMouseTracking(true);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(false);
    // Header sections are 0-based and the signal reports 1-based positions, so a click on the
    // first heading emits columnClicked(1).
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) { emit columnClicked(section + 1); });
}

ListViewView::~ListViewView() = default;

ListView *ListViewView::list() const
{
    return m_list.data();
}

void ListViewView::setList(ListView *list)
{
    // The previous list's connections go first, so an old list's signals no longer reach this
    // view.
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_list = list;
    // The connections are made after setModel because setModel gives the view a new selection
    // model, and the currentChanged connection below must reach that one.
    setModel(list);
    if (!list)
        return;
    m_connections << connect(list, &ListView::columnLayoutChanged, this, &ListViewView::applyLayout)
                  << connect(list, &QAbstractItemModel::columnsInserted, this, &ListViewView::applyLayout)
                  << connect(list, &ListView::selectedIndexChanged, this, &ListViewView::showSelection)
                  << connect(list, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_applying = true; })
                  << connect(list, &QAbstractItemModel::modelReset, this, &ListViewView::showSelection)
                  << connect(list, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { m_applying = true; })
                  << connect(list, &QAbstractItemModel::rowsRemoved, this, &ListViewView::showSelection)
                  << connect(list, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { m_applying = true; })
                  << connect(list, &QAbstractItemModel::layoutChanged, this, &ListViewView::showSelection)
                  << connect(list, &ListView::focusRequested, this, [this] { setFocus(Qt::OtherFocusReason); })
                  << connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                             [this](const QModelIndex &current) {
                                 // Writes the view's current row back as the 1-based
                                 // selectedIndex. This is skipped while m_applying is set, so a
                                 // row the list itself chose, or a row shifted by a model change,
                                 // is not echoed back into the list.
                                 if (!m_applying && m_list && current.isValid())
                                     m_list->setSelectedIndex(current.row() + 1);
                             });
    applyLayout();
    showSelection();
}

void ListViewView::applyLayout()
{
    if (!m_list)
        return;
    // The view's enabled state follows the list's on every layout pass.
    setEnabled(m_list->enabled());
    // List positions are 1-based and view columns 0-based, so position p sizes view column p - 1.
    for (int position = 1; position <= m_list->columnHeaderCount(); ++position) {
        const int twips = m_list->columnWidth(position);
        if (twips == 0) {
            setColumnHidden(position - 1, true);
        } else {
            // Example: 1500 twips gives 100 pixels. If the heading needs 130 pixels, the column
            // gets 130; the floor of 1 guards a twips value too small to round above 0.
            setColumnHidden(position - 1, false);
            // The stored width in twips, but never narrower than the column's heading in the
            // font the list has now: a large system font shows "Writeoff Qty" whole.
            setColumnWidth(position - 1, std::max({1, int(std::lround(double(twips) / TwipsPerPixel)),
                                                   headingWidth(position - 1)}));
        }
    }
    // Runs after every width is set, so the narrowing starts from the designed widths.
    fitWidestColumn();
}

void ListViewView::fitWidestColumn()
{
    if (!m_list)
        return;
    // The widest column (the description) gives up what the columns need beyond the list's
    // width, down to its heading or 120 pixels: on a small screen the quantities stay in
    // view instead of behind the scroll bar.
    int total = 0;
    // A 0-based view column, or -1 while no visible column has been found.
    int widest = -1;
    int widestWidth = 0;
    for (int position = 1; position <= m_list->columnHeaderCount(); ++position) {
        const int twips = m_list->columnWidth(position);
        if (twips == 0)
            continue;
        // Uses the same designed width as applyLayout. The strict > keeps the first column on a
        // tie.
        const int designed = std::max({1, int(std::lround(double(twips) / TwipsPerPixel)), headingWidth(position - 1)});
        if (designed > widestWidth) {
            widest = position - 1;
            widestWidth = designed;
        }
    }
    if (widest < 0)
        return;
    // The widest column counts at its designed width, not its current narrowed one, so the column
    // widens back when the list grows.
    for (int column = 0; column < header()->count(); ++column)
        if (!isColumnHidden(column))
            total += column == widest ? widestWidth : columnWidth(column);
    const int overflow = total - viewport()->width();
    // Example: a designed width of 400, other columns of 300 and a viewport of 600 give an
    // overflow of 100 and a width of 300. A viewport of 350 gives 400 - 350 = 50, which is raised
    // to the floor of max(heading, 120). With no overflow the designed width is restored.
    const int width = overflow > 0 ? std::max(widestWidth - overflow, std::max(headingWidth(widest), 120)) : widestWidth;
    // Set only when it differs, which avoids a header resize on every call.
    if (columnWidth(widest) != width)
        setColumnWidth(widest, width);
}

void ListViewView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    // The viewport width has changed, so the narrowing is worked out again.
    fitWidestColumn();
}

int ListViewView::headingWidth(int column) const
{
    // With no model or an empty heading the result is 0, so the heading imposes no minimum.
    const QString text = model() ? model()->headerData(column, Qt::Horizontal).toString() : QString();
    if (text.isEmpty())
        return 0;
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header());
    // The text's advance, the style's header margin on both sides, and 4 pixels more.
    return header()->fontMetrics().horizontalAdvance(text) + 2 * margin + 4;
}

void ListViewView::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    // A font or style change alters the heading widths, so the columns are sized again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        applyLayout();
}

void ListViewView::showSelection()
{
    if (!m_list)
        return;
    // Raised so that the currentChanged handler does not feed this change back into the list.
    m_applying = true;
    const int selected = m_list->selectedIndex();
    // selectedIndex is 1-based; 0 or a value past itemCount clears the selection instead. With no
    // columns no valid index exists, so that case clears the selection too.
    if (selected > 0 && selected <= m_list->itemCount() && m_list->columnCount() > 0) {
        const QModelIndex at = m_list->index(selected - 1, 0);
        // Makes the row current and selects the whole row, dropping any earlier selection.
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(at);
    } else {
        selectionModel()->clearSelection();
    }
    // Lowering the flag here also ends the m_applying raised by the about-to-be handlers, since
    // each matching done signal lands here.
    m_applying = false;
}

void ListViewView::keyPressEvent(QKeyEvent *event)
{
    // keyDown goes out for every key; keyPressed goes out only when the key maps to a nonzero
    // keyAscii.
    emit keyDown(keyCode(event), shiftState(event->modifiers()));
    const int ascii = keyAscii(event);
    if (ascii != 0)
        emit keyPressed(ascii);
    // Enter is accepted and not passed to the base class, so the tree view does not act on it and
    // the event does not travel on to the parent widgets.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ListViewView::mousePressEvent(QMouseEvent *event)
{
    // The base class runs first, so the clicked row is already current when mousePressed is
    // emitted. Buttons other than left, right and middle report 0.
    QTreeView::mousePressEvent(event);
    int button = 0;
    switch (event->button()) {
    case Qt::LeftButton: button = 1; break;
    case Qt::RightButton: button = 2; break;
    case Qt::MiddleButton: button = 4; break;
    default: break;
    }
    emit mousePressed(button, shiftState(event->modifiers()), event->globalPosition().toPoint());
}

void ListViewView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    // Only a left release over a row emits itemClicked; a release on empty space emits nothing.
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && at.isValid())
        emit itemClicked(at.row() + 1);
}

void ListViewView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    // Emitted for any left double-click, even one that lands on no row.
    if (event->button() == Qt::LeftButton)
        emit listDoubleClicked();
}

} // namespace dmgclr
