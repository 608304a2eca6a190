#pragma once

// The plain-text report of one clearing for a character printer or the screen: the heading
// block (HeaderPrint), a column heading on every page, one line per item, rule lines, form
// feeds between pages, the grand totals and the footer block (FooterPrint). Layout and
// destination come from ShopSetting.txt, read afresh for every report.
//
// Lines end in CR LF and are written in the code page named by the optional setting
// "codepage" (the system's when absent or empty); widths are counted in characters.
//
// The routines report their own failures under the browse window's name, "FrmMaster", as
// "PrintBill ", "HeaderPrint " and "FooterPrint"; lines already written stay written.

#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;
class QStringEncoder;

namespace dmgclr {

class Recordset;

// The positions a text takes on a report line: one a character, a character beyond 16 bits
// (a surrogate pair such as an emoji) included.
int reportPositions(const QString &s);

// n blanks; the empty text when n is below 1.
QString fnSpaces(int n);
// s preceded by floor(width / 2) - floor(length of s without surrounding blanks / 2) blanks;
// s itself when that is below 1.
QString fnCenterText(const QString &s, int width);

// A number with 2 or 3 decimals as the runtime's Format "0.00" / "0.000" writes it (taken to
// 15 significant digits, then rounded half away from zero; no thousands separator).
QString fixedDecimals(double value, int decimals);

// The rule line: round(width / (gap + 1)) dashes (halves to even) with gap blanks between
// them; empty when that count is 1 or less.
QString separatorLine(int pageWidth, int gap);

// What an output the report writes to is: a file or device opened for writing (replacing
// its content). The default opener resolves the port against the application folder.
using ReportPortOpener = std::function<std::unique_ptr<QIODevice>(const QString &port)>;

class TextReport {
public:
    TextReport();
    ~TextReport();

    // --- report state (rebuilt by every PrintBill) -----------------------------------------
    QString strSettingsFile;
    qint16 intPageWidth = 0;
    qint16 intPageLines = 0;
    qint16 intHeaderLines = 0;
    QString strPort;
    qint16 intSlNoWidth = 0;
    qint16 intDescWidth = 0;
    qint16 intQtyWidth = 0;
    qint16 intUnitWidth = 0;
    qint16 intRateWidth = 0;
    qint16 intAmountWidth = 0;
    QString strSeparatorLine;

    // Writes the report of clearing prnpoNo. screenFile non-empty: the report goes to that
    // file ("To Screen"); otherwise to the port setting through the port opener. Traps its
    // failures (reported as "FrmMaster" / "PrintBill "), closes the output and returns; a
    // screen file it never opened is removed, so no earlier report is taken for this one.
    // Answers whether the report was written to its end.
    bool PrintBill(qint32 prnpoNo, const QString &screenFile = {});

    // The heading block of the first page for the clearing id (32-bit). Traps its failures.
    void HeaderPrint(qint32 clearingId);
    // The shop's print messages and the signature line. Traps its failures.
    void FooterPrint();

    // Where "To Printer" goes; the default opens the port as a file (relative names against
    // the application folder, matched without regard to case).
    void setPortOpener(ReportPortOpener opener) { m_portOpener = std::move(opener); }
    // Where the last report that was written to its end went (a file's path, a device, a
    // printer's name); empty after a failure.
    const QString &destination() const { return m_destination; }
    // The clock of the signature line (tests fix it).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The file a port names: an existing path as it is; otherwise a path relative to the
    // application folder whose existing parts are found without regard to case.
    static QString resolvePortPath(const QString &port);

private:
    void writeLine(const QString &line);
    void flush();
    int footerLineCount();
    QString columnLine(const QString &serial, const QString &code, const QString &desc, const QString &damaged,
                       const QString &cleared, const QString &unit, const QString &cost, const QString &total) const;

    std::unique_ptr<QIODevice> m_out;
    bool m_complete = false;   // the report is written to its end: the output may take it
    QString m_destination;     // where the last report went
    std::unique_ptr<QStringEncoder> m_encoder;
    QByteArray m_buffer;    // encoded, not yet written
    QString m_pending;      // lines not yet encoded
    ReportPortOpener m_portOpener;
    std::function<QDateTime()> m_clock;
    // Options of the current report.
    qint16 m_showCost = 0;
    qint16 m_showItemCode = 0;
};

} // namespace dmgclr
