#include "browse/frmcancelreason.h"

#include "ui_frmcancelreason.h"

#include "services/ModuleContext.h"
#include "inputs/InputHelpers.h"
#include "base/ComponentRegistry.h"
#include "platform/Keystrokes.h"
#include "base/ModuleError.h"
#include "base/MsgBox.h"
#include "services/ReportError.h"
#include "services/clsCoreGen.h"
#include "services/clsThemeKit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace dmgclr {

WindowSlot<frmcancelreason> &frmcancelreason::slot()
{
    thread_local WindowSlot<frmcancelreason> window;
    return window;
}

using namespace Qt::StringLiterals;

namespace {

const QString CancelReasonWindowName = u"frmcancelreason"_s;

// The window's size on activation, in twips (frame included), and its caption.
constexpr int FormWidthTwips = 6935;
constexpr int FormHeightTwips = 1040;
constexpr int TwipsPerPixel = 15;
const QString FormCaption = u"Reason for deletion"_s;

constexpr int Apostrophe = 39;

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

} // namespace

frmcancelreason::frmcancelreason(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::frmcancelreason>())
{
    ui->setupUi(this);
    setObjectName(CancelReasonWindowName);
    ui->txtcanreason->installEventFilter(this);
    connect(ui->cmdOk, &QPushButton::clicked, this, [this] { guarded(u"cmdOk_Click"_s, [this] { cmdOk_Click(); }); });

    // Load.
    m_objCoreGen = createObject<clsCoreGen>(ProgId::CoreGen);
    ModuleContext &context = moduleContext();
    if (!context.objThemeKit)
        throw objectNotSet();
    context.objThemeKit->Applyformcolor(this);
}

frmcancelreason::~frmcancelreason() = default;

QLineEdit *frmcancelreason::txtcanreason() const { return ui->txtcanreason; }
QPushButton *frmcancelreason::cmdOk() const { return ui->cmdOk; }

void frmcancelreason::Form_Activate()
{
    emit reasonTaken(QString());
    // The size is given for the whole window; the frame's share comes off the client area.
    const int frameWidth = frameGeometry().width() - width();
    const int frameHeight = frameGeometry().height() - height();
    const QSize least = minimumSizeHint();
    resize(std::max(least.width(), FormWidthTwips / TwipsPerPixel - frameWidth),
           std::max(least.height(), FormHeightTwips / TwipsPerPixel - frameHeight));
    setWindowTitle(FormCaption);
}

void frmcancelreason::cmdOk_Click()
{
    const QString reason = ui->txtcanreason->text();
    if (isBlank(reason)) {
        MsgBox(u"Enter reason for deletion"_s, vbInformation + vbOKOnly, moduleContext().strMsgboxCaption);
        ui->txtcanreason->setFocus(Qt::OtherFocusReason);
        return;
    }
    emit reasonTaken(reason);
    ui->cmdOk->setEnabled(false);
    done(QDialog::Accepted);
}

bool frmcancelreason::Form_QueryUnload()
{
    if (!ui->cmdOk->isEnabled())
        return true;
    // While OK is enabled, closing the window means OK: it closes the window itself once it
    // has taken a reason.
    ui->cmdOk->click();
    return false;
}

int frmcancelreason::txtcanreason_KeyPress(int keyAscii)
{
    // The apostrophe is kept out of reasons typed in.
    if (keyAscii == Apostrophe)
        return 0;
    qint16 code = qint16(keyAscii);
    EnterAsTab(code);
    return code;
}

void frmcancelreason::txtcanreason_KeyUp()
{
    ui->cmdOk->setEnabled(!isBlank(ui->txtcanreason->text()));
}

void frmcancelreason::reject()
{
    // Code that closes the window (a watcher, the end of a script) must see it go: the close
    // box's way first, so a reason typed is still taken; a blank reason that keeps the window
    // open is then given up, as the close box does once OK is disabled.
    close();
    if (isVisible()) {
        ui->cmdOk->setEnabled(false);
        done(QDialog::Rejected);
    }
}

bool frmcancelreason::event(QEvent *event)
{
    // An activation still queued when the window has already closed (a reason confirmed at
    // once) must not empty the reason taken.
    if (event->type() == QEvent::WindowActivate && isVisible())
        guarded(u"Form_Activate"_s, [this] { Form_Activate(); });
    return QDialog::event(event);
}

bool frmcancelreason::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->txtcanreason)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const int ascii = keyAscii(static_cast<QKeyEvent *>(event));
        if (ascii == 0)
            return false;
        int answer = ascii;
        guarded(u"txtcanreason_KeyPress"_s, [&] { answer = txtcanreason_KeyPress(ascii); });
        return answer == 0;
    }
    if (event->type() == QEvent::KeyRelease)
        guarded(u"txtcanreason_KeyUp"_s, [this] { txtcanreason_KeyUp(); });
    return false;
}

void frmcancelreason::keyPressEvent(QKeyEvent *event)
{
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    // Esc presses OK (when it can be pressed).
    if (event->key() == Qt::Key_Escape && plain) {
        if (ui->cmdOk->isEnabled())
            ui->cmdOk->click();
        event->accept();
        return;
    }
    // Enter on OK presses it; Enter elsewhere presses nothing (the reason box moves on).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        if (focusWidget() == ui->cmdOk && ui->cmdOk->isEnabled())
            ui->cmdOk->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmcancelreason::closeEvent(QCloseEvent *event)
{
    bool mayClose = true;
    guarded(u"Form_QueryUnload"_s, [&] { mayClose = Form_QueryUnload(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    if (isVisible())
        done(QDialog::Rejected);
    event->accept();
}

void frmcancelreason::guarded(const QString &routine, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        fnReportError(CancelReasonWindowName, routine, currentError());
    }
}

} // namespace dmgclr
