#pragma once

// frmWriteOff: the small dialog in which the user enters, item by item, the quantity of
// damaged stock to clear. It is handed the rows of the editor's list as values (open()) and
// answers through signals: the row it shows (rowShown) and each quantity confirmed with OK
// ("0.000", quantityConfirmed), after which it moves on to the next row, closing after the
// last. Below its own fields, cboLineReason and txtLineNote (after cmdCancel in the tab chain)
// show the shown line's own reason and note as the editor hands them over (showLineReason);
// a choice or a note typed is answered at once (lineReasonChosen). It never touches the
// database nor another window's controls.

#include "analysis/DamageReasons.h"
#include "widgets/WindowSlot.h"
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class frmWriteOff;
}

namespace dmgclr {

class clsCoreGen;

// One row of the editor's list as the dialog shows it (texts as the list holds them).
struct WriteOffRow {
    QString serial;
    QString itemName;
    QString damaged;
    QString writeOff;
};

class frmWriteOff : public QDialog {
    Q_OBJECT
public:
    // The write-off dialog of this thread.
    static WindowSlot<frmWriteOff> &slot();

    explicit frmWriteOff(QWidget *parent = nullptr);
    ~frmWriteOff() override;

    QLineEdit *txtSlNo() const;
    QLineEdit *txtItemName() const;
    QLineEdit *txtAvailableQty() const;
    QLineEdit *txtWriteOffQty() const;
    QToolButton *cmdFirst() const;
    QToolButton *cmdPrevious() const;
    QToolButton *cmdNext() const;
    QToolButton *cmdLast() const;
    QPushButton *cmdOk() const;
    QPushButton *cmdCancel() const;

    QString tag() const { return m_tag; }

    // The rows to walk through and the one (from 1) to show first, filled into the fields.
    void open(const QList<WriteOffRow> &rows, qint32 current);
    // The row (from 1) shown.
    qint32 currentRow() const { return m_current; }
    // The reason and note of the line shown.
    void showLineReason(const analysis::LineReasonChoice &choice);
    QComboBox *cboLineReason() const { return m_cboLineReason; }
    QLineEdit *txtLineNote() const { return m_txtLineNote; }

signals:
    // The dialog now shows row `row` (from 1): the editor selects it.
    void rowShown(qint32 row);
    // OK wrote `quantity` ("0.000") for row `row`; `changed` when the fields differ from what
    // was last remembered (the user changed a value).
    void quantityConfirmed(qint32 row, const QString &quantity, bool changed);
    // The user chose a reason (0: the clearing's) or typed a note for row `row`.
    void lineReasonChosen(qint32 row, qint32 reasonId, const QString &note);

public:

    void cmdOk_Click();
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void cmdCancel_Click();

    // The key filter of txtWriteOffQty: answers the key code the box then receives (0: the
    // key is dropped).
    int txtWriteOffQty_KeyPress(int keyAscii);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void addLineReasonChooser();
    void Form_Activate();
    // Shows row m_current in the four fields (the editor selects it).
    void ShowCurrent();
    // After a move: the focus in the quantity, the fields remembered.
    void Moved();
    // OK's checks of the typed quantity (with their messages); true and the quantity as the
    // list shows it when it may be written. A text that is not a number in full raises.
    bool checkedQuantity(QString &written);
    qint32 rowCount() const { return qint32(m_rows.size()); }
    void guarded(const QString &routine, const std::function<void()> &handler);

    std::unique_ptr<Ui::frmWriteOff> ui;
    std::shared_ptr<clsCoreGen> m_objCoreGen;
    bool m_blnFirstActivate = false;
    QString m_tag;
    QList<WriteOffRow> m_rows;
    qint32 m_current = 0;
    QComboBox *m_cboLineReason = nullptr;
    QLineEdit *m_txtLineNote = nullptr;
};

} // namespace dmgclr
