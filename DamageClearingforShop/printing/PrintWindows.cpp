/*
 * Provides the windows and engine behind report output: a viewer for text reports, a preview
 * window for laid-out reports, the built-in report engine registered under ReportEngineProgId, and
 * the port opener used by text printing. The engine's objects share one DocumentState through
 * shared_ptr. Formula and option setters write into it, and preview() reads it to load the
 * clearing, lay out the design and open a ReportPreviewWindow. PrinterPort gathers a text report
 * in memory and paints it on the named printer when closed. Both windows print through
 * QPrintDialog and save PDFs under a proposed name that does not collide with an existing file.
 */
#include "printing/PrintWindows.h"

#include "report/ReportOutput.h"
#include "base/ComponentRegistry.h"
#include "base/Convert.h"
#include "base/ModuleConstants.h"
#include "base/ModuleError.h"
#include "base/ReportEngine.h"
#include "report/PrintOutput.h"
#include "report/TextReport.h"
#include "report/ReportLineGrid.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <array>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

// Errors raised by the engine name the engine's ProgId as their source.
const QString EngineSource = ReportEngineProgId;

QPushButton *button(QWidget *parent, QBoxLayout *layout, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Without auto-default, Enter in the dialog does not press whichever button last had the
    // focus.
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

// A button of one sign (<, >, -, +): as wide as its text and its frame need, at least
// square, instead of the style's least width for a command. The preview's row of buttons
// then fits a 1024 x 768 screen at 150 % with Save as PDF whole.
class SignButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override
    {
        QSize size = QPushButton::sizeHint();
        const QFontMetrics metrics = fontMetrics();
        // The width is the smaller of the style's width and max(height, text + two average
        // characters + two margins). With height 30, text 8, characters 7 and margin 6, that is
        // max(30, 34) = 34 where the style wanted 80.
        size.setWidth(std::min(size.width(),
                               std::max(size.height(), metrics.horizontalAdvance(text()) + 2 * metrics.averageCharWidth()
                                                           + 2 * style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this))));
        return size;
    }
    // The minimum equals the hint, so layouts keep the narrow width.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QPushButton *signButton(QWidget *parent, QBoxLayout *layout, const QString &name, const QString &text)
{
    auto *b = new SignButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

} // namespace

QString proposedPdfPath(const QString &folder, const QString &name, const QString &fallback)
{
    // The clearing's number names the file; characters a file name cannot hold become "-".
    QString base = name.trimmed();
    static const QString unsafe = u"/\\:*?\"<>|"_s;
    for (QChar &c : base)
        if (unsafe.contains(c) || c.unicode() < 32)
            c = u'-';
    // A name that is empty after trimming, such as "  ", uses the fallback.
    if (base.isEmpty())
        base = fallback;
    const QDir dir(folder);
    QString path = dir.filePath(base + u".pdf"_s);
    // An earlier PDF of the same name is not offered for overwriting.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(u"%1 (%2).pdf"_s.arg(base).arg(n));
    return path;
}

namespace {

QString pdfFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a Documents folder, the home folder is used.
    return folder.isEmpty() ? QDir::homePath() : folder;
}

// --- the preview's page -----------------------------------------------------------------

class PageCanvas : public QWidget {
public:
    // Holds references to the window's layout, page and zoom, and reads them at paint time, so the
    // window changes them without telling the canvas.
    PageCanvas(const ReportDocumentLayout &layout, const int &page, const double &zoom, QWidget *parent)
        : QWidget(parent), m_layout(layout), m_page(page), m_zoom(zoom)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }
    QSize sizeHint() const override
    {
        // Layout sizes are in points at 72 an inch. An A4 width of 595 pt at 96 dpi and zoom 1
        // gives 595 × 96 / 72 ≈ 793 px.
        const double scale = m_zoom * logicalDpiX() / 72.0;
        return (m_layout.pageSizePt * scale).toSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A page out of range, such as in a layout with no pages, paints nothing.
        if (m_page < 0 || m_page >= m_layout.pages.size())
            return;
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setRenderHint(QPainter::Antialiasing);
        const double scale = m_zoom * logicalDpiX() / 72.0;
        painter.scale(scale, scale);
        paintReportPage(painter, m_layout, m_page);
    }

private:
    const ReportDocumentLayout &m_layout;
    const int &m_page;
    const double &m_zoom;
};

// --- the built-in engine ------------------------------------------------------------------

QPointer<ReportPreviewWindow> &lastPreview()
{
    // The QPointer turns null once the window is deleted on close.
    thread_local QPointer<ReportPreviewWindow> window;
    return window;
}

class BuiltInFormula : public ReportFormulaField {
public:
    explicit BuiltInFormula(QVariant &slot) : m_slot(slot) {}
    // Writes go straight into the document's formula slot.
    void setFormula(const QVariant &value) override { m_slot = value; }

private:
    QVariant &m_slot;
};

struct DocumentState {
    QString path;
    ReportDesign design;
    // preview() reads these four as shop id, clearing id and two texts.
    std::array<QVariant, 4> formulas;
    std::array<bool, 32> options{};
};

class BuiltInFormulas : public ReportFormulaFields {
public:
    explicit BuiltInFormulas(std::shared_ptr<DocumentState> state) : m_state(std::move(state)) {}
    std::shared_ptr<ReportFormulaField> item(qint16 position) override
    {
        // Caller positions 1..4 map to slots 0..3; any other position throws.
        if (position < 1 || position > qint16(m_state->formulas.size()))
            throw ModuleError(ErrorNumber::SubscriptOutOfRange, EngineSource,
                              u"The report has no formula field at position %1."_s.arg(position));
        return std::make_shared<BuiltInFormula>(m_state->formulas[size_t(position - 1)]);
    }

private:
    std::shared_ptr<DocumentState> m_state;
};

class BuiltInOptions : public ReportPreviewOptions {
public:
    explicit BuiltInOptions(std::shared_ptr<DocumentState> state) : m_state(std::move(state)) {}
    void setOption(int dispatchId, bool value) override
    {
        // Dispatch ids index the options directly, from 0 to 31.
        if (dispatchId < 0 || dispatchId >= int(m_state->options.size()))
            throw ModuleError(438, EngineSource, u"Object doesn't support this property or method"_s);
        m_state->options[size_t(dispatchId)] = value;
    }

private:
    std::shared_ptr<DocumentState> m_state;
};

// Preview options: 8 printing, 7 export (PDF), 14 page controls, 12 zoom controls.
class BuiltInDocument : public ReportDocument {
public:
    explicit BuiltInDocument(std::shared_ptr<DocumentState> state) : m_state(std::move(state)) {}
    std::shared_ptr<ReportPreviewOptions> previewOptions() override { return std::make_shared<BuiltInOptions>(m_state); }
    std::shared_ptr<ReportFormulaFields> formulaFields() override { return std::make_shared<BuiltInFormulas>(m_state); }
    void preview(const QString &title, qint16, qint16, qint16, qint16, qint32 windowStyle) override
    {
        const auto &f = m_state->formulas;
        // A null formula reads as 0.
        const qint32 shopId = f[0].isNull() ? 0 : convert::toInt32(f[0]);
        const qint32 clearingId = f[1].isNull() ? 0 : convert::toInt32(f[1]);
        const ClearingReportData data = ClearingReportData::load(shopId, clearingId, convert::toText(f[2]),
                                                                 convert::toText(f[3]));
        ReportDocumentLayout layout = layoutClearingReport(m_state->design, data);
        const auto &o = m_state->options;
        // A modal window in front (the print dialog) owns the preview, so the preview takes
        // input while that window stays open.
        auto *window = new ReportPreviewWindow(std::move(layout), title, o[8], o[7], o[14], o[12],
                                               QApplication::activeModalWidget());
        window->setPdfName(data.clearingNo);
        window->setAttribute(Qt::WA_DeleteOnClose);
        lastPreview() = window;
        // The preview shows maximized when this bit of the window style is set.
        if (windowStyle & 0x01000000)
            window->showMaximized();
        else
            window->show();
    }

private:
    std::shared_ptr<DocumentState> m_state;
};

class BuiltInApplication : public ReportEngineApplication {
public:
    void logOn(const QString &library, const QString &server, const QString &database, const QString &user,
               const QString &) override
    {
        // The clearing is read through the module's own connection: the log-on names the
        // source for the record only, and no password is kept.
        m_library = library;
        m_server = server;
        m_database = database;
        m_user = user;
    }
    std::shared_ptr<ReportDocument> openReport(QString &path) override
    {
        // Each openReport starts a fresh state and loads the design now, so later changes to the
        // file do not reach this document.
        auto state = std::make_shared<DocumentState>();
        state->path = path;
        state->design = ReportDesign::load(path);
        return std::make_shared<BuiltInDocument>(state);
    }

private:
    QString m_library, m_server, m_database, m_user;
};

// --- "To Printer" on a printer the system knows -------------------------------------------

class PrinterPort : public QBuffer {
public:
    // Opened for writing at construction, so the report can write to it at once.
    explicit PrinterPort(const QPrinterInfo &printer) : m_printer(printer) { open(QIODevice::WriteOnly); }
    void close() override
    {
        // A second close does nothing.
        if (!isOpen())
            return;
        const QByteArray bytes = data();
        QBuffer::close();
        // With nothing written, no print job is started.
        if (bytes.isEmpty())
            return;
        QPrinter printer(m_printer);
        printer.setDocName(u"Damage Clearing"_s);
        QPainter painter;
        if (!painter.begin(&printer))
            throw ModuleError(57, ClassNamePrefix, u"Device I/O error: the printer %1 cannot print."_s.arg(m_printer.printerName()));
        // The bytes are decoded with the local 8-bit encoding and split into pages before
        // painting.
        paintTextPages(painter, printer, textReportPages(QString::fromLocal8Bit(bytes)));
        painter.end();
    }

private:
    QPrinterInfo m_printer;
};

// The viewer's text: every line painted on the report's grid of positions (one a
// character, left to right whatever the text), so an Arabic line keeps its columns and a
// Chinese name does not push the quantities right. The document keeps the text for
// reading, copying and scrolling.
class ReportLinesEdit : public QPlainTextEdit {
public:
    explicit ReportLinesEdit(QWidget *parent) : QPlainTextEdit(parent)
    {
        QTextOption option = document()->defaultTextOption();
        option.setTextDirection(Qt::LeftToRight);
        document()->setDefaultTextOption(option);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(viewport());
        const QPalette &colours = palette();
        // The whole viewport is painted here without calling the base class, so the text edit's
        // own drawing never runs; its layout serves only for geometry.
        painter.fillRect(event->rect(), colours.color(QPalette::Base));
        painter.setFont(font());
        // One grid position is as wide as 'M' in the font.
        const double advance = QFontMetricsF(font()).horizontalAdvance(u'M');
        const QPointF offset = contentOffset();
        const QTextCursor cursor = textCursor();
        for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
            const QRectF box = blockBoundingGeometry(block).translated(offset);
            // Painting stops at the first block below the exposed area.
            if (box.top() > event->rect().bottom())
                break;
            const QTextLayout *layout = block.layout();
            if (!block.isVisible() || !layout || layout->lineCount() == 0)
                continue;
            const QTextLine line = layout->lineAt(0);
            // The origin is the baseline of the block's first line.
            const QPointF origin(box.left() + layout->position().x(), box.top() + line.y() + line.ascent());
            painter.setPen(colours.color(QPalette::Text));
            paintReportLine(painter, origin, advance, block.text());
            // The selected positions of the line in the system's highlight, their text in its
            // own colour (the pair the scheme keeps legible, light or dark); a selected line
            // break shows as half a position after the text.
            const QString text = block.text();
            // Offsets are relative to the block and may be negative or lie past its end.
            const int from = cursor.selectionStart() - block.position();
            const int to = cursor.selectionEnd() - block.position();
            // Skipped when the selection ends before the line, starts after it, or is empty.
            if (to <= 0 || from > text.size() || cursor.selectionStart() == cursor.selectionEnd())
                continue;
            const double left = origin.x() + positionsBefore(text, std::max(from, 0)) * advance;
            // For the line "abc" with the selection at block offsets 1..5, the highlight runs from
            // 1 advance to 3 advances plus a half.
            double right = origin.x() + positionsBefore(text, std::min<qsizetype>(to, text.size())) * advance;
            if (to > text.size())
                right += advance / 2;
            const QRectF selected(left, box.top() + line.y(), right - left, line.height());
            painter.fillRect(selected, colours.color(QPalette::Active, QPalette::Highlight));
            painter.save();
            // The text is drawn again in the highlight colour, but only inside the clipped
            // rectangle.
            painter.setClipRect(selected);
            painter.setPen(colours.color(QPalette::Active, QPalette::HighlightedText));
            paintReportLine(painter, origin, advance, text);
            painter.restore();
        }
    }

private:
    // The grid positions taken by the first `length` UTF-16 units of a shown line: one a
    // character, a character beyond 16 bits included.
    static int positionsBefore(const QString &text, qsizetype length)
    {
        int positions = 0;
        for (qsizetype i = 0; i < length && i < text.size(); ++i)
            if (!text[i].isLowSurrogate() || i == 0 || !text[i - 1].isHighSurrogate())
                ++positions;
        return positions;
    }
};

} // namespace

// --- TextReportViewer -------------------------------------------------------------------------

TextReportViewer::TextReportViewer(const QString &reportFile, QWidget *parent)
    : QDialog(parent, Qt::Window), m_file(reportFile)
{
    setObjectName(u"TextReportViewer"_s);
    QFile file(reportFile);
    if (!file.open(QIODevice::ReadOnly))
        throw ModuleError(75, ClassNamePrefix, u"Path/File access error: "_s + reportFile + u": "_s + file.errorString());
    // Printing and PDF use these pages, never the shown text with its separator lines.
    m_pages = textReportPages(QString::fromLocal8Bit(file.readAll()));
    setWindowTitle(QFileInfo(reportFile).fileName() + u" - "_s + QDir::toNativeSeparators(reportFile));

    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    connect(button(this, buttons, u"cmdPrint"_s, u"&Print..."_s), &QPushButton::clicked, this,
            &TextReportViewer::printClicked);
    connect(button(this, buttons, u"cmdSavePdf"_s, u"Save as P&DF..."_s), &QPushButton::clicked, this,
            &TextReportViewer::savePdfClicked);
    buttons->addStretch();
    connect(button(this, buttons, u"cmdClose"_s, u"Close"_s), &QPushButton::clicked, this, &QDialog::reject);

    m_text = new ReportLinesEdit(this);
    m_text->setObjectName(u"txtReport"_s);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    m_text->setFont(font);
    QStringList shown;
    for (qsizetype p = 0; p < m_pages.size(); ++p) {
        // A separator line comes before each page from page 2 on, carrying that page's number.
        if (p > 0)
            shown.append(u"\u2500\u2500\u2500\u2500\u2500\u2500 page %1 \u2500\u2500\u2500\u2500\u2500\u2500"_s.arg(p + 1));
        // The printer's control codes (shift-out and shift-in around the company name) are
        // shown as the reader sees the line: without them, never as boxes.
        for (const QString &line : m_pages[p])
            shown.append(reportLineShown(line));
    }
    m_text->setPlainText(shown.join(u'\n'));
    layout->addWidget(m_text);
    // The focus goes to the text, so keys scroll it.
    m_text->setFocus();
}

void TextReportViewer::saveAsPdf(const QString &path)
{
    writeTextReportPdf(m_pages, path, u"Damage Clearing"_s);
}

void TextReportViewer::printTo(QPrinter &printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw ModuleError(57, ClassNamePrefix, u"Device I/O error: the printer cannot print."_s);
    paintTextPages(painter, printer, m_pages);
    painter.end();
}

void TextReportViewer::printClicked()
{
    // Prints with a default QPrinter, whereas the preview asks for HighResolution.
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printTo(printer);
}

void TextReportViewer::savePdfClicked()
{
    // An empty m_pdfName proposes "Damage".
    const QString path = QFileDialog::getSaveFileName(this, u"Save as PDF"_s,
                                                      proposedPdfPath(pdfFolder(), m_pdfName, u"Damage"_s),
                                                      u"PDF files (*.pdf)"_s);
    // Cancelling answers an empty path, which writes nothing.
    if (!path.isEmpty())
        saveAsPdf(path);
}

// --- ReportPreviewWindow ----------------------------------------------------------------------

ReportPreviewWindow::ReportPreviewWindow(ReportDocumentLayout layout, const QString &title, bool canPrint,
                                         bool canExport, bool canPage, bool canZoom, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      m_layout(std::move(layout))
{
    setObjectName(u"ReportPreview"_s);
    setWindowTitle(title);
    auto *main = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    main->addLayout(bar);
    QPushButton *print = button(this, bar, u"cmdPrint"_s, u"&Print..."_s);
    // Every button is built; the options decide only whether it shows.
    print->setVisible(canPrint);
    connect(print, &QPushButton::clicked, this, &ReportPreviewWindow::printClicked);
    QPushButton *pdf = button(this, bar, u"cmdSavePdf"_s, u"Save as P&DF..."_s);
    pdf->setVisible(canExport);
    connect(pdf, &QPushButton::clicked, this, &ReportPreviewWindow::savePdfClicked);
    QPushButton *previous = signButton(this, bar, u"cmdPrevious"_s, u"<"_s);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(u"lblPage"_s);
    bar->addWidget(m_pageLabel);
    QPushButton *next = signButton(this, bar, u"cmdNext"_s, u">"_s);
    previous->setVisible(canPage);
    next->setVisible(canPage);
    // showPage ignores pages out of range, so "<" on the first page does nothing.
    connect(previous, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    QPushButton *zoomOut = signButton(this, bar, u"cmdZoomOut"_s, u"-"_s);
    QPushButton *zoomIn = signButton(this, bar, u"cmdZoomIn"_s, u"+"_s);
    zoomOut->setVisible(canZoom);
    zoomIn->setVisible(canZoom);
    connect(zoomOut, &QPushButton::clicked, this, [this] {
        // Each step divides by 1.25 (1.0, 0.8, 0.64, ...), stopping at 0.25.
        m_zoom = std::max(0.25, m_zoom / 1.25);
        updatePage();
    });
    connect(zoomIn, &QPushButton::clicked, this, [this] {
        // Each step multiplies by 1.25 (1.0, 1.25, 1.5625, ...), stopping at 4.
        m_zoom = std::min(4.0, m_zoom * 1.25);
        updatePage();
    });
    bar->addStretch();
    connect(button(this, bar, u"cmdClose"_s, u"Close"_s), &QPushButton::clicked, this, &QDialog::reject);

    auto *scroll = new QScrollArea(this);
    scroll->setAlignment(Qt::AlignHCenter);
    scroll->setBackgroundRole(QPalette::Dark);
    m_canvas = new PageCanvas(m_layout, m_page, m_zoom, scroll);
    scroll->setWidget(m_canvas);
    main->addWidget(scroll);
    updatePage();
}

void ReportPreviewWindow::showPage(int index)
{
    // Indexes out of range leave the page unchanged.
    if (index < 0 || index >= m_layout.pages.size())
        return;
    m_page = index;
    updatePage();
}

void ReportPreviewWindow::updatePage()
{
    m_pageLabel->setText(u"Page %1 of %2"_s.arg(m_page + 1).arg(m_layout.pages.size()));
    // The scroll area does not resize its widget itself, so the canvas is set to the size the new
    // zoom asks for.
    m_canvas->resize(m_canvas->sizeHint());
    m_canvas->update();
}

void ReportPreviewWindow::saveAsPdf(const QString &path)
{
    writeReportPdf(m_layout, path, windowTitle());
}

void ReportPreviewWindow::printTo(QPrinter &printer)
{
    // The page takes the layout's size in points with no margins, and full-page mode puts the
    // painter's origin at the paper corner.
    printer.setPageLayout(QPageLayout(QPageSize(m_layout.pageSizePt, QPageSize::Point), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw ModuleError(57, EngineSource, u"The printer cannot print."_s);
    // Device dots per point: 1200 dpi gives 1200 / 72 ≈ 16.7.
    const double scale = printer.resolution() / 72.0;
    for (int i = 0; i < m_layout.pages.size(); ++i) {
        if (i > 0)
            printer.newPage();
        // save and restore keep the scale from compounding from one page to the next.
        painter.save();
        painter.scale(scale, scale);
        paintReportPage(painter, m_layout, i);
        painter.restore();
    }
    painter.end();
}

void ReportPreviewWindow::printClicked()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printTo(printer);
}

void ReportPreviewWindow::savePdfClicked()
{
    const QString path = QFileDialog::getSaveFileName(this, u"Save as PDF"_s,
                                                      proposedPdfPath(pdfFolder(), m_pdfName, u"Shop Damage Clearing"_s),
                                                      u"PDF files (*.pdf)"_s);
    if (!path.isEmpty())
        saveAsPdf(path);
}

// --- engine registration and the printer port ---------------------------------------------

void registerReportEngine()
{
    // Each time the component is created, the factory answers a new BuiltInApplication.
    registerComponent(ReportEngineProgId, [] { return std::make_shared<BuiltInApplication>(); });
}

ReportPreviewWindow *lastReportPreview()
{
    // Null when no preview is open.
    return lastPreview().data();
}

std::unique_ptr<QIODevice> openPrinterPort(const QString &port)
{
    for (const QString &name : QPrinterInfo::availablePrinterNames()) {
        // System printer names are tried first and case-insensitively, so a printer wins over a
        // file of the same name.
        if (name.compare(port, Qt::CaseInsensitive) == 0)
            return std::make_unique<PrinterPort>(QPrinterInfo::printerInfo(name));
    }
    // An empty port that matches no printer raises error 75.
    if (port.isEmpty())
        throw ModuleError(75, ClassNamePrefix, u"Path/File access error: the port setting names no printer, file or device."_s);
    // A file is replaced whole when the report is complete; a device is written then.
    return openReportOutput(TextReport::resolvePortPath(port), LinkAtName::Follow);
}

} // namespace dmgclr
