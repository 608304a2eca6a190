#pragma once

// The windows the printing shows besides the print dialog, and the built-in report engine.
//
// TextReportViewer: the text report on screen, maximised, in a fixed-pitch font, each page
// after a page-break mark; Print, Save as PDF and Close (Esc). It is not modal: it stays
// open while the user goes on in the browse window.
//
// ReportPreviewWindow: the report engine's preview of a clearing: the pages as printed,
// with Print, Save as PDF, page and zoom controls (as the engine's preview options allow)
// and Close (Esc). Opened by ReportDocument::preview, it returns at once and stays open.
//
// The built-in engine answers the ProgID "Crystal.CRPE.Application": log-on, report file,
// formula fields 1 to 4 (shop id, clearing id, user name, department name), preview
// options and the preview. It reads the clearing through the module's own connection; the
// log-on values are kept but need no password.

#include "report/ClearingReport.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QIODevice;
class QLabel;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QScrollArea;

namespace dmgclr {

class TextReportViewer : public QDialog {
    Q_OBJECT
public:
    // Reads the report file; an unreadable file raises 75.
    TextReportViewer(const QString &reportFile, QWidget *parent = nullptr);

    const QList<QStringList> &pages() const { return m_pages; }
    QPlainTextEdit *text() const { return m_text; }
    // Save as PDF without asking for the file name.
    void saveAsPdf(const QString &path);
    void printTo(QPrinter &printer);

    // The name Save as PDF proposes (the clearing's number); "Damage" when empty.
    void setPdfName(const QString &name) { m_pdfName = name; }
private:
    void printClicked();
    void savePdfClicked();

    QString m_file;
    QString m_pdfName;
    QList<QStringList> m_pages;
    QPlainTextEdit *m_text = nullptr;
};

class ReportPreviewWindow : public QDialog {
    Q_OBJECT
public:
    ReportPreviewWindow(ReportDocumentLayout layout, const QString &title, bool canPrint, bool canExport,
                        bool canPage, bool canZoom, QWidget *parent = nullptr);

    const ReportDocumentLayout &layout() const { return m_layout; }
    int currentPage() const { return m_page; }
    void showPage(int index);
    void saveAsPdf(const QString &path);
    void printTo(QPrinter &printer);

    // The name Save as PDF proposes (the clearing's number).
    void setPdfName(const QString &name) { m_pdfName = name; }
private:
    void printClicked();
    void savePdfClicked();
    void updatePage();
    QString m_pdfName;

    ReportDocumentLayout m_layout;
    int m_page = 0;
    double m_zoom = 1.0;
    QWidget *m_canvas = nullptr;
    QLabel *m_pageLabel = nullptr;
};

// The PDF file Save as PDF proposes in `folder`: the clearing's number (`name`, or
// `fallback` when empty) with ".pdf", made unique with " (2)", " (3)" ... so that an
// earlier PDF is not overwritten unasked.
QString proposedPdfPath(const QString &folder, const QString &name, const QString &fallback);

// Registers the built-in engine under ReportEngineProgId.
void registerReportEngine();

// The last preview the built-in engine opened on this thread (tests look at it).
ReportPreviewWindow *lastReportPreview();

// The opener "To Printer" uses: a printer the system knows by that name (without regard to
// case) gets the report in a fixed-pitch font, one page per form feed, when the output is
// closed; any other port is opened as a file or device (TextReport::resolvePortPath).
std::unique_ptr<QIODevice> openPrinterPort(const QString &port);

} // namespace dmgclr
