// The text report file: heading, column heading, detail lines, rule lines, pages, totals and
// footer, compared with whole expected files; the settings' conversions and bad input.

#include "PrintFixture.h"

#include "report/PrintSettings.h"

#include "base/Convert.h"

#include <QStringEncoder>

#include <cmath>
#include <random>

using namespace dmgclr;
using namespace dmgclr::test;

namespace {

// Checks the damage-clearing text report against whole expected files and single expected lines
// built by small helpers. sp, rj and lj pad and cut text to fixed widths. baseHeading,
// columnHeading and detail rebuild the report's lines for given column widths, and lines splits a
// printed file on CR LF. Most tests change settings on a PrintFixture, add items and footer
// messages, print one clearing and compare lines, form-feed page breaks and totals; the _data
// slots feed rows through QFETCH. Other tests match the report's number, centring and rule
// routines against the runtime's formatting and the setting readers' conversions, and check how
// bad settings, missing items, unknown code pages and bad ports are reported.
QString sp(int n) { return QString(std::max(0, n), u' '); }
// Pads on the left to width w. Text that is already w wide or wider comes back unchanged, because
// sp turns a negative count into no blanks.
QString rj(const QString &s, int w) { return sp(w - int(s.size())) + s; }
// Cuts to w characters and then pads on the right, so the result is exactly w wide for any
// positive w: lj("abcdef", 4) gives "abcd".
QString lj(const QString &s, int w) { return s.left(w) + sp(w - int(s.left(w).size())); }

// The heading of the fixture's clearing with the base settings (margin 2, no title).
QStringList baseHeading(const QString &number = u"DC7"_s)
{
    // Each of the three top lines comes to 80. On the address line that is 8 + 35 + 22 + 15, with
    // the number right-aligned in 15, so a longer number such as DC40000 keeps the same length.
    return {u"  Main Shop"_s,
            u"  1 Road"_s + sp(80 - 37 - 2 - 6) + u"Verification No     : "_s + rj(number, 15),
            u"  Tel:111  Fax: 222"_s + sp(80 - 2 - 41 - 17) + u"Verification Date   : 15/03/2023 10:30:00"_s,
            QString(),
            u"  Verified By :Admin"_s,
            u"  Remarks     :Some remarks"_s};
}

// The footer's last line. Its date and time match a report printed with the clock fixed to
// FixedNow.
const QString Signature = sp(26) + u"Admin - 15/03/2023 - 12:00:00"_s;

// Widths 5 / desc / 10 / 10 / 6 [/ 8 / 10].
QString columnHeading(int desc, bool cost)
{
    // Every column after Sl.No starts with one separating blank, so a column of width w holds w -
    // 1 characters. With the base widths 5 + 49 + 10 + 10 + 6 the line is 80 long; with the two
    // cost columns, a description width of 31 again gives 80.
    QString line = u"Sl.No"_s + u' ' + lj(u"Item Description"_s, desc - 1) + u' ' + rj(u"Damag Qty"_s, 9) + u' '
                   + rj(u"Clerd Qty"_s, 9) + u' ' + rj(u"Unit"_s, 5);
    if (cost)
        line += u' ' + rj(u"Cost Pr"_s, 7) + u' ' + rj(u"Total Cost"_s, 9);
    return line;
}

QString detail(int n, int desc, bool cost, const QString &name = {})
{
    // A null name prints as Item n. The quantities, unit and cost pair are the values the
    // comparisons expect for every item from addItems; 16.50 is the cleared 1.500 times 11.00.
    QString line = rj(QString::number(n), 5) + u' ' + lj(name.isNull() ? u"Item %1"_s.arg(n) : name, desc - 1) + u' '
                   + rj(u"2.000"_s, 9) + u' ' + rj(u"1.500"_s, 9) + u' ' + rj(u"PCS"_s, 5);
    if (cost)
        line += u' ' + rj(u"11.00"_s, 7) + u' ' + rj(u"16.50"_s, 9);
    return line;
}

QStringList lines(const QString &file)
{
    // The report ends every line in CR LF, so splitting on it gives one entry per printed line,
    // plus an empty entry after the last break.
    QStringList out = file.split(u"\r\n"_s);
    // Dropping that empty entry keeps the indexes and last() on real lines. Blank lines inside the
    // file stay.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace

// Each private slot is one QtTest case. A slot ending in _data supplies the rows that the slot of
// the same name reads with QFETCH.
class tst_print_layout : public QObject {
    Q_OBJECT
private slots:
    void textRoutines_data();
    void textRoutines();
    void fixedDecimals_asTheRuntimeFormats_data();
    void fixedDecimals_asTheRuntimeFormats();
    void fixedDecimals_manyValues();
    void fixedDecimals_staleStackDigits();
    void ruleLine_data();
    void ruleLine();
    void wholeFile_baseWidths();
    void pages_data();
    void pages();
    void footerEveryPage_keepsThePageLength();
    void headingLimit();
    void headingLimit_titleCountsToo();
    void titlePlacement_data();
    void titlePlacement();
    void footerAlignments();
    void totals_data();
    void totals();
    void totalsUnderTheirColumns_data();
    void totalsUnderTheirColumns();
    void wideTotals_keepTotalsAndFooter();
    void order_data();
    void order();
    void largeClearingId_andCancelledMark();
    void charactersNotBytes_andCodePage();
    void wholeFile_charactersBeyond16Bits();
    void wholeFile_lineBreaksInDescriptions();
    void settingConversions_data();
    void settingConversions();
    void badInput_strictSettings_data();
    void badInput_strictSettings();
    void badInput_headingSettingMissing();
    void badInput_noItems();
    void badInput_port();
    void badInput_headingLongerThanPage();
    void port_resolvedWithoutCase();
};

void tst_print_layout::textRoutines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("centred");
    // Three characters in a width of 10 leave 7 spare positions. Half of that, 3.5, rounds to 4
    // blanks in front and none behind.
    QTest::newRow("abc in 10") << u"abc"_s << 10 << u"    abc"_s;
    // The surrounding blanks are left out of the count, so 2 characters in 10 give 4 blanks, but
    // the text is printed with its blanks.
    QTest::newRow("blanks around do not count") << u"  ab  "_s << 10 << u"    " "  ab  "_s;
    // Text wider than the width gets no blanks and is not cut.
    QTest::newRow("longer than the width") << u"abcdefghijkl"_s << 10 << u"abcdefghijkl"_s;
    QTest::newRow("as wide as the width") << u"abcdefghij"_s << 10 << u"abcdefghij"_s;
    // Five spare in 7 gives 2.5, which rounds to the even 2, unlike the 3.5 above.
    QTest::newRow("odd width") << u"ab"_s << 7 << u"  ab"_s;
}

void tst_print_layout::textRoutines()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, centred);
    QCOMPARE(fnCenterText(text, width), centred);
    // fnSpaces returns an empty string, not an error, for a count of zero or less.
    QCOMPARE(fnSpaces(3), u"   "_s);
    QCOMPARE(fnSpaces(0), QString());
    QCOMPARE(fnSpaces(-4), QString());
}

void tst_print_layout::fixedDecimals_asTheRuntimeFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("two");
    QTest::addColumn<QString>("three");
    QTest::newRow("zero") << 0.0 << u"0.00"_s << u"0.000"_s;
    // The double nearest 2.675 lies just below it, yet two places give 2.68. The expected strings
    // follow the runtime's formatting, not the exact binary value.
    QTest::newRow("2.675 (binary below the half)") << 2.675 << u"2.68"_s << u"2.675"_s;
    // 1.0005 rounds up at three places, and 0.995 rounds up to 1.00 at two.
    QTest::newRow("1.0005") << 1.0005 << u"1.00"_s << u"1.001"_s;
    QTest::newRow("0.995") << 0.995 << u"1.00"_s << u"0.995"_s;
    QTest::newRow("99.9999") << 99.9999 << u"100.00"_s << u"100.000"_s;
    QTest::newRow("small") << 0.0004 << u"0.00"_s << u"0.000"_s;
    QTest::newRow("negative") << -12.3456 << u"-12.35"_s << u"-12.346"_s;
    // At two places a negative value that rounds to zero loses its minus sign; at three places
    // -0.001 keeps it.
    QTest::newRow("negative to zero") << -0.001 << u"0.00"_s << u"-0.001"_s;
    QTest::newRow("large") << 123456789.125 << u"123456789.13"_s << u"123456789.125"_s;
    // Neither precision adds group separators.
    QTest::newRow("no thousands separator") << 1234567.0 << u"1234567.00"_s << u"1234567.000"_s;
}

void tst_print_layout::fixedDecimals_asTheRuntimeFormats()
{
    QFETCH(double, value);
    QFETCH(QString, two);
    QFETCH(QString, three);
    QCOMPARE(fixedDecimals(value, 2), two);
    QCOMPARE(fixedDecimals(value, 3), three);
    // Besides the literal strings, each result must also equal convert::formatNumber with the
    // matching pattern.
    QCOMPARE(fixedDecimals(value, 2), convert::formatNumber(value, u"0.00"_s));
    QCOMPARE(fixedDecimals(value, 3), convert::formatNumber(value, u"0.000"_s));
}

namespace {

// Leaves digits in the stack memory the next call is likely to use.
[[gnu::noinline]] void fillStackWithDigits()
{
    // volatile keeps the 4096 writes from being dropped as dead stores. noinline gives this
    // function its own stack frame below the caller's.
    volatile char junk[4096];
    for (int i = 0; i < 4096; ++i)
        junk[i] = '5';
    static_cast<void>(junk[0]);
}

} // namespace

void tst_print_layout::fixedDecimals_staleStackDigits()
{
    // The number is written without a terminating zero: digits left behind on the stack must
    // never be read as part of its exponent (2.000 once printed as 200000.000).
    for (const double value : {2.0, 0.5, 45.125, 1234.0}) {
        // Refilled before each value, so every call to fixedDecimals meets stack memory just
        // filled with '5' digits.
        fillStackWithDigits();
        QCOMPARE(fixedDecimals(value, 3), convert::formatNumber(value, u"0.000"_s));
    }
}

void tst_print_layout::fixedDecimals_manyValues()
{
    // The report's fast formatting agrees with the runtime's Format over many values: halves,
    // products of rates and quantities, tiny and large magnitudes.
    std::mt19937_64 random(20261212);
    // The fixed seed makes every run check the same 200000 values, so a failure can be repeated.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        double value = 0;
        switch (i % 4) {
        // Thousandths from 0 to 1999.999 plus 0.0005, so each value sits near a half at the third
        // decimal place.
        case 0: value = (random() % 2000000) / 1000.0 + 0.0005; break;
        // Prices in hundredths up to 999.99, times quantities in eighths up to 124.875.
        case 1: value = (random() % 100000) / 100.0 * ((random() % 1000) / 8.0); break;
        // Magnitudes from 1e-9 to 1e15, spread on a logarithmic scale, with either sign.
        case 2: value = std::pow(10.0, unit(random) * 24 - 9) * (random() % 2 ? 1 : -1); break;
        // Steps of 0.005 from -2500 to 2499.995, so values sit near a half at the second decimal
        // place, including negative ones.
        default: value = (random() % 1000000) / 200.0 - 2500; break;
        }
        const QString two = convert::formatNumber(value, u"0.00"_s);
        const QString three = convert::formatNumber(value, u"0.000"_s);
        // QFAIL stops at the first mismatch. The value is printed with 17 significant digits so
        // the exact double can be tried again.
        if (fixedDecimals(value, 2) != two || fixedDecimals(value, 3) != three)
            QFAIL(qPrintable(u"%1: %2 / %3 against %4 / %5"_s.arg(value, 0, 'g', 17).arg(fixedDecimals(value, 2),
                                                                                     fixedDecimals(value, 3), two, three)));
    }
}

void tst_print_layout::ruleLine_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("line");
    QTest::newRow("80, no gap") << 80 << 0 << QString(80, u'-');
    // The dash count is width / (gap + 1), here 80 / 2 = 40. Joined by one blank each, the line is
    // 79 wide.
    QTest::newRow("80, gap 1: 40 dashes") << 80 << 1 << (QStringList(40, u"-"_s).join(u' '));
    // 81 / 2 = 40.5 rounds half to even, back down to 40 dashes.
    QTest::newRow("81, gap 1: 40.5 rounds to even 40") << 81 << 1 << (QStringList(40, u"-"_s).join(u' '));
    // 83 / 2 = 41.5 rounds to the even 42, which gives an 83-wide line.
    QTest::newRow("83, gap 1: 41.5 rounds to 42") << 83 << 1 << (QStringList(42, u"-"_s).join(u' '));
    // 10 / 3 is 3.33, so 3 dashes with two blanks between them.
    QTest::newRow("10, gap 2") << 10 << 2 << u"-  -  -"_s;
    // 2 / 2 leaves a single dash, and a single dash gives an empty line instead.
    QTest::newRow("one dash is dropped") << 2 << 1 << QString();
}

void tst_print_layout::ruleLine()
{
    QFETCH(int, width);
    QFETCH(int, gap);
    QFETCH(QString, line);
    QCOMPARE(separatorLine(width, gap), line);
}

void tst_print_layout::wholeFile_baseWidths()
{
    // pagewidth 80, SlNo 5, Qty 10, Unit 6, SC 0, SI 0: the description column is 49 wide.
    PrintFixture f;
    // The second description is 60 characters long. Only its first 48 print, because the 49-wide
    // description column starts with its separating blank.
    f.addItems(7, 2, {u"Tomato Ketchup 500 G"_s, u"A description far too long for its column, cut at 48 chars!"_s});
    f.addMessage(1, u"L"_s, u"Thank you"_s);
    bool done = false;
    const QString file = f.print(7, &done);
    QVERIFY(done);

    const QString rule(80, u'-');
    QStringList expected = baseHeading();
    expected << rule
             << u"Sl.No Item Description                                 Damag Qty Clerd Qty  Unit"_s
             << rule
             << u"    1 Tomato Ketchup 500 G                                 2.000     1.500   PCS"_s
             << u"    2 A description far too long for its column, cut a     2.000     1.500   PCS"_s
             << rule
             << sp(40) + u"Grand Total:       4.000     3.000"_s
             << QString()
             << u"Thank you"_s
             << QString()
             << Signature;
    // The 14-character "Grand Total:  " starts at 40, so the totals end at 64 and 74, where the
    // Damag Qty and Clerd Qty columns end. 4.000 and 3.000 are two items of 2.000 and 1.500.
    QCOMPARE(lines(file), expected);
    // Index 9 is the first detail line, after the six heading lines and the rule, column heading
    // and rule.
    QCOMPARE(lines(file).at(9).size(), 80);
    // Every line ends in CR LF.
    QVERIFY(file.endsWith(u"\r\n"_s));
    // Counting every LF against every CR LF shows that no line break is missing its CR.
    QCOMPARE(file.count(u'\n'), file.count(u"\r\n"_s));
    // An empty list means no routine reported an error during the print.
    QVERIFY(reportedRoutines().isEmpty());
}

void tst_print_layout::pages_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("firstPage");
    QTest::addColumn<int>("formFeedAt");   // the form feed's line, -1 for none
    // 60 lines, a 15-line heading, HT = HB = DB = 1, FE 0, SC 1.
    QTest::newRow("45 items: 41, then 4 with the totals") << 45 << 41 << 60;
    // For 40 items, 39 details end at 56 and the closing rule at 57, which puts the form feed at
    // 58.
    QTest::newRow("40 items: 39, the last alone with the totals") << 40 << 39 << 58;
    // 36 details, then a rule, the totals, two blanks and the signature, make 59 lines: one page
    // with no form feed.
    QTest::newRow("36 items fit with their totals") << 36 << 36 << -1;
}

void tst_print_layout::pages()
{
    QFETCH(int, items);
    QFETCH(int, firstPage);
    QFETCH(int, formFeedAt);
    PrintFixture f;
    // The cost columns narrow the description to 31 and add a total cost to the totals line.
    f.set(u"showcostintrans"_s, u"1"_s);
    f.set(u"linesafterheader"_s, u"1"_s);
    f.set(u"totalheadcount"_s, u"15"_s);
    f.addItems(7, items);
    bool done = false;
    const QString file = f.print(7, &done);
    QVERIFY(done);

    const int desc = 31;   // 80 - 5 - 20 - 6 - 8 - 10
    const QString rule(80, u'-');
    QStringList expected = baseHeading();
    // The three-line base heading is padded with blank lines to its 15 lines.
    while (expected.size() < 15)
        expected << QString();
    expected << rule << columnHeading(desc, true) << rule;
    for (int n = 1; n <= firstPage; ++n)
        expected << detail(n, desc, true);
    if (firstPage < items) {
        // A page break is the closing rule, then a line holding only the form feed, then the
        // column heading again between rules. The shop heading is not repeated.
        expected << rule << QString(QChar(12)) << rule << columnHeading(desc, true) << rule;
        for (int n = firstPage + 1; n <= items; ++n)
            expected << detail(n, desc, true);
    }
    // The expected totals are built with QString::number, independently of the report's own
    // fixedDecimals.
    const QString fb = QString::number(2.0 * items, 'f', 3);
    const QString fa = QString::number(1.5 * items, 'f', 3);
    const QString fc = QString::number(16.5 * items, 'f', 2);
    // The label starts 14 before the Damag Qty column at 36. The cost total is right-aligned in
    // 24, spanning Unit 6, Cost Pr 8 and Total Cost 10, so it ends at 80.
    expected << rule << sp(36 - 14) + u"Grand Total:  "_s + rj(fb, 10) + rj(fa, 10) + rj(fc, 24) << QString()
             << QString() << Signature;
    QCOMPARE(lines(file), expected);
    // A full first page is exactly the page length.
    QCOMPARE(lines(file).indexOf(QString(QChar(12))), formFeedAt);
}

void tst_print_layout::footerEveryPage_keepsThePageLength()
{
    // 30 lines a page, the footer (3 messages, a blank line, the signature) on every page:
    // no page may run past 30 lines.
    PrintFixture f;
    // The page length becomes 30 lines.
    f.set(u"internalprintnoofrecords"_s, u"30"_s);
    f.set(u"printfooterineachpage"_s, u"1"_s);
    f.addMessage(1, u"L"_s, u"one"_s);
    f.addMessage(2, u"L"_s, u"two"_s);
    f.addMessage(3, u"L"_s, u"three"_s);
    f.addItems(7, 40);
    bool done = false;
    const QString file = f.print(7, &done);
    QVERIFY(done);
    // Every page after the first begins after a form feed line, so splitting on the form feed and
    // its CR LF gives one text per page.
    const QStringList pages = file.split(QString(QChar(12)) + u"\r\n"_s);
    QVERIFY(pages.size() >= 3);
    int details = 0;
    for (const QString &page : pages) {
        const QStringList pageLines = lines(page);
        QVERIFY2(pageLines.size() <= 30, qPrintable(u"%1 lines"_s.arg(pageLines.size())));
        // Requiring exactly 1 fails both when a page lacks the footer and when it carries it
        // twice.
        QCOMPARE(pageLines.count(Signature), 1);   // the footer on every page
        for (const QString &line : pageLines)
            details += line.endsWith(u"PCS"_s) ? 1 : 0;
    }
    // Lines ending in PCS are detail lines, so a count of 40 means no item was lost or repeated
    // across the page breaks.
    QCOMPARE(details, 40);
}

void tst_print_layout::headingLimit()
{
    // totalheadcount 5, linetoskipfirst 3, title at the bottom: three blank lines, the shop
    // name and the address line, nothing more.
    PrintFixture f;
    // A limit of 5 lines, with 3 of them spent on blank lines first, leaves room for only the shop
    // name and the address line.
    f.set(u"totalheadcount"_s, u"5"_s);
    f.set(u"linetoskipfirst"_s, u"3"_s);
    f.set(u"printtransnameabove"_s, u"0"_s);
    // With no cost and no quantity totals there is no totals line, so the final rule is followed
    // only by a blank and the signature.
    f.set(u"showtotalqty"_s, u"0"_s);
    f.addItems(7, 1);
    const QString file = f.print();
    const QString rule(80, u'-');
    QStringList expected{QString(), QString(), QString(), baseHeading()[0], baseHeading()[1]};
    expected << rule << columnHeading(49, false) << rule << detail(1, 49, false) << rule << QString() << Signature;
    QCOMPARE(lines(file), expected);
}

void tst_print_layout::headingLimit_titleCountsToo()
{
    // totalheadcount 3 with three blank lines first and the title on top: the heading stops at
    // 3 lines (the title no longer carries the count past the limit).
    PrintFixture f;
    f.set(u"totalheadcount"_s, u"3"_s);
    f.set(u"linetoskipfirst"_s, u"3"_s);
    f.set(u"printtransnameabove"_s, u"1"_s);
    f.set(u"PrintCompanyName"_s, u"1"_s);
    f.set(u"linesafteraddress"_s, u"3"_s);
    f.addItems(7, 1);
    const QStringList out = lines(f.print());
    // With a limit of 3, the three blanks use up the heading, and the rule comes right after them.
    QCOMPARE(out.mid(0, 4), (QStringList{QString(), QString(), QString(), QString(80, u'-')}));

    // With a limit of 5 the title and the company line come after the blank lines.
    f.set(u"totalheadcount"_s, u"5"_s);
    // The same fixture prints again, now with the limit raised to 5.
    const QStringList five = lines(f.print());
    // The title is centred in 80: 27 blanks, its 24 characters, then 29 blanks.
    QCOMPARE(five.at(3), sp(27) + u"Damage Clearing For Shop"_s + sp(29));
    // The company line begins with two control characters, followed by the margin of 2 and the
    // name.
    QCOMPARE(five.at(4), QString(QChar(14)) + QChar(15) + u"  ACME Trading"_s);
    QCOMPARE(five.at(5), QString(80, u'-'));
}

void tst_print_layout::titlePlacement_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("title");
    // The title is 24 characters long. (80 - 24) / 2 = 28 is its first position counting from 1,
    // so 27 blanks come before it, and the line is padded to the page width.
    QTest::newRow("80: 27 blanks") << 80 << sp(27) + u"Damage Clearing For Shop"_s + sp(29);
    // (81 - 24) / 2 = 28.5 rounds to the even 28. That still gives 27 blanks before, with 30
    // behind to reach 81.
    QTest::newRow("81: 28.5 rounds to 28") << 81 << sp(27) + u"Damage Clearing For Shop"_s + sp(30);
    // (83 - 24) / 2 = 29.5 rounds to 30, so 29 blanks come before.
    QTest::newRow("83: 29.5 rounds to 30") << 83 << sp(29) + u"Damage Clearing For Shop"_s + sp(30);
    QTest::newRow("26: first position") << 26 << u"Damage Clearing For Shop  "_s;
    // (25 - 24) / 2 = 0.5 rounds to 0, which is held at the first position.
    QTest::newRow("25: first position, not an error") << 25 << u"Damage Clearing For Shop "_s;
    // A page narrower than the title cuts the title at the page width.
    QTest::newRow("20: cut at the page's end") << 20 << u"Damage Clearing For "_s;
}

void tst_print_layout::titlePlacement()
{
    QFETCH(int, width);
    QFETCH(QString, title);
    PrintFixture f;
    f.set(u"pagewidth"_s, QString::number(width));
    f.set(u"SlNo"_s, u"1"_s);
    f.set(u"Qty"_s, u"1"_s);
    f.set(u"Unit"_s, u"1"_s);
    f.set(u"printtransnameabove"_s, u"1"_s);
    f.addItems(7, 1);
    bool done = false;
    const QStringList out = lines(f.print(7, &done));
    QVERIFY(done);
    // The title is the first printed line because printtransnameabove is 1. The shop name follows
    // it.
    QCOMPARE(out.at(0), title);
    QCOMPARE(out.at(1), u"  Main Shop"_s);
    QVERIFY(reportedRoutines().isEmpty());
}

void tst_print_layout::footerAlignments()
{
    PrintFixture f;
    f.addMessage(1, u"L"_s, u"Left text"_s);
    // R right-aligns to the page width: 75 blanks, then the 5 characters of Right.
    f.addMessage(2, u"R"_s, u"Right"_s);
    f.addMessage(3, u"M"_s, u"abc"_s);
    // A lower-case r is not taken as an alignment, and its expected line is blank.
    f.addMessage(4, u"r"_s, u"lower-case r"_s);
    // A right-aligned text wider than the page is written whole, with no blanks before it.
    f.addMessage(5, u"R"_s, QString(90, u'x'));
    f.addItems(7, 1);
    const QStringList out = lines(f.print());
    const QStringList expected{u"Left text"_s, sp(75) + u"Right"_s, sp(39) + u"abc"_s, QString(), QString(90, u'x'),
                               QString(), Signature};
    // Only the end of the output is compared: the five message lines, a blank and the signature.
    QCOMPARE(out.mid(out.size() - expected.size()), expected);
}

void tst_print_layout::totals_data()
{
    QTest::addColumn<int>("showCost");
    QTest::addColumn<int>("showTotals");
    QTest::addColumn<QStringList>("totals");
    // Cost only: the label and 33.00 together are 17 characters, placed to end at 80. 33.00 is two
    // items at 16.50.
    QTest::newRow("SC 1, ST 0") << 1 << 0 << QStringList{sp(80 - 12 - 5) + u"Grand Total:33.00"_s, QString()};
    // Quantities and cost: as in the page test, the label starts 14 before the Damag Qty column at
    // 36.
    QTest::newRow("SC 1, ST 1") << 1 << 1
                                << QStringList{sp(22) + u"Grand Total:  "_s + rj(u"4.000"_s, 10) + rj(u"3.000"_s, 10)
                                                   + rj(u"33.00"_s, 24),
                                               QString()};
    // Quantities only: the description is 49 wide again, so the label starts at 54 - 14 = 40.
    QTest::newRow("SC 0, ST 1") << 0 << 1
                                << QStringList{sp(40) + u"Grand Total:  "_s + rj(u"4.000"_s, 10) + rj(u"3.000"_s, 10),
                                               QString()};
    // Neither: there is no totals line, and only one blank comes before the signature.
    QTest::newRow("SC 0, ST 0") << 0 << 0 << QStringList{};
}

void tst_print_layout::totals()
{
    QFETCH(int, showCost);
    QFETCH(int, showTotals);
    QFETCH(QStringList, totals);
    PrintFixture f;
    f.set(u"showcostintrans"_s, QString::number(showCost));
    f.set(u"showtotalqty"_s, QString::number(showTotals));
    f.addItems(7, 2);
    const QStringList out = lines(f.print());
    // The last full rule closes the details; everything after it is totals and footer.
    const qsizetype lastRule = out.lastIndexOf(QString(80, u'-'));
    QCOMPARE(out.mid(lastRule + 1), totals + (QStringList{QString(), Signature}));
}

void tst_print_layout::totalsUnderTheirColumns_data()
{
    QTest::addColumn<QString>("itemCode");
    QTest::addColumn<int>("descWidth");
    QTest::newRow("no item code") << u"0"_s << 49;
    // The item code column is 15 wide and takes its width from the description: 49 - 15 = 34.
    QTest::newRow("item code column") << u"1"_s << 34;
    // Value 2 keeps the 34-wide description but prints no item code, so the detail matches the
    // plain detail line at width 34.
    QTest::newRow("width reserved, no column") << u"2"_s << 34;
}

void tst_print_layout::totalsUnderTheirColumns()
{
    QFETCH(QString, itemCode);
    QFETCH(int, descWidth);
    PrintFixture f;
    f.set(u"showitemcodeinprint"_s, itemCode);
    f.addItems(7, 1);
    const QStringList out = lines(f.print());
    // The column heading is at index 7, the only detail line at 9 and, after the closing rule, the
    // totals at 11.
    const QString heading = out.at(7);
    const QString item = out.at(9);
    const QString totals = out.at(11);
    if (itemCode == u"1") {
        QCOMPARE(heading, u"Sl.No Item Code      "_s + lj(u"Item Description"_s, descWidth) + u"Damag Qty Clerd Qty  Unit"_s);
        QCOMPARE(item, u"    1 IT7001         "_s + lj(u"Item 1"_s, descWidth) + u"    2.000     1.500   PCS"_s);
    } else {
        QCOMPARE(item, detail(1, descWidth, false));
    }
    // Each total ends where its column ends.
    QCOMPARE(totals.indexOf(u"2.000"_s) + 5, item.indexOf(u"2.000"_s) + 5);
    QCOMPARE(totals.indexOf(u"1.500"_s) + 5, item.indexOf(u"1.500"_s) + 5);
    // The label and its two blanks end where the Damag Qty column starts, 5 positions before the
    // right-aligned 2.000.
    QCOMPARE(totals.indexOf(u"Grand Total:"_s) + 14, item.indexOf(u"2.000"_s) - 5);
}

void tst_print_layout::wideTotals_keepTotalsAndFooter()
{
    // A total wider than its column is written whole; the footer still follows.
    PrintFixture f;
    // A quantity column of 6 holds 5 characters after its blank, and the description widens to 80
    // - 5 - 6 - 6 - 6 = 57.
    f.set(u"Qty"_s, u"6"_s);
    // 45 items total 90.000 and 67.500. Each is six characters, more than the 5 a column holds.
    f.addItems(7, 45);
    bool done = false;
    const QStringList out = lines(f.print(7, &done));
    QVERIFY(done);
    QVERIFY(reportedRoutines().isEmpty());
    // The totals line is fourth from the end. Its label starts at 62 - 14 = 48, and the two totals
    // run together with no blank between them.
    QCOMPARE(out.at(out.size() - 4), sp(5 + 57 - 14) + u"Grand Total:  90.00067.500"_s);
    QCOMPARE(out.last(), Signature);
}

void tst_print_layout::order_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("1: saved order") << u"1"_s << QStringList{u"Cherry"_s, u"Apple"_s, u"Banana"_s};
    QTest::newRow("2: by description") << u"2"_s << QStringList{u"Apple"_s, u"Banana"_s, u"Cherry"_s};
}

void tst_print_layout::order()
{
    QFETCH(QString, order);
    QFETCH(QStringList, names);
    PrintFixture f;
    f.set(u"printinsavedorder"_s, order);
    f.addItems(7, 3, {u"Cherry"_s, u"Apple"_s, u"Banana"_s});
    const QStringList out = lines(f.print());
    // Details start at index 9. The description starts at position 6, and 6 characters cover each
    // name.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(out.at(9 + i).mid(6, 6).trimmed(), names[i]);
    // Any other value leaves the order to the database; every item is printed.
    f.set(u"printinsavedorder"_s, u"3"_s);
    // For value 3 the order is not checked; the test only finds all three detail lines by their
    // PCS unit.
    QCOMPARE(lines(f.print()).filter(u"PCS"_s).size(), 3);
}

void tst_print_layout::largeClearingId_andCancelledMark()
{
    PrintFixture f;
    // The heading shows the second argument as the clearing's number and, with the flag set, the
    // last argument as the cancelled reason.
    f.addClearing(40000, u"DC40000"_s, true, u"Counted twice"_s);
    f.addItems(40000, 1);
    bool done = false;
    const QStringList out = lines(f.print(40000, &done));
    QVERIFY(done);
    QVERIFY(reportedRoutines().isEmpty());
    QStringList heading = baseHeading(u"DC40000"_s);
    // A cancelled clearing adds a seventh heading line, which pushes the rule down to index 7.
    heading << u"  CANCELLED   :Counted twice"_s;
    QCOMPARE(out.mid(0, 7), heading);
    QCOMPARE(out.at(7), QString(80, u'-'));
}

void tst_print_layout::charactersNotBytes_andCodePage()
{
    // Alignment counts characters: Arabic and Chinese descriptions take the same columns.
    PrintFixture f;
    f.add(u"codepage"_s, u"UTF-8"_s);
    f.addItems(7, 3, {u"Rice 5 KG"_s, u"\u0623\u0631\u0632 \u0628\u0633\u0645\u062A\u064A"_s, u"\u5927\u7C73 \u4E94\u516C\u65A4"_s});
    const QStringList out = lines(f.print());
    // All three detail lines are 80 characters long, whatever the script.
    QCOMPARE(out.at(9).size(), 80);
    QCOMPARE(out.at(10).size(), 80);
    QCOMPARE(out.at(11).size(), 80);
    QCOMPARE(out.at(10), detail(2, 49, false, u"\u0623\u0631\u0632 \u0628\u0633\u0645\u062A\u064A"_s));

    // A single-byte code page writes one byte a character.
    QStringEncoder arabic("windows-1256");
    // Runs only when this Qt build has a windows-1256 encoder.
    if (arabic.isValid()) {
        f.set(u"codepage"_s, u"windows-1256"_s);
        f.print();
        QFile file(f.screenFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Splitting on LF leaves each CR at the end of its line's bytes.
        const QList<QByteArray> raw = file.readAll().split('\n');
        QCOMPARE(raw.at(10).size(), 81);   // 80 characters and the CR
    }

    // A code page nobody knows: reported, nothing written.
    f.set(u"codepage"_s, u"no-such-codepage"_s);
    // done starts as true, so the check below proves that the print set it to false.
    bool done = true;
    f.print(7, &done);
    QVERIFY(!done);
    // The failure is reported under the print routine's name.
    QCOMPARE(reportedRoutines().last(), u"FrmMaster/PrintBill "_s);
}

void tst_print_layout::wholeFile_charactersBeyond16Bits()
{
    // A character beyond 16 bits (U+282E2, an emoji) is one position, and the cut at the
    // description's 48 characters keeps it whole or leaves it out whole.
    PrintFixture f;
    f.add(u"codepage"_s, u"UTF-8"_s);
    // Each of these two characters takes two UTF-16 units, so QString::size counts it twice.
    const QString lift = u"\U000282E2"_s;
    const QString smile = u"\U0001F600"_s;
    // Cut to 46 characters, so that two of the three smiles make exactly 48 positions and the
    // third is left out whole.
    const QString forty6 = u"Sparkling apple juice in glass bottles, 6 x 1 L"_s.left(46);
    const QString forty7 = u"Stainless steel door for the goods lift, type A"_s;
    // Exactly 47 characters, so lift fills position 48 and the tail after it is cut off.
    QCOMPARE(forty7.size(), 47);
    f.addItems(7, 4, {u"Lift "_s + lift + u" spare part"_s, forty6 + smile + smile + smile,
                      forty7 + lift + u"tail"_s, smile + u" Party pack"_s});
    bool done = false;
    const QString file = f.print(7, &done);
    QVERIFY(done);

    const QString rule(80, u'-');
    const QString tail = u"     2.000     1.500   PCS"_s;
    QStringList expected = baseHeading();
    expected << rule
             << u"Sl.No Item Description                                 Damag Qty Clerd Qty  Unit"_s
             << rule
             // 17, 48, 48 and 12 positions, then blanks to the description's 48.
             << u"    1 Lift "_s + lift + u" spare part"_s + sp(48 - 17) + tail
             << u"    2 "_s + forty6 + smile + smile + tail
             << u"    3 "_s + forty7 + lift + tail
             << u"    4 "_s + smile + u" Party pack"_s + sp(48 - 12) + tail
             << rule
             << sp(40) + u"Grand Total:       8.000     6.000"_s
             << QString()
             << QString()
             << Signature;
    QCOMPARE(lines(file), expected);
    // Every detail row must come to 80 by reportPositions. Because rows 1 to 3 each contain a
    // two-unit character, their QString size is 81.
    for (int row = 9; row <= 12; ++row)
        QCOMPARE(reportPositions(lines(file).at(row)), 80);
    // Nothing was halved: no lone surrogate reached the file.
    QVERIFY(!file.contains(QChar::ReplacementCharacter));
    // No error was reported for the characters beyond 16 bits.
    QVERIFY(reportedRoutines().isEmpty());
}

void tst_print_layout::wholeFile_lineBreaksInDescriptions()
{
    // A line break stored in a description (CR LF, LF or CR) prints as one blank, so every
    // item keeps one line and a page keeps its count of items.
    PrintFixture f;
    // A 17-line page holds the heading and the first three items. The fourth moves to a second
    // page after the form feed.
    f.set(u"internalprintnoofrecords"_s, u"17"_s);
    // A stored CR LF would split into two entries in lines(), and a lone LF or CR would stay
    // inside a line, so either one breaks the comparison below.
    f.addItems(7, 4, {u"Tomato Ketchup\r\n500 G"_s, u"Milk\nFresh 1 L"_s, u"Brown\rBread"_s, u"Rice 5 KG"_s});
    bool done = false;
    const QString file = f.print(7, &done);
    QVERIFY(done);

    const QString rule(80, u'-');
    QStringList expected = baseHeading();
    expected << rule
             << u"Sl.No Item Description                                 Damag Qty Clerd Qty  Unit"_s
             << rule
             << u"    1 Tomato Ketchup 500 G                                 2.000     1.500   PCS"_s
             << u"    2 Milk Fresh 1 L                                       2.000     1.500   PCS"_s
             << u"    3 Brown Bread                                          2.000     1.500   PCS"_s
             << rule << QString(QChar(12)) << rule
             << u"Sl.No Item Description                                 Damag Qty Clerd Qty  Unit"_s
             << rule
             << u"    4 Rice 5 KG                                            2.000     1.500   PCS"_s
             << rule
             << sp(40) + u"Grand Total:       8.000     6.000"_s
             << QString()
             << QString()
             << Signature;
    QCOMPARE(lines(file), expected);
    QVERIFY(reportedRoutines().isEmpty());
}

void tst_print_layout::settingConversions_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("strict");     // -1: fails
    QTest::addColumn<int>("lenient");
    QTest::addColumn<int>("plain");
    QTest::addColumn<int>("raw");        // -1: fails
    // All four readers accept the leading blank.
    QTest::newRow("number") << u" 12"_s << 12 << 12 << 12 << 12;
    // The strict and raw readers reject trailing text; the two lenient readers take the leading
    // 12.
    QTest::newRow("trailing text") << u"12abc"_s << -1 << 12 << 12 << -1;
    // Every reader rounds 2.5 half to even, giving 2.
    QTest::newRow("half rounds to even") << u"2.5"_s << 2 << 2 << 2 << 2;
    // Text that is not a number fails in the strict and raw readers and reads as 0 in the lenient
    // ones.
    QTest::newRow("not a number") << u"abc"_s << -1 << 0 << 0 << -1;
    // A null value behaves like text that is not a number.
    QTest::newRow("empty") << QString() << -1 << 0 << 0 << -1;
}

void tst_print_layout::settingConversions()
{
    QFETCH(QString, value);
    QFETCH(int, strict);
    QFETCH(int, lenient);
    QFETCH(int, plain);
    QFETCH(int, raw);
    PrintFixture f;
    f.set(u"pagewidth"_s, value);
    const QString file = printSettingsFile();
    // Runs one reader on pagewidth. A ModuleError becomes -1, the rows' mark for a failure.
    auto attempt = [&](auto read) -> int {
        try {
            return read(u"pagewidth"_s, file);
        } catch (const ModuleError &) {
            return -1;
        }
    };
    QCOMPARE(attempt(settingStrict), strict);
    QCOMPARE(attempt(settingLenient), lenient);
    QCOMPARE(attempt(settingPlainLenient), plain);
    QCOMPARE(attempt(settingRaw), raw);
    // settingText returns the port upper-cased, as the port test at the end also expects.
    QCOMPARE(settingText(u"PORT"_s, file), u"OUT.TXT"_s);
}

void tst_print_layout::badInput_strictSettings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");   // null: the key is missing
    QTest::addColumn<QString>("message");
    // A missing Qty shows the reader's own message first, and then the report gives up.
    QTest::newRow("Qty missing") << u"Qty"_s << QString() << u"Qty  invalid parameter in Settings.ini file"_s;
    QTest::newRow("pagewidth not a number") << u"pagewidth"_s << u"eighty"_s << QString();
    QTest::newRow("Seperator missing") << u"Seperator"_s << QString()
                                       << u"Seperator  invalid parameter in Settings.ini file"_s;
    // A page length of 40000 is refused.
    QTest::newRow("page length too large") << u"internalprintnoofrecords"_s << u"40000"_s << QString();
}

void tst_print_layout::badInput_strictSettings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, message);
    PrintFixture f;
    // Message boxes raised during printing are recorded in boxes while scope exists, so their
    // texts can be checked.
    ScriptedMessageBoxes boxes;
    MessageBoxHandlerScope scope(boxes);
    f.addItems(7, 2);
    // A null value removes the key from the settings instead of writing a value.
    if (value.isNull())
        f.drop(key);
    else
        f.set(key, value);
    // An earlier report is left on disk first, so the test can see whether a failed print leaves
    // it behind.
    QFile old(f.screenFile());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier report\r\n");
    old.close();

    bool done = true;
    const QString file = f.print(7, &done);
    QVERIFY(!done);
    // Exactly one routine reports: the print itself.
    QCOMPARE(reportedRoutines(), QStringList{u"FrmMaster/PrintBill "_s});
    // The reader's own message when a key is missing, then the report's: nothing printed.
    if (!message.isEmpty())
        QCOMPARE(boxes.shown().first().text, message);
    // Whatever the cause, the last box says that the report was not printed.
    QVERIFY2(boxes.lastText().startsWith(u"The report was not printed: "_s), qPrintable(boxes.lastText()));
    // Nothing was printed half-way, and the earlier report cannot pass for this one.
    QCOMPARE(file, u"(no file)"_s);

    // To the printer port the same: the port is not opened at all.
    QFile port(f.dir.filePath(u"out.txt"_s));
    QVERIFY(port.open(QIODevice::WriteOnly));
    port.write("earlier report\r\n");
    port.close();
    TextReport report;
    // PrintBill on a TextReport writes to the port, and with the same bad setting it fails.
    QVERIFY(!report.PrintBill(7));
    // The port file still holds exactly its earlier content.
    QCOMPARE(PrintFixture::readFile(port.fileName()), u"earlier report\r\n"_s);
}

void tst_print_layout::badInput_headingSettingMissing()
{
    // The heading fails, is reported, and the report goes on without it.
    PrintFixture f;
    ScriptedMessageBoxes boxes;
    MessageBoxHandlerScope scope(boxes);
    f.drop(u"headerleftmargin"_s);
    f.addItems(7, 1);
    bool done = false;
    const QStringList out = lines(f.print(7, &done));
    QVERIFY(done);
    QCOMPARE(boxes.lastText(), u"headerleftmargin  invalid parameter in Settings.ini file"_s);
    // Only the heading routine is reported; the print itself completes.
    QCOMPARE(reportedRoutines(), QStringList{u"FrmMaster/HeaderPrint "_s});
    // The output starts at the rule with no heading lines before it, and the column heading and
    // detail still follow.
    QCOMPARE(out.at(0), QString(80, u'-'));
    QCOMPARE(out.at(3), detail(1, 49, false));
}

void tst_print_layout::badInput_noItems()
{
    PrintFixture f;
    // The earlier report is written before printing a clearing that has no items.
    QFile old(f.screenFile());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("earlier report\r\n");
    old.close();
    bool done = true;
    const QString file = f.print(7, &done);
    QVERIFY(!done);
    QCOMPARE(reportedRoutines(), QStringList{u"FrmMaster/PrintBill "_s});
    // The last recorded error carries the number 3021 that the test requires.
    QCOMPARE(clsFaultKit::recentErrors().last().number, 3021);
    // Nothing partial is left: the earlier report is gone, and no empty one stands in for it.
    QCOMPARE(file, u"(no file)"_s);
}

void tst_print_layout::badInput_port()
{
    PrintFixture f;
    f.addItems(7, 1);
    // The port names a file inside a folder that does not exist, so it cannot be opened.
    f.set(u"port"_s, f.dir.filePath(u"no-such-folder/lpt1"_s));
    TextReport report;
    QVERIFY(!report.PrintBill(7));
    QCOMPARE(reportedRoutines(), QStringList{u"FrmMaster/PrintBill "_s});
    // The recorded error number is 75.
    QCOMPARE(clsFaultKit::recentErrors().last().number, 75);
}

void tst_print_layout::badInput_headingLongerThanPage()
{
    // A heading of 26 lines on a 10-line page: the report still prints every item.
    PrintFixture f;
    f.set(u"internalprintnoofrecords"_s, u"10"_s);
    // Twenty skipped lines plus the six heading lines make 26, more than the 10-line page.
    f.set(u"linetoskipfirst"_s, u"20"_s);
    f.addItems(7, 12);
    bool done = false;
    const QStringList out = lines(f.print(7, &done));
    QVERIFY(done);
    QVERIFY(reportedRoutines().isEmpty());
    // All 12 detail lines are found by their unit, and the signature still ends the file.
    QCOMPARE(out.filter(u"PCS"_s).size(), 12);
    QCOMPARE(out.last(), Signature);
}

void tst_print_layout::port_resolvedWithoutCase()
{
    // The port setting is read upper-cased; it still names the file of the folder.
    PrintFixture f;
    f.addItems(7, 1);
    // An empty lower-case out.txt exists before the print.
    QFile existing(f.dir.filePath(u"out.txt"_s));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    TextReport report;
    // The clock is fixed so the footer's date and time match Signature.
    report.setClock([] { return FixedNow; });
    QVERIFY(report.PrintBill(7));
    // strPort keeps the upper-cased setting.
    QCOMPARE(report.strPort, u"OUT.TXT"_s);
    QCOMPARE(lines(PrintFixture::readFile(f.dir.filePath(u"out.txt"_s))).last(), Signature);
    // The report went into the existing out.txt, and no upper-case file was created beside it.
    QVERIFY(!QFileInfo::exists(f.dir.filePath(u"OUT.TXT"_s)));
}

// Runs every slot without a GUI application. Where a test checks message boxes, they go through
// ScriptedMessageBoxes.
QTEST_GUILESS_MAIN(tst_print_layout)
#include "tst_print_layout.moc"
