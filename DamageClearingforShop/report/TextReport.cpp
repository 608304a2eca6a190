/*
 * Builds the damage clearing text report for a character printer, a port or a screen file.
 * PrintBill reads the print settings, counts and then reads the clearing's items inside one read
 * transaction, and lays out the pages line by line: HeaderPrint's heading on the first page, the
 * column heading on every page, one line per item, separators and FooterPrint's footer as the
 * settings ask, form feeds between pages, then the grand totals and the last footer. Every line
 * goes through writeLine into m_pending; flush encodes it into m_buffer, and nothing reaches the
 * output until m_complete is set at the very end. HeaderPrint and FooterPrint log their own errors
 * and return, so a failure in them does not stop PrintBill.
 */
#include "report/TextReport.h"

#include "report/ClearingReportSource.h"

#include "services/ModuleContext.h"
#include "base/ComponentRegistry.h"
#include "base/Convert.h"
#include "base/DecimalDigits.h"
#include "base/ModuleConstants.h"
#include "base/ModuleError.h"
#include "base/MsgBox.h"
#include "report/PrintSettings.h"
#include "report/ReportOutput.h"
#include "database/Database.h"
#include "services/ReportError.h"
#include "services/clsCoreDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <cmath>
#include <optional>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

const QString WindowName = u"FrmMaster"_s;
const QString Title = u"Damage Clearing For Shop"_s;

// Left$ of the runtime: a negative length raises 5. The length counts characters, so a
// character beyond 16 bits (a surrogate pair) is kept whole or dropped whole, never halved.
QString leftText(const QString &s, int n)
{
    // Counts characters: for "a", a character beyond 16 bits and "b", n = 2 takes three UTF-16
    // units, keeping the pair whole.
    if (n < 0)
        throw ModuleError(ErrorNumber::InvalidProcedureCall, ClassNamePrefix, u"Invalid procedure call or argument"_s);
    qsizetype units = 0;
    for (int taken = 0; taken < n && units < s.size(); ++taken)
        units += (s[units].isHighSurrogate() && units + 1 < s.size() && s[units + 1].isLowSurrogate()) ? 2 : 1;
    return s.left(units);
}

// A line break of any kind (CR LF, CR or LF) as one blank: a stored line break never
// takes an item onto a second line of the page.
QString lineBreaksAsBlank(QString s)
{
    // CR LF is replaced first, so it becomes one blank rather than two.
    s.replace(u"\r\n"_s, u" "_s);
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

QString withoutLineBreaks(QString s, const QString &replacement)
{
    // Unlike lineBreaksAsBlank, a lone CR or LF stays; printable later turns it into a blank on
    // its way to the printer.
    return s.replace(u"\r\n"_s, replacement);
}

// A line as it goes to the printer: control characters that came with the data (an escape
// sequence or a form feed pasted into the remarks) become blanks, so that only the report's
// own codes reach the printer: a line that is a form feed, and the wide-print codes (14, 15)
// that open the company's name.
QString printable(const QString &line)
{
    if (line.size() == 1 && line[0] == QChar(12))
        return line;
    QString out = line;
    // Only a leading 14, 15 pair (the company name line that HeaderPrint writes) is the report's
    // own; the same codes anywhere else are blanked.
    const qsizetype own = out.startsWith(QString(QChar(14)) + QChar(15)) ? 2 : 0;
    for (qsizetype i = own; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        // C0 controls, DEL and the C1 range all become blanks, one for one, so the line keeps its
        // length and its columns.
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            out[i] = u' ';
    }
    return out;
}

QString text(const Recordset &rs, const char *name)
{
    return convert::toText(rs.field(QString::fromLatin1(name)));
}

// A column after the first: one blank, then the value right- or left-aligned in width - 1.
void appendRight(QString &line, const QString &value, int width)
{
    line += u' ';
    // e.g. width 10 and "12.500" (6 positions): one blank, 3 more, then the value, 10 positions in
    // all; a value longer than width - 1 is not cut and pushes later columns right.
    const int blanks = width - 1 - reportPositions(value);
    if (blanks > 0)
        line.append(QString(blanks, u' '));
    line += value;
}

void appendLeft(QString &line, const QString &value, int width)
{
    // Left-aligned values are cut to width - 1 characters, so they never push later columns.
    const QString cut = leftText(value, width - 1);
    line += u' ';
    line += cut;
    const int blanks = width - 1 - reportPositions(cut);
    if (blanks > 0)
        line.append(QString(blanks, u' '));
}

clsCoreDb &coreDb()
{
    ModuleContext &context = moduleContext();
    // Created once and kept in the module context with the context's connection, so PrintBill and
    // HeaderPrint reuse one object.
    if (!context.objCoreDb) {
        context.objCoreDb = createObject<clsCoreDb>(ProgId::CoreDb);
        context.objCoreDb->adocon = context.adocon;
    }
    return *context.objCoreDb;
}

// The index of a field of the result (names without regard to case).
int fieldIndex(const Recordset &rs, const QString &name)
{
    for (int i = 0; i < rs.fieldCount(); ++i)
        if (rs.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    rs.field(name);   // raises the layer's "item not found"
    return -1;
}

double number(const Recordset &rs, int index)
{
    const QVariant v = rs.field(index);
    // A null quantity or rate counts as 0, both in its line and in the totals.
    return v.isNull() ? 0.0 : convert::toDouble(v);
}

} // namespace

QString fixedDecimals(double value, int decimals)
{
    // Infinities, NaN and values of 1e15 or more go to the runtime formatter; any decimals other
    // than 2 get the three-decimal pattern there.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15)
        return convert::formatNumber(value, decimals == 2 ? u"0.00"_s : u"0.000"_s);
    // The module's one rounding: 15 significant digits, then half away from zero.
    return QString::fromStdString(decimal::fixedText(value, decimals));
}

int reportPositions(const QString &s)
{
    int n = 0;
    // A low surrogate after a high one is the second half of one character and adds no position.
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!(s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate()))
            ++n;
    return n;
}

QString fnSpaces(int n)
{
    return n < 1 ? QString() : QString(n, u' ');
}

QString fnCenterText(const QString &s, int width)
{
    const int half = int(std::floor(width / 2.0));
    // e.g. width 40 and "Thanks": 20 - 3 = 17 blanks before it; the text is measured trimmed but
    // prefixed as given, and one too wide to need padding comes back unchanged.
    const int k = half - int(std::floor(reportPositions(convert::trimBlanks(s)) / 2.0));
    return k < 1 ? s : fnSpaces(k) + s;
}

QString separatorLine(int pageWidth, int gap)
{
    // n dashes, each after gap blanks except the first: width 80 and gap 1 give n = 40, a dash
    // then 39 blank-dash pairs, 79 positions; gap 2 gives 80 / 3 = 26.67, rounded to 27.
    const int n = int(convert::roundHalfEven(double(pageWidth) / double(gap + 1)));
    if (n <= 1)
        return {};
    QString line = u"-"_s;
    line.reserve(n * (gap + 1));
    const QString group = fnSpaces(gap) + u'-';
    for (int i = 1; i < n; ++i)
        line += group;
    return line;
}

// FooterPrint reads the signature's date and time through m_clock, which by default gives the
// current local time.
TextReport::TextReport() : m_clock([] { return QDateTime::currentDateTime(); }) {}

TextReport::~TextReport() = default;

QString TextReport::resolvePortPath(const QString &port)
{
    QString path = QDir::fromNativeSeparators(port);
    // A name that exists is used as given; only a missing one is matched, part by part, against
    // the entries on disk without regard to case.
    if (QFileInfo::exists(path))
        return path;
    // A relative port is taken from the application folder, not the working directory.
    QDir dir(QDir::isAbsolutePath(path) ? QDir::rootPath() : moduleContext().applicationFolder);
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString name = parts[i];
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            // e.g. port "lpt1" beside an entry "LPT1" resolves to "LPT1"; a part with no match is
            // kept as typed, and the open that follows reports what is missing.
            if (entry.compare(name, Qt::CaseInsensitive) == 0) {
                name = entry;
                break;
            }
        }
        if (i + 1 == parts.size())
            return dir.filePath(name);
        dir.setPath(dir.filePath(name));
    }
    return dir.path();
}

void TextReport::writeLine(const QString &line)
{
    m_pending += printable(line);
    m_pending += u"\r\n";
    // The text is encoded in chunks of about 128 Ki characters, but the bytes still wait in
    // m_buffer until the report is complete.
    if (m_pending.size() >= 128 * 1024)
        flush();
}

void TextReport::flush()
{
    // A flush before PrintBill has chosen a code page encodes with the system's code page.
    if (!m_encoder)
        m_encoder = std::make_unique<QStringEncoder>(QStringConverter::System);
    if (!m_pending.isEmpty()) {
        m_buffer += (*m_encoder)(m_pending);
        m_pending.clear();
    }
    // Held until the report is complete: a report that fails half-way sends nothing.
    if (!m_out || m_buffer.isEmpty() || !m_complete)
        return;
    const qint64 written = m_out->write(m_buffer);
    const qint64 size = m_buffer.size();
    m_buffer.clear();
    // A short write count raises 57 with the output's own error text.
    if (written != size)
        throw ModuleError(57, ClassNamePrefix, u"Device I/O error: "_s + m_out->errorString());
}

QString TextReport::columnLine(const QString &serial, const QString &code, const QString &desc,
                               const QString &damaged, const QString &cleared, const QString &unit,
                               const QString &cost, const QString &total) const
{
    QString line;
    line.reserve(intPageWidth + 16);
    // The serial is right-aligned in intSlNoWidth with no blank before it; every later column puts
    // its own leading blank inside its width.
    line += fnSpaces(intSlNoWidth - reportPositions(serial));
    line += serial;
    // The item code column is 15 wide, the same 15 that PrintBill takes from the description
    // width.
    if (m_showItemCode == 1)
        appendLeft(line, code, 15);
    appendLeft(line, desc, intDescWidth);
    appendRight(line, damaged, intQtyWidth);
    appendRight(line, cleared, intQtyWidth);
    appendRight(line, unit, intUnitWidth);
    if (m_showCost == 1) {
        appendRight(line, cost, intRateWidth);
        appendRight(line, total, intAmountWidth);
    }
    return line;
}

int TextReport::footerLineCount()
{
    Connection &con = moduleContext().connection();
    // Counts the same rows FooterPrint prints: this shop's messages of transtype 'POSPO'.
    auto rs = con.open(u"select count(*) from ashopprintmessages where shopid = "_s
                           + QString::number(moduleContext().intShopID) + u" and transtype = 'POSPO'"_s,
                       CursorType::ForwardOnly, LockType::ReadOnly);
    const int messages = rs->eof() ? 0 : convert::toInt32(rs->field(0));
    rs->close();
    // The messages, the blank line and the signature line.
    return messages + 2;
}

bool TextReport::PrintBill(qint32 prnpoNo, const QString &screenFile)
{
    ModuleContext &context = moduleContext();
    // Clears what an earlier call may have left, since one object can print more than once.
    m_buffer.clear();
    m_pending.clear();
    m_out.reset();
    m_complete = false;
    m_destination.clear();
    try {
        // 1. Settings, in their order, then the derived widths.
        strSettingsFile = printSettingsFile();
        const QString &f = strSettingsFile;
        strPort = settingText(u"port"_s, f);
        // A strict setting that is not a whole 16-bit number raises 13, which ends the report in
        // the catch below before any output is opened.
        intPageLines = settingStrict(u"internalprintnoofrecords"_s, f);
        const int pageLength = intPageLines;
        intPageWidth = settingStrict(u"pagewidth"_s, f);
        intSlNoWidth = settingStrict(u"SlNo"_s, f);
        intQtyWidth = settingStrict(u"Qty"_s, f);
        intUnitWidth = settingStrict(u"Unit"_s, f);
        intRateWidth = settingStrict(u"Rate"_s, f);
        intAmountWidth = settingStrict(u"Amount"_s, f);
        // These three go through settingStrict only, so a missing or malformed value fails the
        // report as a bad width does; their values are not kept.
        settingStrict(u"ExtraLine"_s, f);
        settingStrict(u"EndPage"_s, f);
        settingStrict(u"Seperator"_s, f);
        const int HT = settingStrict(u"printheadertopline"_s, f);
        const int HB = settingStrict(u"printheaderbottomline"_s, f);
        const int DB = settingStrict(u"printdetailbottomline"_s, f);
        const int gap = settingStrict(u"spaceinlinecode"_s, f);
        const int FE = settingStrict(u"printfooterineachpage"_s, f);
        m_showCost = settingLenient(u"showcostintrans"_s, f);
        m_showItemCode = settingLenient(u"showitemcodeinprint"_s, f);
        const int order = settingLenient(u"printinsavedorder"_s, f);
        const int showTotals = settingLenient(u"showtotalqty"_s, f);
        const QString codePage = convert::trimBlanks(settingOptional(u"codepage"_s, f));

        const int codeWidth = m_showItemCode != 0 ? 15 : 0;
        // e.g. page width 80, SlNo 5, Qty 10, item code shown, Unit 6: 80 - 5 - 20 - 15 - 6 = 34;
        // with cost, Rate 10 and Amount 12 leave 12.
        int descWidth = intPageWidth - intSlNoWidth - 2 * intQtyWidth - codeWidth - intUnitWidth;
        if (m_showCost == 1)
            descWidth -= intRateWidth + intAmountWidth;
        intDescWidth = convert::toInt16(descWidth);
        // Two lines held back on the last page for the grand total line and the blank line after
        // it.
        const int TR = (m_showCost == 1 || showTotals == 1) ? 2 : 0;
        QString orderClause;
        // 1 keeps the order the items were saved in, 2 sorts by description, any other value adds
        // no order clause.
        if (order == 1)
            orderClause = u" order by dcdclearingid, dcditemid"_s;
        else if (order == 2)
            orderClause = u" order by v.itemdescription"_s;
        strSeparatorLine = separatorLine(intPageWidth, gap);

        m_encoder = codePage.isEmpty() ? std::make_unique<QStringEncoder>(QStringConverter::System)
                                       : std::make_unique<QStringEncoder>(codePage.toLatin1().constData());
        if (!m_encoder->isValid())
            throw ModuleError(ErrorNumber::InvalidProcedureCall, ClassNamePrefix,
                              u"The code page \""_s + codePage + u"\" of the print settings is not known."_s);

        // 2. The detail query.
        const QString sql = clearingReportItemsQuery(prnpoNo, context.intShopID, QString());
        // One read transaction for the whole report: every lookup reads the same state of
        // the database, and the engine takes its read lock once instead of once a lookup.
        TransactionGuard snapshot(context.connection());
        // The rows are counted first (the pages are laid out by what is left), then read once,
        // front to back, each printed as it is read: the report holds no more than a line.
        int rowCount = 0;
        {
            auto counted = context.connection().open(clearingReportItemCountQuery(prnpoNo, context.intShopID),
                                                     CursorType::ForwardOnly, LockType::ReadOnly);
            // An empty count result counts as no rows.
            rowCount = counted->eof() ? 0 : convert::toInt32(counted->field(0));
        }
        auto rs = context.connection().open(sql + orderClause, CursorType::ForwardOnly, LockType::ReadOnly);

        // 3. The output, emptied.
        // (A file is written beside its name and renamed in when complete.)
        if (!screenFile.isEmpty()) {
            // A screen file replaces a link at its name; a port, resolved without regard to case,
            // follows one.
            m_out = openReportOutput(screenFile, LinkAtName::Replace);
        } else if (m_portOpener) {
            // A port opener, when set, opens the port from the setting's text as it stands,
            // unresolved.
            m_out = m_portOpener(strPort);
        } else {
            if (strPort.isEmpty())
                throw ModuleError(75, ClassNamePrefix, u"Path/File access error: the port setting names no file or device."_s);
            m_out = openReportOutput(resolvePortPath(strPort), LinkAtName::Follow);
        }

        // 4. The first row: a clearing without items fails here.
        rs->moveFirst();
        if (rs->eof())
            throw ModuleError(ErrorNumber::NoCurrentRecord, ClassNamePrefix,
                              u"Either BOF or EOF is True, or the current record has been deleted."_s);
        int serial = 1;

        // 5, 6. The heading block and what is left of the first page.
        HeaderPrint(prnpoNo);
        // Lines left for items on the first page: e.g. 60 lines, a 12-line heading and all three
        // separators on give 60 - 12 - 1 - 1 - 1 - 1 = 44, the last 1 being the column heading.
        int pageLines = intPageLines - intHeaderLines - DB - HB - HT - 1;
        if (pageLines < 1)
            pageLines = 1;

        // A footer on every page needs its own lines: the shop's messages, the blank line
        // and the signature (2 when there are no messages).
        const int footerLines = FE == 1 ? footerLineCount() : 2;

        const QString heading = columnLine(u"Sl.No"_s, u"Item Code"_s, u"Item Description"_s, u"Damag Qty"_s,
                                           u"Clerd Qty"_s, u"Unit"_s, u"Cost Pr"_s, u"Total Cost"_s);
        double totalDamaged = 0;
        double totalCleared = 0;
        double totalCost = 0;
        int remaining = rowCount;
        int lineNo = 1;
        // The core database object is needed only for costs, so it is not created otherwise.
        clsCoreDb *db = m_showCost == 1 ? &coreDb() : nullptr;
        // Field positions are looked up once by name, so each row reads by index and a missing
        // column fails before the first line.
        const int fCode = fieldIndex(*rs, u"itemcode"_s);
        const int fDescription = fieldIndex(*rs, u"itemdescription"_s);
        const int fDamaged = fieldIndex(*rs, u"beforeverify"_s);
        const int fCleared = fieldIndex(*rs, u"afterverify"_s);
        const int fUnit = fieldIndex(*rs, u"UnitCode"_s);
        const int fRate = fieldIndex(*rs, u"itemrate"_s);
        const QString shopCondition = u"shopid="_s + QString::number(context.intShopID);
        std::optional<QVariant> shopPercent;

        // 8. Page after page.
        while (!rs->eof()) {
            if (lineNo == 1) {
                // At the top of each page pageLines becomes the number of items the page holds;
                // when the rest fit together with the footer and the totals, this is the last
                // page.
                if (pageLines - footerLines - TR >= remaining) {
                    pageLines = pageLines - footerLines - TR;
                } else if (FE == 1) {
                    pageLines = pageLines - footerLines;
                    // e.g. 40 items left and 44 - 5 = 39 lines: 39 >= 39, so this page holds 39
                    // and the last item goes with the totals and footer onto the next; otherwise
                    // the page is filled to its length less its footer.
                    if (pageLines >= remaining - 1)
                        pageLines = remaining - 1;
                    else
                        pageLines = pageLength - footerLines - HT - DB - HB - intHeaderLines - 1;
                } else {
                    // When the page without footers could hold everything left, it holds one item
                    // fewer, so the last item carries on with the totals.
                    const int fit = pageLength - HT - DB - HB - intHeaderLines - 1;
                    pageLines = fit >= remaining ? remaining - 1 : fit;
                }
                if (HT == 1)
                    writeLine(strSeparatorLine);
                writeLine(heading);
                if (HB == 1)
                    writeLine(strSeparatorLine);
            }

            const double damaged = number(*rs, fDamaged);
            const double cleared = number(*rs, fCleared);
            QString costText;
            QString totalText;
            if (m_showCost == 1) {
                // The shop's percentage, read at the first item: the report reads one state of
                // the database throughout, so every later item would read the same.
                if (!shopPercent) {
                    db->strTableName = u"ashops"_s;
                    // The table name is set before the lookup because HeaderPrint points the same
                    // shared object at acompanymaster.
                    shopPercent = db->fnreturnfield(u"RevisedCostPricePercent"_s, shopCondition);
                }
                const QVariant &percent = *shopPercent;
                // The rate raised by the shop's percentage: rate 10.00 and 15 give 11.50; a null
                // percentage adds nothing, and the line total is cost times the cleared quantity.
                const double cost = number(*rs, fRate) * (1 + (percent.isNull() ? 0.0 : convert::toDouble(percent)) / 100);
                costText = fixedDecimals(cost, 2);
                totalText = fixedDecimals(cost * cleared, 2);
                totalCost += cost * cleared;
            }
            // Code, description and unit lose their line breaks so that each item keeps to one
            // line.
            writeLine(columnLine(QString::number(serial), lineBreaksAsBlank(rs->fieldText(fCode)),
                                 lineBreaksAsBlank(rs->fieldText(fDescription)), fixedDecimals(damaged, 3),
                                 fixedDecimals(cleared, 3), lineBreaksAsBlank(rs->fieldText(fUnit)), costText,
                                 totalText));
            totalDamaged += damaged;
            totalCleared += cleared;

            --remaining;
            ++serial;
            rs->moveNext();
            // A page that ends with items still to come gets its bottom separator and, with FE,
            // its footer; the last page gets its own after the loop.
            if (!rs->eof() && lineNo == pageLines) {
                if (DB == 1)
                    writeLine(strSeparatorLine);
                if (FE == 1) {
                    // Moves the lines waiting in m_pending into the encoded buffer before
                    // FooterPrint adds its own.
                    flush();
                    FooterPrint();
                }
            }
            // lineNo does not advance after the last item, so the last page is not closed with a
            // form feed.
            if (!rs->eof())
                ++lineNo;
            if (lineNo > pageLines && remaining >= 1) {
                lineNo = 1;
                // Later pages carry no heading block, so they hold the page length less the
                // separators and the column heading.
                intHeaderLines = 0;
                pageLines = pageLength - HT - DB - HB - 1;
                // A line holding only a form feed starts the next page; printable lets it through
                // unchanged.
                writeLine(QString(QChar(12)));
            }
        }
        // Clamped into 16 bits, the range of the member it is stored in.
        intPageLines = convert::toInt16(std::clamp(pageLines, -32768, 32767));

        // 9. The foot of the report.
        if (DB == 1)
            writeLine(strSeparatorLine);
        const QString fb = fixedDecimals(totalDamaged, 3);
        const QString fa = fixedDecimals(totalCleared, 3);
        const QString fc = fixedDecimals(totalCost, 2);
        // The label ends where the description column ends: after the item-code column only
        // when that column is printed.
        const int labelEnd = intSlNoWidth + (m_showItemCode == 1 ? 15 : 0) + intDescWidth;
        // "Grand Total:  " takes 14 positions and so ends where the description column ends: SlNo
        // 5, code 15 and description 34 give 40 blanks before it.
        const QString label = fnSpaces(labelEnd - 14) + u"Grand Total:  "_s;
        // Each quantity total is right-aligned in a quantity width, so it stands under its column.
        const QString quantities = fnSpaces(intQtyWidth - reportPositions(fb)) + fb + fnSpaces(intQtyWidth - reportPositions(fa)) + fa;
        if (m_showCost == 1 && showTotals != 1) {
            // Without quantity totals only the cost total is printed, ending at the page width,
            // since "Grand Total:" takes 12 positions.
            writeLine(fnSpaces(intPageWidth - 12 - int(fc.size())) + u"Grand Total:"_s + fc);
            writeLine(QString());
        } else if (m_showCost == 1) {
            // The cost total is right-aligned across the unit, rate and amount widths, ending
            // under the amount column.
            writeLine(label + quantities + fnSpaces(intUnitWidth + intRateWidth + intAmountWidth - int(fc.size())) + fc);
            writeLine(QString());
        } else if (showTotals == 1) {
            writeLine(label + quantities);
            writeLine(QString());
        }
        flush();
        FooterPrint();
        // A second flush picks up the lines of the final footer.
        flush();
        rs->close();
        // The read transaction ends before anything is sent.
        snapshot.commit();
        // The report is complete: now it goes out, every write and the close checked.
        m_complete = true;
        // With m_complete set, this flush sends the whole buffer in one write.
        flush();
        // An output from the port opener need not be a ReportOutput; such an output is only
        // closed.
        if (auto *output = dynamic_cast<ReportOutput *>(m_out.get())) {
            m_destination = output->destination();
            output->commit();
        } else {
            m_destination = strPort;
            m_out->close();
        }
        m_out.reset();
        return true;
    } catch (...) {
        // Taken first, while the caught exception is still the current one, before the cleanup
        // below runs.
        const ModuleError error = currentError();
        // Nothing partial is left: the unfinished report is dropped, and an earlier screen
        // report is removed so that it is not shown as if it were this one.
        if (auto *output = dynamic_cast<ReportOutput *>(m_out.get()))
            output->discard();
        else if (m_out)
            m_out->close();
        if (!screenFile.isEmpty())
            QFile::remove(screenFile);
        m_out.reset();
        m_buffer.clear();
        m_pending.clear();
        m_destination.clear();
        fnReportError(WindowName, u"PrintBill "_s, error);
        // Told, after the log: the user must not look for a report that does not exist.
        MsgBox(u"The report was not printed: "_s + error.description().trimmed()
                   + u" Nothing was written; correct it and print again."_s,
               vbInformation, moduleContext().strMsgboxCaption);
        return false;
    }
}

void TextReport::HeaderPrint(qint32 clearingId)
{
    ModuleContext &context = moduleContext();
    try {
        // Counts the heading's lines for PrintBill's page arithmetic; reset here even when the
        // heading stops early.
        intHeaderLines = 0;
        const QString &f = strSettingsFile;
        const int L = settingStrict(u"headerleftmargin"_s, f);
        const int afterHeader = settingStrict(u"linesafterheader"_s, f);
        const int afterAddress = settingStrict(u"linesafteraddress"_s, f);
        const int H = settingLenient(u"totalheadcount"_s, f);
        const int titleAbove = settingLenient(u"printtransnameabove"_s, f);

        Connection &con = context.connection();
        const QString shop = QString::number(context.intShopID);
        auto clearing = openClearingReportHeader(con, clearingId, context.intShopID);
        auto shopRow = con.open(u"select shopname, address, CityName, CountryName, telephoneno, faxno"_s
                                    u" from ashops s, acountrymaster co, acity  ci where s.countryid = co.countryid and "_s
                                    u" ci.cityid = s.cityid and s.shopid="_s + shop,
                                CursorType::Keyset, LockType::ReadOnly);
        // Without the shop's row no heading is printed and intHeaderLines stays 0.
        if (shopRow->eof())
            return;

        const QString margin = fnSpaces(L);
        // The heading never grows past H lines (H of 1 or more).
        auto full = [&] { return H >= 1 && intHeaderLines >= H; };
        auto put = [&](const QString &line) {
            writeLine(line);
            ++intHeaderLines;
        };

        // Blank lines before everything else, read with the raw conversion.
        const int skip = settingRaw(u"linetoskipfirst"_s, f);
        for (int i = 1; i <= skip; ++i) {
            if (full())
                return;
            put(QString());
        }
        if (titleAbove == 1) {
            if (full())
                return;
            // The title centred in a line of the page's width; on a page narrower than the
            // title it starts at the first position and is cut at the page's end.
            const int p = std::max(1, int(convert::roundHalfEven((intPageWidth - 24) / 2.0)));
            QString line = fnSpaces(intPageWidth);
            for (int i = 0; i < Title.size() && p - 1 + i < line.size(); ++i)
                line[p - 1 + i] = Title[i];
            put(line);
        }
        const int companyName = settingRaw(u"PrintCompanyName"_s, f);
        if (companyName == 1) {
            if (full())
                return;
            clsCoreDb &db = coreDb();
            db.strTableName = u"acompanymaster"_s;
            // The wide-print codes 14 and 15 open the company name; printable keeps them only
            // because they start the line.
            put(QString(QChar(14)) + QChar(15) + margin + convert::toText(db.fnreturnfield(u"name"_s)));
            for (int k = 1; k <= 3; ++k) {
                // printadd1 to printadd3 each switch on one company address line.
                if (settingRaw(u"printadd"_s + QString::number(k), f) == 1) {
                    if (full())
                        return;
                    db.strTableName = u"acompanymaster"_s;
                    put(margin + convert::toText(db.fnreturnfield(u"Address"_s + QString::number(k))));
                }
            }
        }
        if (full())
            return;
        const QString shopName = text(*shopRow, "shopname");
        put(margin + shopName);

        const QString no = text(*clearing, "dchclearingno");
        // The verification number is right-aligned in 15 positions after its label.
        const QString right = u"Verification No     : "_s + fnSpaces(15 - reportPositions(no)) + no;
        const QString address = withoutLineBreaks(text(*shopRow, "address"), u" "_s);
        if (full())
            return;
        // The blanks make margin, address and the right part fill intPageWidth, so the number ends
        // at the page's edge; an address too long for that gets no blanks.
        put(margin + address + fnSpaces(intPageWidth - reportPositions(right) - L - reportPositions(address)) + right);

        for (int i = 1; i <= afterAddress; ++i) {
            if (full())
                return;
            put(QString());
        }

        const QString left = u"Tel:"_s + text(*shopRow, "telephoneno") + u"  Fax: "_s + text(*shopRow, "faxno");
        const QString date = convert::dateText(convert::toDate(clearing->field(u"dchclearingdate"_s)));
        const QString dateRight = u"Verification Date   : "_s + fnSpaces(15 - reportPositions(date)) + date;
        if (full())
            return;
        put(margin + left + fnSpaces(intPageWidth - L - reportPositions(dateRight) - reportPositions(left)) + dateRight);

        if (full())
            return;
        put(QString());
        if (full())
            return;
        put(margin + u"Verified By :"_s + withoutLineBreaks(text(*clearing, "dchclearingdoneby"), {}));
        if (full())
            return;
        put(margin + u"Remarks     :"_s + withoutLineBreaks(text(*clearing, "dchRemarks"), {}));

        // A cancelled clearing says so, with its reason, in one more heading line.
        if (!clearing->eof() && convert::toText(clearing->field(u"dchcancelled"_s)).trimmed() == u"1"_s) {
            if (full())
                return;
            put(margin + u"CANCELLED   :"_s + withoutLineBreaks(convert::toText(clearing->field(u"dchCancelledRemarks"_s)), {}));
        }

        if (titleAbove == 0) {
            // The padding is the page width less the margin, 26 and the shop name's width;
            // fnSpaces gives none when that falls below 1.
            const QString title = fnSpaces(intPageWidth - L - 26 - reportPositions(shopName)) + u" Damage Clearing For Shop"_s;
            if (full())
                return;
            put(margin + title);
            if (full())
                return;
            put(QString());
        }
        if (afterHeader == 1) {
            // Pads the heading with blank lines to exactly H lines, so the first page's item count
            // does not depend on what the heading held; nothing happens when H is reached or not
            // positive.
            for (int i = intHeaderLines + 1; i <= H; ++i)
                put(QString());
        }
    } catch (...) {
        fnReportError(WindowName, u"HeaderPrint "_s, currentError());
    }
}

void TextReport::FooterPrint()
{
    ModuleContext &context = moduleContext();
    try {
        Connection &con = context.connection();
        const QString shop = QString::number(context.intShopID);
        auto messages = con.open(u"select * from ashopprintmessages where shopid = "_s + shop
                                     + u" and transtype = 'POSPO' order by messageid"_s,
                                 CursorType::Keyset, LockType::ReadOnly);
        // Messages come in messageid order; allignment L, R or M puts one on the left, right or
        // centre, any other value prints a blank line.
        while (!messages->eof()) {
            const QString alignment = text(*messages, "allignment");
            QString message = text(*messages, "message");
            // A message that is only a form feed prints as a blank, so it cannot break the page.
            if (message == QString(QChar(12)))
                message = u" "_s;
            if (alignment == u"L"_s)
                writeLine(message);
            else if (alignment == u"R"_s)
                writeLine(fnSpaces(intPageWidth - reportPositions(message)) + message);
            else if (alignment == u"M"_s)
                writeLine(fnCenterText(message, intPageWidth));
            else
                writeLine(QString());
            messages->moveNext();
        }
        // This blank line and the signature line are the 2 that footerLineCount adds to the
        // messages.
        writeLine(QString());
        auto user = con.open(u"select Username from Lousers where userid = "_s + QString::number(context.intUserID)
                                 + u" and shopid = "_s + shop,
                             CursorType::Keyset, LockType::ReadOnly);
        // A user with no row for this shop gets no signature line.
        if (!user->eof()) {
            // One reading of the clock serves both date and time, so the two always agree.
            const QDateTime now = m_clock();
            const QString line = text(*user, "UserName") + u" - "_s + convert::formatDate(now, u"dd/mm/yyyy"_s) + u" - "_s
                                 + convert::formatDate(now, u"HH:MM:SS"_s);
            writeLine(fnCenterText(line, intPageWidth));
        }
    } catch (...) {
        fnReportError(WindowName, u"FooterPrint"_s, currentError());
    }
}

} // namespace dmgclr
