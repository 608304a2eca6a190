#pragma once

// The language runtime's conversions the module relies on, with the runtime's rules:
// failures raise ModuleError 13 (type mismatch) or 6 (overflow).

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace dmgclr::convert {

// Leading number of a text: blanks skipped, "." as decimal point, an optional sign and
// exponent; reading stops at the first character that cannot continue the number; a text
// without one is 0. ("12abc" -> 12, " 3.5 kg" -> 3.5, "abc" -> 0)
double val(const QString &text);

// Whole-number conversions: numbers round half to even; a text must be a number in full
// (surrounding blanks allowed) or it raises 13; out of range raises 6; null raises 94
// ("Invalid use of Null"); empty text raises 13; booleans give -1 or 0.
qint16 toInt16(const QVariant &value);
qint32 toInt32(const QVariant &value);
double toDouble(const QVariant &value);
bool toBool(const QVariant &value);   // numbers: non-zero; texts "True"/"False" or numbers
QDateTime toDate(const QVariant &value);
// A null reads as the empty text; numbers in plain decimal form; dates in the default form.
QString toText(const QVariant &value);

// Whether the value reads as a number in full (surrounding blanks allowed).
bool isNumeric(const QVariant &value);

// Default text form of a date-time: short date, followed by the time of day when it has one.
QString dateText(const QDateTime &value);
// Short date form of the system.
QString shortDate(const QDateTime &value);

// Number formats used by the module: "0.000", "#0.000", "0.00", "###,###,##0.000#####";
// a text that is not a number is answered unchanged by formatNumberText.
QString formatNumber(double value, const QString &pattern);
QString formatNumberText(const QString &text, const QString &pattern);

// Rounds half to even, as the runtime's integer conversions do.
double roundHalfEven(double value);

} // namespace dmgclr::convert
