// The built-in report engine: the design file, the preview of a clearing and the PDF saved
// from it (read back with pdftotext of poppler-utils, installed by scripts/install-deps.sh).

#include "PrintFixture.h"

#include "base/ReportEngine.h"
#include "report/ClearingReport.h"
#include "printing/PrintWindows.h"
#include "database/setup/DemoData.h"
#include "report/ReportLineGrid.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace dmgclr;
using namespace dmgclr::test;

Q_DECLARE_METATYPE(dmgclr::ReportLineRun)

namespace {

QString pdfText(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (tool.isEmpty())
        return u"(pdftotext is missing: run scripts/install-deps.sh)"_s;
    QProcess process;
    process.start(tool, {u"-layout"_s, pdf, u"-"_s});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return u"(pdftotext failed: "_s + QString::fromLocal8Bit(process.readAllStandardError()) + u')';
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Opens the preview through the engine, as the print dialog does.
ReportPreviewWindow *preview(const QString &folder, qint32 clearingId)
{
    // Creates the engine by its prog id, which only works once registerReportEngine has run;
    // init() does that before every test.
    auto app = createObject<ReportEngineApplication>(ReportEngineProgId);
    app->logOn(u"pdsodbc.dll"_s, u"dsn"_s, u"db"_s, u"user"_s, QString());
    QString path = QDir(folder).filePath(u"reports/rptshopdamage.rpt"_s);
    auto report = app->openReport(path);
    auto options = report->previewOptions();
    auto formulas = report->formulaFields();
    // Fills formula fields 1 to 4 in turn: the integer 1, the clearing id as a double, the user
    // "Admin" and the text "Retail". preview_titleAndPdf then looks for "Printed by Admin" and
    // "Main Shop - Retail" in the PDF. formulaPositionOutsideTheReport shows that field 5 does not
    // exist, so 1 to 4 is the whole range here.
    formulas->item(1)->setFormula(QVariant(qint32(1)));
    formulas->item(2)->setFormula(QVariant(double(clearingId)));
    formulas->item(3)->setFormula(QVariant(u"Admin"_s));
    formulas->item(4)->setFormula(QVariant(u"Retail"_s));
    // Options 8, 7, 14 and 12 are switched on as given; the order of the list does not matter,
    // since each call only sets one option to true.
    for (int option : {8, 7, 14, 12})
        options->setOption(option, true);
    report->preview(u"Shop Damage Clearing"_s, 0, 0, 0, 0, 0x01CF0000);
    // preview() does not return the window, so the one it just opened is fetched with
    // lastReportPreview; cleanup() deletes it after the test.
    return lastReportPreview();
}

} // namespace

// Qt Test runs each private slot as a test, calling init() before and cleanup() after every one.
// Each slot ending in _data feeds its rows to the slot of the same name without the suffix, which
// reads them with QFETCH.
class tst_print_engine : public QObject {
    Q_OBJECT
private slots:
    void pdfNameIsTheClearingsNumber();
    void reportLineRuns_data();
    void reportLineRuns();
    void reportLine_keepsItsColumnsWhateverTheText_data();
    void reportLine_keepsItsColumnsWhateverTheText();
    void textViewer_controlCodesNeverShown();
    void textViewer_selectionHighlighted_data();
    void textViewer_selectionHighlighted();
    // The engine is registered again before every test, so createObject finds it even in tests
    // that build no PrintFixture.
    void init() { registerReportEngine(); }
    void cleanup()
    {
        // Every preview window left open by a test is deleted here, so windows do not pile up from
        // one test to the next.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ReportPreviewWindow *>(w))
                delete w;
    }
    void design_demoFileReads();
    void design_malformed_data();
    void design_malformed();
    void design_missingFile();
    void preview_titleAndPdf();
    void preview_cancelledMark();
    void preview_manyPages();
    void preview_buttonsFitASmallScreen();
    void formulaPositionOutsideTheReport();
    void textViewer_pagesAndPdf();
};

// writeDemoSettingsFile also writes reports/rptshopdamage.rpt under the folder, and load reads
// that file. The checks pin eight columns, right alignment on columns 3 and 7, the sources of
// columns 2, 6 and 7, and the totals and page-number texts; the page-number text keeps its {page}
// and {pages} placeholders.
void tst_print_engine::design_demoFileReads()
{
    QTemporaryDir dir;
    writeDemoSettingsFile(dir.path());
    const ReportDesign design = ReportDesign::load(dir.filePath(u"reports/rptshopdamage.rpt"_s));
    QCOMPARE(design.columns.size(), 8);
    QCOMPARE(design.columns[2].source, u"description"_s);
    QVERIFY(design.columns[3].right);
    QCOMPARE(design.columns[6].source, u"reason"_s);
    QCOMPARE(design.columns[7].source, u"value"_s);
    QVERIFY(design.columns[7].right);
    QCOMPARE(design.totals, u"Grand Total"_s);
    QCOMPARE(design.pageNumber, u"Page {page} of {pages}"_s);
}

void tst_print_engine::design_malformed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");
    const QString head = u"design = dmgclr-report 1\n"_s;
    // A valid column line with label, source, width and alignment. It is used in rows whose error
    // must come after at least one accepted column.
    const QString column = u"column = No | serial | 5 | right\n"_s;
    QTest::newRow("empty") << QString() << u"line 1: the design is empty"_s;
    QTest::newRow("no version") << u"# c\ntitle = x\n"_s << u"line 2: the design must begin"_s;
    QTest::newRow("unknown setting") << head + column + u"colour = red\n"_s << u"line 3: unknown setting \"colour\""_s;
    QTest::newRow("not name = value") << head + u"just text\n"_s << u"line 2: \"name = value\" expected"_s;
    QTest::newRow("unknown source") << head + u"column = X | price | 5 | left\n"_s << u"line 2: unknown column source"_s;
    QTest::newRow("width") << head + u"column = X | unit | 0 | left\n"_s << u"line 2: column width"_s;
    QTest::newRow("alignment") << head + u"column = X | unit | 5 | centre\n"_s << u"line 2: column alignment"_s;
    QTest::newRow("unknown field") << head + column + u"footer = {nobody}\n"_s << u"line 3: unknown field {nobody}"_s;
    QTest::newRow("paper") << head + u"page = B9 portrait\n"_s << u"line 2: unknown paper"_s;
    QTest::newRow("margin") << head + u"margin = 90\n"_s << u"line 2: margin"_s;
    // The expected text for this row carries no line number, only the statement that no column was
    // given.
    QTest::newRow("no column") << head + u"title = x\n"_s << u"the design has no column"_s;
}

void tst_print_engine::design_malformed()
{
    QFETCH(QString, text);
    QFETCH(QString, why);
    // parse must throw. The row's why text only needs to be a substring of the description, and
    // the file name given as the second argument must appear in it as well.
    try {
        ReportDesign::parse(text, u"rptshopdamage.rpt"_s);
        QFAIL("the design was accepted");
    } catch (const ModuleError &e) {
        // Every malformed design reports the same error number, 5; the rows differ only in the
        // description.
        QCOMPARE(e.number(), 5);
        QVERIFY2(e.description().contains(why), qPrintable(e.description()));
        QVERIFY(e.description().contains(u"rptshopdamage.rpt"_s));
    }
}

void tst_print_engine::design_missingFile()
{
    // The new temporary folder is empty, so the report path does not exist, and openReport must
    // throw error 53 rather than return a report.
    QTemporaryDir dir;
    auto app = createObject<ReportEngineApplication>(ReportEngineProgId);
    QString path = dir.filePath(u"reports/rptshopdamage.rpt"_s);
    try {
        app->openReport(path);
        QFAIL("a missing report file was opened");
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), 53);
    }
}

void tst_print_engine::preview_titleAndPdf()
{
    PrintFixture f;
    registerReportEngine();
    writeDemoSettingsFile(f.dir.path());
    // Adds 25 items to clearing 7. The loop below expects their codes to be IT7001 to IT7025, each
    // with quantities 2.000 and 1.500 and the unit PCS.
    f.addItems(7, 25);
    ReportPreviewWindow *window = preview(f.dir.path(), 7);
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), u"Shop Damage Clearing"_s);
    QVERIFY(window->isVisible());
    QVERIFY(!window->isModal());
    // The preview opens maximised and non-modal. Both print and save-as-PDF buttons are visible,
    // and 25 lines fit on one page, so the label reads "Page 1 of 1".
    QVERIFY(window->windowState() & Qt::WindowMaximized);
    QVERIFY(window->findChild<QPushButton *>(u"cmdPrint"_s)->isVisibleTo(window));
    QVERIFY(window->findChild<QPushButton *>(u"cmdSavePdf"_s)->isVisibleTo(window));
    QCOMPARE(window->findChild<QLabel *>(u"lblPage"_s)->text(), u"Page 1 of 1"_s);

    const QString pdf = f.dir.filePath(u"clearing.pdf"_s);
    window->saveAsPdf(pdf);
    // The text comes from pdftotext with -layout, so the columns of a line stay on one text line,
    // and the regular expressions below can match a whole row.
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(u"DC7"_s), qPrintable(text));
    QVERIFY(text.contains(u"Main Shop - Retail"_s));
    QVERIFY(text.contains(u"ACME Trading"_s));
    QVERIFY(text.contains(u"15/03/2023 10:30:00"_s));
    QVERIFY(text.contains(u"Printed by Admin"_s));
    QVERIFY(!text.contains(u"CANCELLED"_s));
    for (int n = 1; n <= 25; ++n) {
        const QString item = u"IT%1"_s.arg(7000 + n);
        // %1 fills both the row number and "Item n", and %2 fills the item code. For n = 1 the
        // pattern is \b1\s+IT7001\s+Item 1\s+2\.000\s+1\.500\s+PCS.
        const QRegularExpression line(u"\\b%1\\s+%2\\s+Item %1\\s+2\\.000\\s+1\\.500\\s+PCS"_s.arg(QString::number(n), item));
        QVERIFY2(text.contains(line),
                 qPrintable(item));
    }
    // 25 lines of 2.000 give 50.000, and 25 lines of 1.500 give 37.500.
    QVERIFY(text.contains(QRegularExpression(u"Grand Total:\\s+50\\.000\\s+37\\.500"_s)));
    // Lines saved without a reason read "Not given".
    QVERIFY(text.contains(u"Not given"_s));
}

void tst_print_engine::preview_buttonsFitASmallScreen()
{
    // Maximised on 1024 x 768 at 150 % (675 x 480 once the frame is taken): every button of
    // the preview lies inside the window, none narrower than it needs.
    PrintFixture f;
    registerReportEngine();
    writeDemoSettingsFile(f.dir.path());
    f.addItems(7, 60);
    ReportPreviewWindow *window = preview(f.dir.path(), 7);
    QVERIFY(window);
    // The window leaves the maximised state first, so that it accepts the resize. QTRY_COMPARE
    // then waits until the width has really become 675.
    window->setWindowState(Qt::WindowNoState);
    window->resize(675, 480);
    QTRY_COMPARE(window->width(), 675);
    const QRect inside = window->rect();
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    // The preview must have exactly seven push buttons, and each is checked in turn.
    QCOMPARE(buttons.size(), 7);
    for (QPushButton *button : buttons) {
        QVERIFY2(button->isVisibleTo(window), qPrintable(button->objectName()));
        // The button's rectangle is mapped into window coordinates, so that it can be compared
        // with window->rect().
        const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
        QVERIFY2(inside.contains(at), qPrintable(button->objectName()));
        QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(button->objectName()));
        // The ampersand is removed because it only marks the mnemonic and is not drawn. The button
        // must still be wide enough for the rest of its text.
        QVERIFY2(button->width() >= button->fontMetrics().horizontalAdvance(button->text().remove(u'&')),
                 qPrintable(button->objectName()));
    }
    auto *page = window->findChild<QLabel *>(u"lblPage"_s);
    QVERIFY(inside.contains(QRect(page->mapTo(window, QPoint(0, 0)), page->size())));
    QVERIFY(page->width() >= page->sizeHint().width());
}

void tst_print_engine::preview_cancelledMark()
{
    PrintFixture f;
    registerReportEngine();
    writeDemoSettingsFile(f.dir.path());
    // Clearing 40000 is added with the true flag and the reason "Counted twice". The PDF must then
    // show CANCELLED and "Reason: Counted twice", which preview_titleAndPdf checks are absent for
    // a normal clearing.
    f.addClearing(40000, u"DC40000"_s, true, u"Counted twice"_s);
    f.addItems(40000, 2);
    ReportPreviewWindow *window = preview(f.dir.path(), 40000);
    QVERIFY(window);
    const QString pdf = f.dir.filePath(u"cancelled.pdf"_s);
    window->saveAsPdf(pdf);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(u"DC40000"_s), qPrintable(text));
    QVERIFY(text.contains(u"CANCELLED"_s));
    QVERIFY(text.contains(u"Reason: Counted twice"_s));
}

void tst_print_engine::preview_manyPages()
{
    PrintFixture f;
    registerReportEngine();
    writeDemoSettingsFile(f.dir.path());
    // 120 items must spread over at least two pages of the window's layout.
    f.addItems(7, 120);
    ReportPreviewWindow *window = preview(f.dir.path(), 7);
    QVERIFY(window);
    const int pages = int(window->layout().pages.size());
    QVERIFY(pages >= 2);
    // currentPage counts from zero, so one click on cmdNext gives 1, while the label counts from
    // one and shows "Page 2 of N".
    window->findChild<QPushButton *>(u"cmdNext"_s)->click();
    QCOMPARE(window->currentPage(), 1);
    QCOMPARE(window->findChild<QLabel *>(u"lblPage"_s)->text(), u"Page 2 of %1"_s.arg(pages));
    const QString pdf = f.dir.filePath(u"long.pdf"_s);
    window->saveAsPdf(pdf);
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(u"Page %1 of %1"_s.arg(pages)));
    // The column heading is repeated on every page, so in the PDF it occurs exactly as many times
    // as the layout has pages.
    QCOMPARE(text.count(u"Item Description"_s), pages);   // the column heading on every page
    for (int n = 1; n <= 120; ++n)
        QVERIFY2(text.contains(u"IT%1"_s.arg(7000 + n)), qPrintable(QString::number(n)));
}

void tst_print_engine::formulaPositionOutsideTheReport()
{
    QTemporaryDir dir;
    writeDemoSettingsFile(dir.path());
    auto app = createObject<ReportEngineApplication>(ReportEngineProgId);
    QString path = dir.filePath(u"reports/rptshopdamage.rpt"_s);
    auto formulas = app->openReport(path)->formulaFields();
    try {
        // Only formula positions 1 to 4 exist, and asking for item 5 must throw error 9.
        formulas->item(5);
        QFAIL("formula 5 exists");
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), 9);
    }
}

void tst_print_engine::textViewer_pagesAndPdf()
{
    // The text report on screen: each form feed starts a page, in the viewer and in its PDF.
    PrintFixture f;
    // With 45 items, linesafterheader 1 and totalheadcount 15, the printed screen file comes to
    // two pages. The first page has 60 lines and ends at item 41; items 42 to 45 and the grand
    // total fall on the second page.
    f.addItems(7, 45);
    f.set(u"linesafterheader"_s, u"1"_s);
    f.set(u"totalheadcount"_s, u"15"_s);
    f.print();
    TextReportViewer viewer(f.screenFile());
    QCOMPARE(viewer.pages().size(), 2);
    QCOMPARE(viewer.pages().at(0).size(), 60);
    QVERIFY(viewer.text()->toPlainText().contains(u"page 2"_s));
    QVERIFY(viewer.text()->font().fixedPitch());
    const QString pdf = f.dir.filePath(u"text.pdf"_s);
    viewer.saveAsPdf(pdf);
    const QString text = pdfText(pdf);
    // pdftotext ends each page with a form feed (character 12). Splitting on it gives one piece
    // per PDF page, and SkipEmptyParts drops the empty piece after the last form feed.
    const QStringList pages = text.split(QChar(12), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    QVERIFY(pages[0].contains(u"Verification No     :             DC7"_s));
    QVERIFY(pages[0].contains(u"   41 Item 41"_s));
    QVERIFY(!pages[0].contains(u"Item 42"_s));
    QVERIFY(pages[1].contains(u"   45 Item 45"_s));
    QVERIFY(pages[1].contains(u"Grand Total:"_s));

    // A report file that cannot be read is a clear failure.
    try {
        // The constructor itself throws error 75 when the file cannot be read, so no viewer is
        // ever built for it.
        TextReportViewer missing(f.dir.filePath(u"none.txt"_s));
        QFAIL("a missing file was shown");
    } catch (const ModuleError &e) {
        QCOMPARE(e.number(), 75);
    }
}

void tst_print_engine::reportLineRuns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<ReportLineRun>>("runs");
    const QString rice = u"\u0623\u0631\u0632"_s;           // Arabic "rice"
    const QString basmati = u"\u0628\u0633\u0645\u062A\u064A"_s;
    // Each run is {position, positions, text, rightToLeft}. In "  1 Rice 5  PCS", "1" sits at
    // position 2 with width 1, "Rice" at 4 with width 4, "5" at 9 and "PCS" at 12 with width 3.
    // Latin words separated by spaces are separate runs.
    QTest::newRow("latin words") << u"  1 Rice 5  PCS"_s
                                 << QList<ReportLineRun>{{2, 1, u"1"_s, false}, {4, 4, u"Rice"_s, false},
                                                         {9, 1, u"5"_s, false}, {12, 3, u"PCS"_s, false}};
    // "1" is at position 0. The Arabic phrase starts at 2 and counts 3 + 1 + 5 = 9 positions,
    // ending at 10, and after three spaces "2.000" starts at 14. The space inside the phrase does
    // not split the right-to-left run.
    QTest::newRow("arabic phrase is one cell") << u"1 "_s + rice + u' ' + basmati + u"   2.000"_s
                                               << QList<ReportLineRun>{{0, 1, u"1"_s, false},
                                                                       {2, 9, rice + u' ' + basmati, true},
                                                                       {14, 5, u"2.000"_s, false}};
    const QString flour = u"\u062F\u0642\u064A\u0642"_s;   // "flour"
    const QString kg = u"\u0643\u063A"_s;
    // The phrase counts 4 + 3 + 2 = 9 positions, so the digit and the unit between the Arabic
    // words stay in its run. After two spaces "5.000" starts at 11, and "X" at 17.
    QTest::newRow("arabic phrase with a number and its unit")
        << flour + u" 2 "_s + kg + u"  5.000 X"_s
        << QList<ReportLineRun>{{0, 9, flour + u" 2 "_s + kg, true}, {11, 5, u"5.000"_s, false}, {17, 1, u"X"_s, false}};
    QTest::newRow("line begins with arabic") << rice + u" 2.000"_s
                                             << QList<ReportLineRun>{{0, 3, rice, true}, {4, 5, u"2.000"_s, false}};
    // Each of the two characters above U+FFFF takes two UTF-16 units but only one position. The
    // pair therefore has width 2, and "x" lands at position 3.
    QTest::newRow("beyond 16 bits is one position") << u"\U000282E2\U0001F600 x"_s
                                                     << QList<ReportLineRun>{{0, 2, u"\U000282E2\U0001F600"_s, false},
                                                                             {3, 1, u"x"_s, false}};
    // Characters 14 and 15 take no position, so "ACME" starts at 2, after the two spaces, and not
    // at 4.
    QTest::newRow("shift-out and shift-in take no position")
        << u"\u000e\u000f  ACME"_s << QList<ReportLineRun>{{2, 4, u"ACME"_s, false}};
}

void tst_print_engine::reportLineRuns()
{
    QFETCH(QString, line);
    QFETCH(QList<ReportLineRun>, runs);
    const QList<ReportLineRun> got = dmgclr::reportLineRuns(line);
    QCOMPARE(got.size(), runs.size());
    // The runs are compared field by field, so a failure names the field and the run that differ.
    for (qsizetype i = 0; i < runs.size(); ++i) {
        QCOMPARE(got[i].position, runs[i].position);
        QCOMPARE(got[i].positions, runs[i].positions);
        QCOMPARE(got[i].text, runs[i].text);
        QCOMPARE(got[i].rightToLeft, runs[i].rightToLeft);
    }
}

void tst_print_engine::reportLine_keepsItsColumnsWhateverTheText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("atStart");   // the name is the first thing on the line
    QTest::newRow("arabic") << u"\u0623\u0631\u0632 \u0628\u0633\u0645\u062A\u064A"_s << false;
    QTest::newRow("arabic first on the line") << u"\u0623\u0631\u0632"_s << true;
    QTest::newRow("chinese") << u"\u5927\u7C73 \u4E94\u516C\u65A4"_s << false;
}

void tst_print_engine::reportLine_keepsItsColumnsWhateverTheText()
{
    // The quantities, from position 20 on, are painted exactly where they are painted
    // after a Latin name of the same length: the line is a left-to-right grid.
    QFETCH(QString, name);
    QFETCH(bool, atStart);
    const bool first = atStart;
    // The name is padded to 18 positions counted by reportPositions, not by QString length, and is
    // indented by two spaces unless it comes first on the line. For example, an indented
    // 9-position name gives 2 + 9 + 9 = 20 positions before "    2.000  PCS".
    auto line = [&](const QString &n) -> QString {
        const QString cell = n + QString(std::max(0, 18 - reportPositions(n)), u' ');
        return (first ? QString() : u"  "_s) + cell + u"    2.000  PCS"_s;
    };
    // Draws the line in the system fixed-pitch font at 12 pixels, on a white 600 × 30 image with
    // the baseline at y = 20. The width of 'M' is used as the grid step, and it is returned with
    // the image.
    auto paint = [](const QString &text) {
        QImage image(600, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const double advance = QFontMetricsF(font).horizontalAdvance(u'M');
        paintReportLine(painter, QPointF(0, 20), advance, text);
        painter.end();
        return std::pair{image, advance};
    };
    // The reference line has a Latin name of the same width in positions, made of x's, so both
    // lines put their quantities on the same grid.
    const QString latin = QString(reportPositions(name), u'x');
    const auto [shown, advance] = paint(line(name));
    const auto [expected, unused] = paint(line(latin));
    Q_UNUSED(unused);
    // Everything from grid position 20 on must match pixel for pixel. For example, with an advance
    // of 7.2 the comparison starts at pixel column ceil(144.0) = 144.
    const int from = int(std::ceil(20 * advance));
    QCOMPARE(shown.copy(from, 0, 600 - from, 30), expected.copy(from, 0, 600 - from, 30));
    // ... and the name itself was painted inside its own cells.
    const int cellEnd = int(std::floor(((first ? 0 : 2) + 18) * advance));
    bool inked = false;
    for (int x = 0; x < cellEnd && !inked; ++x)
        for (int y = 0; y < 30 && !inked; ++y)
            inked = shown.pixel(x, y) != qRgb(255, 255, 255);
    QVERIFY(inked);
}

void tst_print_engine::textViewer_controlCodesNeverShown()
{
    // The company name follows the printer's shift-out and shift-in codes: the viewer shows
    // the line without them, and its PDF has no box for them either.
    PrintFixture f;
    // PrintCompanyName 1 makes the company line begin with characters 14 and 15. The viewer's
    // stored page keeps them, but the text it shows must not.
    f.set(u"PrintCompanyName"_s, u"1"_s);
    f.addItems(7, 1);
    f.print();
    TextReportViewer viewer(f.screenFile());
    QVERIFY(viewer.pages().at(0).at(0).startsWith(QString(QChar(14)) + QChar(15)));
    const QString shown = viewer.text()->toPlainText();
    // The company line, indented by two spaces, is either the first line shown or follows a
    // newline.
    QVERIFY(shown.contains(u"\n  ACME Trading\n"_s) || shown.startsWith(u"  ACME Trading\n"_s));
    QVERIFY(!shown.contains(QChar(14)));
    QVERIFY(!shown.contains(QChar(15)));
    const QString pdf = f.dir.filePath(u"codes.pdf"_s);
    viewer.saveAsPdf(pdf);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(u"ACME Trading"_s), qPrintable(text));
    // Besides the two codes, the PDF text must not contain U+FFFD, the Unicode replacement
    // character, anywhere.
    QVERIFY(!text.contains(QChar(14)) && !text.contains(QChar(15)) && !text.contains(QChar(0xFFFD)));
}

void tst_print_engine::textViewer_selectionHighlighted_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("highlight");
    QTest::addColumn<QColor>("highlightedText");
    QTest::newRow("light scheme") << QColor(Qt::white) << QColor(Qt::black) << QColor(0x30, 0x8c, 0xc6)
                                  << QColor(Qt::white);
    QTest::newRow("dark scheme") << QColor(0x1e, 0x1e, 0x1e) << QColor(0xe6, 0xe6, 0xe6) << QColor(0x9c, 0xd2, 0xff)
                                 << QColor(0x10, 0x10, 0x10);
}

void tst_print_engine::textViewer_selectionHighlighted()
{
    // A selection in the viewer shows in the scheme's highlight over exactly the positions
    // selected, its letters in the highlight's own text colour.
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QFETCH(QColor, highlight);
    QFETCH(QColor, highlightedText);
    PrintFixture f;
    f.addItems(7, 3);
    f.print();
    TextReportViewer viewer(f.screenFile());
    // The scheme's four colours are set on the viewer's palette before it is shown.
    // qWaitForWindowExposed makes sure the grabs below show painted content.
    QPalette colours = viewer.palette();
    colours.setColor(QPalette::Base, base);
    colours.setColor(QPalette::Text, text);
    colours.setColor(QPalette::Highlight, highlight);
    colours.setColor(QPalette::HighlightedText, highlightedText);
    viewer.setPalette(colours);
    viewer.resize(900, 600);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QPlainTextEdit *edit = viewer.text();
    // Returns the bounding box of every pixel that exactly equals the highlight colour, or a null
    // rectangle when there is none.
    const auto highlighted = [&](const QImage &image) {
        QRect found;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (QColor(image.pixel(x, y)) == highlight)
                    found |= QRect(x, y, 1, 1);
        return found;
    };
    // Before any selection the highlight colour must appear nowhere, so any pixel found later
    // belongs to the selection.
    QVERIFY(highlighted(edit->viewport()->grab().toImage()).isNull());

    // The header lines come before the item lines, so "Item 2" cannot be at offset 0. The six
    // characters from its first occurrence are selected.
    const qsizetype at = edit->toPlainText().indexOf(u"Item 2"_s);
    QVERIFY(at > 0);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(int(at));
    cursor.setPosition(int(at + 6), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    const QImage image = edit->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect box = highlighted(image);
    QVERIFY(!box.isNull());
    // The grabbed image is in device pixels, so the advance of 'M' is scaled by devicePixelRatioF.
    // For example, an advance of 8 gives 6 × 8 = 48 pixels, and the box width must then lie
    // between 46 and 50.
    const double advance = QFontMetricsF(edit->font()).horizontalAdvance(u'M') * edit->devicePixelRatioF();
    QVERIFY2(std::abs(box.width() - 6 * advance) <= 2, qPrintable(u"%1 vs %2"_s.arg(box.width()).arg(6 * advance)));
    const QRect line = edit->cursorRect(cursor);
    // The box must overlap the cursor's line vertically.
    QVERIFY(box.top() <= line.bottom() && box.bottom() >= line.top());
    // The selected letters are drawn in the highlight's text colour, none in the plain one.
    int letters = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor pixel(image.pixel(x, y));
            letters += pixel == highlightedText;
            QVERIFY(pixel != text);
        }
    }
    // More than ten pixels in the highlighted-text colour show that the selected letters were
    // actually drawn inside the box.
    QVERIFY(letters > 10);
}

void tst_print_engine::pdfNameIsTheClearingsNumber()
{
    // Save as PDF proposes the clearing's number, never an earlier file of that name.
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // proposedPdfPath takes the folder, the clearing number and a fallback name, and gives a name
    // in that folder ending in .pdf.
    QCOMPARE(proposedPdfPath(dir.path(), u"DC12"_s, u"Damage"_s), folder.filePath(u"DC12.pdf"_s));
    // The number is trimmed, and '/' and ':' become '-', so " DC/1:2 " gives "DC-1-2.pdf".
    QCOMPARE(proposedPdfPath(dir.path(), u" DC/1:2 "_s, u"Damage"_s), folder.filePath(u"DC-1-2.pdf"_s));
    // An empty number falls back to the third argument, here "Damage".
    QCOMPARE(proposedPdfPath(dir.path(), QString(), u"Damage"_s), folder.filePath(u"Damage.pdf"_s));
    // Opening each file for writing creates it empty, so that both names are taken.
    for (const char *existing : {"DC12.pdf", "DC12 (2).pdf"}) {
        QFile file(folder.filePath(QString::fromLatin1(existing)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // With "DC12.pdf" and "DC12 (2).pdf" already present, the next free name is "DC12 (3).pdf".
    QCOMPARE(proposedPdfPath(dir.path(), u"DC12"_s, u"Damage"_s), folder.filePath(u"DC12 (3).pdf"_s));
}

QTEST_MAIN(tst_print_engine)
#include "tst_print_engine.moc"
