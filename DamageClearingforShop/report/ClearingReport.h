#pragma once

// The built-in report engine's side that needs no window: the report design file, the data
// of one clearing, the laid-out pages and their painting (on screen, a printer or a PDF).
//
// The design file (reports/rptshopdamage.rpt of the application folder) is a text file of
// "name = value" lines; "#" starts a comment line, blank lines are skipped. The first
// setting must be "design = dmgclr-report 1". Settings:
//
//   page = A4|Letter|A5 portrait|landscape    paper and orientation
//   margin = MM                                margins in millimetres (3 to 50)
//   font = FAMILY SIZE                         body font (size in points, 5 to 20)
//   title = TEXT                               the report's title line
//   heading = TEXT                             a centred heading line (repeatable)
//   field = LABEL | TEXT                       a label and value line (repeatable)
//   column = HEADING | SOURCE | WIDTH | left|right   an item column (repeatable, at least one)
//             SOURCE: serial, itemcode, description, damaged, cleared, unit, reason
//             (why the item was cleared), value (what it cost);
//             WIDTH: relative width (1 to 100)
//   totals = LABEL                             totals line of the quantity and value columns
//   footer = TEXT                              a line at the foot of every page (repeatable)
//   pagenumber = TEXT                          the page number line
//
// TEXT may hold fields in braces: {company} {companyaddress} {shop} {department}
// {clearingno} {clearingdate} {doneby} {remarks} {user} {printed} {page} {pages}.
// A cancelled clearing always carries a "CANCELLED" mark and its reason under the heading.
// Anything else (an unknown setting or field, a bad number) fails the opening with the
// line number.

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPageSize>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace dmgclr {

struct ReportColumn {
    QString heading;
    QString source;
    int width = 1;
    bool right = false;
};

struct ReportDesign {
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double marginMm = 15;
    QString fontFamily = QStringLiteral("Helvetica");
    double fontSize = 9;
    QString title;
    QStringList headings;
    QList<QPair<QString, QString>> fields;
    QList<ReportColumn> columns;
    QString totals;
    QStringList footers;
    QString pageNumber;

    // Reads a design file; a missing file raises 53, a malformed one 5 with file and line.
    static ReportDesign load(const QString &path);
    static ReportDesign parse(const QString &text, const QString &name);
};

struct ClearingReportItem {
    QString itemCode;
    QString description;
    double damaged = 0;
    double cleared = 0;
    QString unit;
    QString reason; // the reasons of its lines, "Not given" where none applies
    double value = 0; // written-off quantity times the cost frozen when saved
};

struct ClearingReportData {
    QString company;
    QString companyAddress;
    QString shop;
    QString department;
    QString clearingNo;
    QDateTime clearingDate;
    QString doneBy;
    QString remarks;
    bool cancelled = false;
    QString cancelReason;
    QString user;
    QDateTime printed;
    QList<ClearingReportItem> items;
    double totalValue = 0;

    // Reads clearing clearingId of shop shopId through the module's connection (bound
    // values only). A clearing that does not exist raises 3021.
    static ClearingReportData load(qint32 shopId, qint32 clearingId, const QString &user, const QString &department);
};

// One positioned text of a page; coordinates in points from the page's top left.
struct ReportText {
    QRectF box;
    QString text;
    int flags = 0;     // Qt alignment flags
    bool bold = false;
    bool large = false;
    bool red = false;
};

struct ReportPage {
    QList<ReportText> texts;
    QList<QLineF> lines;
};

struct ReportDocumentLayout {
    QSizeF pageSizePt;
    QString fontFamily;
    double fontSize = 9;
    QList<ReportPage> pages;
};

// Lays the clearing out in pages of the design.
ReportDocumentLayout layoutClearingReport(const ReportDesign &design, const ClearingReportData &data);

// Paints one page; the painter's unit must be the point (scale it first for other devices).
void paintReportPage(QPainter &painter, const ReportDocumentLayout &layout, int pageIndex);

// Writes every page into a PDF file; failure raises 75.
void writeReportPdf(const ReportDocumentLayout &layout, const QString &path, const QString &title);

} // namespace dmgclr
