#pragma once

// frmDamageClearing: the window in which one damage clearing is entered (strMode "N") or
// changed (strMode "E", the clearing on the browse grid's current row). It shows the clearing
// number and date, takes the remarks and the person who did the clearing, and lists the
// damaged items (lvwItems: serial number, item code (hidden), description, damaged quantity,
// write-off quantity, shipment id (hidden), item id (hidden), unit). The write-off dialog
// frmWriteOff changes one row's write-off quantity at a time. OK saves the clearing in one
// transaction: header, details, the stock procedure, the audit entry; then the window closes
// and the browse grid shows the clearing selected.
//
// The window loads when it is created (list layout, time-out, services, colours, date,
// number or clearing, exchange-rate text). Its first activation records the input controls
// for the "Save Changes?" question and, in edit mode, reads the clearing afresh.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QLabel;
class QMenu;
class QPushButton;

namespace Ui {
class frmDamageClearing;
}

namespace dmgclr {

class ListView;
class ListViewView;
class clsCoreGen;

class frmDamageClearing : public QDialog {
    Q_OBJECT
public:
    explicit frmDamageClearing(QWidget *parent = nullptr);
    ~frmDamageClearing() override;

    // --- public fields, read and written by the write-off dialog ---------------------------
    // The list row (from 1) last opened in the write-off dialog. 32-bit: a list may hold
    // more than 32,767 items.
    qint32 intindexlist = 0;
    // Set by the write-off dialog when it changed a row's quantity; read and cleared by the
    // closing logic.
    bool blnItemChange = false;

    // --- controls ------------------------------------------------------------------------------
    ListView &lvwItems() { return *m_list; }
    ListViewView *lvwItemsView() const;
    QLineEdit *txtClearingNo() const;
    QLineEdit *txtClearingDate() const;
    QLineEdit *txtRemarks() const;
    QLineEdit *txtClearing() const;
    QPushButton *cmdOk() const;
    QPushButton *cmdCancel() const;
    QMenu *mnupopup() const { return m_mnupopup; }
    QAction *mnuedit() const { return m_mnuedit; }
    QAction *mnuDelete() const { return m_mnuDelete; }
    QAction *mnucancel() const { return m_mnucancel; }

    // The window tag: "loaded" from the first activation until a successful save empties it.
    QString tag() const { return m_tag; }
    qint32 clearingId() const { return m_intClearingID; }

    // --- public routines ----------------------------------------------------------------------
    // Takes back the stock effect of the clearing on the browse grid's current row.
    static void Reverse();
    double ConvertExchangeRate(double &dblFromExchangeRate, qint32 &intToCurrencyID);
    double GetExchangeRate(bool &blnconmode);

    // --- the list -------------------------------------------------------------------------------
    QString GenerateClearingNo();
    void DisplayDamageItems();
    void LoadClearing();

    // --- commands and events ----------------------------------------------------------------
    void cmdOk_Click();
    void cmdCancel_Click();
    void lvwItems_DblClick();
    void lvwItems_ColumnClick(int position);
    void lvwItems_ItemClick(int item);
    void lvwItems_KeyDown(int keyCode, int shift);
    void lvwItems_KeyPress(int keyAscii);
    void lvwItems_MouseDown(int button, int shift, const QPoint &globalPos);
    void mnuedit_Click();
    void mnuDelete_Click();
    void mnucancel_Click();

    // --- the save ---------------------------------------------------------------------------------
    void SaveHeader();
    void SaveDetails();
    void ClearForm();

    // Whether the window may close now (the closing logic with "Save Changes?").
    bool Form_QueryUnload();

public slots:
    void reject() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void Form_Activate();
    void Form_KeyDown(int keyCode);
    void LoadSequence();
    void BuildExchangeRates();
    // Opens the write-off dialog on the selected row (the list's double-click).
    void OpenWriteOff();
    // The save without its trap; answers false when it stopped (and rolled back) on its own.
    void Save(bool &began, QString &storedNumberNote);
    void guarded(const QString &routine, const std::function<void()> &handler);
    // The line under the list: rows and the quantity to write off.
    void showItemsSummary();
    // The band and read-only fields of a cancelled clearing.
    void showCancelledState();
    QLabel *m_summary = nullptr;
    QLabel *m_cancelledBand = nullptr;
    bool m_rowsRemoved = false;   // rows removed since the last question or save

    std::unique_ptr<Ui::frmDamageClearing> ui;
    ListView *m_list = nullptr; // owned (child object)
    QMenu *m_mnupopup = nullptr;
    QAction *m_mnuedit = nullptr;
    QAction *m_mnuDelete = nullptr;
    QAction *m_mnucancel = nullptr;
    std::shared_ptr<clsCoreGen> m_objCoreGen; // the window's private general component
    qint32 m_intClearingID = 0;
    bool m_blnFirstActivate = false;
    QString m_tag;
    bool m_closing = false;
};

} // namespace dmgclr
