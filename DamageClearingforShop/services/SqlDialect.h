#pragma once

// Translation of the module's statements, written in SQL Server's dialect, into SQLite's.
// The translation works token by token and never touches the inside of a string literal.
// It is a pure function of the text, so a connection translates each statement once and
// keeps the result.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

struct sqlite3;

namespace dmgclr::sqldialect {

enum class TokenKind {
    Space,      // blanks, line breaks and comments
    String,     // '...' with '' inside
    Identifier, // words, [bracketed] and "quoted" names
    Number,
    Parameter,  // ?
    Operator,   // = <> != < > <= >= + - * / % || and the like
    Open,       // (
    Close,      // )
    Comma,
    Dot,
    Semicolon,
    Other
};

struct Token {
    TokenKind kind;
    QString text;
};

// Splits a statement into tokens; joining the texts of the tokens gives the statement back.
std::vector<Token> tokenize(QStringView sql);

// The statement in SQLite's dialect with the server's meaning.
QString translate(const QString &sql);

// "select * from TABLE [where ...] [order by ...]": the form a recordset can be edited on.
struct EditableSelect {
    QString table;     // as written (brackets or quotes kept)
    QString rowidSql;  // the same statement reading the row id first: "select _rowid_, * from ..."
};
std::optional<EditableSelect> editableSelect(const QString &sqliteSql);

// Registers the scalar functions the translated statements call (dmg_len, dmg_right, ...).
// Answers SQLITE_OK or the engine's error code.
int registerFunctions(sqlite3 *db);

// Server semantics, exposed for the table tests and the stored procedures.
bool isNumericText(QStringView text);
// A decimal(precision, scale) value as text with exactly `scale` decimals, rounded half away
// from zero; nullopt when the value needs more than precision digits.
std::optional<QString> decimalText(double value, int precision, int scale);

} // namespace dmgclr::sqldialect
