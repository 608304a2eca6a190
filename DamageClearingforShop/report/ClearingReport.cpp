/*
 * Turns one clearing into printable pages using Qt alone. ReportDesign::load and parse read the
 * text design and reject any setting or field they do not know. ClearingReportData::load reads the
 * clearing's header, shop, items and per-line values through the module connection.
 * layoutClearingReport places every text and rule of every page in points, computing page breaks
 * and footers itself. paintReportPage draws one laid-out page on any painter whose unit is the
 * point, and writeReportPdf uses it to fill a PDF. Every failure is raised as a ModuleError whose
 * source is EngineSource.
 */
#include "report/ClearingReport.h"

#include "report/ClearingReportSource.h"

#include "services/ModuleContext.h"
#include "base/Convert.h"
#include "base/ModuleError.h"
#include "database/Database.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <cmath>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

// Error source given to every ModuleError raised in this file.
const QString EngineSource = u"Crystal.CRPE.Application"_s;
// Names allowed inside braces in title, heading, field, footer and pagenumber texts; checkFields
// rejects any other name when the design is parsed.
const QStringList KnownFields{u"company"_s, u"companyaddress"_s, u"shop"_s, u"department"_s, u"clearingno"_s,
                              u"clearingdate"_s, u"doneby"_s, u"remarks"_s, u"user"_s, u"printed"_s,
                              u"page"_s, u"pages"_s};
// Column sources a design may name; itemText maps each of them to an item's text.
const QStringList KnownSources{u"serial"_s, u"itemcode"_s, u"description"_s, u"damaged"_s, u"cleared"_s, u"unit"_s,
                               u"reason"_s, u"value"_s};

// Always throws, with the design's file name and 1-based line number in the message, so the caller
// sees where the design went wrong.
[[noreturn]] void malformed(const QString &name, int lineNo, const QString &why)
{
    throw ModuleError(ErrorNumber::InvalidProcedureCall, EngineSource,
                      u"The report design %1 cannot be read: line %2: %3"_s.arg(name).arg(lineNo).arg(why));
}

// Replaces each {name} in text with the clearing's value and copies everything between matches
// unchanged. For example "Page {page} of {pages}" with page 2 and pages 5 becomes "Page 2 of 5".
// Header texts are expanded with page and pages 0, since only footers know the page count.
QString expand(const QString &text, const ClearingReportData &d, int page, int pages)
{
    // Only lower-case names match here; the design was already checked by checkFields, so any
    // other brace text never reaches layout.
    static const QRegularExpression field(u"\\{([a-z]+)\\}"_s);
    QString out;
    qsizetype last = 0;
    for (auto it = field.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Copies the plain text between the previous match and this one.
        out += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name == u"company")
            out += d.company;
        else if (name == u"companyaddress")
            out += d.companyAddress;
        else if (name == u"shop")
            out += d.shop;
        else if (name == u"department")
            out += d.department;
        else if (name == u"clearingno")
            out += d.clearingNo;
        else if (name == u"clearingdate")
            out += convert::dateText(d.clearingDate);
        else if (name == u"doneby")
            out += d.doneBy;
        else if (name == u"remarks")
            out += d.remarks;
        else if (name == u"user")
            out += d.user;
        else if (name == u"printed")
            out += convert::formatDate(d.printed, u"dd/mm/yyyy HH:MM"_s);
        else if (name == u"page")
            out += QString::number(page);
        else if (name == u"pages")
            out += QString::number(pages);
        // A name missing from the chain adds nothing, but checkFields has already refused such
        // names.
        last = m.capturedEnd();
    }
    // Copies the tail after the last match, or the whole text when there is no field.
    out += text.mid(last);
    return out;
}

// Runs at parse time so that a typo such as {shopname} fails when the design is opened, not as an
// empty gap in a printed report.
void checkFields(const QString &text, const QString &name, int lineNo)
{
    // Matches any brace content, including an empty "{}", so everything expand would skip is
    // reported here.
    static const QRegularExpression field(u"\\{([^}]*)\\}"_s);
    for (auto it = field.globalMatch(text); it.hasNext();) {
        const QString f = it.next().captured(1);
        if (!KnownFields.contains(f))
            malformed(name, lineNo, u"unknown field {%1}"_s.arg(f));
    }
}

// serial is the 1-based running row number given by the layout, not an item field. Quantities get
// three decimals and value two.
QString itemText(const ClearingReportItem &item, const QString &source, int serial)
{
    if (source == u"serial")
        return QString::number(serial);
    if (source == u"itemcode")
        return item.itemCode;
    if (source == u"description")
        return item.description;
    if (source == u"damaged")
        return convert::formatNumber(item.damaged, u"0.000"_s);
    if (source == u"cleared")
        return convert::formatNumber(item.cleared, u"0.000"_s);
    if (source == u"reason")
        return item.reason;
    if (source == u"value")
        return convert::formatNumber(item.value, u"0.00"_s);
    // "unit" is the only known source left after the checks above, so it falls through to here.
    return item.unit;
}

// Reads column i of the current row as text.
QString text(const Recordset &rs, int i)
{
    return convert::toText(rs.field(i));
}

} // namespace

// Checks that the path is a regular file before opening it, so a directory or a missing file is
// reported as FileNotFound with the native path.
ReportDesign ReportDesign::load(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw ModuleError(ErrorNumber::FileNotFound, EngineSource,
                          u"The report file %1 was not found."_s.arg(QDir::toNativeSeparators(path)));
    // Only the file name, without its folder, is passed on for parse's error messages.
    return parse(QString::fromUtf8(file.readAll()), QFileInfo(path).fileName());
}

// Reads the design line by line. Lines are trimmed, which also drops a trailing carriage return.
// Keys are case-insensitive, while values keep their case. Settings that may repeat (heading,
// field, column, footer) are appended in file order. For the others (page, margin, font, title,
// totals, pagenumber), the last occurrence wins.
ReportDesign ReportDesign::parse(const QString &content, const QString &name)
{
    ReportDesign d;
    bool versioned = false;
    const QStringList lines = content.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // eq < 1 rejects both a line with no '=' and a line that starts with '=', which has an
        // empty key.
        if (eq < 1)
            malformed(name, lineNo, u"\"name = value\" expected"_s);
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        // The first real setting must be exactly the version line; only the key is lower-cased, so
        // the value must match letter for letter.
        if (!versioned) {
            if (key != u"design" || value != u"dmgclr-report 1")
                malformed(name, lineNo, u"the design must begin with \"design = dmgclr-report 1\""_s);
            versioned = true;
            continue;
        }
        // Split on '|' for every setting, but only field and column use the parts.
        const QStringList parts = value.split(u'|');
        if (key == u"page") {
            // Example: "A4 Landscape" gives the words "a4" and "landscape".
            const QStringList words = value.toLower().split(u' ', Qt::SkipEmptyParts);
            if (words.size() != 2)
                malformed(name, lineNo, u"page = SIZE ORIENTATION expected"_s);
            if (words[0] == u"a4")
                d.pageSize = QPageSize(QPageSize::A4);
            else if (words[0] == u"a5")
                d.pageSize = QPageSize(QPageSize::A5);
            else if (words[0] == u"letter")
                d.pageSize = QPageSize(QPageSize::Letter);
            else
                malformed(name, lineNo, u"unknown paper \"%1\""_s.arg(words[0]));
            if (words[1] == u"portrait")
                d.orientation = QPageLayout::Portrait;
            else if (words[1] == u"landscape")
                d.orientation = QPageLayout::Landscape;
            else
                malformed(name, lineNo, u"unknown orientation \"%1\""_s.arg(words[1]));
        } else if (key == u"margin") {
            bool ok = false;
            d.marginMm = value.toDouble(&ok);
            if (!ok || d.marginMm < 3 || d.marginMm > 50)
                malformed(name, lineNo, u"margin must be a number of millimetres from 3 to 50"_s);
        } else if (key == u"font") {
            // The size is the text after the last blank, so the family may contain spaces. For
            // example "Arial Narrow 9" gives family "Arial Narrow" and size 9. A value with no
            // blank leaves ok false and fails.
            const qsizetype blank = value.lastIndexOf(u' ');
            bool ok = false;
            d.fontSize = blank > 0 ? value.mid(blank + 1).toDouble(&ok) : 0;
            if (!ok || d.fontSize < 5 || d.fontSize > 20)
                malformed(name, lineNo, u"font = FAMILY SIZE expected (size 5 to 20)"_s);
            d.fontFamily = value.left(blank).trimmed();
        } else if (key == u"title") {
            checkFields(value, name, lineNo);
            d.title = value;
        } else if (key == u"heading") {
            checkFields(value, name, lineNo);
            d.headings.append(value);
        } else if (key == u"field") {
            // A label or text containing '|' gives more than two parts and is refused.
            if (parts.size() != 2)
                malformed(name, lineNo, u"field = LABEL | TEXT expected"_s);
            checkFields(parts[1], name, lineNo);
            d.fields.append({parts[0].trimmed(), parts[1].trimmed()});
        } else if (key == u"column") {
            if (parts.size() != 4)
                malformed(name, lineNo, u"column = HEADING | SOURCE | WIDTH | left|right expected"_s);
            // Example: "Qty | damaged | 10 | right" gives a right-aligned column of damaged
            // quantities with relative width 10.
            ReportColumn c;
            c.heading = parts[0].trimmed();
            c.source = parts[1].trimmed().toLower();
            bool ok = false;
            c.width = parts[2].trimmed().toInt(&ok);
            const QString align = parts[3].trimmed().toLower();
            if (!KnownSources.contains(c.source))
                malformed(name, lineNo, u"unknown column source \"%1\""_s.arg(c.source));
            if (!ok || c.width < 1 || c.width > 100)
                malformed(name, lineNo, u"column width must be a whole number from 1 to 100"_s);
            if (align != u"left" && align != u"right")
                malformed(name, lineNo, u"column alignment must be left or right"_s);
            c.right = align == u"right";
            d.columns.append(c);
        } else if (key == u"totals") {
            // Used as a plain label; it is not checked for fields and not expanded.
            d.totals = value;
        } else if (key == u"footer") {
            checkFields(value, name, lineNo);
            d.footers.append(value);
        } else if (key == u"pagenumber") {
            checkFields(value, name, lineNo);
            d.pageNumber = value;
        } else {
            malformed(name, lineNo, u"unknown setting \"%1\""_s.arg(key));
        }
    }
    // The reported line number is the line count, i.e. the end of the file.
    if (!versioned)
        malformed(name, int(lines.size()), u"the design is empty"_s);
    if (d.columns.isEmpty())
        malformed(name, int(lines.size()), u"the design has no column"_s);
    return d;
}

// Fills the report data in four reads: the clearing header, the shop and its company, the grouped
// items, and the per-line values. The items and the line values are matched by item id.
ClearingReportData ClearingReportData::load(qint32 shopId, qint32 clearingId, const QString &user,
                                            const QString &department)
{
    Connection &con = moduleContext().connection();
    ClearingReportData d;
    d.user = user;
    d.department = department;
    // The print time is taken here, so {printed} shows when the data was read, not when a page is
    // painted.
    d.printed = QDateTime::currentDateTime();

    auto header = openClearingReportHeader(con, clearingId, shopId);
    // An empty header result means no clearing with this id belongs to this shop.
    if (header->eof())
        throw ModuleError(ErrorNumber::NoCurrentRecord, EngineSource,
                          u"The clearing %1 of shop %2 does not exist."_s.arg(clearingId).arg(shopId));
    d.clearingNo = text(*header, 0);
    d.clearingDate = header->field(1).isNull() ? QDateTime() : convert::toDate(header->field(1));
    d.doneBy = text(*header, 2);
    d.remarks = text(*header, 3);
    // Only a column value of "1", ignoring surrounding blanks, marks the clearing cancelled.
    d.cancelled = text(*header, 4).trimmed() == u"1"_s;
    d.cancelReason = text(*header, 5);
    header->close();

    auto shop = con.open(u"select s.shopname, c.name, c.Address1, c.Address2, c.Address3 from ashops s "_s
                             u"left join acompanymaster c on c.companyid = s.companyid where s.shopid=?"_s,
                         CursorType::ForwardOnly, LockType::ReadOnly, {shopId});
    // A shop that is not found leaves shop, company and address empty rather than failing. The
    // left join leaves only the company empty when the shop has no company row.
    if (!shop->eof()) {
        d.shop = text(*shop, 0);
        d.company = text(*shop, 1);
        QStringList address;
        // Columns 2 to 4 are the address lines. Blank ones are dropped, so "12 Main St", "" and
        // "Town" give "12 Main St, Town".
        for (int i = 2; i <= 4; ++i) {
            const QString part = text(*shop, i).trimmed();
            if (!part.isEmpty())
                address.append(part);
        }
        d.companyAddress = address.join(u", "_s);
    }
    shop->close();

    auto items = con.open(clearingReportItemsQuery(clearingId, shopId, u" order by dcditemid"_s),
                          CursorType::ForwardOnly, LockType::ReadOnly);
    // Kept at the same index as d.items, so the line values below can find their item by position.
    QList<qint32> itemIds; // beside d.items
    while (!items->eof()) {
        ClearingReportItem item;
        const QVariant damaged = items->field(u"BeforeVerify");
        const QVariant cleared = items->field(u"AfterVerify");
        item.itemCode = convert::toText(items->field(u"itemcode"));
        item.description = convert::toText(items->field(u"itemdescription"));
        // Null sums count as 0.
        item.damaged = damaged.isNull() ? 0 : convert::toDouble(damaged);
        item.cleared = cleared.isNull() ? 0 : convert::toDouble(cleared);
        item.unit = convert::toText(items->field(u"UnitCode"));
        d.items.append(item);
        itemIds.append(items->field(u"dcditemid").toInt());
        items->moveNext();
    }
    items->close();

    // Why each line was cleared and what it cost: the line's reason, else the clearing's,
    // and the cost frozen when the line was saved (today's cost for a line without one).
    auto lines = openClearingReportLineValues(con, clearingId, shopId);
    // One row per detail line, so an item may get several rows, one per shipment. Every row's
    // value adds to totalValue, whether or not an item matches it.
    for (; !lines->eof(); lines->moveNext()) {
        const qint32 itemId = lines->field(0).toInt();
        const double value = lines->field(2).isNull() ? 0 : convert::toDouble(lines->field(2));
        d.totalValue += value;
        // Every item with this id is updated, not just the first.
        for (qsizetype i = 0; i < d.items.size(); ++i) {
            if (itemIds[i] != itemId)
                continue;
            ClearingReportItem &item = d.items[i];
            item.value += value;
            const QString reason = text(*lines, 1);
            // A reason is added only once per item. For example the rows "Broken", "Broken",
            // "Expired" give "Broken, Expired", with their three values summed.
            if (!item.reason.split(u", "_s).contains(reason))
                item.reason = item.reason.isEmpty() ? reason : item.reason + u", "_s + reason;
        }
    }
    lines->close();
    return d;
}

// Builds pages top to bottom with a running y in points. Each page gets the title. The first page
// then gets headings, fields and any cancel mark; later pages get a "Clearing No" line instead.
// After that comes the column heading, then item rows until the bottom limit, the totals line and,
// last, the footers once the page count is known.
ReportDocumentLayout layoutClearingReport(const ReportDesign &design, const ClearingReportData &data)
{
    ReportDocumentLayout out;
    // A landscape design swaps width and height here, so the stored size and every later
    // coordinate are already in the page's final orientation.
    QSizeF size = design.pageSize.size(QPageSize::Point);
    if (design.orientation == QPageLayout::Landscape)
        size.transpose();
    out.pageSizePt = size;
    out.fontFamily = design.fontFamily;
    out.fontSize = design.fontSize;

    // Example with the defaults: 15 mm is 15 × 72 / 25.4 ≈ 42.52 pt, so on A4 portrait (595.28 ×
    // 841.89 pt) the usable width is about 510.24 pt.
    const double margin = design.marginMm * 72.0 / 25.4;
    const double left = margin;
    const double width = size.width() - 2 * margin;
    // With font size 9 a row is 14.4 pt.
    const double row = design.fontSize * 1.6;
    // Keeps space for every footer line, the page-number line and one spare row. Example: 2
    // footers plus a page number at 14.4 pt per row give (2 + 1) × 14.4 + 14.4 = 57.6 pt.
    const double bottomReserve = (design.footers.size() + (design.pageNumber.isEmpty() ? 0 : 1)) * row + row;
    const double bottom = size.height() - margin - bottomReserve;

    // parse guarantees at least one column of width 1 or more, so totalWidth is never zero.
    int totalWidth = 0;
    for (const ReportColumn &c : design.columns)
        totalWidth += c.width;
    QList<double> xs;
    QList<double> ws;
    double x = left;
    for (const ReportColumn &c : design.columns) {
        // Relative widths share the usable width. Columns 5, 20 and 45 total 70, so the first gets
        // 510.24 × 5 / 70 ≈ 36.45 pt.
        const double w = width * c.width / totalWidth;
        xs.append(x);
        ws.append(w);
        x += w;
    }
    // Inner gap in points on each side of a cell's text.
    const double pad = 2;

    QList<ReportPage> pages;
    double y = 0;
    auto textAt = [](ReportPage &page, const QRectF &box, const QString &t, int flags, bool bold = false,
                     bool large = false, bool red = false) {
        page.texts.append({box, t, flags, bold, large, red});
    };
    // Draws a rule, the bold column headings and a second rule, and moves y down by one row; it is
    // called at the end of every newPage.
    auto columnHeading = [&](ReportPage &page) {
        page.lines.append(QLineF(left, y, left + width, y));
        for (int i = 0; i < design.columns.size(); ++i) {
            const ReportColumn &c = design.columns[i];
            textAt(page, QRectF(xs[i] + pad, y, ws[i] - 2 * pad, row),
                   c.heading, (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, true);
        }
        y += row;
        page.lines.append(QLineF(left, y, left + width, y));
    };
    // Appends a page and resets y to the top margin. The returned reference is to the list's last
    // element, so callers take its address right away and replace it after each new page.
    auto newPage = [&]() -> ReportPage & {
        pages.append(ReportPage());
        ReportPage &page = pages.last();
        y = margin;
        const bool first = pages.size() == 1;
        if (!design.title.isEmpty()) {
            textAt(page, QRectF(left, y, width, row * 1.6), expand(design.title, data, 0, 0), Qt::AlignCenter, true, true);
            y += row * 1.6;
        }
        if (first) {
            for (int i = 0; i < design.headings.size(); ++i) {
                const QString t = expand(design.headings[i], data, 0, 0).trimmed();
                // A heading that expands to nothing or to "-" is skipped without taking space. The
                // first heading in the design is the bold one, even if it is skipped.
                if (t.isEmpty() || t == u"-")
                    continue;
                textAt(page, QRectF(left, y, width, row), t, Qt::AlignCenter, i == 0);
                y += row;
            }
            y += row * 0.5;
            for (const auto &[label, value] : design.fields) {
                // Labels get a fixed 90 pt box, with values starting right after it.
                textAt(page, QRectF(left, y, 90, row), label + u':', Qt::AlignLeft | Qt::AlignVCenter, true);
                textAt(page, QRectF(left + 90, y, width - 90, row), expand(value, data, 0, 0),
                       Qt::AlignLeft | Qt::AlignVCenter);
                y += row;
            }
            if (data.cancelled) {
                y += row * 0.3;
                textAt(page, QRectF(left, y, width, row * 1.6), u"CANCELLED"_s, Qt::AlignLeft | Qt::AlignVCenter,
                       true, true, true);
                y += row * 1.6;
                textAt(page, QRectF(left, y, width, row), u"Reason: "_s + data.cancelReason,
                       Qt::AlignLeft | Qt::AlignVCenter, true, false, true);
                y += row;
            }
            y += row * 0.5;
        } else {
            textAt(page, QRectF(left, y, width, row), u"Clearing No: "_s + data.clearingNo
                                                          + (data.cancelled ? u"  (CANCELLED)"_s : QString()),
                   Qt::AlignCenter, true, false, data.cancelled);
            y += row * 1.5;
        }
        columnHeading(page);
        return page;
    };

    ReportPage *page = &newPage();
    int serial = 0;
    double damaged = 0;
    double cleared = 0;
    for (const ClearingReportItem &item : data.items) {
        // Breaks before a row that would cross the bottom limit, so each row is whole on one page.
        if (y + row > bottom)
            page = &newPage();
        // Counts only printed items, so the serial continues across pages.
        ++serial;
        for (int i = 0; i < design.columns.size(); ++i) {
            const ReportColumn &c = design.columns[i];
            textAt(*page, QRectF(xs[i] + pad, y, ws[i] - 2 * pad, row), itemText(item, c.source, serial),
                   (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        damaged += item.damaged;
        cleared += item.cleared;
        y += row;
    }
    if (data.items.isEmpty()) {
        textAt(*page, QRectF(left, y, width, row), u"No items."_s, Qt::AlignLeft | Qt::AlignVCenter);
        y += row;
    }
    if (!design.totals.isEmpty()) {
        // The totals line needs a rule, a 0.2-row gap and one row, so it moves to a new page when
        // those no longer fit.
        if (y + row * 1.2 > bottom)
            page = &newPage();
        page->lines.append(QLineF(left, y, left + width, y));
        y += row * 0.2;
        // Remembers the first quantity or value column, so the label can end just before it.
        int firstQuantity = -1;
        for (int i = 0; i < design.columns.size(); ++i) {
            const ReportColumn &c = design.columns[i];
            if (c.source != u"damaged" && c.source != u"cleared" && c.source != u"value")
                continue;
            if (firstQuantity < 0)
                firstQuantity = i;
            // The value total is data.totalValue, the sum of every line row, rather than a sum of
            // the printed rows. The quantity totals are summed from the printed items above.
            const QString total = c.source == u"value" ? convert::formatNumber(data.totalValue, u"0.00"_s)
                                                        : convert::formatNumber(c.source == u"damaged" ? damaged : cleared, u"0.000"_s);
            textAt(*page, QRectF(xs[i] + pad, y, ws[i] - 2 * pad, row), total,
                   (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, true);
        }
        // With no quantity or value column, the label spans the full width and is right-aligned at
        // its end.
        const double labelEnd = firstQuantity >= 0 ? xs[firstQuantity] : left + width;
        textAt(*page, QRectF(left, y, labelEnd - left - pad, row), design.totals + u':',
               Qt::AlignRight | Qt::AlignVCenter, true);
        y += row;
    }

    // Footers are added only after layout, because {pages} needs the final count.
    const int count = int(pages.size());
    for (int p = 0; p < count; ++p) {
        // Footers start one row below the bottom limit, leaving the spare row of bottomReserve as
        // a gap.
        double fy = size.height() - margin - bottomReserve + row;
        for (const QString &footer : design.footers) {
            textAt(pages[p], QRectF(left, fy, width, row), expand(footer, data, p + 1, count),
                   Qt::AlignLeft | Qt::AlignVCenter);
            fy += row;
        }
        if (!design.pageNumber.isEmpty())
            textAt(pages[p], QRectF(left, fy, width, row), expand(design.pageNumber, data, p + 1, count),
                   Qt::AlignRight | Qt::AlignVCenter);
    }
    out.pages = std::move(pages);
    return out;
}

// Uses three fonts, all set by pixel size: the body at the design size, bold at the same size, and
// large bold at 1.5 times. At 72 units per inch, as writeReportPdf sets, a pixel is a point. Lines
// are drawn first, then texts in layout order. The painter's state is restored afterwards, so
// callers can paint several pages with one painter.
void paintReportPage(QPainter &painter, const ReportDocumentLayout &layout, int pageIndex)
{
    const ReportPage &page = layout.pages.at(pageIndex);
    QFont body(layout.fontFamily);
    // Rounded and kept at 1 or more, since a pixel size must be a positive whole number.
    body.setPixelSize(std::max(1, int(std::lround(layout.fontSize))));
    QFont bold = body;
    bold.setBold(true);
    QFont large = bold;
    large.setPixelSize(std::max(1, int(std::lround(layout.fontSize * 1.5))));
    painter.save();
    painter.setPen(QPen(Qt::black, 0.5));
    for (const QLineF &line : page.lines)
        painter.drawLine(line);
    for (const ReportText &t : page.texts) {
        painter.setFont(t.large ? large : t.bold ? bold : body);
        painter.setPen(t.red ? QColor(200, 0, 0) : QColor(Qt::black));
        // A text wider than its box is elided, never cut at whichever end its direction
        // puts first (a long right-to-left name lost its beginning).
        const QFontMetricsF metrics(painter.font(), painter.device());
        // Wrapping texts are left to drawText, which breaks them into lines instead of eliding.
        const bool wraps = (t.flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere)) != 0;
        const QString shown = !wraps && metrics.horizontalAdvance(t.text) > t.box.width()
                                  ? metrics.elidedText(t.text, Qt::ElideRight, t.box.width())
                                  : t.text;
        painter.drawText(t.box, t.flags, shown);
    }
    painter.restore();
}

// Resolution 72 makes one device unit a point, matching the layout's coordinates. The page is
// declared portrait with the layout's already-oriented size and zero margins, so (0, 0) is the
// page's top left.
void writeReportPdf(const ReportDocumentLayout &layout, const QString &path, const QString &title)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setTitle(title);
    writer.setCreator(u"Damage Clearing for Shop"_s);
    writer.setPageLayout(QPageLayout(QPageSize(layout.pageSizePt, QPageSize::Point), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    // Raised with error number 75 when the file cannot be opened for writing.
    if (!painter.begin(&writer))
        throw ModuleError(75, EngineSource, u"The PDF file %1 cannot be written."_s.arg(QDir::toNativeSeparators(path)));
    for (int i = 0; i < layout.pages.size(); ++i) {
        // The writer starts on its first page, so a new page is needed only before the second and
        // later ones.
        if (i > 0)
            writer.newPage();
        paintReportPage(painter, layout, i);
    }
    // end finishes the file; a failure here is also raised as 75.
    if (!painter.end())
        throw ModuleError(75, EngineSource, u"The PDF file %1 cannot be written."_s.arg(QDir::toNativeSeparators(path)));
}

} // namespace dmgclr
