#pragma once

// The loss analysis: what the clearings in force within a date range wrote off, for one shop
// or several, grouped by month, reason, item, department (the shop's) or shop: quantity,
// value (the lines' frozen costs) and the number of clearings. Cancelled clearings are left
// out and counted apart.
//
// The range is read a calendar month at a time, so a caller can show progress and stop
// between months; each month is one aggregate statement on the database.

#include "database/Database.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace dmgclr::analysis {

enum class Grouping { Month, Reason, Item, Department, Shop };

// "Month", "Reason", "Item", "Department", "Shop".
QString groupingName(Grouping grouping);

struct AnalysisQuery {
    qint32 companyId = 0;
    QList<qint32> shopIds; // the shops to read; an empty list reads nothing
    QDate from;            // first day, inclusive
    QDate to;              // last day, inclusive
    Grouping grouping = Grouping::Month;
};

struct AnalysisRow {
    QVariant key;   // month "yyyy-MM", reason id (0: not given), item, department or shop id
    QString label;  // what the user reads
    double quantity = 0;
    double value = 0;
    int clearings = 0;
};

struct AnalysisResult {
    QList<AnalysisRow> rows;  // ordered by month, else by value, highest first
    double totalQuantity = 0;
    double totalValue = 0;
    int totalClearings = 0;     // clearings in force in the range
    int cancelledClearings = 0; // cancelled clearings in the range, left out of the rows
    bool complete = true;       // false when the caller stopped the reading
};

// Called before each month is read with the months done and the months in all; answering
// false stops the reading (the result then holds complete = false and no rows).
using AnalysisProgress = std::function<bool(int done, int total)>;

// The shops of the company the user may see (his log-in rows in lousers), by id.
QList<qint32> visibleShops(Connection &connection, qint32 companyId, qint32 userId);

AnalysisResult runAnalysis(Connection &connection, const AnalysisQuery &query,
                           const AnalysisProgress &progress = {});

// The rows as CSV the way spreadsheet programs read it: UTF-8 with a byte-order mark, comma
// separated, CR LF line ends, a field quoted (quotes doubled) when it holds a comma, a quote,
// a line break or leading or trailing blanks. A heading line, one line per row, and a total.
// Quantities with 3 decimals, values with 2, "." as decimal point.
QByteArray analysisCsv(const AnalysisResult &result, Grouping grouping);

// One CSV field, quoted when needed.
QString csvField(const QString &text);

} // namespace dmgclr::analysis
