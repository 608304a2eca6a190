#pragma once

// FrmMaster: the browse window, the module's main window. It lists the shop's damage
// clearings of the recent past in the grid flexMaster (one clearing per row; column 0 the
// hidden clearing id, 1 the number, 2 the date, 3 done by, 4 the cancelled flag "Yes"/"No"),
// sorts and searches the grid, and carries the commands New, Edit, Delete (cancel), Print
// and Close, enabled by the user's rights and the selected row.
//
// The window loads when it is created: service components, the date window of the list,
// the list query, the grid, the package setting and the rights. A failure ends the load
// where it happened and is reported as "FrmMaster" / "Form_Load "; the window still opens
// with what had been done. Two keys belong to the whole window, whatever control has the
// focus (Ctrl+D puts the focus on the grid, Ctrl+Enter runs New while New is enabled).

#include "widgets/WindowSlot.h"
#include "clearing/Clearing.h"
#include "platform/FlexGrid.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace Ui {
class FrmMaster;
}

namespace dmgclr {

class clsCoreGen;
class frmcancelreason;
class FlexGridView;

class FrmMaster : public QDialog {
    Q_OBJECT
public:
    // The browse window of this thread.
    static WindowSlot<FrmMaster> &slot();
    // The reason window of a cancellation, loaded on first use after an unload. The reason it
    // takes goes to the loaded browse window's strCancelReason, which is emptied as it loads
    // (also where the platform does not activate the window).
    static frmcancelreason &cancelReasonWindow();

    explicit FrmMaster(QWidget *parent = nullptr);
    ~FrmMaster() override;

    // --- public variables, read and written by the other windows -------------------------
    QString strsql;          // the list query
    QString strTable;        // the list's table
    QString strusername;     // the current user's name (set by New and Edit)
    QString strCancelReason; // the reason typed when cancelling a clearing
    qint32 intid = 0;
    qint32 intCountryId = 0;
    qint32 intCurrencyID = 0;
    qint32 intCityid = 0;

    // Fills the grid from the query and lays it out with the catalogue entries of
    // strTableMain (headers, widths, the sort and search lists). strTableRelation is not
    // used. Traps nothing: a failure reaches the caller.
    void GridPopulate(const QString &strsql, const QString &strTableMain, const QString &strTableRelation);

    // The lower bound of the list: the later of the process date less the shop's back days
    // and the shop's last close date. Traps nothing.
    QDateTime fnPopulateDate();

    // Writes the text report of clearing prnpoNo: to the screen file when toScreen (the print
    // dialog's "To Screen"), else to the printer port. Traps and reports its failures.
    void PrintBill(qint32 prnpoNo, bool toScreen);

    // The clearing on the grid's current row, as the other windows are handed it (id 0 when
    // the row holds none: empty, or a placeholder whose id is not a number).
    ClearingRef currentClearing() const;
    // Brings the grid up to date for a clearing the editor saved: its row rewritten or
    // added, selected, and the commands and cancelled rows painted again.
    void ShowSavedClearing(const SavedClearing &saved);
    // The status line at the foot of the window ("lblPrintStatus"): where the last report went.
    void showPrintStatus(const QString &text);

    // --- controls other windows use ------------------------------------------------------
    FlexGrid &flexMaster() { return *m_grid; }
    FlexGridView *flexMasterView() const;
    QPushButton *cmdnew() const;
    QPushButton *CmdEdit() const;
    QPushButton *CmdDelete() const;
    QPushButton *cmdPreview() const;
    QPushButton *CmdClose() const;
    QComboBox *cboColNames() const;
    QComboBox *cboSearch() const;
    QLineEdit *txtsearch() const;
    QRadioButton *optAscend() const;
    QRadioButton *optDescend() const;
    // The line under the grid: from which date the list runs, a search that found nothing,
    // and the current row's cancellation reason.
    QLabel *lblListStatus() const { return m_status; }

    // --- event handlers other windows run -------------------------------------------------
    // Edit, Delete and Print follow the grid's current row and the user's rights.
    void flexMaster_Click();
    // The selection's text colour: a cancelled (red) row stays red when selected, other
    // single rows take the system highlight text colour, several rows cyan.
    void flexMaster_SelChange();

    // --- commands ---------------------------------------------------------------------------
    // New, Edit, Delete and Print are the entry points of the clearing editor, the
    // cancellation and printing; their buttons, keys and grid routes already lead here.
    void cmdnew_Click();
    void CmdEdit_Click();
    void CmdDelete_Click();
    void cmdPreview_Click();
    // Unloads the window; Show then returns to the host.
    void CmdClose_Click();

    // --- sort and search --------------------------------------------------------------------
    // Sorts the grid on the column chosen in cboColNames (a header containing "date" sorts
    // on the hidden clearing id) in the order of optAscend / optDescend.
    void cboColNames_Click();
    // A new sort order takes effect when a sort column is chosen again.
    void optAscend_Click();
    void optDescend_Click();
    // Searches the column chosen in cboSearch for the first row beginning with the typed
    // text (when there is one), then refreshes the commands.
    void txtsearch_KeyUp();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Puts the commands beside or under the search frame, as the width allows.
    void arrangeForWidth(int width);

private:
    void Form_Load();
    void Form_Activate();
    // Window-level key handler: answers the key code the focused control then receives
    // (0: the key is used up).
    int Form_KeyPress(int keyAscii);
    void flexMaster_MouseMove(int row, int col);
    void flexMaster_DblClick();
    void flexMaster_KeyPress(int keyAscii);
    void flexMaster_KeyDown(int keyCode, int shift);

    // Headers, widths and the sort and search lists from the catalogue entries of the table.
    void SetColumnLayout(const QString &tableName, std::vector<double> &maxLen);
    // The search by halving over the grid sorted as text on the chosen column.
    void SearchGrid();
    // Sorts the grid (key columns Col to ColSel); the current clearing stays current and in
    // view, and the selection takes the colour of the row under it.
    void SortKeepingCurrentRow(int sortKind);
    // Stores the column widths the user gave the grid, for this user's next opening.
    void SaveColumnWidths();
    // The window's size: the one the user last left it at, and storing a new one.
    void RestoreWindowSize();
    void SaveWindowSize();

    // Runs an event handler; a failure that escapes it is reported under the window's name
    // and the handler's, and goes no further.
    void guarded(const QString &routine, const std::function<void()> &handler);

    std::unique_ptr<Ui::FrmMaster> ui;
    FlexGrid *m_grid = nullptr;                  // owned (child object)
    std::shared_ptr<clsCoreGen> m_objCoreGen;    // the window's own general component
    QTimer *m_saveWidths = nullptr;              // stores the widths once a drag has ended
    QTimer *m_saveSize = nullptr;                // stores the window's size once resizing has ended
    QSize m_storedSize;                          // the size last restored or stored

    // The line under the grid and what it tells.
    void showListStatus();
    // The cancellation reason of a clearing (read once, then kept).
    QString cancelledReason(const QString &clearingId);
    QLabel *m_status = nullptr;
    QString m_listFrom;                          // "Clearings after dd/MM/yyyy (...)"
    QString m_notFound;                          // the search text that found nothing
    QHash<QString, QString> m_reasons;           // clearing id -> cancellation reason
};

} // namespace dmgclr
