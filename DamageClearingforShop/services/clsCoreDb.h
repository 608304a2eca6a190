#pragma once

// CoreKit.clsCoreDb: table lookups and list filling on the module's connection.
// strTableName names the source of the next lookup: a table or view, optionally followed by
// its own "where ..." condition. The statements are assembled from the module's own pieces
// (table, column and id expressions); user text never reaches this component.

#include "base/ComponentRegistry.h"
#include "database/Database.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace dmgclr {

class ListView;

class clsCoreDb : public Component {
public:
    std::shared_ptr<Connection> adocon;
    QString strTableName;

    // First row's first field of "select <column> from <strTableName> [where <condition>]";
    // a null QVariant when there is no row. A condition is joined with " and " when
    // strTableName carries its own where clause.
    QVariant fnreturnfield(const QString &column, const QString &condition = {});

    // One above the largest value of the column over strTableName; 1 on an empty source.
    QVariant fnGetNextMaxNo(const QString &column);

    // Fills the list with one item per row of "select <expressions> from <fromText>
    // where <condition>", the eight expressions filling columns 0 to 7. The expression "slno"
    // is not sent to the database: it yields the running row number 1, 2, 3 ...
    // An empty expression leaves its column empty. The list is emptied first.
    void PopulateListview(ListView &list, const QString &fromText, QString &condition,
                          const QString &e1, const QString &e2, const QString &e3,
                          const QString &e4, const QString &e5, const QString &e6,
                          const QString &e7, const QString &e8);

    // Removes the selected item. When column 0 holds the running numbers 1..n (in any order,
    // e.g. after a sort), the numbers above the removed one close the gap, so the remaining
    // items again read 1..n-1.
    void fnDeleteListview(bool confirmed, ListView &list, bool renumber);

private:
    Connection &connection() const;
};

} // namespace dmgclr
