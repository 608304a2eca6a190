#pragma once

// Translation of the module's statements, written in SQL Server's dialect, into SQLite's.
// The translation works token by token (the tokens of database/SqlDialect.h) and never
// touches the inside of a string literal. It is a pure function of the text, so a connection
// translates each statement once and keeps the result.

#include "database/SqlDialect.h"

#include <QDate>
#include <QHash>
#include <QTime>
#include <QSet>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_context;

namespace dmgclr::sqldialect {

// What the translation knows of the database's columns, names in lower case: which hold
// dates, which hold text, which hold numbers wherever a table or view has them, and the
// decimal(precision, scale) of each table's decimal columns.
struct ColumnKinds {
    QSet<QString> dateColumns;
    QSet<QString> textColumns;
    QSet<QString> numberColumns;
    QHash<QString, QHash<QString, std::pair<int, int>>> decimalColumns; // table -> column -> (p, s)
};

// The deepest nesting of calls and conversions a statement may have.
inline constexpr int MaxNesting = 200;

// The statement in SQLite's dialect with the server's meaning: a quoted 'yyyymmdd' compared
// with a date column becomes that day's midnight; text literals and parameters compare
// without regard to case ("NOCASE", which registerFunctions makes the server's comparison),
// except with a number column, where case means nothing and the collation would keep the
// engine off the column's index; "+" next to a text is concatenation; values written to
// decimal(p,s) columns by INSERT ... VALUES and UPDATE ... SET are rounded to their scale.
// Without `columns`, no column counts as a date, text, number or decimal column. Runs in time linear in the statement's length; a
// statement nested deeper than MaxNesting raises ModuleError (CommandFailed).
QString translate(const QString &sql, const ColumnKinds *columns = nullptr);

// "select * from TABLE [where ...] [order by ...]": the form a recordset can be edited on.
struct EditableSelect {
    QString table;     // as written (brackets or quotes kept)
    QString rowidSql;  // the same statement reading the row id first: "select _rowid_, * from ..."
};
std::optional<EditableSelect> editableSelect(const QString &sqliteSql);

// Registers the scalar functions the translated statements call (dmg_len, dmg_right, ...)
// and the server's text comparison as the collation NOCASE. Answers SQLITE_OK or the
// engine's error code.
int registerFunctions(sqlite3 *db);

// Runs the body of a function the engine calls back; an exception becomes the statement's
// error instead of crossing into the engine.
void guardCallback(sqlite3_context *ctx, const std::function<void()> &body) noexcept;

// The server's text comparison (UTF-8 texts): without regard to case, beyond ASCII too, and
// without regard to trailing blanks.
int compareText(void *, int leftSize, const void *leftData, int rightSize, const void *rightData) noexcept;

// The one writer of stored date text: "yyyy-MM-dd HH:mm:ss", the form every date-time is
// stored and compared in.
QString storedDateText(const QDate &date, const QTime &time);

// Server semantics, exposed for the table tests and the stored procedures.
bool isNumericText(QStringView text);
// A decimal(precision, scale) value as text with exactly `scale` decimals, rounded half away
// from zero; nullopt when the value needs more than precision digits, or when no such
// decimal type exists (precision outside 1..38, scale outside 0..precision).
std::optional<QString> decimalText(double value, int precision, int scale);

} // namespace dmgclr::sqldialect
