/*
 * Runs the dialog that creates or edits one shop damage clearing: a header (number, date, remarks,
 * done by) over a list of damaged items with their write-off quantities. The constructor builds
 * the list, its pop-up menu, the summary line and the cancelled band, installs its key filter and
 * loads the data. Write-offs are changed through the frmWriteOff dialog, which answers through
 * signals. OK checks the fields, builds a ClearingDraft and hands it to ClearingStore. Closing
 * asks "Save Changes?" when the audit snapshot, blnItemChange or m_rowsRemoved shows a change, but
 * only after the first activation has set m_tag.
 */
#include "editor/frmDamageClearing.h"

#include "ui_frmDamageClearing.h"

#include "clearing/ClearingRoutines.h"
#include "clearing/ClearingStore.h"
#include "clearing/WriteOffRule.h"
#include "lossviews/ClearingReasonsPanel.h"
#include "editor/frmWriteOff.h"
#include "services/ModuleContext.h"
#include "inputs/InputHelpers.h"
#include "module/basShopClearing.h"
#include "base/ComponentRegistry.h"
#include "base/Convert.h"
#include "widgets/EnterPressesButtons.h"
#include "platform/Keystrokes.h"
#include "platform/ListView.h"
#include "widgets/ListViewView.h"
#include "widgets/ModalWindows.h"
#include "base/ModuleConstants.h"
#include "base/ModuleError.h"
#include "widgets/MousePointer.h"
#include "base/MsgBox.h"
#include "widgets/PopupMenu.h"
#include "services/FailureMessage.h"
#include "services/ReportError.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreDb.h"
#include "services/clsCoreGen.h"
#include "services/clsThemeKit.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <utility>

namespace dmgclr {

// Each thread has its own window slot, because the variable is thread_local.
WindowSlot<frmDamageClearing> &frmDamageClearing::slot()
{
    thread_local WindowSlot<frmDamageClearing> window;
    return window;
}

using namespace Qt::StringLiterals;

namespace {


// List columns.
constexpr int DescriptionColumn = 2;
constexpr int DamageColumn = 3;
constexpr int WriteOffColumn = 4;
constexpr int ShipmentColumn = 5;
constexpr int ItemColumn = 6;

// The remarks box's own background, light yellow (&H00C0FFFF).
const QColor RemarksBackground(0xFF, 0xFF, 0xC0);
// Near-black text for the remarks box, set together with the light yellow background.
const QColor RemarksText(0x1E, 0x1E, 0x1E);

// Tooltips show a number with thousands separators and at least three decimals, up to eight.
const QString TooltipPattern = u"###,###,##0.000#####"_s;

// The module's core database object, or the object-not-set error when none has been created yet.
clsCoreDb &coreDb()
{
    ModuleContext &context = moduleContext();
    if (!context.objCoreDb)
        throw objectNotSet();
    return *context.objCoreDb;
}

// The leading number of a list cell ("" and a text without a number: 0).
double cellValue(const QString &text)
{
    return convert::val(text);
}

} // namespace

// The order matters here. The event filter is installed on the children existing at that point,
// and Form_Load runs only once every control and signal is in place.
frmDamageClearing::frmDamageClearing(const ClearingRef &clearing, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmDamageClearing>()), m_clearing(clearing)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    QPalette remarks = ui->txtRemarks->palette();
    remarks.setColor(QPalette::Base, RemarksBackground);
    // Dark text on the light yellow whatever the scheme: a dark scheme's light text would
    // not read on it.
    remarks.setColor(QPalette::Text, RemarksText);
    ui->txtRemarks->setPalette(remarks);

    // The list: its columns as designed; the stored layout is applied over them on loading.
    m_list = new ListView(this);
    m_list->setObjectName(u"lvwItems"_s);
    m_list->addColumnHeader(u"SlNo"_s, 700, ListView::AlignLeft);
    m_list->addColumnHeader(u"Item Code"_s, 0, ListView::AlignLeft);
    m_list->addColumnHeader(u"Item Description"_s, 7900, ListView::AlignLeft);
    m_list->addColumnHeader(u"Damage Qty"_s, 1240, ListView::AlignRight);
    m_list->addColumnHeader(u"Writeoff Qty"_s, 1240, ListView::AlignRight);
    m_list->addColumnHeader(u"ShipmentId"_s, 0, ListView::AlignLeft);
    m_list->addColumnHeader(u"ItemID"_s, 0, ListView::AlignLeft);
    m_list->addColumnHeader(u"Unit"_s, 1350, ListView::AlignLeft);
    ui->lvwItems->setList(m_list);
    // Reasons and value: two list columns and the controls after the window's own.
    auto *reasons = new ClearingReasonsPanel(this, *m_list);
    reasons->placeIn(*ui->layoutButtons, ui->cmdCancel);
    // A change of reason or value counts as a change of the clearing, so closing will ask "Save
    // Changes?".
    connect(reasons, &ClearingReasonsPanel::changed, this, [this] { blnItemChange = true; });

    // The pop-up menu of the list.
    m_mnupopup = new QMenu(u"&Popup"_s, this);
    m_mnupopup->setObjectName(u"mnupopup"_s);
    m_mnuedit = m_mnupopup->addAction(u"&Edit"_s);
    m_mnuedit->setObjectName(u"mnuedit"_s);
    m_mnupopup->addSeparator()->setObjectName(u"mnusep1"_s);
    m_mnuDelete = m_mnupopup->addAction(u"&Delete"_s);
    m_mnuDelete->setObjectName(u"mnuDelete"_s);
    m_mnupopup->addSeparator()->setObjectName(u"mnusep2"_s);
    m_mnucancel = m_mnupopup->addAction(u"&Cancel"_s);
    m_mnucancel->setObjectName(u"mnucancel"_s);
    connect(m_mnuedit, &QAction::triggered, this, [this] { guarded(u"mnuedit_Click"_s, [this] { mnuedit_Click(); }); });
    connect(m_mnuDelete, &QAction::triggered, this,
            [this] { guarded(u"mnuDelete_Click"_s, [this] { mnuDelete_Click(); }); });
    // Cancel only closes the menu, so it needs no error trap.
    connect(m_mnucancel, &QAction::triggered, this, [this] { mnucancel_Click(); });

    // List events.
    ListViewView *view = ui->lvwItems;
    connect(view, &ListViewView::listDoubleClicked, this, [this] { lvwItems_DblClick(); });
    connect(view, &ListViewView::columnClicked, this,
            [this](int position) { guarded(u"lvwItems_ColumnClick"_s, [&] { lvwItems_ColumnClick(position); }); });
    connect(view, &ListViewView::itemClicked, this,
            [this](int item) { guarded(u"lvwItems_ItemClick"_s, [&] { lvwItems_ItemClick(item); }); });
    connect(view, &ListViewView::keyDown, this, [this](int keyCode, int shift) {
        guarded(u"lvwItems_KeyDown"_s, [&] { lvwItems_KeyDown(keyCode, shift); });
    });
    connect(view, &ListViewView::keyPressed, this,
            [this](int keyAscii) { guarded(u"lvwItems_KeyPress"_s, [&] { lvwItems_KeyPress(keyAscii); }); });
    connect(view, &ListViewView::mousePressed, this, [this](int button, int shift, const QPoint &at) {
        guarded(u"lvwItems_MouseDown"_s, [&] { lvwItems_MouseDown(button, shift, at); });
    });

    connect(ui->cmdOk, &QPushButton::clicked, this, [this] { guarded(u"cmdOk_Click "_s, [this] { cmdOk_Click(); }); });
    // Enter on OK moves the focus on (Enter-as-Tab); it does not press it.
    ui->cmdOk->setProperty(EnterMovesOnProperty, true);
    connect(ui->cmdCancel, &QPushButton::clicked, this,
            [this] { guarded(u"cmdCancel_Click"_s, [this] { cmdCancel_Click(); }); });

    // Under the list: its rows and the quantity to write off, kept current. Above the
    // fields: the band that marks a cancelled clearing. Neither takes the focus.
    m_summary = new QLabel(this);
    m_summary->setObjectName(u"lblItemsSummary"_s);
    m_summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    const QString listKeys = u"F10, Enter or double-click: the cleared quantity of the selected item; "
                             "Delete: remove the item"_s;
    m_summary->setToolTip(listKeys);
    ui->lvwItems->setToolTip(listKeys);
    ui->cmdOk->setToolTip(u"Save the clearing"_s);
    ui->cmdCancel->setToolTip(u"Close the window (Esc)"_s);
    ui->layoutWindow->insertWidget(ui->layoutWindow->indexOf(ui->lvwItems) + 1, m_summary);
    // The summary is recomputed whenever the list is reset, or rows are added or removed.
    connect(m_list, &QAbstractItemModel::modelReset, this, [this] { showItemsSummary(); });
    connect(m_list, &QAbstractItemModel::rowsInserted, this, [this] { showItemsSummary(); });
    connect(m_list, &QAbstractItemModel::rowsRemoved, this, [this] { showItemsSummary(); });
    connect(m_list, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                // The summary reads the write-off column's texts alone.
                if (from.column() <= WriteOffColumn && WriteOffColumn <= to.column()
                    && (roles.isEmpty() || roles.contains(Qt::DisplayRole)))
                    showItemsSummary();
            });
    m_cancelledBand = new QLabel(this);
    m_cancelledBand->setObjectName(u"lblCancelledBand"_s);
    m_cancelledBand->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_cancelledBand->setAutoFillBackground(true);
    m_cancelledBand->setMargin(6);
    m_cancelledBand->setTextFormat(Qt::PlainText);
    QPalette band = m_cancelledBand->palette();
    band.setColor(QPalette::Window, QColor(0xB0, 0x00, 0x20));
    band.setColor(QPalette::WindowText, Qt::white);   // 7.6:1
    m_cancelledBand->setPalette(band);
    QFont bold = m_cancelledBand->font();
    bold.setBold(true);
    m_cancelledBand->setFont(bold);
    m_cancelledBand->hide();
    // Index 0 puts the band above every other control of the window.
    ui->layoutWindow->insertWidget(0, m_cancelledBand);

    // The window sees its controls' keys first (F10 anywhere, Enter as Tab, Esc).
    installEventFilter(this);
    // Only children that exist now get the filter. Widgets created later do not get it unless they
    // install it themselves.
    const auto children = findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(this);

    // Form_Load traps its own failures, and showCancelledState has a trap of its own, so a failure
    // in one still lets the other and the summary run.
    Form_Load();
    guarded(u"Form_Load "_s, [this] { showCancelledState(); });
    showItemsSummary();
}

frmDamageClearing::~frmDamageClearing() = default;

// Adds the leading number of every write-off cell: cells "1.5" and "2" give "2 items, 3.500 to
// write off". An empty list gives "0 items, 0.000 to write off".
void frmDamageClearing::showItemsSummary()
{
    double total = 0;
    const int rows = m_list->itemCount();
    for (int item = 1; item <= rows; ++item)
        total += convert::val(m_list->subItemText(item, WriteOffColumn));
    m_summary->setText(u"%1 %2, %3 to write off"_s.arg(rows)
                           .arg(rows == 1 ? u"item"_s : u"items"_s)
                           .arg(QString::number(total, 'f', 3)));
}

void frmDamageClearing::showCancelledState()
{
    // A cancelled clearing, opened to be looked at: a band says so with its reason, and
    // its fields take no typing (OK is already off).
    const bool cancelled = !m_clearing.isNew() && m_clearing.cancelled;
    ui->txtRemarks->setReadOnly(cancelled);
    ui->txtClearing->setReadOnly(cancelled);
    m_cancelledBand->setVisible(cancelled);
    if (!cancelled)
        return;
    // The reason is trimmed, so a reason made only of spaces shows as "(no reason given)".
    const QString reason = ClearingStore::ofModule().cancelReason(m_clearing.id).trimmed();
    m_cancelledBand->setText(u"CANCELLED: "_s + (reason.isEmpty() ? u"(no reason given)"_s : reason));
}

// --- controls ------------------------------------------------------------------------------

ListViewView *frmDamageClearing::lvwItemsView() const { return ui->lvwItems; }
QLineEdit *frmDamageClearing::txtClearingNo() const { return ui->txtClearingNo; }
QLineEdit *frmDamageClearing::txtClearingDate() const { return ui->txtClearingDate; }
QLineEdit *frmDamageClearing::txtRemarks() const { return ui->txtRemarks; }
QLineEdit *frmDamageClearing::txtClearing() const { return ui->txtClearing; }
QPushButton *frmDamageClearing::cmdOk() const { return ui->cmdOk; }
QPushButton *frmDamageClearing::cmdCancel() const { return ui->cmdCancel; }

// --- public routines -------------------------------------------------------------------------

void frmDamageClearing::Reverse(qint32 clearingId)
{
    // Delegates the reversal of the given clearing to the module's store.
    ClearingStore::ofModule().reverse(clearingId);
}

double frmDamageClearing::ConvertExchangeRate(double &dblFromExchangeRate, qint32 &intToCurrencyID)
{
    return dmgclr::ConvertExchangeRate(dblFromExchangeRate, intToCurrencyID);
}

double frmDamageClearing::GetExchangeRate(bool &blnconmode)
{
    return dmgclr::GetExchangeRate(blnconmode);
}

QString frmDamageClearing::GenerateClearingNo()
{
    return dmgclr::GenerateClearingNo();
}

// --- load and activation -----------------------------------------------------------------------

void frmDamageClearing::Form_Load()
{
    try {
        // Every failure of the load is reported as Form_Load. Whatever ran before the failure
        // stays in place.
        LoadSequence();
    } catch (...) {
        fnReportError(EditorWindowName, u"Form_Load "_s, currentError());
    }
}

void frmDamageClearing::LoadSequence()
{
    ModuleContext &context = moduleContext();
    // Applies the stored column layout over the designed columns before any row is listed.
    SetListViewColumns(u"DamageClearingShop"_s, *m_list, u"frmDamageClearing"_s);

    context.connection().setCommandTimeout(0);

    // Creates fresh core objects in the module context. The database object gets the context's
    // adocon as its connection.
    context.objCoreDb = createObject<clsCoreDb>(ProgId::CoreDb);
    context.objCoreGen = createObject<clsCoreGen>(ProgId::CoreGen);
    context.objCoreDb->adocon = context.adocon;
    m_objCoreGen = createObject<clsCoreGen>(ProgId::CoreGen);

    if (!context.objThemeKit)
        throw objectNotSet();
    context.objThemeKit->Applyformcolor(this);

    // The first activation then runs Form_Activate, which sets the tag that the close question
    // depends on.
    m_blnFirstActivate = true;
    // This is the process date. For an existing clearing, LoadClearing replaces it with the
    // clearing's own date.
    ui->txtClearingDate->setText(convert::shortDate(context.dtProcessDate));

    // The reasons and frozen costs are read before the rows are listed, so that each row gets
    // its reason and value once, as it is listed.
    if (auto *reasons = ClearingReasonsPanel::of(this))
        reasons->load(m_clearing.id);
    // A new clearing gets a generated number, the shop's damaged stock as its rows and the user's
    // name as the person who did it. An existing one is read back, and OK is turned off when it is
    // cancelled.
    if (m_clearing.isNew()) {
        ui->txtClearingNo->setText(GenerateClearingNo());
        DisplayDamageItems();
        ui->txtClearing->setText(fnGetUserName(context.intUserID));
    } else {
        LoadClearing();
        if (m_clearing.cancelled)
            ui->cmdOk->setEnabled(false);
    }
    // Runs after either load, so its reads reach the user only once the list is shown.
    BuildExchangeRates();
}

// Builds context.strExchangeRates step by step through fnAddExchangeRate, for the company ("B",
// "Z"), the inventory and stock-transfer accounts ("A"), the shop's write-off account ("A") and
// the shop's department ("D"). It also stores the inventory id, the transfer account and the
// department id in the context. Without a package settings row or a shop row those steps are
// skipped.
void frmDamageClearing::BuildExchangeRates()
{
    ModuleContext &context = moduleContext();
    Connection &con = context.connection();
    context.strExchangeRates = fnAddExchangeRate(QString(), u"B"_s, context.intCompanyID);
    context.strExchangeRates = fnAddExchangeRate(context.strExchangeRates, u"Z"_s, context.intCompanyID);

    auto rs = con.open(u"select InventoryID,stocktransfercontrolacc from apackagesettings where companyid="_s
                           + QString::number(context.intCompanyID),
                       CursorType::ForwardOnly, LockType::ReadOnly);
    if (!rs->eof()) {
        context.intInventoryID = convert::toInt32(rs->field(u"InventoryID"));
        context.strExchangeRates = fnAddExchangeRate(context.strExchangeRates, u"A"_s, context.intInventoryID);
        context.intStockTransferControlAcc = convert::toInt32(rs->field(u"stocktransfercontrolacc"));
        context.strExchangeRates =
            fnAddExchangeRate(context.strExchangeRates, u"A"_s, context.intStockTransferControlAcc);
    }
    rs->close();

    rs = con.open(u"select stockWriteoffAccID from ashops where shopid="_s + QString::number(context.intShopID),
                  CursorType::ForwardOnly, LockType::ReadOnly);
    if (!rs->eof())
        context.strExchangeRates = fnAddExchangeRate(context.strExchangeRates, u"A"_s,
                                                     convert::toInt32(rs->field(u"stockWriteoffAccID")));
    rs->close();

    clsCoreDb &db = coreDb();
    db.strTableName = u"ashops"_s;
    context.intShopDeptID =
        convert::toInt32(db.fnreturnfield(u"DepartmentID"_s, u"ShopID = "_s + QString::number(context.intShopID)));
    context.strExchangeRates = fnAddExchangeRate(context.strExchangeRates, u"D"_s, context.intShopDeptID);
}

// Only the first activation does anything. It sets the tag to "loaded" and takes the audit kit's
// snapshot of the fields, which DataChanged later compares against.
void frmDamageClearing::Form_Activate()
{
    if (!m_blnFirstActivate)
        return;
    m_blnFirstActivate = false;
    m_tag = u"loaded"_s;
    ModuleContext &context = moduleContext();
    if (!context.objAuditKit)
        throw objectNotSet();
    context.objAuditKit->SaveInToTag(this);
    if (!m_clearing.isNew()) {
        try {
            // For an existing clearing the whole load runs again, with its failures reported as
            // Form_Load.
            LoadSequence();
        } catch (...) {
            fnReportError(EditorWindowName, u"Form_Load "_s, currentError());
        }
        // LoadSequence sets the flag back to true, so it is cleared again here; otherwise the next
        // activation would load once more.
        m_blnFirstActivate = false;
    }
}

// --- the list -----------------------------------------------------------------------------------

void frmDamageClearing::DisplayDamageItems()
{
    try {
        // Refills the list from the shop's damaged stock. OK is switched on only when at least one
        // row came back, and the first row is selected when nothing is.
        m_list->clear();
        ClearingStore::ofModule().listDamagedStock(coreDb(), *m_list);
        if (m_list->itemCount() >= 1) {
            ui->cmdOk->setEnabled(true);
            if (m_list->selectedIndex() == 0)
                m_list->setSelectedIndex(1); // the list's first item starts selected
        }
    } catch (...) {
        fnReportError(EditorWindowName, u"DisplayDamageItems "_s, currentError());
    }
}

// Not trapped here: a failure reaches Form_Load's trap, leaving the header fields filled up to
// that point.
void frmDamageClearing::LoadClearing()
{
    ClearingStore store = ClearingStore::ofModule();
    const ClearingHeader header = store.header(m_clearing.id);
    ui->txtClearingNo->setText(header.number);
    ui->txtClearingDate->setText(convert::shortDate(header.date));
    ui->txtRemarks->setText(header.remarks);
    ui->txtClearing->setText(header.doneBy);

    m_list->clear();
    store.listClearing(coreDb(), *m_list, m_clearing);
    if (m_list->itemCount() >= 1 && m_list->selectedIndex() == 0)
        m_list->setSelectedIndex(1);
}

void frmDamageClearing::lvwItems_ColumnClick(int position)
{
    // The clicked position counts from 1 and the sort key from 0: clicking position 3 sorts on key
    // 2.
    m_list->setSortKey(position - 1);
    // Switching sorting on sorts again, also when it was on already.
    if (m_list->sorted())
        m_list->setSorted(false);
    m_list->setSorted(true);
}

void frmDamageClearing::lvwItems_ItemClick(int item)
{
    Q_UNUSED(item)
    const qint32 i = m_list->selectedIndex();
    if (i < 1)
        return;
    const QString damage = m_list->subItem(i, DamageColumn);
    if (!damage.isEmpty())
        m_list->setToolTip(i, DamageColumn, convert::formatNumberText(damage, TooltipPattern));
    const QString writeOff = m_list->subItem(i, WriteOffColumn);
    if (cellValue(writeOff) != 0)
        m_list->setToolTip(i, WriteOffColumn, convert::formatNumberText(writeOff, TooltipPattern));
    const QString description = m_list->subItem(i, DescriptionColumn);
    if (!description.isEmpty())
        m_list->setToolTip(i, DescriptionColumn, description);
    const QString code = m_list->subItem(i, 1);
    if (!code.isEmpty())
        m_list->setToolTip(i, 1, code);
}

void frmDamageClearing::lvwItems_DblClick()
{
    try {
        OpenWriteOff();
    } catch (...) {
        fnReportError(EditorWindowName, u"lvwItems_DblClick "_s, currentError());
    }
}

void frmDamageClearing::OpenWriteOff()
{
    // Does nothing for an empty list or while OK is off, for example on a cancelled clearing. With
    // rows but no selection it raises the object-not-set error.
    if (m_list->itemCount() == 0 || !ui->cmdOk->isEnabled())
        return;
    const qint32 selected = m_list->selectedIndex();
    if (selected < 1)
        throw objectNotSet(); // no selected item
    intindexlist = selected;
    // The dialog is handed the rows as values and answers through its signals.
    QList<WriteOffRow> rows;
    const qint32 count = m_list->itemCount();
    rows.reserve(count);
    // The dialog gets a copy of every row, with code, description, damage and write-off, plus the
    // selected row to start on.
    for (qint32 i = 1; i <= count; ++i)
        rows.append({m_list->itemText(i), m_list->subItem(i, DescriptionColumn), m_list->subItem(i, DamageColumn),
                     m_list->subItem(i, WriteOffColumn)});
    frmWriteOff &dialog = frmWriteOff::slot().load();
    // The line's reason and note: the editor's reasons keep them for the row the dialog shows.
    ClearingReasonsPanel *reasons = ClearingReasonsPanel::of(this);
    // Each row the dialog moves to becomes the selected row here, and the dialog is shown that
    // row's reason.
    connect(&dialog, &frmWriteOff::rowShown, this, [this, reasons, &dialog](qint32 row) {
        showWriteOffRow(row);
        if (reasons)
            dialog.showLineReason(reasons->lineReasonChoice(row));
    });
    if (reasons) {
        connect(&dialog, &frmWriteOff::lineReasonChosen, reasons,
                [reasons](qint32 row, qint32 reasonId, const QString &note) { reasons->setLineReason(row, reasonId, note); });
    }
    connect(&dialog, &frmWriteOff::quantityConfirmed, this,
            [this](qint32 row, const QString &quantity, bool changed) { takeWriteOff(row, quantity, changed); });
    // Shows the selected row's reason once at opening as well, because rowShown covers only the
    // moves after that.
    dialog.open(rows, selected);
    if (reasons)
        dialog.showLineReason(reasons->lineReasonChoice(selected));
    showModal(&dialog, nullptr);
    // Runs after the modal dialog returns, so every answer has already come back through the
    // signals.
    frmWriteOff::slot().unload();
}

void frmDamageClearing::showWriteOffRow(qint32 row)
{
    intindexlist = row;
    m_list->setSelectedIndex(row);
}

void frmDamageClearing::takeWriteOff(qint32 row, const QString &quantity, bool changed)
{
    // Writes the quantity text into column 4, which updates the summary through dataChanged. Only
    // a quantity the dialog reports as changed marks the clearing as changed.
    m_list->setSubItem(row, WriteOffColumn, quantity);
    if (changed)
        blnItemChange = true;
}

void frmDamageClearing::lvwItems_KeyDown(int keyCode, int shift)
{
    Q_UNUSED(shift)
    if (keyCode == vbKeyDelete)
        mnuDelete_Click();
}

void frmDamageClearing::lvwItems_KeyPress(int keyAscii)
{
    // Any character typed on the list opens the write-off dialog.
    if (keyAscii == vbKeyTab || keyAscii == vbKeyEscape)
        return;
    lvwItems_DblClick();
}

void frmDamageClearing::lvwItems_MouseDown(int button, int shift, const QPoint &globalPos)
{
    Q_UNUSED(shift)
    if (m_list->itemCount() == 0 || !ui->cmdOk->isEnabled()) {
        m_mnuedit->setEnabled(false);
        m_mnuDelete->setEnabled(false);
    }
    // Button 2 opens the menu at the press point.
    if (button == 2)
        popupMenu(m_mnupopup, globalPos);
}

void frmDamageClearing::mnuedit_Click()
{
    lvwItems_DblClick();
}

void frmDamageClearing::mnuDelete_Click()
{
    if (!ui->cmdOk->isEnabled() || m_list->itemCount() == 0)
        return;
    const qint32 selected = m_list->selectedIndex();
    if (selected < 1)
        return;
    // No is the default button, so Enter alone never deletes.
    const int answer = MsgBox(u"Are you sure, you want to delete '"_s + m_list->subItem(selected, DescriptionColumn)
                                  + u"'?"_s,
                              vbYesNo + vbInformation + vbDefaultButton2, moduleContext().strMsgboxCaption);
    if (answer == vbYes) {
        coreDb().fnDeleteListview(true, *m_list, true);
        // Removed rows are a change of the clearing: closing asks "Save Changes?".
        m_rowsRemoved = true;
    }
}

// Nothing to do: choosing the entry is enough to close the menu.
void frmDamageClearing::mnucancel_Click()
{
    // Closes the menu; nothing else.
}

// --- keys and closing ------------------------------------------------------------------------

void frmDamageClearing::Form_KeyDown(int keyCode)
{
    // F10 opens the write-off dialog for the selected row, with the same conditions as a
    // double-click.
    if (keyCode == vbKeyF10)
        OpenWriteOff();
}

bool frmDamageClearing::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
    // Keys aimed at widgets of another window, or at objects that are not widgets, pass through
    // untouched.
    if (!widget || (widget != this && widget->window() != this))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const int code = keyCode(key);
    if (code == vbKeyF10) {
        try {
            Form_KeyDown(code);
        } catch (...) {
            fnReportError(EditorWindowName, u"Form_KeyDown "_s, currentError());
        }
        // F10 is consumed even when OpenWriteOff does nothing or fails.
        return true;
    }
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        // Esc with no modifier clicks Cancel, and is swallowed even while Cancel is disabled.
        if (ui->cmdCancel->isEnabled())
            ui->cmdCancel->click();
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (widget == ui->txtClearing || widget == ui->txtRemarks || widget == ui->cmdOk)) {
        qint16 ascii = vbKeyReturn;
        EnterAsTab(ascii);
        return true;
    }
    return false;
}

bool frmDamageClearing::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        guarded(u"Form_Activate"_s, [this] { Form_Activate(); });
    return QDialog::event(event);
}

void frmDamageClearing::cmdCancel_Click()
{
    close();
}

void frmDamageClearing::reject()
{
    // Esc and the dialog's own rejection both go through close, so the close question is always
    // asked.
    close();
}

void frmDamageClearing::closeEvent(QCloseEvent *event)
{
    // A close that arrives while Form_QueryUnload is running, such as the one Save would make, is
    // accepted at once instead of asking again.
    if (m_closing) { // the save's own unload while the question is being answered
        event->accept();
        return;
    }
    bool mayClose = true;
    m_closing = true;
    try {
        // If the query throws, the error is reported and mayClose stays true, so the window closes
        // anyway.
        mayClose = Form_QueryUnload();
    } catch (...) {
        fnReportError(EditorWindowName, u"Form_QueryUnload"_s, currentError());
    }
    m_closing = false;
    if (!mayClose) {
        event->ignore();
        return;
    }
    event->accept();
    // Ends the dialog with Rejected, which also ends a modal run of it.
    QDialog::done(QDialog::Rejected);
}

bool frmDamageClearing::Form_QueryUnload()
{
    // An empty tag means the window closes without asking. The tag is empty before the first
    // activation and after a committed save.
    if (m_tag.isEmpty())
        return true;
    ModuleContext &context = moduleContext();
    const bool changed = (context.objAuditKit && context.objAuditKit->DataChanged(this)) || blnItemChange
                         || m_rowsRemoved;
    // With OK turned off there is no save to offer, so the window closes whatever changed.
    if (!changed || !ui->cmdOk->isEnabled())
        return true;
    blnItemChange = false;
    const int answer = MsgBox(u"Save Changes?"_s, vbYesNoCancel + vbInformation, context.strMsgboxCaption);
    if (answer == vbCancel)
        return false;
    m_rowsRemoved = false;
    if (answer == vbYes) {
        cmdOk_Click();
        // The window closes after Yes only when the save committed and cleared the tag. A refused
        // check or a failed save keeps it open.
        return m_tag.isEmpty();
    }
    return true;
}

// --- the save -----------------------------------------------------------------------------------

void frmDamageClearing::cmdOk_Click()
{
    ModuleContext &context = moduleContext();
    // Remarks and done-by must be filled in, and at least one row must write off a nonzero
    // quantity. Rows that are all "0" or empty get the "Atleast one detail needed" message.
    if (!fnCheckRequired(ui->txtRemarks, u"Enter Remarks"_s, context.strMsgboxCaption))
        return;
    if (!fnCheckRequired(ui->txtClearing, u"Enter Clearing done by"_s, context.strMsgboxCaption))
        return;
    bool anyWriteOff = false;
    const qint32 count = m_list->itemCount();
    for (qint32 i = 1; i <= count && !anyWriteOff; ++i)
        anyWriteOff = cellValue(m_list->subItemText(i, WriteOffColumn)) != 0;
    if (!anyWriteOff) {
        MsgBox(u"Atleast one detail needed"_s, vbOKOnly + vbInformation, context.strMsgboxCaption);
        return;
    }
    try {
        // A reason that asks for a note is refused without one (the check reads the reasons:
        // a failure there is told like any other failed save).
        ClearingDraft clearing = draft();
        std::optional<analysis::ClearingReasons> reasons;
        if (auto *panel = ClearingReasonsPanel::of(this)) {
            reasons = panel->confirmedReasons(clearing.lines);
            // With a reasons panel, no confirmed reasons means nothing is saved.
            if (!reasons)
                return;
        }
        Save(std::move(clearing), std::move(reasons));
    } catch (...) {
        const ModuleError error = currentError();
        // The store has undone everything before the user is told anything: no lock outlives
        // the save.
        setScreenPointer(Pointer::Default);
        // A closed period is only a refusal: it is shown and returns without being logged. Every
        // other error below is logged after its message.
        if (error.number() == ClearingError::ClosedPeriod) {
            // A refusal, not a fault: said, and nothing to log.
            MsgBox(error.description(), vbOKOnly + vbInformation, context.strMsgboxCaption);
            return;
        }
        if (error.number() == ClearingError::StockShort) {
            MsgBox(u"Nothing was saved. "_s + error.description()
                       + u" Another clearing has written it off meanwhile; change the quantity and save again."_s,
                   vbInformation, context.strMsgboxCaption);
        } else if (error.number() == ClearingError::ClearingVanished) {
            MsgBox(u"Nothing was saved: this clearing no longer exists."_s, vbInformation, context.strMsgboxCaption);
        } else if (error.number() == ClearingError::ClearingCancelled) {
            MsgBox(u"Nothing was saved: this clearing has been cancelled meanwhile."_s, vbInformation,
                   context.strMsgboxCaption);
        } else if (!m_tag.isEmpty()) {
            // Whatever else stopped the save: the clerk must not believe it went through. (The
            // tag is cleared once the save is committed: a later failure lost nothing.)
            MsgBox(failureMessage(error, FailedAction::Save), vbInformation, context.strMsgboxCaption);
        }
        fnReportError(EditorWindowName, u"cmdOk_Click "_s, error);
    }
}

ClearingDraft frmDamageClearing::draft() const
{
    ClearingDraft draft;
    draft.ref = m_clearing;
    draft.number = ui->txtClearingNo->text();
    draft.remarks = ui->txtRemarks->text();
    draft.doneBy = ui->txtClearing->text();
    const qint32 count = m_list->itemCount();
    draft.lines.reserve(count);
    for (qint32 i = 1; i <= count; ++i) {
        ClearingLine line;
        // The ids are read through their leading number and then truncated to whole numbers: "123"
        // gives 123, and an empty cell gives 0.
        line.itemId = qint32(cellValue(m_list->subItemText(i, ItemColumn)));
        line.shipmentId = qint32(cellValue(m_list->subItemText(i, ShipmentColumn)));
        line.damaged = cellValue(m_list->subItemText(i, DamageColumn));
        line.writeOff = cellValue(m_list->subItemText(i, WriteOffColumn));
        line.description = m_list->subItemText(i, DescriptionColumn);
        draft.lines.append(std::move(line));
    }
    return draft;
}

void frmDamageClearing::Save(ClearingDraft clearing, std::optional<analysis::ClearingReasons> reasons)
{
    ModuleContext &context = moduleContext();
    if (!context.objAuditKit)
        throw objectNotSet();
    setScreenPointer(Pointer::Hourglass);

    // The lines' reasons and values are kept with the clearing, in its transaction: as OK
    // checked them, else as the editor holds them now.
    if (const ClearingReasonsPanel *panel = ClearingReasonsPanel::of(this)) {
        const auto kept = std::make_shared<const analysis::ClearingReasons>(
            reasons ? std::move(*reasons) : panel->reasonsFor(clearing.lines));
        clearing.saveAlongside = [panel, kept](Connection &connection, qint32 clearingId) {
            panel->save(connection, clearingId, *kept);
        };
    }
    const SaveResult result = ClearingStore::ofModule().save(clearing, *context.objAuditKit);
    // Any outcome except Saved returns with the form still filled. Only StockInconsistent gets a
    // message here.
    if (result.outcome != SaveOutcome::Saved) {
        // Rolled back already: nothing is locked while the message waits.
        setScreenPointer(Pointer::Default);
        if (result.outcome == SaveOutcome::StockInconsistent)
            MsgBox(u"Stock Inconsistent. Operation Aborted"_s, vbCritical, context.strMsgboxCaption);
        return;
    }
    // Keeps the saved clearing so that the browse window can bring its row up to date after this
    // window closes.
    m_intClearingID = result.saved.ref.id;
    m_saved = result.saved;

    // Told after the commit, so the user reads it with nothing locked.
    if (!result.saved.numberNote.isEmpty())
        MsgBox(result.saved.numberNote, vbInformation, context.strMsgboxCaption);

    ClearForm();
    // An empty tag marks the save as committed, for Form_QueryUnload and for the failure message
    // in cmdOk_Click.
    m_tag.clear();
    // Inside closeEvent the close is left to closeEvent itself, which accepts because the tag is
    // now empty.
    if (!m_closing)
        close();
    // The browse window brings its row up to date from savedClearing() once this window is
    // closed.
    setScreenPointer(Pointer::Default);
}

void frmDamageClearing::ClearForm()
{
    // Empties the header fields and the list. The list's reset also resets the summary.
    ui->txtClearingNo->clear();
    ui->txtClearingDate->clear();
    ui->txtRemarks->clear();
    ui->txtClearing->clear();
    m_list->clear();
}

// --- error trap of the event handlers ------------------------------------------------------

void frmDamageClearing::guarded(const QString &routine, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        // Reports any failure under the given routine name, and the window carries on.
        fnReportError(EditorWindowName, routine, currentError());
    }
}

} // namespace dmgclr
