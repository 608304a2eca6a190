#pragma once

// The rule every write-off obeys, in one place: a quantity written off is read from its text
// in one way, is above zero and is at most the damaged stock of its own item and shipment.
// The write-off dialog asks it before a quantity enters the list, the clearing store before a
// clearing is written, and the database enforces it once more (a CHECK constraint on the
// detail rows and the stock procedure's refusal to take bad stock below zero).

#include <QString>

namespace dmgclr {

// A write-off quantity as typed or pasted: its value is the leading number of the text
// (blanks skipped, "." as decimal point; a text without a number reads as 0). The text is
// a number "in full" only when nothing but that same number stands in it: "1,5" reads as 1
// but is not 1 in full, so it can never be checked as 1 and written as 15.
struct WriteOffReading {
    double value = 0;
    bool inFull = false;
};

WriteOffReading readWriteOff(const QString &text);

enum class WriteOffProblem {
    None,
    NotEntered,      // zero or below
    ExceedsDamaged,  // more than the row's damaged stock
};

// The rule on one row: above zero, and at most the damaged quantity (equal is accepted).
WriteOffProblem checkWriteOff(double writeOff, double damaged);

// The quantity as the detail row stores it: to the nearest thousandth.
double storedQuantity(double value);

// The quantity as the editor's list shows it ("0.000").
QString quantityText(double value);

} // namespace dmgclr
