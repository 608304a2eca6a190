/*
 * Builds the loss analysis from sums read one month at a time. runAnalysis splits the date range
 * into calendar-month spans, asks ClearingStore::lossSums for each span keyed by lossKeyOf the
 * grouping, and merges the sums into one row per key, adding each span's clearing counts
 * separately. After the last span, labelRows names the keys, totals come from the rows, and the
 * rows are sorted. csvField and analysisCsv turn a finished result into CSV text, and visibleShops
 * gives the shop list a caller can put in the query.
 */
#include "analysis/LossAnalysis.h"

#include "analysis/DamageReasons.h"
#include "clearing/ClearingStore.h"
#include "base/Convert.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace dmgclr::analysis {

namespace {

// Month grouping asks lossSums for no key because runAnalysis takes the month from the span
// itself; the final return covers values outside the enum.
LossKey lossKeyOf(Grouping grouping)
{
    switch (grouping) {
    case Grouping::Month:
        return LossKey::None;
    case Grouping::Reason:
        return LossKey::ReasonApplied;
    case Grouping::Item:
        return LossKey::Item;
    case Grouping::Department:
        return LossKey::Department;
    case Grouping::Shop:
        return LossKey::Shop;
    }
    return LossKey::None;
}

// Labels of the keys of one grouping, read once after the sums.
void labelRows(Connection &connection, const AnalysisQuery &query, QList<AnalysisRow> &rows)
{
    // names maps id to label. The ids come from row keys as integers, so they go into the SQL text
    // as plain numbers.
    QHash<qint32, QString> names;
    QStringList ids;
    for (const AnalysisRow &row : rows)
        ids.append(QString::number(row.key.toInt()));
    auto read = [&](const QString &sql) {
        // Ids go into the IN list 500 per statement, so 1,234 rows take three reads.
        for (qsizetype at = 0; at < ids.size(); at += 500) {
            auto rs = connection.open(sql.arg(ids.mid(at, 500).join(u',')));
            for (; !rs->eof(); rs->moveNext())
                names.insert(rs->field(0).toInt(), convert::toText(rs->field(1)).trimmed());
            rs->close();
        }
    };
    switch (query.grouping) {
    case Grouping::Month:
        for (AnalysisRow &row : rows)
            row.label = row.key.toString();
        return;
    case Grouping::Reason:
        // Retired reasons are included so that older clearings still get their reason's text.
        for (const DamageReason &r : loadReasons(connection, query.companyId, true))
            names.insert(r.id, r.text);
        break;
    case Grouping::Item:
        read(u"select i.itemid, i.itemcode + ' ' + v.ItemDescription from aItem i, vwItemDescription v "
             "where v.itemid = i.itemid and i.itemid in (%1)"_s);
        break;
    case Grouping::Department:
        read(u"select DepartmentID, departmentname from aDepartmentMaster where DepartmentID in (%1)"_s);
        break;
    case Grouping::Shop:
        read(u"select shopid, shopname from ashops where shopid in (%1)"_s);
        break;
    }
    // Reason id 0 stands for lines without a reason and gets notGivenText. An id that no read
    // returned is shown as its number in brackets, for example "(42)".
    for (AnalysisRow &row : rows) {
        const qint32 id = row.key.toInt();
        if (query.grouping == Grouping::Reason && id == 0)
            row.label = notGivenText();
        else
            row.label = names.value(id, u"(%1)"_s.arg(id));
    }
}

// Drops the minus from a value that rounds to zero: "-0.00" has 5 characters, 3 of them zeros, and
// 5 - 2 = 3, so the sign goes; "-10.00" has 3 zeros against 4 and keeps it. The count assumes a
// decimal point, so it only acts when decimals is above 0.
QString fixed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(u'-') && text.count(u'0') == text.size() - 2)
        text.remove(0, 1); // no "-0.00"
    return text;
}

} // namespace

QString groupingName(Grouping grouping)
{
    switch (grouping) {
    case Grouping::Month:
        return u"Month"_s;
    case Grouping::Reason:
        return u"Reason"_s;
    case Grouping::Item:
        return u"Item"_s;
    case Grouping::Department:
        return u"Department"_s;
    case Grouping::Shop:
        return u"Shop"_s;
    }
    return {};
}

// Shops the user has rows for in lousers and that belong to the company, each listed once, in
// ascending id order.
QList<qint32> visibleShops(Connection &connection, qint32 companyId, qint32 userId)
{
    QList<qint32> shops;
    auto rs = connection.open(u"select distinct u.shopid from lousers u, ashops s where s.shopid = u.shopid "
                              "and u.userid = ? and s.companyid = ? order by u.shopid"_s,
                              CursorType::ForwardOnly, LockType::ReadOnly, {userId, companyId});
    for (; !rs->eof(); rs->moveNext())
        shops.append(rs->field(0).toInt());
    rs->close();
    return shops;
}

AnalysisResult runAnalysis(Connection &connection, const AnalysisQuery &query, const AnalysisProgress &progress)
{
    AnalysisResult result;
    // An empty shop list, an invalid date or a reversed range returns an empty result that still
    // reads as complete.
    if (query.shopIds.isEmpty() || !query.from.isValid() || !query.to.isValid() || query.to < query.from)
        return result;

    // Calendar months of the range, the first and last cut to the range.
    QList<std::pair<QDate, QDate>> months; // [first day, day after)
    // Each span runs from its start to the first of the next month or to the day after to,
    // whichever is earlier. Example: the 15th of one month to the 10th of the month two later
    // gives three spans: the 15th to the next first, a full month, and the first to the 11th.
    for (QDate start = query.from; start <= query.to;) {
        const QDate nextMonth = QDate(start.year(), start.month(), 1).addMonths(1);
        const QDate end = std::min(nextMonth, query.to.addDays(1));
        months.append({start, end});
        start = end;
    }

    QHash<QString, qsizetype> rowOf;
    for (qsizetype m = 0; m < months.size(); ++m) {
        // Progress is told the months done before each read. Stopping discards everything summed
        // so far and returns a fresh result with complete set to false.
        if (progress && !progress(int(m), int(months.size()))) {
            AnalysisResult stopped;
            stopped.complete = false;
            return stopped;
        }
        for (const LossSum &sum : ClearingStore::lossSums(connection, lossKeyOf(query.grouping), query.shopIds,
                                                          months[m].first, months[m].second)) {
            // Month grouping keys every sum of a span by the span's "yyyy-MM"; other groupings use
            // the key lossSums returned. Keys are matched by their string form in rowOf, so the
            // same id from different months adds into one row.
            QVariant key = query.grouping == Grouping::Month ? QVariant(months[m].first.toString(u"yyyy-MM"_s))
                                                             : QVariant(sum.key);
            const QString k = key.toString();
            auto it = rowOf.constFind(k);
            if (it == rowOf.cend()) {
                it = rowOf.insert(k, result.rows.size());
                AnalysisRow row;
                row.key = key;
                result.rows.append(row);
            }
            AnalysisRow &row = result.rows[*it];
            row.quantity += sum.quantity;
            row.value += sum.value;
            row.clearings += sum.clearings; // a clearing lies in one month only
        }
        const ClearingStore::ClearingCounts counts =
            ClearingStore::clearingCounts(connection, query.shopIds, months[m].first, months[m].second);
        result.totalClearings += counts.inForce;
        result.cancelledClearings += counts.cancelled;
    }
    // A final call reports all months done, and stopping here still discards the sums.
    if (progress && !progress(int(months.size()), int(months.size()))) {
        AnalysisResult stopped;
        stopped.complete = false;
        return stopped;
    }

    // Labels are read once for all rows after summing, not once per month.
    labelRows(connection, query, result.rows);
    // totalQuantity and totalValue are sums of the rows, while totalClearings and
    // cancelledClearings come from the separate per-month counts.
    for (const AnalysisRow &row : result.rows) {
        result.totalQuantity += row.quantity;
        result.totalValue += row.value;
    }
    // "yyyy-MM" strings sort in calendar order. Other groupings sort by value, highest first, with
    // ties broken by label ignoring case; the stable sort keeps first-seen order for rows that tie
    // on both.
    if (query.grouping == Grouping::Month) {
        std::sort(result.rows.begin(), result.rows.end(),
                  [](const AnalysisRow &a, const AnalysisRow &b) { return a.key.toString() < b.key.toString(); });
    } else {
        std::stable_sort(result.rows.begin(), result.rows.end(), [](const AnalysisRow &a, const AnalysisRow &b) {
            if (a.value != b.value)
                return a.value > b.value;
            return a.label.compare(b.label, Qt::CaseInsensitive) < 0;
        });
    }
    return result;
}

// Empty text is never quoted. Example: a"b becomes "a""b", and " x" is quoted because of its
// leading space.
QString csvField(const QString &text)
{
    const bool quote = text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r')
                       || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote)
        return text;
    QString doubled = text;
    doubled.replace(u"\""_s, u"\"\""_s);
    return u'"' + doubled + u'"';
}

QByteArray analysisCsv(const AnalysisResult &result, Grouping grouping)
{
    QString text;
    auto line = [&](const QStringList &fields) {
        QStringList quoted;
        for (const QString &f : fields)
            quoted.append(csvField(f));
        text += quoted.join(u',') + u"\r\n"_s;
    };
    // The first column's heading is the grouping's name. Each row follows, then a Total line whose
    // clearings figure is totalClearings rather than a sum of the rows' counts.
    line({groupingName(grouping), u"Quantity"_s, u"Value"_s, u"Clearings"_s});
    for (const AnalysisRow &row : result.rows)
        line({row.label, fixed(row.quantity, 3), fixed(row.value, 2), QString::number(row.clearings)});
    line({u"Total"_s, fixed(result.totalQuantity, 3), fixed(result.totalValue, 2), QString::number(result.totalClearings)});
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace dmgclr::analysis
