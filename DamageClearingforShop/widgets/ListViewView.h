#pragma once

// Shows a ListView in report (details) view: column headers with widths from twips (15 twips
// a pixel; width 0 hides the column) and alignments, one selected row kept in step with the
// list's selectedIndex both ways, tooltips per cell. The signals stand for the platform's
// list events: ColumnClick (the window decides whether to sort), ItemClick, DblClick,
// KeyDown, KeyPress and MouseDown.

#include "platform/ListView.h"

#include <QPointer>
#include <QTreeView>

namespace dmgclr {

class ListViewView : public QTreeView {
    Q_OBJECT
public:
    static constexpr int TwipsPerPixel = 15;

    explicit ListViewView(QWidget *parent = nullptr);
    ~ListViewView() override;

    void setList(ListView *list);   // not owned; may be nullptr
    ListView *list() const;

signals:
    // The 1-based position of the clicked column header (the sort key is position - 1).
    void columnClicked(int position);
    void itemClicked(int item);               // 1-based
    void listDoubleClicked();
    void keyDown(int keyCode, int shift);
    void keyPressed(int keyAscii);
    // button: 1 left, 2 right, 4 middle; shift as in keyDown; the pointer in screen coordinates
    void mousePressed(int button, int shift, const QPoint &globalPos);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void applyLayout();
    // Pixels the heading of a column needs in the header's font.
    int headingWidth(int column) const;
    // The widest column narrowed so that every column fits the list's width, if it can.
    void fitWidestColumn();
    void showSelection();

    QPointer<ListView> m_list;
    QList<QMetaObject::Connection> m_connections;
    bool m_applying = false;
};

} // namespace dmgclr
