#pragma once

// "Damage Reasons": the company's list of reasons for clearing damaged stock, for users with
// the Edit right. A reason is added, changed or retired (never deleted); a retired reason
// stays listed, greyed, so that it can be brought back.
//
// Controls, in tab order: lvwReasons (the list: code, text, note required, retired), txtCode,
// txtText, chkNoteRequired, chkRetired, cmdAdd ("&Add"), cmdSave ("&Save"), cmdClose
// ("&Close", Esc). Choosing a row puts it in the fields; Save changes that row, Add stores the
// fields as a new reason. What is wrong is said in a message box and nothing is stored.

#include <QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace dmgclr {

class Connection;

class frmDamageReasons : public QDialog {
    Q_OBJECT
public:
    frmDamageReasons(std::shared_ptr<Connection> connection, qint32 companyId, QWidget *parent = nullptr);

    void fill();

private:
    void rowChosen();
    void addClicked();
    void saveClicked();
    qint32 chosenId() const;

    std::shared_ptr<Connection> m_connection;
    qint32 m_companyId;
    QTableWidget *lvwReasons;
    QLineEdit *txtCode;
    QLineEdit *txtText;
    QCheckBox *chkNoteRequired;
    QCheckBox *chkRetired;
    QPushButton *cmdAdd;
    QPushButton *cmdSave;
    QPushButton *cmdClose;
};

} // namespace dmgclr
