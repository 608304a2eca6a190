/*
 * Stores and restores per-user layout in table GridLayout, keyed by user, company, a name and a
 * column index. Grid widths use the grid's object name and real column indexes. Window sizes reuse
 * the same table under the window's name, with index 0 for the width and 1 for the height. Loading
 * walks a forward-only, read-only cursor and applies only rows that parse. Saving writes each
 * value by update-then-insert inside one transaction per call.
 */
#include "services/clsGridKit.h"

#include "platform/FlexGrid.h"

#include <QVariant>
#include <QVariantList>

namespace dmgclr {

void clsGridKit::fnGridSettings(qint16 userId, qint16 companyId, FlexGrid &grid,
                                std::shared_ptr<Connection> &con)
{
    if (!con)
        throw objectNotSet(QStringLiteral("GridKit.clsGridKit"));

    auto rs = con->open(QStringLiteral("select colindex, colwidth from GridLayout"
                                       " where userid = ? and companyid = ? and gridname = ?"),
                        CursorType::ForwardOnly, LockType::ReadOnly,
                        {int(userId), int(companyId), grid.objectName()});
    while (!rs->eof()) {
        bool indexOk = false;
        bool widthOk = false;
        const int col = rs->field(0).toInt(&indexOk);
        const int width = rs->field(1).toInt(&widthOk);
        // A row applies only when both fields are integers, the width is positive, the column
        // exists and it is currently visible, so a stored layout never unhides a column or reaches
        // past the grid's column count.
        if (indexOk && widthOk && width > 0 && col >= 0 && col < grid.cols() && grid.colWidth(col) != 0)
            grid.setColWidth(col, width);
        rs->moveNext();
    }
    rs->close();
}

void clsGridKit::saveGridSettings(qint16 userId, qint16 companyId, const FlexGrid &grid, Connection &con)
{
    TransactionGuard transaction(con);
    for (int col = 0; col < grid.cols(); ++col) {
        const int width = grid.colWidth(col);
        if (width <= 0)
            continue; // hidden columns keep no layout
        const QVariantList key{int(userId), int(companyId), grid.objectName(), col};
        // The width comes first to match the set clause, then the key in where-clause order; the
        // insert below takes the key first, matching its column list.
        const int changed = con.execute(QStringLiteral("update GridLayout set colwidth = ?"
                                                       " where userid = ? and companyid = ? and gridname = ? and colindex = ?"),
                                        QVariantList{width} + key);
        // No updated row means nothing is stored yet for this key, so one is inserted.
        if (changed == 0)
            con.execute(QStringLiteral("insert into GridLayout(userid, companyid, gridname, colindex, colwidth)"
                                       " values(?, ?, ?, ?, ?)"),
                        key + QVariantList{width});
    }
    // Commit is reached only after every column has been written; an exception from execute leaves
    // it unreached.
    transaction.commit();
}

namespace {

constexpr int WidthEntry = 0;
constexpr int HeightEntry = 1;

// Writes one value with the same update-then-insert order as saveGridSettings; the caller owns the
// transaction.
void storeEntry(Connection &con, const QVariantList &key, int value)
{
    const int changed = con.execute(QStringLiteral("update GridLayout set colwidth = ?"
                                                   " where userid = ? and companyid = ? and gridname = ? and colindex = ?"),
                                    QVariantList{value} + key);
    if (changed == 0)
        con.execute(QStringLiteral("insert into GridLayout(userid, companyid, gridname, colindex, colwidth)"
                                   " values(?, ?, ?, ?, ?)"),
                    key + QVariantList{value});
}

} // namespace

QSize clsGridKit::windowSize(qint16 userId, qint16 companyId, const QString &windowName, Connection &con)
{
    auto rs = con.open(QStringLiteral("select colindex, colwidth from GridLayout"
                                      " where userid = ? and companyid = ? and gridname = ?"),
                       CursorType::ForwardOnly, LockType::ReadOnly, {int(userId), int(companyId), windowName});
    QSize size(-1, -1);
    while (!rs->eof()) {
        bool indexOk = false;
        bool valueOk = false;
        const int entry = rs->field(0).toInt(&indexOk);
        const int value = rs->field(1).toInt(&valueOk);
        if (indexOk && valueOk && value > 0) {
            if (entry == WidthEntry)
                size.setWidth(value);
            else if (entry == HeightEntry)
                size.setHeight(value);
        }
        rs->moveNext();
    }
    rs->close();
    // Both entries must be present and positive: a stored width of 900 with no height leaves the
    // size at (900, -1), which is invalid, so an empty QSize is returned.
    return size.isValid() ? size : QSize();
}

void clsGridKit::saveWindowSize(qint16 userId, qint16 companyId, const QString &windowName, const QSize &twips,
                                Connection &con)
{
    // A size with either side below 1 is not stored.
    if (!twips.isValid() || twips.isEmpty())
        return;
    TransactionGuard transaction(con);
    // Width and height are written in one transaction, so they are committed together.
    storeEntry(con, {int(userId), int(companyId), windowName, WidthEntry}, twips.width());
    storeEntry(con, {int(userId), int(companyId), windowName, HeightEntry}, twips.height());
    transaction.commit();
}

} // namespace dmgclr
