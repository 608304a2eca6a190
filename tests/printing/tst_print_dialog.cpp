// The print dialog: preselection, OK on each option, Cancel and Esc, the Print button's
// failures, the report engine's calls and the editor command.

#include "PrintFixture.h"

#include "browse/FrmMaster.h"
#include "entry/ModuleForms.h"
#include "platform/FlexGrid.h"
#include "widgets/ModalWindows.h"
#include "widgets/MousePointer.h"
#include "base/ReportEngine.h"
#include "printing/PrintWindows.h"
#include "printing/frmPrint.h"
#include "database/setup/DemoData.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace dmgclr;
using namespace dmgclr::test;

namespace {

// The fixture's back office plus what the browse window's load reads, and the browse window
// loaded on it with clearing 7 current.
class DialogFixture : public PrintFixture {
public:
    // Seeds the rows that the browse window's load reads: process date, package settings, rights
    // for user 1 on interface 1510, a 30-day back limit for shop 1, and the five column headers of
    // the clearing grid. It also adds three items on clearing 7.
    DialogFixture()
    {
        ModuleContext &context = moduleContext();
        context.dtProcessDate = QDateTime(QDate(2023, 3, 15), QTime(0, 0));
        exec(u"insert into aPackageSettings (companyid, InventoryID, stocktransfercontrolacc, IntegerQuantity) "
             "values (1, 1100, 1200, 0)"_s);
        exec(u"insert into louserrights (userid, InterfaceID, FunctionRights) values (1, 1510, 'NEDP')"_s);
        exec(u"insert into LOsSettings (shopid, sNoofBackDays) values (1, 30)"_s);
        exec(u"insert into atables (tableid, tablename) values (2, 'LOsShopDamageClearingHeader')"_s);
        for (const QString &header : {u"Clearing ID"_s, u"Clearing No"_s, u"Clearing Date"_s, u"Done By"_s, u"Cancelled"_s})
            exec(u"insert into atablecolumns (tableid, columnheader, columnname) values (2, ?, 'x')"_s, {header});
        addItems(7, 3);
        registerReportEngine();
        // The demo's report design (and settings, replaced by the fixture's again).
        writeDemoSettingsFile(dir.path());
        writeSettings();
    }
    // Runs before PrintFixture's destructor. Stray viewer and preview windows are deleted, both
    // forms are unloaded, and deferred deletions are flushed while the registry and folder still
    // exist.
    ~DialogFixture()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ReportPreviewWindow *>(w) || qobject_cast<TextReportViewer *>(w))
                delete w;
        moduleForms().unloadFrmPrint();
        moduleForms().unloadFrmMaster();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Row 1 is the first data row; its id cell is what the dialog prints unless a test overwrites
    // it with setTextMatrix.
    FrmMaster &browse()
    {
        FrmMaster &b = moduleForms().frmMaster();
        b.flexMaster().setRow(1);
        // The command follows the rights once the window is activated; here it is pressed at once.
        b.cmdPreview()->setEnabled(true);
        return b;
    }
};

// Records the report engine's calls in order.
struct EngineLog {
    // Each fake appends one line per call, so the list records both which calls were made and
    // their order.
    QStringList calls;
};

class FakeFormula : public ReportFormulaField {
public:
    FakeFormula(EngineLog &log, int n) : m_log(log), m_n(n) {}
    void setFormula(const QVariant &value) override
    {
        // Logs the variant's type name with its value; setting formula 2 to a double 12 logs "set
        // 2 double 12".
        m_log.calls << u"set %1 %2 %3"_s.arg(m_n).arg(QString::fromLatin1(value.typeName()), value.toString());
    }

private:
    EngineLog &m_log;
    int m_n;
};

class FakeFormulas : public ReportFormulaFields {
public:
    explicit FakeFormulas(EngineLog &log) : m_log(log) {}
    // Logs the index asked for and hands back a new field on every call.
    std::shared_ptr<ReportFormulaField> item(qint16 n) override
    {
        m_log.calls << u"formula %1"_s.arg(n);
        return std::make_shared<FakeFormula>(m_log, n);
    }

private:
    EngineLog &m_log;
};

class FakeOptions : public ReportPreviewOptions {
public:
    explicit FakeOptions(EngineLog &log) : m_log(log) {}
    // A true value is logged as 1, which is how the expected list in windowsPrint_callsInOrder
    // shows it.
    void setOption(int id, bool value) override { m_log.calls << u"option %1 %2"_s.arg(id).arg(value); }

private:
    EngineLog &m_log;
};

class FakeDocument : public ReportDocument {
public:
    explicit FakeDocument(EngineLog &log) : m_log(log) {}
    std::shared_ptr<ReportPreviewOptions> previewOptions() override
    {
        m_log.calls << u"options"_s;
        return std::make_shared<FakeOptions>(m_log);
    }
    std::shared_ptr<ReportFormulaFields> formulaFields() override
    {
        m_log.calls << u"formulas"_s;
        return std::make_shared<FakeFormulas>(m_log);
    }
    void preview(const QString &title, qint16 l, qint16 t, qint16 w, qint16 h, qint32 style) override
    {
        // The style is logged in hexadecimal, so the expectation compares it as text.
        m_log.calls << u"preview %1 %2 %3 %4 %5 %6"_s.arg(title).arg(l).arg(t).arg(w).arg(h).arg(style, 0, 16);
    }

private:
    EngineLog &m_log;
};

class FakeEngine : public ReportEngineApplication {
public:
    explicit FakeEngine(EngineLog &log) : m_log(log) {}
    void logOn(const QString &a, const QString &b, const QString &c, const QString &d, const QString &e) override
    {
        m_log.calls << u"logon %1|%2|%3|%4|%5"_s.arg(a, b, c, d, e);
    }
    // Only the file name is logged, so the expectation does not depend on the temporary folder's
    // path.
    std::shared_ptr<ReportDocument> openReport(QString &path) override
    {
        m_log.calls << u"open "_s + QFileInfo(path).fileName();
        return std::make_shared<FakeDocument>(m_log);
    }

private:
    EngineLog &m_log;
};

// Clicks Print and runs the action inside the dialog; answers whether the dialog came up.
bool withDialog(FrmMaster &browse, const std::function<void(frmPrint &)> &action)
{
    // The watcher calls the lambda once the dialog runs modally. After the action, Cancel is
    // clicked if the dialog is still loaded, so the modal run always ends. A failing QVERIFY
    // inside the lambda leaves only the lambda.
    ModalWatcher watcher;
    bool shown = false;
    watcher.onModalShown([&](QWidget *window) {
        shown = true;
        auto *dialog = qobject_cast<frmPrint *>(window);
        QVERIFY(dialog);
        action(*dialog);
        if (moduleForms().loadedFrmPrint() == dialog)
            dialog->cmdCancel()->click();
    });
    browse.cmdPreview()->click();
    // If no dialog came up, the handler is cleared so that it cannot fire on some later modal
    // window.
    if (!shown)
        watcher.onModalShown({});
    // True only when the dialog appeared and the watcher recorded neither an unexpected window nor
    // a failure.
    return shown && watcher.unexpected().isEmpty() && watcher.failures().isEmpty();
}

} // namespace

class tst_print_dialog : public QObject {
    Q_OBJECT
private slots:
    void preselection_data();
    void preselection();
    void windowsPrintMissing_dialogWithoutIt();
    void printToScreenMissing_noDialog();
    void cancelAndEsc_data();
    void cancelAndEsc();
    void okToScreen_viewer();
    void okToPrinter_portFile();
    void okToScreen_reportFails_noViewer();
    void windowsPrint_previewAndDialogStays();
    void windowsPrint_callsInOrder();
    void windowsPrint_engineMissing();
    void windowsPrint_designMissing();
    void placeholderRow_nothingPrinted_data();
    void placeholderRow_nothingPrinted();
    void editorCommand_data();
    void editorCommand();
};

// printtoscreen 1 or 2 preselects To Screen, while 0 or 5 preselects To Printer. windowsprint "1"
// shows Windows Print, and "0" or text such as "yes" hides it.
void tst_print_dialog::preselection_data()
{
    QTest::addColumn<QString>("printToScreen");
    QTest::addColumn<QString>("windowsPrint");
    QTest::addColumn<bool>("screen");
    QTest::addColumn<bool>("windowsVisible");
    QTest::newRow("1, engine offered") << u"1"_s << u"1"_s << true << true;
    QTest::newRow("2, engine offered") << u"2"_s << u"1"_s << true << true;
    QTest::newRow("0, engine offered") << u"0"_s << u"1"_s << false << true;
    QTest::newRow("5, engine offered") << u"5"_s << u"1"_s << false << true;
    QTest::newRow("1, no engine") << u"1"_s << u"0"_s << true << false;
    QTest::newRow("2, no engine") << u"2"_s << u"0"_s << true << false;
    QTest::newRow("0, no engine") << u"0"_s << u"0"_s << false << false;
    QTest::newRow("windowsprint text") << u"1"_s << u"yes"_s << true << false;
}

// Windows Print is never preselected, whatever the settings.
void tst_print_dialog::preselection()
{
    QFETCH(QString, printToScreen);
    QFETCH(QString, windowsPrint);
    QFETCH(bool, screen);
    QFETCH(bool, windowsVisible);
    DialogFixture f;
    f.set(u"printtoscreen"_s, printToScreen);
    f.set(u"windowsprint"_s, windowsPrint);
    FrmMaster &browse = f.browse();
    QVERIFY(withDialog(browse, [&](frmPrint &d) {
        QCOMPARE(d.windowTitle(), u"Print"_s);
        QCOMPARE(d.optScreen()->isChecked(), screen);
        QCOMPARE(d.optPrint()->isChecked(), !screen);
        QVERIFY(!d.OptWindowsPrint()->isChecked());
        QCOMPARE(d.OptWindowsPrint()->isVisible(), windowsVisible);
        QCOMPARE(d.optScreen()->text(), u"To Screen"_s);
        QCOMPARE(d.OptWindowsPrint()->text(), u"Windows Print"_s);
        QCOMPARE(d.optPrint()->text(), u"To Printer"_s);
        QCOMPARE(d.cmdOk()->text(), u"&OK"_s);
        QVERIFY(d.cmdOk()->isDefault());
    }));
    QVERIFY(reportedRoutines().isEmpty());
}

// Only the reader's message box appears; the dialog still opens, with Windows Print hidden and To
// Screen chosen.
void tst_print_dialog::windowsPrintMissing_dialogWithoutIt()
{
    DialogFixture f;
    ScriptedMessageBoxes boxes;
    MessageBoxHandlerScope scope(boxes);
    f.drop(u"windowsprint"_s);
    FrmMaster &browse = f.browse();
    QVERIFY(withDialog(browse, [&](frmPrint &d) {
        QVERIFY(!d.OptWindowsPrint()->isVisible());
        QVERIFY(d.optScreen()->isChecked());
    }));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastText(), u"windowsprint  invalid parameter in Settings.ini file"_s);
}

// With printtoscreen missing, no dialog opens. The error is logged under the browse window's Print
// click, and frmPrint is never loaded.
void tst_print_dialog::printToScreenMissing_noDialog()
{
    DialogFixture f;
    ScriptedMessageBoxes boxes;
    MessageBoxHandlerScope scope(boxes);
    f.drop(u"printtoscreen"_s);
    FrmMaster &browse = f.browse();
    QVERIFY(!withDialog(browse, [](frmPrint &) {}));
    QCOMPARE(boxes.lastText(), u"printtoscreen  invalid parameter in Settings.ini file"_s);
    QCOMPARE(reportedRoutines(), QStringList{u"FrmMaster/cmdPreview_Click"_s});
    QVERIFY(!moduleForms().loadedFrmPrint());
}

void tst_print_dialog::cancelAndEsc_data()
{
    QTest::addColumn<bool>("esc");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

void tst_print_dialog::cancelAndEsc()
{
    QFETCH(bool, esc);
    DialogFixture f;
    FrmMaster &browse = f.browse();
    // Both ways unload the dialog inside the action, so withDialog does not need to click Cancel
    // itself, and no screen file gets written.
    QVERIFY(withDialog(browse, [&](frmPrint &d) {
        if (esc)
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.cmdCancel()->click();
        QVERIFY(!moduleForms().loadedFrmPrint());
    }));
    QVERIFY(!QFileInfo::exists(f.screenFile()));
}

// OK on To Screen writes Damage.txt and opens a non-modal, maximised viewer owned by the browse
// window. The serial column is five characters wide, which matches SlNo 5, so item 3 shows as "
// 3 Item 3".
void tst_print_dialog::okToScreen_viewer()
{
    DialogFixture f;
    FrmMaster &browse = f.browse();
    QVERIFY(withDialog(browse, [&](frmPrint &d) {
        QVERIFY(d.optScreen()->isChecked());
        d.cmdOk()->click();
        QVERIFY(!moduleForms().loadedFrmPrint());   // the dialog closed
    }));
    QVERIFY(reportedRoutines().isEmpty());
    const QString text = PrintFixture::readFile(f.screenFile());
    QVERIFY(text.contains(u"Verification No     :             DC7"_s));

    TextReportViewer *viewer = browse.findChild<TextReportViewer *>();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QVERIFY(!viewer->isModal());
    QVERIFY(viewer->windowState() & Qt::WindowMaximized);
    QVERIFY(viewer->text()->font().fixedPitch());
    QCOMPARE(viewer->pages().size(), 1);
    QVERIFY(viewer->text()->toPlainText().contains(u"    3 Item 3"_s));

    // Save as PDF from the viewer.
    const QString pdf = f.dir.filePath(u"viewer.pdf"_s);
    // A size above 500 bytes only checks that something substantial was written to the PDF.
    viewer->saveAsPdf(pdf);
    QVERIFY(QFileInfo(pdf).size() > 500);

    // Esc may delete the viewer through a deferred delete, so the guard lets the test accept a
    // viewer that is either gone or hidden.
    QPointer<TextReportViewer> guard = viewer;
    QTest::keyClick(viewer, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard || !guard->isVisible());
}

// A Damage.txt from an earlier print is planted first. The failed report must remove it rather
// than leave stale output on screen.
void tst_print_dialog::okToScreen_reportFails_noViewer()
{
    DialogFixture f;
    ScriptedMessageBoxes boxes;
    MessageBoxHandlerScope scope(boxes);
    QFile earlier(f.screenFile());
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier clearing\r\n");
    earlier.close();
    f.drop(u"pagewidth"_s);
    FrmMaster &browse = f.browse();
    QVERIFY(withDialog(browse, [&](frmPrint &d) { d.cmdOk()->click(); }));
    // The reader's message, then the report's own: nothing was printed.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.shown().first().text, u"pagewidth  invalid parameter in Settings.ini file"_s);
    QVERIFY(boxes.lastText().startsWith(u"The report was not printed: "_s));
    // The routine name is compared with its trailing space exactly as the error records it.
    QCOMPARE(reportedRoutines(), QStringList{u"FrmMaster/PrintBill "_s});
    QVERIFY(!browse.findChild<TextReportViewer *>());
    QVERIFY(!QFileInfo::exists(f.screenFile()));
}

// printtoscreen 0 preselects To Printer, and OK writes to the file named by the port setting
// instead of opening a viewer.
void tst_print_dialog::okToPrinter_portFile()
{
    DialogFixture f;
    f.set(u"printtoscreen"_s, u"0"_s);
    FrmMaster &browse = f.browse();
    QVERIFY(withDialog(browse, [&](frmPrint &d) {
        QVERIFY(d.optPrint()->isChecked());
        d.cmdOk()->click();
    }));
    QVERIFY(reportedRoutines().isEmpty());
    // The port reads "OUT.TXT" (upper-cased): a new file of that name in the application folder.
    const QString text = PrintFixture::readFile(f.dir.filePath(u"OUT.TXT"_s));
    QVERIFY(text.contains(u"    3 Item 3"_s));
    QVERIFY(!QFileInfo::exists(f.screenFile()));
    QVERIFY(!browse.findChild<TextReportViewer *>());
    // Where it went is said on the browse window's status line, not in a message box.
    auto *status = browse.findChild<QLabel *>(u"lblPrintStatus"_s);
    QVERIFY(status && !status->isHidden());
    // The path in the status text uses native separators.
    QCOMPARE(status->text(), u"The clearing was sent to %1."_s.arg(QDir::toNativeSeparators(f.dir.filePath(u"OUT.TXT"_s))));
    QVERIFY(unhandledMessageBoxes().isEmpty());
}

// Removing the report design makes Windows Print stop before the engine is touched. The log stays
// empty, one message box names the file, and the dialog stays with the default pointer.
void tst_print_dialog::windowsPrint_designMissing()
{
    DialogFixture f;
    ScriptedMessageBoxes boxes;
    MessageBoxHandlerScope scope(boxes);
    EngineLog log;
    registerComponent(ReportEngineProgId, [&log] { return std::make_shared<FakeEngine>(log); });
    QVERIFY(QFile::remove(f.dir.filePath(u"reports/rptshopdamage.rpt"_s)));
    FrmMaster &browse = f.browse();
    QVERIFY(withDialog(browse, [&](frmPrint &d) {
        d.OptWindowsPrint()->setChecked(true);
        d.cmdOk()->click();
        QVERIFY(d.isVisible());
        QCOMPARE(widgetPointer(&d), Pointer::Default);
    }));
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.lastText().contains(u"rptshopdamage.rpt is missing"_s), qPrintable(boxes.lastText()));
    QVERIFY(log.calls.isEmpty());
}

// Each OK on Windows Print opens a new maximised preview window while the dialog stays loaded, so
// OK can be clicked again. The previews are top-level windows, so they outlive the dialog.
void tst_print_dialog::windowsPrint_previewAndDialogStays()
{
    DialogFixture f;
    FrmMaster &browse = f.browse();
    QPointer<ReportPreviewWindow> first;
    QPointer<ReportPreviewWindow> second;
    QVERIFY(withDialog(browse, [&](frmPrint &d) {
        d.OptWindowsPrint()->setChecked(true);
        d.cmdOk()->click();
        first = lastReportPreview();
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), u"Shop Damage Clearing"_s);
        QVERIFY(first->isVisible());
        QVERIFY(first->windowState() & Qt::WindowMaximized);
        QVERIFY(d.isVisible());
        QCOMPARE(moduleForms().loadedFrmPrint(), &d);
        QCOMPARE(widgetPointer(&d), Pointer::Default);
        // A second OK prints again.
        d.cmdOk()->click();
        second = lastReportPreview();
        QVERIFY(second && second != first);
    }));
    QVERIFY(reportedRoutines().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The previews stay open after the dialog has gone.
    QVERIFY(first && first->isVisible());
    QVERIFY(second && second->isVisible());
}

// The logon takes a fixed first argument, then server, database, user and password from the added
// settings. The id cell set to "12" reaches formula 2 as the double 12. Formulas are set after the
// document's objects are fetched; the options come next, and the preview is last.
void tst_print_dialog::windowsPrint_callsInOrder()
{
    DialogFixture f;
    f.add(u"reportserver"_s, u"shopdsn"_s);
    f.add(u"reportdatabase"_s, u"shopdb"_s);
    f.add(u"reportuser"_s, u"printer"_s);
    f.add(u"reportpassword"_s, u"from-settings"_s);
    EngineLog log;
    registerComponent(ReportEngineProgId, [&log] { return std::make_shared<FakeEngine>(log); });
    FrmMaster &browse = f.browse();
    browse.flexMaster().setTextMatrix(1, 0, u"12"_s);
    QVERIFY(withDialog(browse, [&](frmPrint &d) {
        d.OptWindowsPrint()->setChecked(true);
        d.cmdOk()->click();
    }));
    const QStringList expected{
        u"logon pdsodbc.dll|shopdsn|shopdb|printer|from-settings"_s,
        u"open rptshopdamage.rpt"_s,
        u"options"_s,
        u"formulas"_s,
        u"formula 1"_s, u"set 1 int 1"_s,
        u"formula 2"_s, u"set 2 double 12"_s,
        u"formula 3"_s, u"set 3 QString Admin"_s,
        u"formula 4"_s, u"set 4 QString Retail"_s,
        u"option 8 1"_s, u"option 7 1"_s, u"option 14 1"_s, u"option 12 1"_s,
        u"preview Shop Damage Clearing 0 0 0 0 1cf0000"_s,
    };
    QCOMPARE(log.calls, expected);
    QVERIFY(reportedRoutines().isEmpty());
}

// An empty factory makes creating the engine fail. The error is logged under the dialog's OK
// handler with number 429, and the dialog stays with its pointer restored.
void tst_print_dialog::windowsPrint_engineMissing()
{
    DialogFixture f;
    registerComponent(ReportEngineProgId, {});
    FrmMaster &browse = f.browse();
    QVERIFY(withDialog(browse, [&](frmPrint &d) {
        d.OptWindowsPrint()->setChecked(true);
        d.cmdOk()->click();
        QCOMPARE(reportedRoutines(), QStringList{u"frmPrint/cmdOK_Click"_s});
        QCOMPARE(clsFaultKit::recentErrors().last().number, 429);
        QVERIFY(d.isVisible());
        QCOMPARE(widgetPointer(&d), Pointer::Default);
    }));
}

// The id cell holds the text "Id". To Screen fails with error 13, and Windows Print reads it as id
// 0 and fails with 3021.
void tst_print_dialog::placeholderRow_nothingPrinted_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("error");
    QTest::newRow("To Screen") << u"screen"_s << 13;
    QTest::newRow("Windows Print: id 0 is no clearing") << u"windows"_s << 3021;
}

// In both cases the error is logged under the dialog's OK handler, the dialog stays open, and
// neither a screen file nor a viewer appears.
void tst_print_dialog::placeholderRow_nothingPrinted()
{
    QFETCH(QString, option);
    QFETCH(int, error);
    DialogFixture f;
    FrmMaster &browse = f.browse();
    browse.flexMaster().setTextMatrix(1, 0, u"Id"_s);
    QVERIFY(withDialog(browse, [&](frmPrint &d) {
        (option == u"screen" ? d.optScreen() : d.OptWindowsPrint())->setChecked(true);
        d.cmdOk()->click();
        QCOMPARE(reportedRoutines(), QStringList{u"frmPrint/cmdOK_Click"_s});
        QCOMPARE(clsFaultKit::recentErrors().last().number, error);
        QVERIFY(d.isVisible());
    }));
    QVERIFY(!QFileInfo::exists(f.screenFile()));
    QVERIFY(!browse.findChild<TextReportViewer *>());
}

// Only the exact directory "C:\WINDOWS" takes the command subfolder; any other directory,
// including an empty one, takes system32. The result always ends in a space.
void tst_print_dialog::editorCommand_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("command");
    QTest::newRow("WINDOWS") << u"C:\\WINDOWS"_s << u"C:\\WINDOWS\\command\\edit.com "_s;
    QTest::newRow("Windows") << u"C:\\Windows"_s << u"C:\\Windows\\system32\\edit.com "_s;
    QTest::newRow("WINNT") << u"D:\\WINNT"_s << u"D:\\WINNT\\system32\\edit.com "_s;
    QTest::newRow("none") << QString() << u"\\system32\\edit.com "_s;
}

// None of the expected commands exists on the test machine. An empty edit.com in a temporary
// folder, passed with the same trailing space, is enough for editorProgramExists to report it as
// present.
void tst_print_dialog::editorCommand()
{
    QFETCH(QString, directory);
    QFETCH(QString, command);
    QCOMPARE(fnEditorCommand(directory), command);
    QVERIFY(!editorProgramExists(command));
    // An editor that exists is used.
    QTemporaryDir dir;
    QFile program(dir.filePath(u"edit.com"_s));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    QVERIFY(editorProgramExists(QDir::toNativeSeparators(program.fileName()) + u' '));
}

QTEST_MAIN(tst_print_dialog)
#include "tst_print_dialog.moc"
