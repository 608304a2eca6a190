/*
 * Builds SQL text from the table and column text callers give and runs it on the connection in
 * adocon, which must be set. fnreturnfield reads one value. fnGetNextMaxNo gives the integer after
 * a column's maximum. PopulateListview fills a list view with up to eight columns, including
 * running serial numbers. fnDeleteListview removes the selected item and renumbers the rest when
 * column 0 holds serial numbers.
 */
#include "services/clsCoreDb.h"

#include "base/Convert.h"
#include "platform/ListView.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace dmgclr {

namespace {

const QString Source = QStringLiteral("CoreKit.clsCoreDb");

// A whole-word match anywhere in the text, so a table expression such as "Items where Active=1"
// has the caller's condition joined with "and".
bool hasOwnWhere(const QString &tableExpression)
{
    static const QRegularExpression where(QStringLiteral("\\bwhere\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return where.match(tableExpression).hasMatch();
}

bool isSerialNumberColumn(const QString &expression)
{
    return expression.trimmed().compare(QLatin1String("slno"), Qt::CaseInsensitive) == 0;
}

} // namespace

Connection &clsCoreDb::connection() const
{
    // Raises ObjectNotSet when no connection has been given.
    if (!adocon)
        throw objectNotSet(Source);
    return *adocon;
}

QVariant clsCoreDb::fnreturnfield(const QString &column, const QString &condition)
{
    QString sql = QLatin1String("select ") + column + QLatin1String(" from ") + strTableName;
    if (!condition.trimmed().isEmpty())
        sql += (hasOwnWhere(strTableName) ? QLatin1String(" and ") : QLatin1String(" where ")) + condition;

    auto rs = connection().open(sql, CursorType::ForwardOnly, LockType::ReadOnly);
    QVariant value;
    // The first column of the first row. With no rows the result is an invalid QVariant.
    if (!rs->eof())
        value = rs->field(0);
    rs->close();
    return value;
}

QVariant clsCoreDb::fnGetNextMaxNo(const QString &column)
{
    const QString sql = QLatin1String("select max(") + column + QLatin1String(") from ") + strTableName;
    auto rs = connection().open(sql, CursorType::ForwardOnly, LockType::ReadOnly);
    const QVariant largest = rs->eof() ? QVariant() : rs->field(0);
    rs->close();

    // An empty table, or one whose column holds only nulls, starts numbering at 1.
    if (largest.isNull())
        return QVariant(qint32(1));
    bool ok = false;
    const double value = largest.toDouble(&ok);
    if (!ok)
        throw ModuleError(ErrorNumber::TypeMismatch, Source, QStringLiteral("Type mismatch"));
    // A maximum of 41.7 gives 42; a maximum of -3 gives -2.
    const double next = std::floor(value) + 1;
    if (next > double(std::numeric_limits<qint32>::max()) || next < double(std::numeric_limits<qint32>::min()))
        throw ModuleError(ErrorNumber::Overflow, Source, QStringLiteral("Overflow"));
    return QVariant(qint32(next));
}

void clsCoreDb::PopulateListview(ListView &list, const QString &fromText, QString &condition,
                                 const QString &e1, const QString &e2, const QString &e3,
                                 const QString &e4, const QString &e5, const QString &e6,
                                 const QString &e7, const QString &e8)
{
    const std::array<const QString *, 8> expressions{&e1, &e2, &e3, &e4, &e5, &e6, &e7, &e8};

    // Which list column each selected field fills, and which columns carry the row number.
    enum Kind { Empty, Serial, Field };
    // For example, e1 "slno", e2 "Name", e3 empty and e4 "Qty" give Serial, Field, Empty, Field.
    // fieldOf[1] is 0 and fieldOf[3] is 1, and the query selects Name,Qty.
    std::array<Kind, 8> kinds{};
    std::array<int, 8> fieldOf{};
    QStringList selected;
    for (std::size_t c = 0; c < expressions.size(); ++c) {
        const QString &e = *expressions[c];
        if (e.trimmed().isEmpty()) {
            kinds[c] = Empty;
        } else if (isSerialNumberColumn(e)) {
            kinds[c] = Serial;
        } else {
            kinds[c] = Field;
            fieldOf[c] = int(selected.size());
            selected << e;
        }
    }

    // A list of nothing but serial numbers still needs one field per row.
    QString sql = QLatin1String("select ") + (selected.isEmpty() ? QStringLiteral("1") : selected.join(u','))
                  + QLatin1String(" from ") + fromText;
    // The condition is always added with " where ". Unlike fnreturnfield, the from text is not
    // checked for its own where.
    if (!condition.trimmed().isEmpty())
        sql += QLatin1String(" where ") + condition;

    auto rs = connection().open(sql, CursorType::ForwardOnly, LockType::ReadOnly);
    // The list is emptied only after the query has opened.
    list.clear();

    // Rows go to the list in batches; on a failure the rows read so far are still shown. A
    // batch is large: each one sends every listener of the list (summaries, totals) through
    // all its rows again.
    constexpr qsizetype BatchSize = 65536;
    QList<QStringList> batch;
    batch.reserve(BatchSize);
    const auto flush = [&list, &batch] {
        if (!batch.isEmpty()) {
            list.appendItems(std::move(batch));
            // The moved-from list is replaced, so the next batch starts empty with its room
            // reserved.
            batch = QList<QStringList>();
            batch.reserve(BatchSize);
        }
    };
    try {
        qint64 serial = 0;
        while (!rs->eof()) {
            ++serial;
            QStringList cells;
            // Room for every column of the list: columns filled later need no new room.
            cells.reserve(std::max<qsizetype>(qsizetype(kinds.size()), list.columnCount()));
            for (std::size_t c = 0; c < kinds.size(); ++c) {
                switch (kinds[c]) {
                case Empty:
                    cells << QString();
                    break;
                case Serial:
                    cells << QString::number(serial);
                    break;
                case Field:
                    cells << rs->fieldText(fieldOf[c]); // read as text, no value made
                    break;
                }
            }
            batch.append(std::move(cells));
            if (batch.size() >= BatchSize)
                flush();
            rs->moveNext();
        }
    } catch (...) {
        flush();
        throw;
    }
    flush();
    rs->close();
}

void clsCoreDb::fnDeleteListview(bool, ListView &list, bool)
{
    // Item indexes start at 1; a selection below 1 means nothing is selected.
    const int selected = list.selectedIndex();
    if (selected < 1 || selected > list.itemCount())
        return;

    // Running numbers survive only when column 0 holds exactly 1..n (in any order).
    const int count = list.itemCount();
    std::vector<int> numbers(std::size_t(count) + 1, 0);
    std::vector<bool> seen(std::size_t(count) + 1, false);
    bool serialColumn = true;
    for (int i = 1; i <= count && serialColumn; ++i) {
        bool ok = false;
        const int n = list.itemText(i).toInt(&ok);
        // The text must be the plain form of its number, so "03" or "3 " stops renumbering. For
        // example, column 0 holding "2","1","3" passes.
        if (!ok || n < 1 || n > count || seen[std::size_t(n)] || list.itemText(i) != QString::number(n))
            serialColumn = false;
        else {
            seen[std::size_t(n)] = true;
            numbers[std::size_t(i)] = n;
        }
    }

    // Continuing that example, deleting the item showing "2" leaves "1" and "3", and the "3"
    // becomes "2".
    const int removedNumber = serialColumn ? numbers[std::size_t(selected)] : 0;
    list.removeItem(selected);
    if (!serialColumn)
        return;

    // Renumber without the list re-sorting under our feet.
    const bool wasSorted = list.sorted();
    // Sorting is switched off, so changing a text does not move items while the loop walks them by
    // index.
    if (wasSorted)
        list.setSorted(false);
    for (int i = 1; i <= list.itemCount(); ++i) {
        const int n = list.itemText(i).toInt();
        if (n > removedNumber)
            list.setItemText(i, QString::number(n - 1));
    }
    if (wasSorted)
        list.setSorted(true);
}

} // namespace dmgclr
