#include "editor/frmDamageClearing.h"

#include "ui_frmDamageClearing.h"

#include "lossviews/ClearingReasonsPanel.h"

#include "browse/BrowseRoutines.h"
#include "browse/FrmMaster.h"
#include "editor/ClearingRoutines.h"
#include "editor/Reverse.h"
#include "editor/frmWriteOff.h"
#include "services/ModuleContext.h"
#include "entry/ModuleForms.h"
#include "module/InputHelpers.h"
#include "module/basShopClearing.h"
#include "platform/ComponentRegistry.h"
#include "platform/Convert.h"
#include "platform/Keystrokes.h"
#include "platform/ListView.h"
#include "platform/ListViewView.h"
#include "platform/ModalWindows.h"
#include "platform/ModuleConstants.h"
#include "platform/ModuleError.h"
#include "platform/MousePointer.h"
#include "platform/MsgBox.h"
#include "platform/PopupMenu.h"
#include "services/ReportError.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreDb.h"
#include "services/clsCoreGen.h"
#include "services/clsThemeKit.h"

#include <QAction>
#include <QStringList>
#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {


// List columns.
constexpr int DescriptionColumn = 2;
constexpr int DamageColumn = 3;
constexpr int WriteOffColumn = 4;
constexpr int ShipmentColumn = 5;
constexpr int ItemColumn = 6;

// Browse grid columns the editor reads.
constexpr int BrowseIdColumn = BrowseColumn::ClearingId;
constexpr int BrowseDateColumn = BrowseColumn::ClearingDate;
constexpr int BrowseCancelledColumn = BrowseColumn::Cancelled;

// The remarks box's own background, light yellow (&H00C0FFFF).
const QColor RemarksBackground(0xFF, 0xFF, 0xC0);

const QString TooltipPattern = u"###,###,##0.000#####"_s;

// Detail rows written by one statement.
constexpr qint32 DetailBatchRows = 200;

// A cell of the browse grid's current row: the clearing the editor works on.
QString browseCell(int column)
{
    FrmMaster *browse = moduleForms().loadedFrmMaster();
    if (!browse)
        throw objectNotSet();
    FlexGrid &grid = browse->flexMaster();
    return grid.textMatrix(grid.row(), column);
}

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

quint64 stockKey(qint64 item, qint64 shipment)
{
    return (quint64(quint32(item)) << 32) | quint64(quint32(shipment));
}

// A database that another writer holds (a lock that did not come free in time) or that
// refused a write for integrity: the user is told "Data in Use".
bool isDataInUse(const ModuleError &error)
{
    if (error.number() == ErrorNumber::IntegrityViolation)
        return true;
    if (error.number() != ErrorNumber::CommandFailed)
        return false;
    const QString text = error.description().toLower();
    return text.contains(u"locked"_s) || text.contains(u"busy"_s) || text.contains(u"timeout"_s)
           || text.contains(u"time-out"_s) || text.contains(u"timed out"_s);
}

} // namespace

frmDamageClearing::frmDamageClearing(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::frmDamageClearing>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    QPalette remarks = ui->txtRemarks->palette();
    remarks.setColor(QPalette::Base, RemarksBackground);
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
    new ClearingReasonsPanel(this, *m_list);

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
    connect(ui->cmdCancel, &QPushButton::clicked, this,
            [this] { guarded(u"cmdCancel_Click"_s, [this] { cmdCancel_Click(); }); });

    // The window sees its controls' keys first (F10 anywhere, Enter as Tab, Esc).
    installEventFilter(this);
    const auto children = findChildren<QWidget *>();
    for (QWidget *child : children)
        child->installEventFilter(this);

    Form_Load();
}

frmDamageClearing::~frmDamageClearing() = default;

// --- controls ------------------------------------------------------------------------------

ListViewView *frmDamageClearing::lvwItemsView() const { return ui->lvwItems; }
QLineEdit *frmDamageClearing::txtClearingNo() const { return ui->txtClearingNo; }
QLineEdit *frmDamageClearing::txtClearingDate() const { return ui->txtClearingDate; }
QLineEdit *frmDamageClearing::txtRemarks() const { return ui->txtRemarks; }
QLineEdit *frmDamageClearing::txtClearing() const { return ui->txtClearing; }
QPushButton *frmDamageClearing::cmdOk() const { return ui->cmdOk; }
QPushButton *frmDamageClearing::cmdCancel() const { return ui->cmdCancel; }

// --- public routines -------------------------------------------------------------------------

void frmDamageClearing::Reverse()
{
    dmgclr::Reverse();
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
        LoadSequence();
    } catch (...) {
        fnReportError(EditorWindowName, u"Form_Load "_s, currentError());
    }
}

void frmDamageClearing::LoadSequence()
{
    ModuleContext &context = moduleContext();
    SetListViewColumns(u"DamageClearingShop"_s, *m_list, u"frmDamageClearing"_s);

    context.connection().setCommandTimeout(0);

    context.objCoreDb = createObject<clsCoreDb>(ProgId::CoreDb);
    context.objCoreGen = createObject<clsCoreGen>(ProgId::CoreGen);
    context.objCoreDb->adocon = context.adocon;
    m_objCoreGen = createObject<clsCoreGen>(ProgId::CoreGen);

    if (!context.objThemeKit)
        throw objectNotSet();
    context.objThemeKit->Applyformcolor(this);

    m_blnFirstActivate = true;
    ui->txtClearingDate->setText(convert::shortDate(context.dtProcessDate));

    if (context.strMode != u"E"_s) {
        ui->txtClearingNo->setText(GenerateClearingNo());
        DisplayDamageItems();
        ui->txtClearing->setText(fnGetUserName(context.intUserID));
    } else {
        LoadClearing();
        if (browseCell(BrowseCancelledColumn) == u"Yes"_s)
            ui->cmdOk->setEnabled(false);
    }
    BuildExchangeRates();
    if (auto *reasons = ClearingReasonsPanel::of(this))
        reasons->load(context.strMode == u"E"_s ? convert::toInt32(QVariant(browseCell(BrowseIdColumn))) : 0);
}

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
    if (context.strMode == u"E"_s) {
        try {
            LoadSequence();
        } catch (...) {
            fnReportError(EditorWindowName, u"Form_Load "_s, currentError());
        }
        m_blnFirstActivate = false;
    }
}

// --- the list -----------------------------------------------------------------------------------

void frmDamageClearing::DisplayDamageItems()
{
    try {
        ModuleContext &context = moduleContext();
        m_list->clear();
        QString condition = u"M.shopid = "_s + QString::number(context.intShopID) + u" and I.ItemId = M.itemID "_s
                            + u" and i.Itemid = v.itemid "_s + u" and i.UnitsId = u.UnitId"_s + u" and badstock > 0"_s
                            // The shop's stock in its key order (item, shipment) on every
                            // database; a server joins in an order of its own otherwise.
                            + u" order by M.itemID, shipmentid"_s;
        const QString quantity = u"cast(cast(M.badstock as decimal(18,3)) as varchar(20))"_s;
        coreDb().PopulateListview(*m_list, u"vwInquiryShopStock M, aItem I, "_s + u"vwItemDescription v, aUnit u"_s,
                                  condition, u"slno"_s, u"i.itemcode"_s, u"v.ItemDescription"_s, quantity, quantity,
                                  u"shipmentid"_s, u"M.itemID"_s, u"u.UnitCode"_s);
        if (m_list->itemCount() >= 1) {
            ui->cmdOk->setEnabled(true);
            if (m_list->selectedIndex() == 0)
                m_list->setSelectedIndex(1); // the list's first item starts selected
        }
    } catch (...) {
        fnReportError(EditorWindowName, u"DisplayDamageItems "_s, currentError());
    }
}

void frmDamageClearing::LoadClearing()
{
    ModuleContext &context = moduleContext();
    Connection &con = context.connection();
    const QString clearingId = browseCell(BrowseIdColumn);

    auto rs = con.open(u"select * from LOsShopDamageClearingHeader where "_s + u" dchclearingid = "_s + clearingId,
                       CursorType::ForwardOnly, LockType::ReadOnly);
    ui->txtClearingNo->setText(convert::toText(rs->field(u"dchclearingno")));
    ui->txtClearingDate->setText(convert::shortDate(convert::toDate(rs->field(u"dchclearingdate"))));
    ui->txtRemarks->setText(convert::toText(rs->field(u"dchRemarks")));
    ui->txtClearing->setText(convert::toText(rs->field(u"dchclearingdoneby")));
    rs->close();

    m_list->clear();
    QString condition = u"dcdclearingid = "_s + clearingId + u" and dcdshopID = "_s
                        + QString::number(context.intShopID) + u" and dcdItemId = aitem.itemID "_s
                        + u" and aItem.UnitsId = u.UnitId"_s + u" and vwItemDescription.itemid = aitem.itemid "_s
                        // The clearing's rows in their key order (item, shipment), as saved.
                        + u" order by dcditemid, dcdShipmentID"_s;
    coreDb().PopulateListview(*m_list, u"LOsShopDamageClearingDetails, aitem, "_s + u"vwItemDescription, aUnit u "_s,
                              condition, u"slno"_s, u"itemcode"_s, u"vwItemDescription.ItemDescription"_s,
                              u"dcdwriteoffqty"_s, u"dcdwriteoffqty"_s, u"dcdShipmentID"_s, u"dcditemID"_s,
                              u"UnitCode"_s);

    // The damaged quantity of each row is rebuilt from the bad stock of its own item and
    // shipment: each row writes off one shipment, so another shipment's stock of the item
    // must never raise what this row may write off. One query reads the shop's bad stock.
    QHash<quint64, double> badStock;
    rs = con.open(u"select itemID, shipmentid, badstock from vwInquiryShopStock where Shopid="_s
                      + QString::number(context.intShopID),
                  CursorType::ForwardOnly, LockType::ReadOnly);
    for (; !rs->eof(); rs->moveNext()) {
        const QVariant bad = rs->field(2);
        badStock[stockKey(rs->field(0).toLongLong(), rs->field(1).toLongLong())] +=
            bad.isNull() ? 0.0 : bad.toDouble();
    }
    rs->close();

    const bool cancelled = browseCell(BrowseCancelledColumn).trimmed().toUpper() == u"YES"_s;
    const qint32 count = m_list->itemCount();
    for (qint32 i = 1; i <= count; ++i) {
        const double itemId = cellValue(m_list->subItem(i, ItemColumn));
        if (itemId <= 0)
            continue;
        const double current =
            badStock.value(stockKey(qint64(itemId), qint64(cellValue(m_list->subItem(i, ShipmentColumn)))), 0.0);
        const double writeOff = cellValue(m_list->subItem(i, WriteOffColumn));
        const double damaged = cancelled ? current : writeOff + current;
        m_list->setSubItem(i, DamageColumn, convert::formatNumber(damaged, u"#0.000"_s));
        m_list->setSubItem(i, WriteOffColumn, convert::formatNumber(writeOff, u"#0.000"_s));
    }
    if (count >= 1 && m_list->selectedIndex() == 0)
        m_list->setSelectedIndex(1);
}

void frmDamageClearing::lvwItems_ColumnClick(int position)
{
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
    if (m_list->itemCount() == 0 || !ui->cmdOk->isEnabled())
        return;
    const qint32 selected = m_list->selectedIndex();
    if (selected < 1)
        throw objectNotSet(); // no selected item
    intindexlist = selected;
    ModuleForms &forms = moduleForms();
    frmWriteOff &dialog = forms.writeOff();
    dialog.txtSlNo()->setText(m_list->itemText(selected));
    dialog.txtItemName()->setText(m_list->subItem(selected, DescriptionColumn));
    dialog.txtAvailableQty()->setText(m_list->subItem(selected, DamageColumn));
    dialog.txtWriteOffQty()->setText(m_list->subItem(selected, WriteOffColumn));
    showModal(&dialog, nullptr);
    forms.unloadWriteOff();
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
    const int answer = MsgBox(u"Are you sure, you want to delete '"_s + m_list->subItem(selected, DescriptionColumn)
                                  + u"'?"_s,
                              vbYesNo + vbInformation + vbDefaultButton2, moduleContext().strMsgboxCaption);
    if (answer == vbYes)
        coreDb().fnDeleteListview(true, *m_list, true);
}

void frmDamageClearing::mnucancel_Click()
{
    // Closes the menu; nothing else.
}

// --- keys and closing ------------------------------------------------------------------------

void frmDamageClearing::Form_KeyDown(int keyCode)
{
    if (keyCode == vbKeyF10)
        OpenWriteOff();
}

bool frmDamageClearing::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *widget = qobject_cast<QWidget *>(watched);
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
        return true;
    }
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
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
    close();
}

void frmDamageClearing::closeEvent(QCloseEvent *event)
{
    if (m_closing) { // the save's own unload while the question is being answered
        event->accept();
        return;
    }
    bool mayClose = true;
    m_closing = true;
    try {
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
    QDialog::done(QDialog::Rejected);
}

bool frmDamageClearing::Form_QueryUnload()
{
    if (m_tag.isEmpty())
        return true;
    ModuleContext &context = moduleContext();
    const bool changed = (context.objAuditKit && context.objAuditKit->DataChanged(this)) || blnItemChange;
    if (!changed || !ui->cmdOk->isEnabled())
        return true;
    blnItemChange = false;
    const int answer = MsgBox(u"Save Changes?"_s, vbYesNoCancel + vbInformation, context.strMsgboxCaption);
    if (answer == vbCancel)
        return false;
    if (answer == vbYes) {
        cmdOk_Click();
        return m_tag.isEmpty();
    }
    return true;
}

// --- the save -----------------------------------------------------------------------------------

void frmDamageClearing::cmdOk_Click()
{
    ModuleContext &context = moduleContext();
    if (!fnCheckRequired(ui->txtRemarks, u"Enter Remarks"_s, context.strMsgboxCaption))
        return;
    if (!fnCheckRequired(ui->txtClearing, u"Enter Clearing done by"_s, context.strMsgboxCaption))
        return;
    bool anyWriteOff = false;
    const qint32 count = m_list->itemCount();
    for (qint32 i = 1; i <= count && !anyWriteOff; ++i)
        anyWriteOff = cellValue(m_list->subItem(i, WriteOffColumn)) != 0;
    if (!anyWriteOff) {
        MsgBox(u"Atleast one detail needed"_s, vbOKOnly + vbInformation, context.strMsgboxCaption);
        return;
    }
    if (auto *reasons = ClearingReasonsPanel::of(this); reasons && !reasons->confirmNotes())
        return;

    bool began = false;
    QString numberNote;
    try {
        Save(began, numberNote);
    } catch (...) {
        const ModuleError error = currentError();
        // Everything is undone before the user is told anything: no lock outlives the save.
        if (began) {
            try {
                context.connection().rollbackTrans();
            } catch (...) {
                // The engine has abandoned the transaction already.
            }
        }
        setScreenPointer(Pointer::Default);
        if (isDataInUse(error)) {
            MsgBox(u"Data in Use"_s, vbInformation, context.strMsgboxCaption);
        } else if (error.number() == EditorError::StockShort) {
            MsgBox(u"Nothing was saved. "_s + error.description()
                       + u" Another clearing has written it off meanwhile; change the quantity and save again."_s,
                   vbInformation, context.strMsgboxCaption);
        } else if (error.number() == EditorError::ClearingVanished) {
            MsgBox(u"Nothing was saved: this clearing no longer exists."_s, vbInformation, context.strMsgboxCaption);
        } else if (error.number() == EditorError::ClearingCancelled) {
            MsgBox(u"Nothing was saved: this clearing has been cancelled meanwhile."_s, vbInformation,
                   context.strMsgboxCaption);
        }
        fnReportError(EditorWindowName, u"cmdOk_Click "_s, error);
    }
}

void frmDamageClearing::Save(bool &began, QString &numberNote)
{
    ModuleContext &context = moduleContext();
    Connection &con = context.connection();
    const bool editing = context.strMode == u"E"_s;
    setScreenPointer(Pointer::Hourglass);

    con.beginTrans();
    began = true;

    // A shop's clearing numbers stay unique: the number shown when the window opened may have
    // been stored by another editor meanwhile. The write lock is held now, so the next free
    // number cannot be taken by anyone else before the commit.
    if (!editing) {
        const QString shown = ui->txtClearingNo->text();
        if (shown.isEmpty() || fnClearingNoTaken(shown)) {
            const QString next = fnNextClearingNo();
            if (!shown.isEmpty())
                numberNote = u"The clearing number "_s + shown + u" was taken by another clearing meanwhile; "_s
                             + u"this clearing was stored as "_s + next + u"."_s;
            ui->txtClearingNo->setText(next);
        }
    }

    SaveHeader();
    SaveDetails();
    if (auto *reasons = ClearingReasonsPanel::of(this))
        reasons->save(con, m_intClearingID);

    if (editing) {
        const QDateTime former = convert::toDate(QVariant(browseCell(BrowseDateColumn)));
        const QString formerText = convert::formatDate(former, u"yyyy/mm/dd"_s);
        // Only a clearing dated before the process date has its stock checked from that date
        // on; its detail rows as just written are read for it.
        if (formerText < convert::formatDate(context.dtProcessDate, u"yyyy/mm/dd"_s)) {
            auto details = con.open(u"Select dcdItemid,dcdshipmentid "_s
                                        + u"from LOsShopDamageClearingDetails where dcdClearingID="_s
                                        + browseCell(BrowseIdColumn) + u" and dcdShopID="_s
                                        + QString::number(context.intShopID),
                                    CursorType::Keyset, LockType::Optimistic);
            if (details->eof()) {
                details->close();
                con.rollbackTrans();
                began = false;
                setScreenPointer(Pointer::Default);
                return;
            }
            const QString dateText =
                convert::formatDate(convert::toDate(QVariant(browseCell(BrowseDateColumn).trimmed())), u"yyyy/mm/dd"_s);
            for (; !details->eof(); details->moveNext()) {
                const QVariant answer =
                    con.callProcedure(u"spupdateshopstock"_s, {dateText, context.intShopID, details->field(u"dcditemid"),
                                                               details->field(u"dcdShipmentID")});
                if (convert::toInt32(answer) == 1) {
                    details->close();
                    // Rolled back first: nothing is locked while the message waits.
                    con.rollbackTrans();
                    began = false;
                    setScreenPointer(Pointer::Default);
                    MsgBox(u"Stock Inconsistent. Operation Aborted"_s, vbCritical, context.strMsgboxCaption);
                    return;
                }
            }
            details->close();
        }
    }

    if (!context.objAuditKit)
        throw objectNotSet();
    QString mode = context.strMode;
    context.objAuditKit->SaveUserAuditingInfo(m_intClearingID, ui->txtClearing->text(), true, mode, this);

    con.commitTrans();
    began = false;

    // Told after the commit, so the user reads it with nothing locked.
    if (!numberNote.isEmpty())
        MsgBox(numberNote, vbInformation, context.strMsgboxCaption);

    ClearForm();
    m_tag.clear();
    if (!m_closing)
        close();

    qint32 id = m_intClearingID;
    UpdateEditedRow(u" dchclearingid = "_s + QString::number(id), id);
    if (FrmMaster *browse = moduleForms().loadedFrmMaster()) {
        browse->CmdEdit()->setEnabled(true);
        browse->CmdDelete()->setEnabled(true);
    }
    MarkCancelledRows();
    setScreenPointer(Pointer::Default);
}

void frmDamageClearing::SaveHeader()
{
    ModuleContext &context = moduleContext();
    Connection &con = context.connection();
    const bool editing = context.strMode == u"E"_s;

    const qint16 inventoryCurrency = fnGetCurrencyID(u"A"_s, context.intInventoryID);
    const qint16 departmentCurrency = fnGetCurrencyID(u"D"_s, context.intShopDeptID);
    const qint16 companyCurrency = fnGetCurrencyID(u"Z"_s, context.intCompanyID);
    const double companyRate = fnGetConversionRate(inventoryCurrency, companyCurrency);
    const double departmentRate = fnGetConversionRate(inventoryCurrency, departmentCurrency);

    std::unique_ptr<Recordset> rs;
    if (!editing) {
        rs = con.open(u"select * from LosShopDamageClearingheader"_s, CursorType::Keyset, LockType::Optimistic);
        rs->addNew();
        clsCoreDb &db = coreDb();
        db.strTableName = u"LosShopDamageClearingheader"_s;
        m_intClearingID = convert::toInt32(db.fnGetNextMaxNo(u"dchclearingID"_s));
        rs->setField(u"dchclearingID", m_intClearingID);
        rs->setField(u"dchclearingno", ui->txtClearingNo->text());
        rs->setField(u"dchshopid", context.intShopID);
    } else {
        const QString id = browseCell(BrowseIdColumn);
        rs = con.open(u"select * from LosShopDamageClearingheader "_s + u" where dchclearingid = "_s + id,
                      CursorType::Keyset, LockType::Optimistic);
        if (rs->eof()) {
            rs->close();
            // The clearing was removed meanwhile: no detail may be written for it.
            throw ModuleError(EditorError::ClearingVanished, EditorWindowName,
                              u"The clearing with the id "_s + id + u" has no header row any more."_s);
        }
        // Cancelled by another till since this window opened it: saving would put it back in
        // force and move its stock a second time.
        if (convert::toInt32(rs->field(u"dchcancelled")) != 0) {
            rs->close();
            throw ModuleError(EditorError::ClearingCancelled, EditorWindowName,
                              u"The clearing with the id "_s + id + u" has been cancelled."_s);
        }
        m_intClearingID = convert::toInt32(QVariant(id));
    }
    rs->setField(u"dchclearingdate", context.dtProcessDate);
    rs->setField(u"dchRemarks", ui->txtRemarks->text());
    rs->setField(u"dchclearingdoneby", ui->txtClearing->text());
    rs->setField(u"dchcancelled", qint16(0));
    rs->setField(u"dchconexrate", companyRate);
    rs->setField(u"dchdepexrate", departmentRate);
    rs->setField(u"dchexchangerates", convert::trimBlanks(context.strExchangeRates));
    rs->update();
    if (editing)
        con.execute(u"Update LosShopDamageClearingheader set updatetime=getdate() where dchclearingid="_s
                    + QString::number(m_intClearingID) + u"  and dchShopid="_s + QString::number(context.intShopID));
    rs->close();
}

void frmDamageClearing::SaveDetails()
{
    ModuleContext &context = moduleContext();
    Connection &con = context.connection();
    const bool editing = context.strMode == u"E"_s;

    if (editing) {
        Reverse();
        con.execute(u"DELETE FROM LOsShopDamageClearingDetails WHERE "_s + u" dcdclearingid = "_s
                    + browseCell(BrowseIdColumn) + u" and dcdShopid= "_s + QString::number(context.intShopID));
    }
    const qint32 count = m_list->itemCount();
    if (count == 0)
        return;

    const double clearingId = editing ? convert::toDouble(QVariant(browseCell(BrowseIdColumn))) : m_intClearingID;
    // One row per list row, in list order; the rows go in batches of one statement each.
    const QString insert = u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdShipmentID, dcditemid, "_s
                           u"dcdAvailableQty, dcdshopid, dcdwriteoffqty) values "_s;
    const QString oneRow = u"(?, ?, ?, ?, ?, ?)"_s;
    QString batchSql;
    QVariantList params;
    params.reserve(DetailBatchRows * 6);
    for (qint32 first = 1; first <= count; first += DetailBatchRows) {
        const qint32 last = std::min(count, first + DetailBatchRows - 1);
        const qint32 rows = last - first + 1;
        if (batchSql.isEmpty() || rows != DetailBatchRows) // a full batch's text is made once
            batchSql = insert + QStringList(rows, oneRow).join(u',');
        params.clear();
        for (qint32 i = first; i <= last; ++i)
            params << clearingId << cellValue(m_list->subItem(i, ShipmentColumn))
                   << cellValue(m_list->subItem(i, ItemColumn)) << cellValue(m_list->subItem(i, DamageColumn))
                   << context.intShopID << cellValue(m_list->subItem(i, WriteOffColumn));
        con.execute(batchSql, params);
    }
    if (editing)
        m_intClearingID = convert::toInt32(QVariant(browseCell(BrowseIdColumn)));
    // No write-off may take the bad stock below zero: another editor may have written the
    // same stock off since this window was opened. The stock procedure refuses such a clearing
    // and leaves the stock as it was; the list is then looked through to name the first row
    // short of stock in the user's terms (any other refusal is reported as it stands).
    try {
        con.callProcedure(u"spUpdateshopDamageClearing"_s, {m_intClearingID, context.intShopID, u"F"_s});
    } catch (...) {
        const std::exception_ptr refusal = std::current_exception();
        try {
            fnCheckStockCoversWriteOffs(*m_list);
        } catch (const ModuleError &shortage) {
            if (shortage.number() == EditorError::StockShort)
                throw;
        } catch (...) {
            // The procedure's own failure is the one to report.
        }
        std::rethrow_exception(refusal);
    }
}

void frmDamageClearing::ClearForm()
{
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
        fnReportError(EditorWindowName, routine, currentError());
    }
}

} // namespace dmgclr
