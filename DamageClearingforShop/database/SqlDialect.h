#pragma once

// What every engine's translation shares: the module's statements, written in SQL Server's
// dialect, read as tokens, and the parts of them each engine rewrites in its own way (calls
// and their arguments, the type of a cast or convert, the editable "select * from TABLE"),
// and the key a stored procedure is found by. Each engine adds only what it writes
// differently (database/sqlite/SqliteDialect.h, database/postgresql/SqlDialectPg.h). Nothing
// here touches the inside of a string literal.

#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <vector>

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

// A word (not a quoted name) equal to `word` without regard to case.
bool sameWord(const Token &t, QStringView word);

// Tokens [begin, end).
struct Range {
    size_t begin;
    size_t end;
};

// The type of a cast or convert as written: name (lower case), length or precision (-2 for
// max), scale, and its text.
struct TypeName {
    QString name;
    int first = -1;
    int second = -1;
    QString text;
};

// A statement's tokens with each parenthesis's partner found once (no call rescans the
// statement): the walking both translations do.
class TokenWalk {
public:
    explicit TokenWalk(QStringView sql);

protected:
    static constexpr size_t npos = std::string::npos;

    size_t skipSpace(size_t i, size_t end) const;
    Range trimmed(Range r) const;
    // The index of the ")" closing the "(" at `open` when it lies before `end`, or npos.
    size_t closing(size_t open, size_t end) const;
    // The top-level arguments between the "(" at `open` and its ")" at `close`.
    std::vector<Range> arguments(size_t open, size_t close) const;
    // The significant token before or after `i` in the whole statement, or nullptr.
    const Token *previous(size_t i) const;
    const Token *next(size_t i) const;
    // "name", "name(n)", "name(p, s)" or "name(max)"; nullopt for anything else.
    std::optional<TypeName> typeName(Range r) const;
    // The last top-level "as" of "cast(x as T)" between `open` and `close`, or npos.
    size_t castAs(size_t open, size_t close) const;

    std::vector<Token> m_tokens;
    std::vector<size_t> m_match; // the partner of each parenthesis, npos for none
};

// "select * from TABLE [where ...] [order by ...]": the form a recordset can be edited on.
struct SelectStar {
    QString head;   // what comes before "select" (blanks, comments)
    QString select; // the word "select" as written
    QString table;  // as written (brackets or quotes kept)
    QString rest;   // from "from" to the end
};
std::optional<SelectStar> selectStar(const QString &sql);

// The key a stored procedure is found by: "dbo.[spName]" and "spName" name the same one.
QString procedureKey(const QString &name);

} // namespace dmgclr::sqldialect
