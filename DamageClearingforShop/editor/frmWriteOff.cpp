/*
 * Steps through a list of rows handed in by open(), shows one row at a time (serial, item name,
 * damaged quantity, write-off quantity) and lets the user change that row's write-off quantity. OK
 * checks the quantity against the damaged one, writes the formatted value into the dialog's own
 * copy of the row, emits quantityConfirmed with the audit kit's changed flag, then moves on to the
 * next row, or closes after the last. The navigation buttons move m_current (counted from 1), keep
 * First/Previous/Next/Last enabled to match, emit rowShown and record the controls again with the
 * audit kit, so each row's change check starts fresh. A reason combo and a note field, added below
 * the fields, emit lineReasonChosen on user edits, and showLineReason refills them. Button and
 * signal handlers run through guarded, which reports any exception under the window's name instead
 * of passing it on.
 */
#include "editor/frmWriteOff.h"

#include "ui_frmWriteOff.h"

#include "clearing/WriteOffRule.h"
#include "services/ModuleContext.h"
#include "inputs/InputHelpers.h"
#include "base/ComponentRegistry.h"
#include "base/Convert.h"
#include "widgets/EnterPressesButtons.h"
#include "platform/Keystrokes.h"
#include "base/ModuleError.h"
#include "base/MsgBox.h"
#include "services/ReportError.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreGen.h"
#include "services/clsThemeKit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace dmgclr {

WindowSlot<frmWriteOff> &frmWriteOff::slot()
{
    // thread_local gives each thread its own slot, created on the first call in that thread.
    thread_local WindowSlot<frmWriteOff> window;
    return window;
}

using namespace Qt::StringLiterals;

namespace {

const QString WriteOffWindowName = u"frmWriteOff"_s;
const QString WriteOffTooltipPattern = u"###,###,##0.000#####"_s;

// ASCII codes of '-' and '.', compared with the key codes that reach txtWriteOffQty_KeyPress.
constexpr int MinusSign = 45;
constexpr int DecimalPoint = 46;

} // namespace

frmWriteOff::frmWriteOff(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::frmWriteOff>())
{
    ui->setupUi(this);
    // CustomizeWindowHint drops the default decorations, so the title bar keeps only the title,
    // system menu and close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    connect(ui->cmdOk, &QPushButton::clicked, this, [this] { guarded(u"cmdOk_Click "_s, [this] { cmdOk_Click(); }); });
    connect(ui->cmdCancel, &QPushButton::clicked, this,
            [this] { guarded(u"cmdCancel_Click"_s, [this] { cmdCancel_Click(); }); });
    connect(ui->cmdFirst, &QToolButton::clicked, this,
            [this] { guarded(u"cmdFirst_Click "_s, [this] { cmdFirst_Click(); }); });
    connect(ui->cmdPrevious, &QToolButton::clicked, this,
            [this] { guarded(u"cmdprevious_Click "_s, [this] { cmdPrevious_Click(); }); });
    connect(ui->cmdNext, &QToolButton::clicked, this,
            [this] { guarded(u"cmdnext_Click "_s, [this] { cmdNext_Click(); }); });
    connect(ui->cmdLast, &QToolButton::clicked, this,
            [this] { guarded(u"cmdlast_Click "_s, [this] { cmdLast_Click(); }); });

    // The quantity boxes show their number, formatted, as tool tip.
    connect(ui->txtWriteOffQty, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Runs on textChanged, so the tool tip also follows the setText calls in open and
        // ShowCurrent, not only typing.
        guarded(u"txtWriteOffQty_MouseMove"_s,
                [&] { ui->txtWriteOffQty->setToolTip(convert::formatNumberText(text, WriteOffTooltipPattern)); });
    });
    connect(ui->txtAvailableQty, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded(u"txtAvailableQty_MouseMove"_s,
                [&] { ui->txtAvailableQty->setToolTip(convert::formatNumberText(text, WriteOffTooltipPattern)); });
    });

    // The box gets select-all on focus and key checking here; OK gets Enter-as-Tab handling in
    // eventFilter.
    ui->txtWriteOffQty->installEventFilter(this);
    ui->cmdOk->installEventFilter(this);
    // Enter on OK moves the focus on (Enter-as-Tab); it does not press it.
    ui->cmdOk->setProperty(EnterMovesOnProperty, true);

    // Added before Form_Load, so the reason and note widgets already exist when Form_Load passes
    // the window to Applyformcolor.
    addLineReasonChooser();
    Form_Load();
}

void frmWriteOff::addLineReasonChooser()
{
    m_cboLineReason = new QComboBox(this);
    m_cboLineReason->setObjectName(u"cboLineReason"_s);
    m_txtLineNote = new QLineEdit(this);
    m_txtLineNote->setObjectName(u"txtLineNote"_s);
    m_txtLineNote->setMaxLength(200);
    // New rows go below the layout's last row: reason at row, note at row + 1, each spanning
    // columns 1 and 2.
    const int row = ui->layoutFields->rowCount();
    ui->layoutFields->addWidget(new QLabel(u"Reason :"_s, this), row, 0);
    ui->layoutFields->addWidget(m_cboLineReason, row, 1, 1, 2);
    ui->layoutFields->addWidget(new QLabel(u"Note :"_s, this), row + 1, 0);
    ui->layoutFields->addWidget(m_txtLineNote, row + 1, 1, 1, 2);
    QWidget::setTabOrder(ui->cmdCancel, m_cboLineReason);
    QWidget::setTabOrder(m_cboLineReason, m_txtLineNote);

    // Answers only once a row number of 1 or more is set. QComboBox::activated and
    // QLineEdit::textEdited fire on user actions only, so the refill in showLineReason emits
    // nothing.
    const auto answer = [this] {
        if (m_current >= 1)
            emit lineReasonChosen(m_current, m_cboLineReason->currentData().toInt(), m_txtLineNote->text());
    };
    connect(m_cboLineReason, &QComboBox::activated, this, answer);
    connect(m_txtLineNote, &QLineEdit::textEdited, this, answer);
}

void frmWriteOff::showLineReason(const analysis::LineReasonChoice &choice)
{
    m_cboLineReason->clear();
    for (const analysis::ReasonChoice &reason : choice.choices)
        m_cboLineReason->addItem(reason.text, reason.id);
    const int at = m_cboLineReason->findData(choice.reasonId);
    // A reason id not found among the choices (findData gives -1) shows the first entry.
    m_cboLineReason->setCurrentIndex(at < 0 ? 0 : at);
    m_txtLineNote->setText(choice.note);
}

frmWriteOff::~frmWriteOff() = default;

QLineEdit *frmWriteOff::txtSlNo() const { return ui->txtSlNo; }
QLineEdit *frmWriteOff::txtItemName() const { return ui->txtItemName; }
QLineEdit *frmWriteOff::txtAvailableQty() const { return ui->txtAvailableQty; }
QLineEdit *frmWriteOff::txtWriteOffQty() const { return ui->txtWriteOffQty; }
QToolButton *frmWriteOff::cmdFirst() const { return ui->cmdFirst; }
QToolButton *frmWriteOff::cmdPrevious() const { return ui->cmdPrevious; }
QToolButton *frmWriteOff::cmdNext() const { return ui->cmdNext; }
QToolButton *frmWriteOff::cmdLast() const { return ui->cmdLast; }
QPushButton *frmWriteOff::cmdOk() const { return ui->cmdOk; }
QPushButton *frmWriteOff::cmdCancel() const { return ui->cmdCancel; }

void frmWriteOff::Form_Load()
{
    try {
        m_objCoreGen = createObject<clsCoreGen>(ProgId::CoreGen);
        ModuleContext &context = moduleContext();
        if (!context.objThemeKit)
            throw objectNotSet();
        context.objThemeKit->Applyformcolor(this);
        // Set only when the theme kit is present. If it is missing, Form_Activate never records
        // the controls, m_tag stays empty and cmdOk_Click always reports changed as false.
        m_blnFirstActivate = true;
    } catch (...) {
        fnReportError(WriteOffWindowName, u"Form_Load "_s, currentError());
    }
}

void frmWriteOff::Form_Activate()
{
    // Acts on the first activation only: it sets the tag and records the controls as the baseline
    // for DataChanged.
    if (!m_blnFirstActivate)
        return;
    m_blnFirstActivate = false;
    m_tag = u"loaded"_s;
    ModuleContext &context = moduleContext();
    if (!context.objAuditKit)
        throw objectNotSet();
    context.objAuditKit->SaveInToTag(this);
}

void frmWriteOff::open(const QList<WriteOffRow> &rows, qint32 current)
{
    m_rows = rows;
    m_current = current;
    // m_current keeps the given value even when it is out of range. With 3 rows and current 5, the
    // fields keep their previous text. The navigation buttons are not touched here.
    if (current < 1 || current > rowCount())
        return;
    const WriteOffRow &row = m_rows[current - 1];
    ui->txtSlNo->setText(row.serial);
    ui->txtItemName->setText(row.itemName);
    ui->txtAvailableQty->setText(row.damaged);
    ui->txtWriteOffQty->setText(row.writeOff);
}

// --- the quantity ---------------------------------------------------------------------------------

int frmWriteOff::txtWriteOffQty_KeyPress(int keyAscii)
{
    qint16 code = qint16(keyAscii);
    EnterAsTab(code);
    // Returning 0 drops the key, so a minus sign never reaches the box and the quantity cannot be
    // typed negative.
    if (keyAscii == MinusSign)
        return 0;
    if (!m_objCoreGen)
        throw objectNotSet();
    m_objCoreGen->TextValidateNum(ui->txtWriteOffQty, keyAscii, 18, 3);
    // A decimal point is turned away only after TextValidateNum has seen it, and only in
    // integer-quantity mode.
    if (keyAscii == DecimalPoint && moduleContext().blnIntegerQuantity) {
        MsgBox(u"Only Integer Quantity is allowed"_s, vbOKOnly + vbInformation, moduleContext().strMsgboxCaption);
        return 0;
    }
    return keyAscii;
}

bool frmWriteOff::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->txtWriteOffQty && event->type() == QEvent::FocusIn) {
        // Selecting all on focus lets typing replace the old quantity. Returning false still lets
        // the box take focus.
        ui->txtWriteOffQty->selectAll();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const int ascii = keyAscii(key);
    if (watched == ui->cmdOk) {
        // Enter on OK moves the focus on and is swallowed, so Enter never presses OK.
        if (ascii == vbKeyReturn) {
            qint16 code = vbKeyReturn;
            EnterAsTab(code);
            return true;
        }
        return false;
    }
    if (watched == ui->txtWriteOffQty && ascii != 0) {
        int result = ascii;
        try {
            result = txtWriteOffQty_KeyPress(ascii);
        } catch (...) {
            fnReportError(WriteOffWindowName, u"txtWriteOffQty_KeyPress"_s, currentError());
            result = 0;
        }
        // Enter has moved the focus on; the box itself does nothing with it.
        return result == 0 || result == vbKeyReturn;
    }
    return false;
}

bool frmWriteOff::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        guarded(u"Form_Activate"_s, [this] { Form_Activate(); });
    return QDialog::event(event);
}

// --- OK and close ----------------------------------------------------------------------------------

void frmWriteOff::cmdOk_Click()
{
    QString written;
    if (!checkedQuantity(written))
        return;
    bool changed = false;
    // The changed flag is asked for only once the first activation has set the tag.
    if (!m_tag.isEmpty()) {
        ModuleContext &context = moduleContext();
        if (!context.objAuditKit)
            throw objectNotSet();
        changed = context.objAuditKit->DataChanged(this);
    }
    // Writing into m_rows means navigating back to this row shows the confirmed value.
    m_rows[m_current - 1].writeOff = written;
    emit quantityConfirmed(m_current, written, changed);
    // With 3 rows, OK on row 3 closes the dialog; OK on row 2 moves to row 3, whose Moved call
    // records a new baseline.
    if (m_current == rowCount())
        close();
    else
        cmdNext_Click();
}

bool frmWriteOff::checkedQuantity(QString &written)
{
    ModuleContext &context = moduleContext();
    const QString cleared = ui->txtWriteOffQty->text();
    // One reading of the text serves every check and the write.
    const WriteOffReading quantity = readWriteOff(cleared);
    const double damaged = readWriteOff(ui->txtAvailableQty->text()).value;
    switch (checkWriteOff(quantity.value, damaged)) {
    case WriteOffProblem::NotEntered:
        MsgBox(u"Enter the Write off quantity"_s, vbOKOnly + vbInformation, context.strMsgboxCaption);
        ui->txtWriteOffQty->setFocus();
        return false;
    case WriteOffProblem::ExceedsDamaged:
        MsgBox(u"Write off quantity should not exceed "_s + ui->txtAvailableQty->text(), vbOKOnly + vbInformation,
               context.strMsgboxCaption);
        ui->txtWriteOffQty->setFocus();
        return false;
    case WriteOffProblem::None:
        break;
    }
    // This looks for a '.' in the raw text, so "2.0" is refused in integer mode even though it is
    // a whole number.
    if (context.blnIntegerQuantity && cleared.contains(u'.')) {
        MsgBox(u"Only Integer Quantity is allowed"_s, vbOKOnly + vbInformation, context.strMsgboxCaption);
        if (ui->txtWriteOffQty->isVisible() && ui->txtWriteOffQty->isEnabled())
            ui->txtWriteOffQty->setFocus();
        return false;
    }
    // A row out of range throws objectNotSet, which guarded reports; nothing is written.
    if (m_current < 1 || m_current > rowCount())
        throw objectNotSet();
    // A text that is not that number in full (digits followed by pasted letters, "1,5")
    // fails here: nothing is written.
    if (!quantity.inFull)
        throw ModuleError(ErrorNumber::TypeMismatch, WriteOffWindowName, u"Type mismatch"_s);
    written = quantityText(quantity.value);
    return true;
}

void frmWriteOff::cmdCancel_Click()
{
    close();
}

// --- navigation -------------------------------------------------------------------------------------

void frmWriteOff::ShowCurrent()
{
    if (m_current < 1 || m_current > rowCount())
        throw objectNotSet();
    // Emitted before the fields are filled, so a listener can select the row in its list first.
    emit rowShown(m_current);
    const WriteOffRow &row = m_rows[m_current - 1];
    ui->txtSlNo->setText(row.serial);
    ui->txtItemName->setText(row.itemName);
    ui->txtAvailableQty->setText(row.damaged);
    ui->txtWriteOffQty->setText(row.writeOff);
}

void frmWriteOff::Moved()
{
    ui->txtWriteOffQty->setFocus();
    ui->txtWriteOffQty->selectAll();
    ModuleContext &context = moduleContext();
    if (!context.objAuditKit)
        throw objectNotSet();
    // Recording again after each move makes the next DataChanged compare only this row's edits.
    // This throws when the audit kit is missing, after the row is already shown.
    context.objAuditKit->SaveInToTag(this);
}

void frmWriteOff::cmdFirst_Click()
{
    m_current = 1;
    ui->cmdFirst->setEnabled(false);
    ui->cmdPrevious->setEnabled(false);
    // With a single row, Next and Last keep whatever state they had.
    if (rowCount() > 1) {
        ui->cmdLast->setEnabled(true);
        ui->cmdNext->setEnabled(true);
    }
    ShowCurrent();
    Moved();
}

void frmWriteOff::cmdLast_Click()
{
    m_current = rowCount();
    ui->cmdFirst->setEnabled(true);
    ui->cmdPrevious->setEnabled(true);
    ui->cmdLast->setEnabled(false);
    ui->cmdNext->setEnabled(false);
    ShowCurrent();
    Moved();
}

void frmWriteOff::cmdNext_Click()
{
    const qint32 count = rowCount();
    // Clamped at the end. With 3 rows at row 3, Next gives 4, is set back to 3 and disables Next
    // and Last. Going from 2 to 3 disables them through the second check. With no rows the
    // position becomes 0 and ShowCurrent throws.
    m_current = m_current + 1;
    ui->cmdFirst->setEnabled(true);
    ui->cmdPrevious->setEnabled(true);
    if (m_current > count) {
        m_current = count;
        ui->cmdLast->setEnabled(false);
        ui->cmdNext->setEnabled(false);
    }
    ShowCurrent();
    if (m_current == count) {
        ui->cmdLast->setEnabled(false);
        ui->cmdNext->setEnabled(false);
    }
    Moved();
}

void frmWriteOff::cmdPrevious_Click()
{
    // Mirror of cmdNext_Click. From row 1 the position becomes 0, is set back to 1 and First and
    // Previous are disabled.
    m_current = m_current - 1;
    ui->cmdLast->setEnabled(true);
    ui->cmdNext->setEnabled(true);
    if (m_current < 1) {
        m_current = 1;
        ui->cmdFirst->setEnabled(false);
        ui->cmdPrevious->setEnabled(false);
    }
    ShowCurrent();
    if (m_current == 1) {
        ui->cmdFirst->setEnabled(false);
        ui->cmdPrevious->setEnabled(false);
    }
    Moved();
}

void frmWriteOff::guarded(const QString &routine, const std::function<void()> &handler)
{
    // Any exception is reported with the window name and the routine given, then swallowed.
    try {
        handler();
    } catch (...) {
        fnReportError(WriteOffWindowName, routine, currentError());
    }
}

} // namespace dmgclr
