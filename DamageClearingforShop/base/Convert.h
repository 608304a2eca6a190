#pragma once

// The language runtime's conversions the module relies on, with the runtime's rules:
// failures raise ModuleError 13 (type mismatch) or 6 (overflow).

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace dmgclr::convert {

// Leading number of a text: blanks skipped, "." as decimal point, an optional sign and
// exponent; reading stops at the first character that cannot continue the number; a text
// without one is 0. ("12abc" -> 12, " 3.5 kg" -> 3.5, "abc" -> 0). As in the runtime, blanks,
// tabs and line breaks are skipped anywhere, also inside the number ("1 2" -> 12). A number
// too large for a double raises 6.
double val(const QString &text);

// Reads a text that is a number in full: surrounding blanks, a leading sign, thousands
// separators "," in the whole part, "." as decimal point and an exponent (E or D) allowed.
// Answers false (and leaves *value alone) when the text is not such a number.
bool tryParseNumber(QStringView text, double *value);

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
// A number in plain decimal notation with up to 15 significant digits, never with an
// exponent ("0.00004", not "4E-05"): for texts that other routines take apart at "-".
QString plainNumberText(double value);

// Whether the value reads as a number in full (surrounding blanks allowed).
bool isNumeric(const QVariant &value);

// Default text form of a date-time: short date, followed by the time of day ("HH:mm:ss")
// when it has one; the zero date (30 Dec 1899) with a time of day shows the time alone.
QString dateText(const QDateTime &value);
// Short date form of the system: day/month/four-digit year ("15/03/2023").
QString shortDate(const QDateTime &value);

// Date patterns as the runtime's Format reads them, letters in any case: yyyy, yy, mm/m
// (month, or minutes after an hour or before seconds), dd/d, hh/h, nn/n (minutes), ss/s;
// any other character is copied. ("yyyymmdd", "yyyy/mm/dd", "dd/mm/yyyy", "HH:MM:SS")
QString formatDate(const QDateTime &value, const QString &pattern);

// The runtime's serial date number: days since 30 Dec 1899, the time of day as fraction.
double toOleDate(const QDateTime &value);
QDateTime fromOleDate(double serial);

// Number formats used by the module: "0.000", "#0.000", "0.00", "###,###,##0.000#####";
// a text that is not a number is answered unchanged by formatNumberText. A pattern is an
// optional whole part of "#", "0" and "," (a "," asks for thousands separators; each "0" is a
// digit always shown) and an optional "." with "0"s (decimals always shown) then "#"s (more
// decimals shown when not zero). The value is first taken to 15 significant digits, then
// rounded half away from zero at the last decimal place, as the runtime's Format does;
// a result of zero carries no minus sign. Separators are always "," and ".".
QString formatNumber(double value, const QString &pattern);
QString formatNumberText(const QString &text, const QString &pattern);

// Blanks (spaces only, not tabs or line breaks) removed at both ends, as the runtime's Trim.
QString trimBlanks(const QString &text);

// Rounds half to even, as the runtime's integer conversions do.
double roundHalfEven(double value);

} // namespace dmgclr::convert
