/*
 * Decimal digit strings stand between doubles or texts and their fixed-point text. digitsOf fills
 * a DecimalDigits with sign, whole digits and fraction digits, roundTo rounds them at a scale, and
 * toText writes them out. fixedText first tries quickText, which works on a whole count of units
 * from quickUnits, and falls back to the digit path when that declines. Rounding is half away from
 * zero on decimal digits, so binary error in the double does not decide a tie.
 */
#include "base/DecimalDigits.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace dmgclr::decimal {

// Rounds to `scale` fraction digits, half away from zero.
void roundTo(DecimalDigits &d, int scale)
{
    // Shorter fractions are padded with zeros, so 1.5 at scale 3 becomes 1.500.
    if (int(d.fraction.size()) <= scale) {
        d.fraction.append(size_t(scale) - d.fraction.size(), '0');
    } else {
        const bool up = d.fraction[size_t(scale)] >= '5';
        d.fraction.resize(size_t(scale));
        // Rounding up carries through the joined digits: whole 9 and fraction 995 at scale 2 join
        // as 999 and become 1000, which splits back into 10 and 00.
        if (up) {
            std::string all = d.whole + d.fraction;
            int i = int(all.size()) - 1;
            while (i >= 0 && all[size_t(i)] == '9') {
                all[size_t(i)] = '0';
                --i;
            }
            if (i >= 0)
                ++all[size_t(i)];
            else
                all.insert(all.begin(), '1');
            d.whole = all.substr(0, all.size() - size_t(scale));
            d.fraction = all.substr(all.size() - size_t(scale));
        }
    }
    // Leading zeros are stripped, so an empty whole part means zero and toText writes "0".
    size_t lead = 0;
    while (lead < d.whole.size() && d.whole[lead] == '0')
        ++lead;
    d.whole.erase(0, lead);
    if (d.whole.empty() && d.fraction.find_first_not_of('0') == std::string::npos)
        d.negative = false; // no "-0.000"
}

std::string toText(const DecimalDigits &d)
{
    std::string s;
    if (d.negative)
        s += '-';
    s += d.whole.empty() ? std::string("0") : d.whole;
    if (!d.fraction.empty()) {
        s += '.';
        s += d.fraction;
    }
    return s;
}

// The digits of a double as the server reads a float into a decimal: 15 significant digits.
DecimalDigits digitsOf(double v)
{
    DecimalDigits d;
    if (v == 0)
        return d;
    char buf[64];
    // Scientific form with 14 digits after the point gives 15 significant digits; the last byte of
    // buf is kept for the terminator.
    const auto written = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 14);
    *written.ptr = '\0'; // the same text as printf's "%.14e"
    const char *p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    std::string mantissa;
    while (*p && *p != 'e') {
        if (*p >= '0' && *p <= '9')
            mantissa += *p;
        ++p;
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // 1234.5 reads as mantissa 123450000000000 with exponent 3, so 4 digits go to the whole part.
    // 0.004 has point -2, so two zeros lead the fraction.
    const int point = exponent + 1; // digits before the decimal point
    if (point <= 0) {
        d.fraction = std::string(size_t(-point), '0') + mantissa;
    } else if (point >= int(mantissa.size())) {
        d.whole = mantissa + std::string(size_t(point) - mantissa.size(), '0');
    } else {
        d.whole = mantissa.substr(0, size_t(point));
        d.fraction = mantissa.substr(size_t(point));
    }
    return d;
}

DecimalDigits digitsOf(qint64 v)
{
    DecimalDigits d;
    d.negative = v < 0;
    // The magnitude is taken in unsigned arithmetic, so negating the smallest qint64 does not
    // overflow.
    const quint64 magnitude = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    d.whole = std::to_string(magnitude);
    return d;
}

// A text the server converts to a decimal: blanks around, a sign, digits and one point.
std::optional<DecimalDigits> digitsOf(QStringView text)
{
    text = text.trimmed();
    DecimalDigits d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        d.negative = text[i] == u'-';
        ++i;
    }
    bool any = false;
    // Only ASCII digits count, since isDigit alone also accepts digits of other scripts.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        d.whole += char(text[i].unicode());
        any = true;
        ++i;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            d.fraction += char(text[i].unicode());
            any = true;
            ++i;
        }
    }
    if (!any || i != text.size())
        return std::nullopt;
    return d;
}

// Only the whole part is checked against precision minus scale; the fraction is not checked.
bool fits(const DecimalDigits &d, int precision, int scale)
{
    return int(d.whole.size()) <= precision - scale;
}

// Writes the rounded units without a DecimalDigits. Digits are collected low first and padded so
// that a digit stands before the point: 0.05 at scale 2 is 5 units, digits 5,0,0, written "0.05".
// Answers 0 characters when quickUnits declines.
int quickText(double v, int scale, char *out)
{
    const auto units = quickUnits(v, scale, 1e9);
    if (!units)
        return 0;
    quint64 n = *units;
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count <= scale)
        digits[count++] = '0';
    int len = 0;
    bool zero = true;
    for (int i = 0; i < count; ++i)
        zero = zero && digits[i] == '0';
    if (v < 0 && !zero)
        out[len++] = '-';
    for (int i = count - 1; i >= 0; --i) {
        out[len++] = digits[i];
        if (i == scale && scale > 0)
            out[len++] = '.';
    }
    return len;
}

std::string fixedText(double v, int scale)
{
    char quick[40];
    if (const int n = quickText(v, scale, quick))
        return std::string(quick, size_t(n));
    DecimalDigits d = digitsOf(v);
    roundTo(d, scale);
    return toText(d);
}

// Declines for scales outside 0 to 6, magnitudes of 1e9 or more, NaN, or scaled values reaching
// maxUnits; otherwise rounds the scaled magnitude to the nearest whole unit.
std::optional<quint64> quickUnits(double v, int scale, double maxUnits)
{
    if (scale < 0 || scale > 6 || !(std::fabs(v) < 1e9))
        return std::nullopt;
    const double y = std::fabs(v) * QuickPowers[scale];
    if (!(y < maxUnits))
        return std::nullopt;
    const double whole = std::floor(y);
    const double frac = y - whole;
    // Near a tie, the fifteen significant digits the server keeps decide: the careful way.
    if (std::fabs(frac - 0.5) < 1e-6)
        return std::nullopt;
    return quint64(whole) + (frac > 0.5 ? 1 : 0);
}

} // namespace dmgclr::decimal
