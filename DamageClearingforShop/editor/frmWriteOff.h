#pragma once

// frmWriteOff: the small dialog in which the user enters, item by item, the quantity of
// damaged stock to clear. It works directly on the clearing editor's list: it shows the row
// at the editor's intindexlist, writes the confirmed quantity into that row ("0.000") and
// moves on to the next row, closing after the last. It never touches the database.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class frmWriteOff;
}

namespace dmgclr {

class clsCoreGen;
class frmDamageClearing;

class frmWriteOff : public QDialog {
    Q_OBJECT
public:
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
    void Form_Activate();
    // Selects the editor's row intindexlist and shows it in the four fields.
    void ShowCurrent();
    // After a move: the focus in the quantity, the fields remembered.
    void Moved();
    frmDamageClearing &editor() const;
    void guarded(const QString &routine, const std::function<void()> &handler);
    // Before a move: offers a quantity typed and not confirmed; false stops the move.
    bool keepTypedQuantity();

    std::unique_ptr<Ui::frmWriteOff> ui;
    std::shared_ptr<clsCoreGen> m_objCoreGen;
    bool m_blnFirstActivate = false;
    QString m_tag;
};

} // namespace dmgclr
