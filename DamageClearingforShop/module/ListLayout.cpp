// Stored list-view column layouts and the refresh of one browse-grid row.

#include "module/basShopClearing.h"

#include "services/ModuleContext.h"
#include "base/Convert.h"
#include "platform/FlexGrid.h"
#include "platform/ListView.h"
#include "services/ReportError.h"

#include <QStringList>
#include <QVariantList>

#include <cmath>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

// A layout key as the stored keys are compared: blanks removed at both ends, upper case.
QString layoutKey(const QString &text)
{
    return convert::trimBlanks(text).toUpper();
}

// A column position read from the layout: its leading number, as a whole number.
int columnPosition(const QVariant &value)
{
    return convert::toInt32(convert::val(convert::toText(value)));
}

} // namespace

void SetListViewColumns(const QString &transName, ListView &list, const QString &moduleName)
{
    // The three keys travel as parameters, never inside the statement text.
    const QString sql = u"select * from alistviewdetails where lvwdid=(select lvwid from alistviewheader where  "_s
                        + u" ltrim(rtrim(upper(lvwtransname)))=?"_s + u" and ltrim(rtrim(upper(lvwname)))=?"_s
                        + u" and ltrim(rtrim(upper(lvwmodulename)))=?"_s + u")"_s;
    const QVariantList keys{layoutKey(transName), layoutKey(list.objectName()), layoutKey(moduleName)};

    auto rs = moduleContext().connection().open(sql, CursorType::ForwardOnly, LockType::ReadOnly, keys);
    for (; !rs->eof(); rs->moveNext()) {
        const float width = float(convert::toDouble(rs->field(u"lvwdcolwidth")));
        list.setColumnWidth(columnPosition(rs->field(u"lvwcolid")), convert::toInt32(double(width)));
        list.setColumnAlignment(columnPosition(rs->field(u"lvwcolid")), convert::toInt32(rs->field(u"lvwdcolalign")));
    }
    rs->close();
}

void UpdateEditedRow(FlexGrid &grid, const QString &strsql, const QString &condition, qint32 &clearingId)
{
    try {
        ModuleContext &context = moduleContext();
        const qint32 n = grid.cols();

        QString sql = strsql;
        const qsizetype orderBy = sql.indexOf(u"order by"_s, 0, Qt::CaseInsensitive);
        if (orderBy >= 0)
            sql.truncate(orderBy);
        if (sql.contains(u"where"_s, Qt::CaseInsensitive))
            sql += u" and "_s;
        else
            sql += u" where "_s;
        sql += condition;

        auto rs = context.connection().open(sql, CursorType::Keyset, LockType::ReadOnly);
        if (rs->eof()) {
            rs->close();
            return;
        }
        const auto field = [&rs](qint32 i) { return convert::toText(rs->field(int(i))); };

        if (context.strMode == u"E"_s) {
            const qint32 row = grid.row();
            for (qint32 i = 1; i < n; ++i)
                grid.setTextMatrix(row, i, field(i));
        } else if (grid.rows() == 2 && grid.textMatrix(1, 0).isEmpty()) {
            // Only the empty placeholder row: it takes the clearing.
            for (qint32 i = 0; i < n; ++i)
                grid.setTextMatrix(1, i, field(i));
        } else {
            // Cells are passed as they are: a tab inside a value must not split it.
            QStringList cells{QString::number(clearingId)};
            for (qint32 i = 1; i < n; ++i)
                cells.append(field(i));
            grid.appendRow(cells);
            const qint32 last = grid.rows() - 1;
            grid.setSelection(last, 0, last, grid.cols() - 1);
            grid.setTopRow(last);
        }
        rs->close();
    } catch (...) {
        fnReportError(ModuleNameShopClearing, u"UpdateEditedRow"_s, currentError());
    }
}

} // namespace dmgclr
