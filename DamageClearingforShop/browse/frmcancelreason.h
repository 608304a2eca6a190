#pragma once

// frmcancelreason: the small window in which the user gives the reason for cancelling a
// clearing. The browse window's Delete command shows it modally. The window answers only
// through reasonTaken: an empty reason each time it is activated, the confirmed reason on
// OK (the browse window keeps it in FrmMaster::strCancelReason).
//
// The reason box takes at most 200 characters; a typed apostrophe is dropped and Enter moves
// on to OK. OK is enabled while the box holds more than blanks (refreshed on each key
// release). OK with a blank reason says "Enter reason for deletion" and keeps the window
// open; otherwise it hands the reason over as typed (not trimmed), disables itself and closes
// the window. Esc presses OK, and so does the close box while OK is enabled; with OK
// disabled the close box simply closes the window, leaving the reason as it is.
//
// Each event traps its failures and reports them under "frmcancelreason" and its own name.

#include "widgets/WindowSlot.h"
#include <QDialog>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class frmcancelreason;
}

namespace dmgclr {

class clsCoreGen;

class frmcancelreason : public QDialog {
    Q_OBJECT
public:
    // The reason window of this thread.
    static WindowSlot<frmcancelreason> &slot();

    // Loads the window: its own general component and the suite's colours. A failure (no
    // colouring component) reaches the code that loads the window.
    explicit frmcancelreason(QWidget *parent = nullptr);
    ~frmcancelreason() override;

    QLineEdit *txtcanreason() const;
    QPushButton *cmdOk() const;

    void cmdOk_Click();

signals:
    // The reason as it now stands: empty on activation, as typed once OK takes it.
    void reasonTaken(const QString &reason);

public slots:
    // A close from code (a watcher, the end of a script) goes the way of the close box and
    // then closes the window also when a blank reason kept it open, so nothing waits on it.
    void reject() override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Activate();
    // Answers whether the window may close (false: OK ran instead).
    bool Form_QueryUnload();
    // Answers the key code the box then receives (0: the key is dropped).
    int txtcanreason_KeyPress(int keyAscii);
    void txtcanreason_KeyUp();

    void guarded(const QString &routine, const std::function<void()> &handler);

    std::unique_ptr<Ui::frmcancelreason> ui;
    std::shared_ptr<clsCoreGen> m_objCoreGen;
};

} // namespace dmgclr
