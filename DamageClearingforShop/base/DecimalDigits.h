#pragma once

// The one decimal type of the module: a number as decimal digits, read from a double the way
// the server reads a float (15 significant digits), from a whole number or from a text, and
// rounded half away from zero. The conversions' number formats and the database's decimal
// functions both round with it.

#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <string>

namespace dmgclr::decimal {

// Sign, whole digits (no leading zeros; empty for 0) and fraction digits.
struct DecimalDigits {
    bool negative = false;
    std::string whole;
    std::string fraction;
};

// Rounds to exactly `scale` fraction digits, half away from zero ("-0" becomes 0).
void roundTo(DecimalDigits &d, int scale);
// "-12.340": the digits with a point when there is a fraction.
std::string toText(const DecimalDigits &d);
// The digits of a double to 15 significant digits.
DecimalDigits digitsOf(double v);
DecimalDigits digitsOf(qint64 v);
// A text the server converts to a decimal: blanks around, a sign, digits and one point.
std::optional<DecimalDigits> digitsOf(QStringView text);
// Whether the whole digits fit a decimal(precision, scale).
bool fits(const DecimalDigits &d, int precision, int scale);

// A double as text with exactly `scale` decimals (at least one whole digit): its 15
// significant digits rounded by roundTo, "-" only when something other than 0 is left.
std::string fixedText(double v, int scale);

// The quick way to the same rounding for a modest number not near a tie (|v| < 1e9, scale 0
// to 6, |v| * 10^scale below maxUnits): |v| rounded to whole units of 10^-scale. nullopt when
// the careful way (digitsOf, roundTo) must decide: near a tie the 15 significant digits do.
std::optional<quint64> quickUnits(double v, int scale, double maxUnits);
inline constexpr double QuickPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
// fixedText's text by the quick way, written straight into `out` (at least 32 chars) for
// |v| * 10^scale below 1e9; answers the length, or 0 when the careful way must decide.
int quickText(double v, int scale, char *out);

} // namespace dmgclr::decimal
