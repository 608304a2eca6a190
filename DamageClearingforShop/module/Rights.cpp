// User rights, the browse grid's cancelled rows and user names.

#include "module/basShopClearing.h"
#include "base/ModuleConstants.h"

#include "services/ModuleContext.h"
#include "base/Convert.h"
#include "platform/FlexGrid.h"
#include "services/ReportError.h"

#include <QVariant>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

// Column of the browse grid holding the cancelled flag ("Yes" / "No").
constexpr int CancelledColumn = BrowseColumn::Cancelled;
// Text colour of a cancelled clearing's row (pure red, 0x00BBGGRR).
constexpr qint32 CancelledRowColor = 255;

// The rights form every test compares in.
QString normalizedRights(const QString &text)
{
    return text.trimmed().toUpper();
}

} // namespace

bool fnInStr(const QString &sought, const QString &searched)
{
    if (searched.isEmpty())
        return false;
    return searched.contains(sought, Qt::CaseSensitive);
}

bool hasRight(const QString &letter, const QString &rights)
{
    const QString wanted = normalizedRights(letter);
    const QString held = normalizedRights(rights);
    // The suite's "ADMIN" marker is not a list of letters: it holds none of them.
    if (wanted.isEmpty() || held == u"ADMIN"_s)
        return false;
    return fnInStr(wanted, held);
}

namespace {

// The one rule for the commands: the user's rights grant the letter, and a letter that
// writes (new, edit, delete) needs a database that can be written.
bool contextGrants(const QString &letter)
{
    ModuleContext &context = moduleContext();
    if (!hasRight(letter, context.strFunctionRights))
        return false;
    const QString wanted = normalizedRights(letter);
    const bool writes = wanted == u"N"_s || wanted == u"E"_s || wanted == u"D"_s;
    return !(writes && context.connection().isReadOnly());
}

} // namespace

bool fnUSerRights(QString &letter)
{
    try {
        ModuleContext &context = moduleContext();
        letter = normalizedRights(letter);
        context.strFunctionRights = normalizedRights(context.strFunctionRights);
        return contextGrants(letter);
    } catch (...) {
        fnReportError(ModuleNameShopClearing, u"fnUSerRights"_s, currentError());
        return false;
    }
}

void MarkCancelledRows(FlexGrid &grid, QObject *cmdDelete, RowsPainted painted)
{
    // Delete follows the current row.
    if (grid.textMatrix(grid.row(), CancelledColumn) == u"Yes"_s) {
        if (cmdDelete)
            cmdDelete->setProperty("enabled", false);
    } else if (contextGrants(u"D"_s)) {
        if (cmdDelete)
            cmdDelete->setProperty("enabled", true);
    }

    const qint32 rows = grid.rows();
    if (painted == RowsPainted::No) {
        for (qint32 i = 1; i < rows; ++i) {
            if (grid.textIs(i, CancelledColumn, u"Yes"))
                PaintCancelledRow(grid, i);
        }
    }

    // The last row becomes current, scrolled to the top and selected across all columns.
    const qint32 last = rows - 1;
    grid.setSelection(last, 0, last, grid.cols() - 1);
    grid.setTopRow(last);
}

void PaintCancelledRow(FlexGrid &grid, qint32 row)
{
    // Other rows keep their colours.
    for (qint32 j = 0; j < grid.cols(); ++j)
        grid.setCellForeColorAt(row, j, CancelledRowColor);
}

QString fnGetUserName(qint32 userId)
{
    const QString sql = u"SELECT UserName FROM loUsers"_s + u" WHERE UserId = "_s + QString::number(userId);
    auto rs = moduleContext().connection().open(sql, CursorType::ForwardOnly, LockType::ReadOnly);
    QString name;
    if (!rs->eof())
        name = convert::toText(rs->field(u"UserName"));
    rs->close();
    return name;
}

} // namespace dmgclr
