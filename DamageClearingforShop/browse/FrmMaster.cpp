#include "browse/FrmMaster.h"

#include "ui_FrmMaster.h"

#include "clearing/ClearingStore.h"
#include "services/ModuleContext.h"
#include "lossviews/BrowseLossCommands.h"
#include "inputs/InputHelpers.h"
#include "module/basShopClearing.h"
#include "base/ComponentRegistry.h"
#include "base/Convert.h"
#include "widgets/FlexGridView.h"
#include "platform/Keystrokes.h"
#include "base/ModuleConstants.h"
#include "base/ModuleError.h"
#include "widgets/MousePointer.h"
#include "base/MsgBox.h"
#include "services/FailureMessage.h"
#include "services/ReportError.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreDb.h"
#include "services/clsCoreGen.h"
#include "services/clsGridKit.h"
#include "services/clsThemeKit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QKeySequence>
#include <QPersistentModelIndex>
#include <QResizeEvent>
#include <QShortcut>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <array>

namespace dmgclr {

WindowSlot<FrmMaster> &FrmMaster::slot()
{
    thread_local WindowSlot<FrmMaster> window;
    return window;
}

using namespace Qt::StringLiterals;

namespace {

const QString WindowName = u"FrmMaster"_s;

// Grid columns the window relies on.
constexpr int IdColumn = BrowseColumn::ClearingId;
constexpr int CancelledColumn = BrowseColumn::Cancelled;

// Column layout: twips per character of the longest text, the id column's starting width,
// and the margins kept free of the columns when they share the grid's width.
constexpr double TwipsPerCharacter = 130;
constexpr int StartColumnWidth = 960;
constexpr int FreeWidthBeforeSharing = 315;
constexpr int WidthKeptFree = 55;

// Colour of a selection of several rows (cyan, 0x00BBGGRR).
constexpr qint32 SeveralRowsSelectedColor = 0xFFFF00;

// The window's size until the user gives it another.
constexpr int DefaultWidthTwips = 14400;
constexpr int DefaultHeightTwips = 8760;

// How long after the last change of a column's width (or the window's size) it is stored.
constexpr int ColumnWidthSaveDelayMs = 400;

// Character codes the window-level key handler acts on.
constexpr int CtrlD = 4;
constexpr int CtrlEnter = 10;

// The leading number of a search key or cell; a text whose number cannot be formed is 0.
double leadingValue(const QString &text)
{
    try {
        return convert::val(text);
    } catch (const ModuleError &) {
        return 0;
    }
}

template <class T>
int compareValues(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

FrmMaster::FrmMaster(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::FrmMaster>())
{
    ui->setupUi(this);
    // The line under the grid (no tab stop): the list's date window, a search that found
    // nothing, the current row's cancellation reason. It never widens the window.
    m_status = new QLabel(this);
    m_status->setObjectName(u"lblListStatus"_s);
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_status->setTextFormat(Qt::PlainText);
    ui->layoutWindow->insertWidget(1, m_status);
    // A resizable window that can be maximised (the grid takes the room); no minimise box,
    // as the window is modal. It opens at 14400 x 8760 twips, or at the size the user last
    // left it at.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    resize(DefaultWidthTwips / FlexGridView::TwipsPerPixel, DefaultHeightTwips / FlexGridView::TwipsPerPixel);
    layout()->activate();

    m_grid = new FlexGrid(this);
    m_grid->setObjectName(u"flexMaster"_s);
    ui->flexMaster->setGrid(m_grid);
    // The layout shares the grid's width among the columns before the window is shown.
    m_grid->setWidth(ui->flexMaster->width() * FlexGridView::TwipsPerPixel);

    // Grid events.
    connect(m_grid, &FlexGrid::currentCellChanged, this,
            [this] { guarded(u"flexMaster_RowColChange"_s, [this] { flexMaster_Click(); }); });
    connect(m_grid, &FlexGrid::selectionChanged, this,
            [this] { guarded(u"flexMaster_SelChange"_s, [this] { flexMaster_SelChange(); }); });
    connect(ui->flexMaster, &FlexGridView::gridClicked, this,
            [this] { guarded(u"flexMaster_Click"_s, [this] { flexMaster_Click(); }); });
    connect(ui->flexMaster, &FlexGridView::gridDoubleClicked, this,
            [this] { guarded(u"flexMaster_DblClick"_s, [this] { flexMaster_DblClick(); }); });
    connect(ui->flexMaster, &FlexGridView::keyPressed, this,
            [this](int keyAscii) { guarded(u"flexMaster_KeyPress"_s, [&] { flexMaster_KeyPress(keyAscii); }); });
    connect(ui->flexMaster, &FlexGridView::keyDown, this, [this](int keyCode, int shift) {
        guarded(u"flexMaster_KeyDown"_s, [&] { flexMaster_KeyDown(keyCode, shift); });
    });
    connect(ui->flexMaster, &FlexGridView::mouseMoved, this,
            [this](int row, int col) { guarded(u"flexMaster_MouseMove"_s, [&] { flexMaster_MouseMove(row, col); }); });
    // A drag of a column border resizes many times; the widths are stored once it has ended.
    m_saveWidths = new QTimer(this);
    m_saveWidths->setSingleShot(true);
    m_saveWidths->setInterval(ColumnWidthSaveDelayMs);
    connect(m_saveWidths, &QTimer::timeout, this,
            [this] { guarded(u"flexMaster_ColumnResized"_s, [this] { SaveColumnWidths(); }); });
    connect(ui->flexMaster, &FlexGridView::columnResizedByUser, m_saveWidths, qOverload<>(&QTimer::start));
    // Likewise the window's size, once the user has stopped resizing it.
    m_saveSize = new QTimer(this);
    m_saveSize->setSingleShot(true);
    m_saveSize->setInterval(ColumnWidthSaveDelayMs);
    connect(m_saveSize, &QTimer::timeout, this, [this] { guarded(u"Form_Resize"_s, [this] { SaveWindowSize(); }); });

    // Commands.
    connect(ui->cmdnew, &QPushButton::clicked, this, [this] { guarded(u"cmdnew_Click"_s, [this] { cmdnew_Click(); }); });
    connect(ui->CmdEdit, &QPushButton::clicked, this, [this] { guarded(u"CmdEdit_Click"_s, [this] { CmdEdit_Click(); }); });
    connect(ui->CmdDelete, &QPushButton::clicked, this,
            [this] { guarded(u"CmdDelete_Click "_s, [this] { CmdDelete_Click(); }); });
    connect(ui->cmdPreview, &QPushButton::clicked, this,
            [this] { guarded(u"cmdPreview_Click"_s, [this] { cmdPreview_Click(); }); });
    connect(ui->CmdClose, &QPushButton::clicked, this, [this] { guarded(u"CmdClose_Click"_s, [this] { CmdClose_Click(); }); });

    // Sort and search.
    connect(ui->cboColNames, &QComboBox::activated, this,
            [this] { guarded(u"cboColNames_Click"_s, [this] { cboColNames_Click(); }); });
    connect(ui->optAscend, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            guarded(u"optAscend_Click"_s, [this] { optAscend_Click(); });
    });
    connect(ui->optDescend, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            guarded(u"optDescend_Click"_s, [this] { optDescend_Click(); });
    });

    // Keys of the whole window, whatever control has the focus: Ctrl+D (character code 4)
    // and Ctrl+Enter (code 10, also Ctrl+J).
    const auto windowKey = [this](const QKeySequence &keys, int keyAscii) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, keyAscii] {
            guarded(u"Form_KeyPress"_s, [this, keyAscii] { Form_KeyPress(keyAscii); });
        });
    };
    windowKey(QKeySequence(Qt::CTRL | Qt::Key_D), CtrlD);
    windowKey(QKeySequence(Qt::CTRL | Qt::Key_Return), CtrlEnter);
    windowKey(QKeySequence(Qt::CTRL | Qt::Key_Enter), CtrlEnter);
    windowKey(QKeySequence(Qt::CTRL | Qt::Key_J), CtrlEnter);

    // Enter moves on from the sort and search controls; a key released in the search box
    // searches; Enter on a command button presses it.
    for (QWidget *control : std::initializer_list<QWidget *>{ui->cboColNames, ui->cboSearch, ui->optAscend,
                                                             ui->optDescend, ui->txtsearch, ui->cmdnew,
                                                             ui->CmdEdit, ui->CmdDelete, ui->cmdPreview,
                                                             ui->CmdClose})
        control->installEventFilter(this);

    // The keys the window knows, where a pointer rests.
    ui->cmdnew->setToolTip(u"New clearing (Ctrl+Enter anywhere in the window)"_s);
    ui->CmdEdit->setToolTip(u"Edit the selected clearing (Enter or double-click in the list)"_s);
    ui->CmdDelete->setToolTip(u"Cancel the selected clearing with a reason (Delete key in the list)"_s);
    ui->cmdPreview->setToolTip(u"Print the selected clearing"_s);
    ui->CmdClose->setToolTip(u"Close the window (Esc)"_s);
    ui->txtsearch->setToolTip(ui->txtsearch->toolTip() + u"; Ctrl+D goes back to the list"_s);

    Form_Load();
    addLossCommands(this, ui->CmdClose);
}

FrmMaster::~FrmMaster() = default;

// --- controls ------------------------------------------------------------------------------

FlexGridView *FrmMaster::flexMasterView() const { return ui->flexMaster; }
QPushButton *FrmMaster::cmdnew() const { return ui->cmdnew; }
QPushButton *FrmMaster::CmdEdit() const { return ui->CmdEdit; }
QPushButton *FrmMaster::CmdDelete() const { return ui->CmdDelete; }
QPushButton *FrmMaster::cmdPreview() const { return ui->cmdPreview; }
QPushButton *FrmMaster::CmdClose() const { return ui->CmdClose; }
QComboBox *FrmMaster::cboColNames() const { return ui->cboColNames; }
QComboBox *FrmMaster::cboSearch() const { return ui->cboSearch; }
QLineEdit *FrmMaster::txtsearch() const { return ui->txtsearch; }
QRadioButton *FrmMaster::optAscend() const { return ui->optAscend; }
QRadioButton *FrmMaster::optDescend() const { return ui->optDescend; }

// --- load ------------------------------------------------------------------------------------

void FrmMaster::Form_Load()
{
    ModuleContext &context = moduleContext();
    // Rights of an earlier log-in never carry over, also when this load fails before the
    // user's own rights are read.
    context.strFunctionRights.clear();
    // The commands fail closed: each is enabled only once the user's rights have been read
    // and grant it, so a load that fails on the way leaves every right-driven command off.
    for (QPushButton *command : {ui->cmdnew, ui->CmdEdit, ui->CmdDelete, ui->cmdPreview})
        command->setEnabled(false);
    try {
        context.objCoreDb = createObject<clsCoreDb>(ProgId::CoreDb);
        context.objCoreGen = createObject<clsCoreGen>(ProgId::CoreGen);
        if (!context.adocon)
            context.adocon = makeUnopenedConnection();
        context.objCoreDb->adocon = context.adocon;

        m_objCoreGen = createObject<clsCoreGen>(ProgId::CoreGen);
        context.objThemeKit = createObject<clsThemeKit>(ProgId::ThemeKit);
        context.objAuditKit = createObject<clsAuditKit>(ProgId::AuditKit);

        std::shared_ptr<Connection> connection = context.adocon;
        context.objAuditKit->OpenObject(connection, context.intCompanyID, context.intShopID, context.intUserID,
                                        qint16(intInterfaceID), QDateTime::currentDateTime());
        context.adocon = connection;

        context.dtFromDate = fnPopulateDate();
        m_listFrom = u"Clearings dated after "_s + convert::formatDate(context.dtFromDate, u"dd/mm/yyyy"_s);
        // Whose list it is: the shop and the user, on the same line.
        guarded(u"Form_Load "_s, [this, &context] {
            auto rs = context.connection().open(
                u"select s.shopname, u.username from ashops s, lousers u where s.shopid = ? and u.userid = ? "
                "and u.shopid = s.shopid"_s,
                CursorType::ForwardOnly, LockType::ReadOnly, {context.intShopID, context.intUserID});
            if (!rs->eof())
                m_listFrom = convert::toText(rs->field(0)) + u", "_s + convert::toText(rs->field(1)) + u"   \u00B7   "_s
                             + m_listFrom;
            rs->close();
        });
        m_notFound.clear();
        m_reasons.clear();

        context.objThemeKit->Applyformcolor(this);

        // The size the user last left the window at; the grid's columns share its width.
        guarded(u"Form_Load "_s, [this] { RestoreWindowSize(); });

        strTable = ClearingStore::ListTable;
        strsql = ClearingStore::ofModule().listQuery(context.dtFromDate);

        GridPopulate(strsql, strTable, QString());

        FlexGrid &grid = *m_grid;
        if (grid.rows() > 1 && grid.textMatrix(grid.row(), CancelledColumn) == u"Yes"_s)
            ui->CmdDelete->setEnabled(false);

        context.objCoreDb->strTableName = u"aPAckageSettings"_s;
        context.blnIntegerQuantity = convert::toBool(context.objCoreDb->fnreturnfield(u"IntegerQuantity"_s));

        context.objCoreDb->strTableName = u"louserrights where userid ="_s + QString::number(context.intUserID)
                                          + u" and InterfaceID = "_s + QString::number(intInterfaceID);
        context.strFunctionRights = convert::toText(context.objCoreDb->fnreturnfield(u"FunctionRights"_s));

        const std::array<std::pair<QString, QPushButton *>, 4> commands = {{
            {u"N"_s, ui->cmdnew},
            {u"E"_s, ui->CmdEdit},
            {u"D"_s, ui->CmdDelete},
            {u"P"_s, ui->cmdPreview},
        }};
        for (const auto &[right, button] : commands) {
            QString letter = right;
            button->setEnabled(fnUSerRights(letter));
        }

        {
            // The cancelled rows were painted as they were read; the views hear of the selection once.
            FlexGrid::RedrawOff redrawOff(grid);
            MarkCancelledRows(grid, ui->CmdDelete, RowsPainted::Yes);
        }

        flexMaster_SelChange();
    } catch (...) {
        const ModuleError error = currentError();
        fnReportError(WindowName, u"Form_Load "_s, error);
        // An empty list must not read as "no clearings" when the database could not be read.
        if (failureKind(error) != FailureKind::Other)
            MsgBox(failureMessage(error, FailedAction::Load), vbInformation, context.strMsgboxCaption);
    }
}

QDateTime FrmMaster::fnPopulateDate()
{
    ModuleContext &context = moduleContext();
    if (!context.objCoreDb)
        throw objectNotSet();
    clsCoreDb &coreDb = *context.objCoreDb;
    const QString shopCondition = u" shopid="_s + QString::number(context.intShopID);

    coreDb.strTableName = u"LOsSettings"_s;
    const QVariant backDays = coreDb.fnreturnfield(u"sNoofBackDays"_s, shopCondition);
    qint16 days = 0;
    if (!backDays.isNull()) {
        days = convert::toInt16(backDays);
    } else if (convert::toInt32(coreDb.fnreturnfield(u"count(*)"_s, shopCondition)) > 0) {
        // The shop has its settings row, but no back days in it: a null cannot be converted.
        days = convert::toInt16(backDays);
    } // else no settings row: no back days

    const QDateTime backDate = context.dtProcessDate.addDays(-qint64(days));

    coreDb.strTableName = u"vwshopCloseDate"_s;
    const QVariant closeDate = coreDb.fnreturnfield(u"closedate"_s, shopCondition);
    const bool noCloseDate = closeDate.isNull() || (closeDate.typeId() == QMetaType::QString && closeDate.toString().isEmpty());
    if (noCloseDate)
        return backDate;
    const QDateTime closed = convert::toDate(closeDate);
    return backDate > closed ? backDate : closed;
}

// --- filling the grid ----------------------------------------------------------------------

void FrmMaster::GridPopulate(const QString &sql, const QString &strTableMain, const QString &strTableRelation)
{
    Q_UNUSED(strTableRelation)
    ModuleContext &context = moduleContext();
    FlexGrid &grid = *m_grid;
    // The views hear of the new content once, when the grid is filled and laid out.
    FlexGrid::RedrawOff redrawOff(grid);

    grid.clear();
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    grid.setColWidth(0, StartColumnWidth);
    grid.setCols(1);
    grid.setRows(2);

    // Read once, front to back, each cell as the text the grid shows: the rows are held by
    // the grid alone, a column's repeating texts (dates, names, "Yes"/"No") as one string each,
    // shared by the recordset.
    auto rs = context.connection().open(sql, CursorType::ForwardOnly, LockType::ReadOnly);
    const qint32 n = rs->fieldCount();
    if (rs->eof())
        grid.setCols(n);
    else
        rs->moveFirst();

    // The longest text seen per column (indices 0 to n).
    std::vector<double> maxLen(size_t(n) + 1, 0.0);

    // The first record goes to row 1 and sets Cols to n; each further record adds a row.
    // Rows are collected and handed to the grid in one piece; rows read before a failure
    // still reach it.
    // A cancelled clearing's row is noted as it is read and painted once the rows are in the
    // grid: no second walk through the rows looks for them.
    QList<QStringList> rows;
    std::vector<qint32> cancelledRows;
    if (!rs->eof())
        rows.reserve(std::max(0, rs->recordCount()));
    const auto flush = [&] {
        if (rows.isEmpty())
            return;
        if (grid.cols() < n)
            grid.setCols(n);
        grid.setRows(1);
        grid.appendRows(std::move(rows));
        rows = QList<QStringList>();
        for (qint32 j = 0; j < n; ++j)
            grid.setColAlignment(j, FlexGrid::AlignLeftCenter);
        for (qint32 row : cancelledRows)
            PaintCancelledRow(grid, row);
    };
    try {
        while (!rs->eof()) {
            QStringList cells;
            cells.reserve(n);
            for (qint32 j = 0; j < n; ++j) {
                QString text = rs->fieldText(j);
                if (maxLen[size_t(j)] < double(text.size()))
                    maxLen[size_t(j)] = double(text.size());
                cells.append(std::move(text).trimmed()); // the string itself unless it has blanks to cut
            }
            if (n > CancelledColumn && cells.at(CancelledColumn) == u"Yes")
                cancelledRows.push_back(qint32(rows.size()) + 1);
            rows.append(std::move(cells));
            rs->moveNext();
        }
    } catch (...) {
        flush();
        throw;
    }
    flush();

    SetColumnLayout(strTableMain, maxLen);

    grid.setColWidth(0, 0); // the clearing id stays hidden
    rs->close();

    // The last row is selected across all columns and scrolled into view.
    grid.setRow(grid.rows() - 1);
    grid.setTopRow(grid.row());
    grid.setCol(0);
    grid.setColSel(grid.cols() - 1);
}

void FrmMaster::SetColumnLayout(const QString &tableName, std::vector<double> &maxLen)
{
    ModuleContext &context = moduleContext();
    FlexGrid &grid = *m_grid;

    ui->cboColNames->clear();
    ui->cboSearch->clear();

    auto rs = context.connection().open(
        u"select tc.columnheader,tc.columnname from atables t,atablecolumns tc where t.tableid = tc.tableid and tablename ='"_s
            + tableName + u"'"_s,
        CursorType::Keyset, LockType::Optimistic);
    if (!rs->eof()) {
        rs->moveNext(); // the first entry describes column 0, the hidden id
        qint32 i = 1;
        while (!rs->eof()) {
            const QString header = convert::toText(rs->field(u"columnheader"));
            rs->field(u"columnname");
            // One entry per column of the list: a further entry has no column to describe.
            if (i >= grid.cols() || size_t(i) >= maxLen.size())
                throw ModuleError(ErrorNumber::SubscriptOutOfRange, ClassNamePrefix, u"Subscript out of range"_s);
            grid.setTextMatrix(0, i, header);
            ui->cboColNames->addItem(header, i);
            ui->cboSearch->addItem(header, i);
            if (maxLen[size_t(i)] < double(header.size()))
                maxLen[size_t(i)] = double(header.size());
            ++i;
            rs->moveNext();
        }
    }
    // Filling a list chooses its first entry; the lists start with no entry chosen.
    ui->cboColNames->setCurrentIndex(-1);
    ui->cboSearch->setCurrentIndex(-1);

    // Columns widen to their longest text; they never narrow.
    const qint32 entries = rs->recordCount();
    for (qint32 j = 0; j < entries; ++j) {
        const double wanted = maxLen[size_t(j)] * TwipsPerCharacter;
        if (wanted > grid.colWidth(j))
            grid.setColWidth(j, convert::toInt32(convert::roundHalfEven(wanted)));
    }

    // The widths of the visible columns add up as a 16-bit number.
    qint32 total = 0;
    for (qint32 j = 1; j < grid.cols(); ++j) {
        total += grid.colWidth(j);
        if (total > 32767)
            throw ModuleError(ErrorNumber::Overflow, ClassNamePrefix, u"Overflow"_s);
    }

    // Width left over is shared among the visible columns.
    if (grid.width() - FreeWidthBeforeSharing > total) {
        const qint16 extra = convert::toInt16(double(grid.width()) - double(total) - WidthKeptFree);
        if (grid.cols() - 1 == 0)
            throw ModuleError(11, ClassNamePrefix, u"Division by zero"_s);
        const qint16 share = convert::toInt16(double(extra) / double(grid.cols() - 1));
        for (qint32 j = 1; j < grid.cols(); ++j)
            grid.setColWidth(j, grid.colWidth(j) + share);
    }
    rs->close();

    // The user's own column widths.
    auto gridKit = createObject<clsGridKit>(ProgId::GridKit);
    std::shared_ptr<Connection> connection = context.adocon;
    gridKit->fnGridSettings(convert::toInt16(context.intUserID), convert::toInt16(context.intCompanyID), grid, connection);
    context.adocon = connection;

    grid.setRow(grid.rows() - 1);
    grid.setTopRow(grid.row());
    grid.setCol(0);
    grid.setColSel(grid.cols() - 1);
}

// --- window and grid events --------------------------------------------------------------

void FrmMaster::Form_Activate()
{
    flexMaster_Click();
}

ClearingRef FrmMaster::currentClearing() const
{
    const FlexGrid &grid = *m_grid;
    const int row = grid.row();
    ClearingRef clearing;
    const QString id = grid.textMatrix(row, BrowseColumn::ClearingId).trimmed();
    if (id.isEmpty())
        return clearing;
    double number = 0;
    if (!convert::tryParseNumber(id, &number) || number != qint32(number))
        return clearing; // a placeholder row ("Id") holds no clearing
    clearing.id = qint32(number);
    clearing.number = grid.textMatrix(row, BrowseColumn::ClearingNo);
    try {
        clearing.date = convert::toDate(QVariant(grid.textMatrix(row, BrowseColumn::ClearingDate).trimmed()));
    } catch (const ModuleError &) {
        // A date the list cannot show as one is no date: the save checks the stock from the
        // first day then.
    }
    clearing.cancelled = grid.textMatrix(row, BrowseColumn::Cancelled).trimmed().compare(u"Yes"_s, Qt::CaseInsensitive) == 0;
    return clearing;
}

void FrmMaster::flexMaster_Click()
{
    showListStatus();
    FlexGrid &grid = *m_grid;
    if (grid.textMatrix(grid.row(), IdColumn).isEmpty()) {
        ui->CmdEdit->setEnabled(false);
        ui->CmdDelete->setEnabled(false);
        ui->cmdPreview->setEnabled(false);
        return;
    }
    QString edit = u"E"_s;
    ui->CmdEdit->setEnabled(fnUSerRights(edit));
    if (grid.textMatrix(grid.row(), CancelledColumn) == u"Yes"_s) {
        ui->CmdDelete->setEnabled(false);
    } else {
        QString cancel = u"D"_s;
        ui->CmdDelete->setEnabled(fnUSerRights(cancel));
    }
    QString print = u"P"_s;
    ui->cmdPreview->setEnabled(fnUSerRights(print));
}

void FrmMaster::flexMaster_SelChange()
{
    // A row just cancelled (or a clearing just added) is told on the line under the list.
    showListStatus();
    FlexGrid &grid = *m_grid;
    if (grid.rowSel() == grid.row()) {
        const qint32 color = grid.cellForeColor();
        grid.setForeColorSel(color != FlexGrid::SystemWindowText ? color : FlexGrid::SystemHighlightText);
    } else {
        grid.setForeColorSel(SeveralRowsSelectedColor);
    }
}

void FrmMaster::flexMaster_MouseMove(int row, int col)
{
    if (row < 0 || col < 0)
        return;
    QString tip = m_grid->textMatrix(row, col);
    // A cancelled clearing's row tells its reason.
    if (row >= 1 && m_grid->textMatrix(row, CancelledColumn) == u"Yes"_s)
        tip += u"\nCancelled: "_s + cancelledReason(m_grid->textMatrix(row, IdColumn));
    m_grid->setToolTipText(tip);
}

QString FrmMaster::cancelledReason(const QString &clearingId)
{
    const auto known = m_reasons.constFind(clearingId);
    if (known != m_reasons.cend())
        return *known;
    const QString reason = ClearingStore::ofModule().cancelReason(clearingId.toInt());
    m_reasons.insert(clearingId, reason);
    return reason;
}

void FrmMaster::showListStatus()
{
    if (!m_status)
        return;
    QStringList parts;
    if (!m_listFrom.isEmpty())
        parts << m_listFrom;
    if (!m_notFound.isEmpty())
        parts << u"\u201C"_s + m_notFound + u"\u201D not found in "_s + ui->cboSearch->currentText();
    const FlexGrid &grid = *m_grid;
    const QString id = grid.textMatrix(grid.row(), IdColumn);
    if (grid.row() >= 1 && !id.isEmpty() && grid.textMatrix(grid.row(), CancelledColumn) == u"Yes"_s) {
        const QString reason = cancelledReason(id);
        parts << u"Cancelled: "_s + (reason.trimmed().isEmpty() ? u"(no reason given)"_s : reason);
    }
    m_status->setText(parts.join(u"   \u00B7   "_s));
}

void FrmMaster::flexMaster_DblClick()
{
    CmdEdit_Click();
}

void FrmMaster::flexMaster_KeyPress(int keyAscii)
{
    if (keyAscii == vbKeyReturn)
        CmdEdit_Click();
}

void FrmMaster::flexMaster_KeyDown(int keyCode, int shift)
{
    Q_UNUSED(shift)
    if (keyCode == vbKeyDelete && ui->CmdDelete->isEnabled())
        CmdDelete_Click();
}

int FrmMaster::Form_KeyPress(int keyAscii)
{
    if (keyAscii == CtrlD) {
        ui->flexMaster->setFocus(Qt::ShortcutFocusReason);
        return 0;
    }
    if (keyAscii == CtrlEnter) {
        if (ui->cmdnew->isEnabled())
            cmdnew_Click();
        return 0;
    }
    return keyAscii;
}

bool FrmMaster::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        guarded(u"Form_Activate"_s, [this] { Form_Activate(); });
    return QDialog::event(event);
}

bool FrmMaster::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);

    if (type == QEvent::KeyRelease) {
        if (watched == ui->txtsearch)
            guarded(u"txtsearch_KeyUp"_s, [this] { txtsearch_KeyUp(); });
        return false;
    }

    if (keyAscii(key) != vbKeyReturn)
        return false;
    // Enter moves on from the sort and search controls.
    if (watched == ui->cboColNames || watched == ui->cboSearch || watched == ui->optAscend
        || watched == ui->optDescend || watched == ui->txtsearch) {
        qint16 code = vbKeyReturn;
        EnterAsTab(code);
        return false;
    }
    // Enter on a command button presses it (no button of the window is a default button).
    if (auto *button = qobject_cast<QPushButton *>(watched)) {
        if (button->isEnabled())
            button->click();
        return true;
    }
    return false;
}

void FrmMaster::keyPressEvent(QKeyEvent *event)
{
    // The window has no cancel button: Esc closes nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- commands --------------------------------------------------------------------------------

void FrmMaster::CmdClose_Click()
{
    close();
}

// --- sort and search -----------------------------------------------------------------------

void FrmMaster::cboColNames_Click()
{
    ScreenPointerScope hourglass(Pointer::Hourglass);
    if (ui->cboColNames->currentIndex() < 0)
        return;
    FlexGrid &grid = *m_grid;
    // A date column sorts on the hidden clearing id: ids rise with the clearing date.
    const qint32 keyColumn = ui->cboColNames->currentText().contains(u"date"_s, Qt::CaseInsensitive)
                                 ? IdColumn
                                 : ui->cboColNames->currentData().toInt();
    grid.setCol(keyColumn);
    grid.setColSel(keyColumn);
    const bool numeric = convert::isNumeric(QVariant(grid.textMatrix(grid.row(), keyColumn)));
    int kind = 0;
    if (ui->optAscend->isChecked())
        kind = numeric ? FlexGrid::SortGenericAscending : FlexGrid::SortStringNoCaseAscending;
    else
        kind = numeric ? FlexGrid::SortGenericDescending : FlexGrid::SortStringNoCaseDescending;
    SortKeepingCurrentRow(kind);
}

void FrmMaster::SortKeepingCurrentRow(int sortKind)
{
    FlexGrid &grid = *m_grid;
    const int fixed = grid.fixedRows();
    // The clearing that is current stays current (and in view) wherever the sort puts it.
    const QPersistentModelIndex current = grid.row() >= fixed ? QPersistentModelIndex(grid.index(grid.row() - fixed, 0))
                                                              : QPersistentModelIndex();
    grid.setSort(sortKind);
    if (current.isValid()) {
        const int row = current.row() + fixed;
        if (row != grid.row() || grid.rowSel() != row)
            grid.setSelection(row, grid.col(), row, grid.colSel());
        const int visible = std::max(1, ui->flexMaster->visibleRowCount());
        if (row < grid.topRow() || row >= grid.topRow() + visible)
            grid.setTopRow(std::max(fixed, row - visible / 2));
    }
    // Whatever row now lies under the selection gives the selection its text colour.
    flexMaster_SelChange();
}

void FrmMaster::optAscend_Click()
{
    ui->cboColNames->setCurrentIndex(-1);
    cboColNames_Click();
}

void FrmMaster::optDescend_Click()
{
    ui->cboColNames->setCurrentIndex(-1);
    cboColNames_Click();
}

void FrmMaster::txtsearch_KeyUp()
{
    if (ui->txtsearch->text().trimmed().isEmpty())
        m_notFound.clear();
    if (ui->cboSearch->currentIndex() >= 0 && !ui->txtsearch->text().trimmed().isEmpty())
        SearchGrid();
    flexMaster_Click();
}

void FrmMaster::SearchGrid()
{
    if (ui->cboSearch->currentIndex() < 0)
        return;
    FlexGrid &grid = *m_grid;
    const qint32 col = ui->cboSearch->currentData().toInt();
    grid.setCol(col);
    grid.setColSel(col);
    SortKeepingCurrentRow(FlexGrid::SortStringNoCaseAscending);

    qint32 low = 1;
    qint32 high = grid.rows() - 1;
    qint32 mid = (low + high) / 2;
    bool found = false;
    qint32 foundRow = 0;
    // The middle cell decides how the whole search compares.
    const bool numeric = convert::isNumeric(QVariant(grid.textMatrix(mid, col)));

    const QString typed = ui->txtsearch->text();
    const qsizetype length = typed.size();
    const QString searchKey = typed.trimmed();
    const QString searchUpper = searchKey.toUpper();
    const double searchValue = numeric ? leadingValue(searchKey) : 0;

    while (low <= high) {
        mid = (low + high) / 2;
        const QString cellKey = grid.textMatrix(mid, col).trimmed().left(length);
        const int order = numeric ? compareValues(searchValue, leadingValue(cellKey))
                                  : compareValues(searchUpper, cellKey.toUpper());
        if (order < 0) {
            high = mid - 1;
        } else if (order > 0) {
            low = mid + 1;
        } else {
            // A match: go on upwards, so the search ends on the first matching row.
            found = true;
            foundRow = mid;
            high = mid - 1;
        }
    }
    // Nothing found is said on the line under the grid, not in a message box.
    m_notFound = found ? QString() : searchKey;
    if (found) {
        grid.setRow(foundRow);
        grid.setCol(0);
        grid.setColSel(grid.cols() - 1);
        grid.setTopRow(foundRow);
    }
}

void FrmMaster::RestoreWindowSize()
{
    ModuleContext &context = moduleContext();
    auto gridKit = createObject<clsGridKit>(ProgId::GridKit);
    const QSize twips = gridKit->windowSize(convert::toInt16(context.intUserID), convert::toInt16(context.intCompanyID),
                                            objectName(), context.connection());
    if (twips.isValid()) {
        resize(twips / FlexGridView::TwipsPerPixel);
        layout()->activate();
        m_grid->setWidth(ui->flexMaster->width() * FlexGridView::TwipsPerPixel);
    }
    m_storedSize = size();
}

void FrmMaster::SaveWindowSize()
{
    if (isMaximized() || isMinimized() || isFullScreen() || size() == m_storedSize)
        return;
    ModuleContext &context = moduleContext();
    auto gridKit = createObject<clsGridKit>(ProgId::GridKit);
    gridKit->saveWindowSize(convert::toInt16(context.intUserID), convert::toInt16(context.intCompanyID), objectName(),
                            size() * FlexGridView::TwipsPerPixel, context.connection());
    m_storedSize = size();
}

void FrmMaster::arrangeForWidth(int width)
{
    // On a narrow window (a small screen at a large scale) the commands go under the
    // search frame instead of beside it, so New ... Close stay inside the window.
    const QMargins margins = layout()->contentsMargins();
    const int sideBySide = margins.left() + margins.right() + ui->fraBrowse->minimumSizeHint().width()
                           + std::max(0, ui->layoutBottom->spacing()) + ui->layoutCommands->minimumSize().width();
    const auto direction = width < sideBySide ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (ui->layoutBottom->direction() != direction)
        ui->layoutBottom->setDirection(direction);
}

void FrmMaster::resizeEvent(QResizeEvent *event)
{
    arrangeForWidth(event->size().width());
    QDialog::resizeEvent(event);
    if (isVisible() && m_storedSize.isValid() && size() != m_storedSize)
        m_saveSize->start();
}

void FrmMaster::SaveColumnWidths()
{
    ModuleContext &context = moduleContext();
    auto gridKit = createObject<clsGridKit>(ProgId::GridKit);
    gridKit->saveGridSettings(convert::toInt16(context.intUserID), convert::toInt16(context.intCompanyID), *m_grid,
                              context.connection());
}

// --- error trap of the event handlers ------------------------------------------------------

void FrmMaster::guarded(const QString &routine, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        fnReportError(WindowName, routine, currentError());
    }
}

} // namespace dmgclr
