#pragma once

// frmDamageClearing: the window in which one damage clearing is entered (a new clearing) or
// changed (the clearing it is handed when it is created). It shows the clearing
// number and date, takes the remarks and the person who did the clearing, and lists the
// damaged items (lvwItems: serial number, item code (hidden), description, damaged quantity,
// write-off quantity, shipment id (hidden), item id (hidden), unit). The write-off dialog
// frmWriteOff changes one row's write-off quantity at a time. OK saves the clearing in one
// transaction through the clearing store: header, details, the stock procedure, the audit
// entry; then the window closes and answers the clearing as saved (savedClearing()), which
// the browse window then shows selected.
//
// The window loads when it is created (list layout, time-out, services, colours, date,
// number or clearing, exchange-rate text). Its first activation records the input controls
// for the "Save Changes?" question and, in edit mode, reads the clearing afresh.

#include "widgets/WindowSlot.h"
#include "clearing/Clearing.h"
#include "analysis/ClearingLines.h"

#include <QDialog>
#include <QString>

#include <optional>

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
    // The clearing editor of this thread.
    static WindowSlot<frmDamageClearing> &slot();

    // Opens the clearing given (a new one when its id is 0).
    explicit frmDamageClearing(const ClearingRef &clearing = {}, QWidget *parent = nullptr);
    ~frmDamageClearing() override;

    // --- public fields, kept current from the write-off dialog's answers -------------------
    // The list row (from 1) last shown in the write-off dialog. 32-bit: a list may hold more
    // than 32,767 items.
    qint32 intindexlist = 0;
    // Set when the write-off dialog changed a row's quantity; read and cleared by the closing
    // logic.
    bool blnItemChange = false;

    // The clearing the window works on, and the clearing as stored once a save went through.
    const ClearingRef &clearing() const { return m_clearing; }
    const std::optional<SavedClearing> &savedClearing() const { return m_saved; }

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
    // Takes back the stock effect of the clearing (inside the caller's transaction).
    static void Reverse(qint32 clearingId);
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
    // The clearing as the window holds it, as the store takes it.
    ClearingDraft draft() const;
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
    // The save of the drafted clearing without its trap, with its lines' reasons as OK checked
    // them (none: as the editor holds them).
    void Save(ClearingDraft clearing, std::optional<analysis::ClearingReasons> reasons);
    // Shows the write-off dialog's current row in the list (its answers).
    void showWriteOffRow(qint32 row);
    void takeWriteOff(qint32 row, const QString &quantity, bool changed);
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
    ClearingRef m_clearing;
    std::optional<SavedClearing> m_saved;
    qint32 m_intClearingID = 0;
    bool m_blnFirstActivate = false;
    QString m_tag;
    bool m_closing = false;
};

} // namespace dmgclr
