#pragma once

// The whole content of a shop database as text, to tell "exactly as before" from "exactly as
// after": every row of every table but the error log (which grows with each reported
// failure), table by table in row order. Columns that hold the moment a row was written can
// be masked, for comparing two runs of the same command.

#include "database/sqlite/SqliteConnection.h"

#include <QSet>
#include <QStringList>

#include <stdexcept>

namespace dmgclr::test {

// The fixture's connection as the embedded database it must be: statement faults are injected
// into SQLite's connection only.
inline SqliteConnection &sqliteOf(Connection &con)
{
    auto *sqlite = dynamic_cast<SqliteConnection *>(&con);
    if (!sqlite)
        throw std::logic_error("fault injection needs the embedded (SQLite) database");
    return *sqlite;
}

inline QStringList snapshot(SqliteConnection &con, bool maskMoments = false)
{
    using namespace Qt::StringLiterals;
    static const QSet<QString> moments{u"updatetime"_s, u"loggedtime"_s, u"savedat"_s, u"loggedat"_s, u"openedat"_s};
    QStringList tables;
    {
        auto rs = con.openNative(u"select name from sqlite_master where type = 'table' and name not like 'sqlite%' "
                                 "and name <> 'ErrorLog' order by name"_s);
        for (; !rs->eof(); rs->moveNext())
            tables.append(rs->field(0).toString());
    }
    QStringList out;
    for (const QString &table : tables) {
        auto rs = con.openNative(u"select * from \""_s + table + u"\" order by _rowid_"_s);
        const int n = rs->fieldCount();
        for (; !rs->eof(); rs->moveNext()) {
            QStringList fields;
            for (int i = 0; i < n; ++i)
                fields.append(maskMoments && moments.contains(rs->fieldName(i).toLower()) ? u"*"_s
                                                                                          : rs->field(i).toString());
            out.append(table + u": "_s + fields.join(u'|'));
        }
    }
    return out;
}

} // namespace dmgclr::test
