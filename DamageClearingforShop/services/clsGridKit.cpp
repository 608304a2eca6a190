#include "services/clsGridKit.h"

#include "platform/FlexGrid.h"

#include <QVariant>
#include <QVariantList>

namespace dmgclr {

void clsGridKit::fnGridSettings(qint16 userId, qint16 companyId, FlexGrid &grid,
                                std::shared_ptr<Connection> &con)
{
    if (!con)
        throw ModuleError(ErrorNumber::ObjectNotSet, QStringLiteral("GridKit.clsGridKit"),
                          QStringLiteral("Object variable or With block variable not set"));

    auto rs = con->open(QStringLiteral("select colindex, colwidth from GridLayout"
                                       " where userid = ? and companyid = ? and gridname = ?"),
                        CursorType::ForwardOnly, LockType::ReadOnly,
                        {int(userId), int(companyId), grid.objectName()});
    while (!rs->eof()) {
        bool indexOk = false;
        bool widthOk = false;
        const int col = rs->field(0).toInt(&indexOk);
        const int width = rs->field(1).toInt(&widthOk);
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
        const int changed = con.execute(QStringLiteral("update GridLayout set colwidth = ?"
                                                       " where userid = ? and companyid = ? and gridname = ? and colindex = ?"),
                                        QVariantList{width} + key);
        if (changed == 0)
            con.execute(QStringLiteral("insert into GridLayout(userid, companyid, gridname, colindex, colwidth)"
                                       " values(?, ?, ?, ?, ?)"),
                        key + QVariantList{width});
    }
    transaction.commit();
}

} // namespace dmgclr
