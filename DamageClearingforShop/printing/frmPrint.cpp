/*
 * Runs the print dialog for one clearing. OK either emits printBill, with true for screen output
 * or false for printer output, or, when Windows Print is chosen, drives the built-in report engine
 * through log-on, report file, four formula fields, preview options and preview. Screen output
 * opens the report file in an external editor when one exists, otherwise in a non-modal
 * TextReportViewer owned by the dialog's parent. One dialog per thread lives in slot(), and unload
 * rejects the dialog and asks the slot to drop it. Any error in OK is reported through
 * fnReportError and leaves the dialog open.
 */
#include "printing/frmPrint.h"
#include "ui_frmPrint.h"

#include "services/ModuleContext.h"
#include "base/ComponentRegistry.h"
#include "base/Convert.h"
#include "widgets/MousePointer.h"
#include "base/MsgBox.h"
#include "report/PrintOutput.h"
#include "report/PrintSettings.h"
#include "printing/PrintWindows.h"
#include "services/ReportError.h"
#include "services/clsCoreDb.h"
#include "services/clsThemeKit.h"

#include <QDir>
#include <QKeyEvent>
#include <QProcess>

namespace dmgclr {

WindowSlot<frmPrint> &frmPrint::slot()
{
    // thread_local gives each thread its own slot, so a dialog opened on one thread is never found
    // from another.
    thread_local WindowSlot<frmPrint> window;
    return window;
}

using namespace Qt::StringLiterals;

namespace {

const QString PrintWindowName = u"frmPrint"_s;

} // namespace

frmPrint::frmPrint(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::frmPrint>())
{
    ui->setupUi(this);
    connect(ui->cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(ui->cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Form_Load runs after setupUi because it reads and sets the option buttons that setupUi
    // creates.
    Form_Load();
}

frmPrint::~frmPrint()
{
    // Previews opened from the dialog stay open after it: they pass to its owner.
    for (ReportPreviewWindow *preview : findChildren<ReportPreviewWindow *>(Qt::FindDirectChildrenOnly)) {
        const bool visible = preview->isVisible();
        const Qt::WindowStates state = preview->windowState();
        // setParent hides the widget, so visibility and window state are captured first and
        // restored after. Passing the current flags keeps the preview a separate window instead of
        // embedding it in the owner.
        preview->setParent(parentWidget(), preview->windowFlags());
        if (visible) {
            preview->setWindowState(state);
            preview->show();
        }
    }
}

QRadioButton *frmPrint::optScreen() const { return ui->optScreen; }
QRadioButton *frmPrint::OptWindowsPrint() const { return ui->OptWindowsPrint; }
QRadioButton *frmPrint::optPrint() const { return ui->optPrint; }
QPushButton *frmPrint::cmdOk() const { return ui->cmdOk; }
QPushButton *frmPrint::cmdCancel() const { return ui->cmdCancel; }

void frmPrint::Form_Load()
{
    ModuleContext &context = moduleContext();
    // The theme kit is created once and kept in the shared context for later forms.
    if (!context.objThemeKit)
        context.objThemeKit = createObject<clsThemeKit>(ProgId::ThemeKit);
    context.objThemeKit->Applyformcolor(this);

    const QString file = QDir(context.applicationFolder).filePath(u"shopsetting.txt"_s);
    // A shopsetting.txt in the application folder takes precedence over the general print settings
    // file.
    const QString settings = QFileInfo::exists(file) ? file : printSettingsFile();
    // When windowsprint is 1, Windows Print is shown and checked. Otherwise it is hidden and
    // unchecked, so OK cannot take that path.
    if (settingPlainLenient(u"windowsprint"_s, settings) == 1) {
        ui->OptWindowsPrint->setVisible(true);
        ui->OptWindowsPrint->setChecked(true);
    } else {
        ui->OptWindowsPrint->setVisible(false);
        ui->OptWindowsPrint->setChecked(false);
        if (settingPlainLenient(u"printtoscreen"_s, settings) == 1)
            ui->optScreen->setChecked(true);
        else
            ui->optPrint->setChecked(true);
    }
    ui->optScreen->setChecked(true);
}

void frmPrint::cmdOk_Click()
{
    try {
        // Windows Print returns before unload, so the dialog stays open while the engine's preview
        // is shown.
        if (ui->OptWindowsPrint->isChecked()) {
            WIndowsPrint();
            return;
        }
        setWidgetPointer(this, Pointer::Hourglass);
        const QString editorCommand = fnEditorCommand(windowsDirectory());
        // A row that holds no clearing (a placeholder) cannot be printed as text.
        if (m_clearing.id == 0)
            throw ModuleError(ErrorNumber::TypeMismatch, ClassNamePrefix, u"Type mismatch"_s);
        const qint32 clearingId = m_clearing.id;
        if (ui->optScreen->isChecked()) {
            emit printBill(clearingId, true);
            // The file is checked right after printBill. When it is missing, nothing is shown and
            // the dialog still unloads.
            const QString report = screenReportPath();
            if (!QFileInfo::exists(report)) {
                // The report failed before its file was written and has said so.
            } else if (editorProgramExists(editorCommand)) {
                // The editor gets the native path as its only argument. A failed start raises
                // FileNotFound, which the catch below reports.
                if (!QProcess::startDetached(editorCommand.trimmed(), {QDir::toNativeSeparators(report)}))
                    throw ModuleError(ErrorNumber::FileNotFound, ClassNamePrefix, u"File not found: "_s + editorCommand);
            } else {
                // The built-in viewer: not modal, owned by the browse window so that it
                // takes input while that window is open and stays after this dialog.
                auto *viewer = new TextReportViewer(report, parentWidget());
                viewer->setPdfName(m_clearing.number);
                // WA_DeleteOnClose frees the viewer when the user closes it, since nothing else
                // holds it.
                viewer->setAttribute(Qt::WA_DeleteOnClose);
                viewer->showMaximized();
            }
        } else {
            emit printBill(clearingId, false);
        }
        setWidgetPointer(this, Pointer::Default);
        // Both outputs end in unload, which rejects the dialog even after a successful print.
        unload();
    } catch (...) {
        // Both the widget pointer and the screen pointer are reset, so the user can choose again
        // in the dialog that stays open.
        fnReportError(PrintWindowName, u"cmdOK_Click"_s, currentError());
        setWidgetPointer(this, Pointer::Default);
        setScreenPointer(Pointer::Default);
    }
}

void frmPrint::cmdCancel_Click()
{
    unload();
}

void frmPrint::unload()
{
    done(QDialog::Rejected);
    // done closes the dialog at once, and unloadLater leaves releasing the instance to the slot.
    slot().unloadLater();
}

void frmPrint::keyPressEvent(QKeyEvent *event)
{
    // Esc counts as Cancel and goes through unload rather than QDialog's own reject, so the slot
    // is cleared too.
    if (event->key() == Qt::Key_Escape) {
        unload();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmPrint::WIndowsPrint()
{
    ModuleContext &context = moduleContext();
    setWidgetPointer(this, Pointer::Hourglass);

    // A fresh database object on the module connection replaces the shared one in the context.
    auto coreDb = createObject<clsCoreDb>(ProgId::CoreDb);
    coreDb->adocon = context.adocon;
    context.objCoreDb = coreDb;

    // fnreturnfield reads from strTableName, so the table text and its condition are set before
    // each lookup.
    coreDb->strTableName = u"lousers where userid="_s + QString::number(context.intUserID);
    const QVariant userName = coreDb->fnreturnfield(u"username"_s);

    QString reportFile = QDir(context.applicationFolder).filePath(u"reports/rptshopdamage.rpt"_s);
    if (!QFileInfo(reportFile).isFile()) {
        // Said, not only logged: without its design there is no report to show.
        setWidgetPointer(this, Pointer::Default);
        MsgBox(u"The report design file %1 is missing, so \"Windows Print\" cannot show the clearing. Reinstall "
               "the reports folder, or print \"To Screen\" or \"To Printer\"."_s
                   .arg(QDir::toNativeSeparators(reportFile)),
               vbInformation, context.strMsgboxCaption);
        return;
    }

    // The log-on names where the report's data lies; the values are settings of the
    // installation, never part of the program.
    const QString settings = printSettingsFile();
    // Each log-on value is read on its own and passed to logOn unchanged.
    const QString server = settingOptional(u"reportserver"_s, settings);
    const QString database = settingOptional(u"reportdatabase"_s, settings);
    const QString user = settingOptional(u"reportuser"_s, settings);
    const QString password = settingOptional(u"reportpassword"_s, settings);

    m_application = createObject<ReportEngineApplication>(ReportEngineProgId);
    m_application->logOn(u"pdsodbc.dll"_s, server, database, user, password);
    m_report = m_application->openReport(reportFile);
    m_options = m_report->previewOptions();
    m_formulas = m_report->formulaFields();

    // Formula fields are numbered from 1 and filled in order: shop id as a 32-bit integer,
    // clearing id as a double, user name as text, department name as read. m_formula is reused for
    // each field.
    m_formula = m_formulas->item(1);
    m_formula->setFormula(QVariant(qint32(context.intShopID)));
    m_formula = m_formulas->item(2);
    m_formula->setFormula(QVariant(double(m_clearing.id)));
    m_formula = m_formulas->item(3);
    m_formula->setFormula(QVariant(convert::toText(userName)));
    // The department name comes from joining the shop to the department master on DepartmentID.
    coreDb->strTableName = u"ashops a,adepartmentmaster b where shopid="_s + QString::number(context.intShopID)
                           + u" and "_s + u" a.DepartmentID=b.departmentid"_s;
    const QVariant department = coreDb->fnreturnfield(u"departmentname"_s);
    m_formula = m_formulas->item(4);
    m_formula->setFormula(department);

    // These option numbers and the window value in the preview call are passed to the engine as
    // they stand.
    for (int option : {8, 7, 14, 12})
        m_options->setOption(option, true);

    // preview returns at once, and the pointer is reset while the preview stays open.
    m_report->preview(u"Shop Damage Clearing"_s, 0, 0, 0, 0, qint32(0x01CF0000));
    setWidgetPointer(this, Pointer::Default);
}

} // namespace dmgclr
