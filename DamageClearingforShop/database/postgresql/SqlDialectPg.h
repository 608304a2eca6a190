#pragma once

// Translation of the module's statements, written in SQL Server's dialect, into PostgreSQL's.
// It works on the tokens of database/SqlDialect.h and never touches the inside of a string
// literal. What it does:
//   "?" parameters             -> $1, $2, ... in order of appearance
//   [Name] and "Name"          -> "name" (names compare without regard to case on the server)
//   isnull(a, b)               -> coalesce(a, b); a number b is written as a quoted literal, so
//                                 it takes a's type as the server converts it ("isnull(text, 0)")
//   isnumeric, len, right,
//   left, convert/cast to int  -> the dmg_* functions of the PostgreSQL schema (same results)
//   convert/cast to decimal,
//   varchar, float, datetime   -> PostgreSQL casts with the same rounding and text
//   getdate(), current_timestamp -> the local time to the second
//   x [not] like y             -> x collate "und-x-icu" [not] ilike y: text columns use a
//                                 non-deterministic collation, which LIKE cannot use
//   N'text'                    -> 'text'
// Text "+" text needs no translation: the schema defines the operator + for two texts.
// Date literals ('20231201') compared with a date-time column are read as dates by the server.

#include "database/SqlDialect.h"

#include <QString>

#include <optional>

namespace dmgclr::sqldialect::pg {

struct Translation {
    QString sql;
    int parameters = 0; // the number of $n parameters
};

Translation translate(const QString &sql);

// "select * from TABLE [where ...] [order by ...]" (in the server's dialect): the form a
// recordset can be edited on. rowSql reads the row's physical id first: "select ctid, * from ...".
struct EditableSelect {
    QString table;
    QString rowSql;
};
std::optional<EditableSelect> editableSelect(const QString &sql);

} // namespace dmgclr::sqldialect::pg
