#include "editor/frmWriteOff.h"

#include "ui_frmWriteOff.h"

#include "lossviews/ClearingReasonsPanel.h"

#include "browse/FrmMaster.h"
#include "editor/frmDamageClearing.h"
#include "services/ModuleContext.h"
#include "entry/ModuleForms.h"
#include "module/InputHelpers.h"
#include "platform/ComponentRegistry.h"
#include "platform/Convert.h"
#include "platform/Keystrokes.h"
#include "platform/ListView.h"
#include "platform/ModuleError.h"
#include "platform/MsgBox.h"
#include "services/ReportError.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreGen.h"
#include "services/clsThemeKit.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

const QString WindowName = u"frmWriteOff"_s;
const QString TooltipPattern = u"###,###,##0.000#####"_s;

constexpr int DescriptionColumn = 2;
constexpr int DamageColumn = 3;
constexpr int WriteOffColumn = 4;

constexpr int MinusSign = 45;
constexpr int DecimalPoint = 46;

} // namespace

frmWriteOff::frmWriteOff(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::frmWriteOff>())
{
    ui->setupUi(this);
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
        guarded(u"txtWriteOffQty_MouseMove"_s,
                [&] { ui->txtWriteOffQty->setToolTip(convert::formatNumberText(text, TooltipPattern)); });
    });
    connect(ui->txtAvailableQty, &QLineEdit::textChanged, this, [this](const QString &text) {
        guarded(u"txtAvailableQty_MouseMove"_s,
                [&] { ui->txtAvailableQty->setToolTip(convert::formatNumberText(text, TooltipPattern)); });
    });

    ui->txtWriteOffQty->installEventFilter(this);
    ui->cmdOk->installEventFilter(this);
    // The line's reason, after the dialog's own controls.
    ClearingReasonsPanel::attachLineChooser(this);

    Form_Load();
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
        m_blnFirstActivate = true;
    } catch (...) {
        fnReportError(WindowName, u"Form_Load "_s, currentError());
    }
}

void frmWriteOff::Form_Activate()
{
    if (!m_blnFirstActivate)
        return;
    m_blnFirstActivate = false;
    m_tag = u"loaded"_s;
    ModuleContext &context = moduleContext();
    if (!context.objAuditKit)
        throw objectNotSet();
    context.objAuditKit->SaveInToTag(this);
}

frmDamageClearing &frmWriteOff::editor() const
{
    frmDamageClearing *editor = moduleForms().loadedDamageClearing();
    if (!editor)
        throw objectNotSet();
    return *editor;
}

// --- the quantity ---------------------------------------------------------------------------------

int frmWriteOff::txtWriteOffQty_KeyPress(int keyAscii)
{
    qint16 code = qint16(keyAscii);
    EnterAsTab(code);
    if (keyAscii == MinusSign)
        return 0;
    if (!m_objCoreGen)
        throw objectNotSet();
    m_objCoreGen->TextValidateNum(ui->txtWriteOffQty, keyAscii, 18, 3);
    if (keyAscii == DecimalPoint && moduleContext().blnIntegerQuantity) {
        MsgBox(u"Only Integer Quantity is allowed"_s, vbOKOnly + vbInformation, moduleContext().strMsgboxCaption);
        return 0;
    }
    return keyAscii;
}

bool frmWriteOff::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->txtWriteOffQty && event->type() == QEvent::FocusIn) {
        ui->txtWriteOffQty->selectAll();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const int ascii = keyAscii(key);
    if (watched == ui->cmdOk) {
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
            fnReportError(WindowName, u"txtWriteOffQty_KeyPress"_s, currentError());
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
    ModuleContext &context = moduleContext();
    const QString cleared = ui->txtWriteOffQty->text();
    const double quantity = convert::val(cleared);
    if (quantity == 0) {
        MsgBox(u"Enter the Write off quantity"_s, vbOKOnly + vbInformation, context.strMsgboxCaption);
        ui->txtWriteOffQty->setFocus();
        return;
    }
    if (convert::val(ui->txtAvailableQty->text()) < quantity) {
        MsgBox(u"Write off quantity should not exceed "_s + ui->txtAvailableQty->text(), vbOKOnly + vbInformation,
               context.strMsgboxCaption);
        ui->txtWriteOffQty->setFocus();
        return;
    }
    if (context.blnIntegerQuantity && cleared.contains(u'.')) {
        MsgBox(u"Only Integer Quantity is allowed"_s, vbOKOnly + vbInformation, context.strMsgboxCaption);
        if (ui->txtWriteOffQty->isVisible() && ui->txtWriteOffQty->isEnabled())
            ui->txtWriteOffQty->setFocus();
        return;
    }
    frmDamageClearing &form = editor();
    ListView &list = form.lvwItems();
    const qint32 selected = list.selectedIndex();
    if (selected < 1)
        throw objectNotSet();
    // A text that is not a number in full (digits followed by pasted letters) fails here.
    list.setSubItem(selected, WriteOffColumn, convert::formatNumber(convert::toDouble(QVariant(cleared)), u"0.000"_s));
    if (!m_tag.isEmpty()) {
        if (!context.objAuditKit)
            throw objectNotSet();
        if (context.objAuditKit->DataChanged(this))
            form.blnItemChange = true;
    }
    if (list.selectedIndex() == list.itemCount())
        close();
    else
        cmdNext_Click();
}

void frmWriteOff::cmdCancel_Click()
{
    close();
}

// --- navigation -------------------------------------------------------------------------------------

void frmWriteOff::ShowCurrent()
{
    frmDamageClearing &form = editor();
    ListView &list = form.lvwItems();
    list.setSelectedIndex(form.intindexlist);
    const qint32 selected = list.selectedIndex();
    ui->txtSlNo->setText(list.itemText(selected));
    ui->txtItemName->setText(list.subItem(selected, DescriptionColumn));
    ui->txtAvailableQty->setText(list.subItem(selected, DamageColumn));
    ui->txtWriteOffQty->setText(list.subItem(selected, WriteOffColumn));
}

void frmWriteOff::Moved()
{
    ui->txtWriteOffQty->setFocus();
    ui->txtWriteOffQty->selectAll();
    ModuleContext &context = moduleContext();
    if (!context.objAuditKit)
        throw objectNotSet();
    context.objAuditKit->SaveInToTag(this);
}

void frmWriteOff::cmdFirst_Click()
{
    frmDamageClearing &form = editor();
    form.intindexlist = 1;
    ui->cmdFirst->setEnabled(false);
    ui->cmdPrevious->setEnabled(false);
    if (form.lvwItems().itemCount() > 1) {
        ui->cmdLast->setEnabled(true);
        ui->cmdNext->setEnabled(true);
    }
    ShowCurrent();
    Moved();
}

void frmWriteOff::cmdLast_Click()
{
    frmDamageClearing &form = editor();
    form.intindexlist = form.lvwItems().itemCount();
    ui->cmdFirst->setEnabled(true);
    ui->cmdPrevious->setEnabled(true);
    ui->cmdLast->setEnabled(false);
    ui->cmdNext->setEnabled(false);
    ShowCurrent();
    Moved();
}

void frmWriteOff::cmdNext_Click()
{
    frmDamageClearing &form = editor();
    const qint32 count = form.lvwItems().itemCount();
    form.intindexlist = form.intindexlist + 1;
    ui->cmdFirst->setEnabled(true);
    ui->cmdPrevious->setEnabled(true);
    if (form.intindexlist > count) {
        form.intindexlist = count;
        ui->cmdLast->setEnabled(false);
        ui->cmdNext->setEnabled(false);
    }
    ShowCurrent();
    if (form.intindexlist == count) {
        ui->cmdLast->setEnabled(false);
        ui->cmdNext->setEnabled(false);
    }
    Moved();
}

void frmWriteOff::cmdPrevious_Click()
{
    frmDamageClearing &form = editor();
    form.intindexlist = form.intindexlist - 1;
    ui->cmdLast->setEnabled(true);
    ui->cmdNext->setEnabled(true);
    if (form.intindexlist < 1) {
        form.intindexlist = 1;
        ui->cmdFirst->setEnabled(false);
        ui->cmdPrevious->setEnabled(false);
    }
    ShowCurrent();
    if (form.intindexlist == 1) {
        ui->cmdFirst->setEnabled(false);
        ui->cmdPrevious->setEnabled(false);
    }
    Moved();
}

void frmWriteOff::guarded(const QString &routine, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        fnReportError(WindowName, routine, currentError());
    }
}

} // namespace dmgclr
