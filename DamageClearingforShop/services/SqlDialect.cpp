/*
 * Translates statements written in the server's SQL dialect into SQLite SQL, and supplies the
 * SQLite functions and collation the translated text calls. tokenize splits the text into tokens
 * whose texts join back to the input; Translator pairs the parentheses, marks values written to
 * decimal columns, then rewrites the tokens recursively through range(), turning cast/convert into
 * dmg_ calls, "+" between texts into "||", some function names into their dmg_ or SQLite forms,
 * and compared literals into NOCASE or date texts. registerFunctions must have run on a connection
 * before translated statements run there. Decimal values are held as digit strings, so rounding
 * happens in decimal rather than in binary floating point.
 */
#include "services/SqlDialect.h"

#include "platform/ModuleError.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

using namespace Qt::StringLiterals;

namespace dmgclr::sqldialect {

namespace {

// A word starts with a letter, "_", "@" or "#"; a digit cannot start one, so 1abc lexes as the
// number 1 followed by the word abc.
bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'@' || c == u'#';
}

bool isWordChar(QChar c)
{
    // Adds digits and "$" to the start characters; the hexadecimal branch of tokenize also uses
    // it, so 0xFF and 0x1g each lex as one number token.
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

} // namespace

// Walks the text once and picks a branch by the first character; each character lands in exactly
// one token, so joining the token texts gives back the input, comments included.
std::vector<Token> tokenize(QStringView sql)
{
    std::vector<Token> tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto push = [&](TokenKind kind, qsizetype from, qsizetype to) {
        tokens.push_back(Token{kind, sql.mid(from, to - from).toString()});
    };
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            push(TokenKind::Space, start, i);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            push(TokenKind::Space, start, i);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            i += 2;
            while (i < n && !(sql[i] == u'*' && i + 1 < n && sql[i + 1] == u'/'))
                ++i;
            i = qMin(n, i + 2);
            push(TokenKind::Space, start, i);
        } else if (c == u'\'') {
            // A doubled quote is part of the text, so 'it''s' is one String token; a quote left
            // open takes the rest of the statement into the token.
            ++i;
            while (i < n) {
                if (sql[i] == u'\'') {
                    if (i + 1 < n && sql[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(TokenKind::String, start, i);
        } else if (c == u'[' || c == u'"' || c == u'`') {
            // A bracketed name closes at the first "]" with no doubling rule, while "..." and
            // `...` names treat a doubled closer as part of the name.
            const QChar close = c == u'[' ? u']' : c;
            ++i;
            while (i < n) {
                if (sql[i] == close) {
                    if (close != u']' && i + 1 < n && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            push(TokenKind::Identifier, start, i);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            if (c == u'0' && i + 1 < n && (sql[i + 1] == u'x' || sql[i + 1] == u'X')) {
                i += 2;
                while (i < n && isWordChar(sql[i]))
                    ++i;
            } else {
                while (i < n && sql[i].isDigit())
                    ++i;
                if (i < n && sql[i] == u'.') {
                    ++i;
                    while (i < n && sql[i].isDigit())
                        ++i;
                }
                // The exponent is taken only when a digit follows the e and its optional sign: 1e5
                // is one number, but 1em lexes as 1 and then the word em.
                if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
                    qsizetype j = i + 1;
                    if (j < n && (sql[j] == u'+' || sql[j] == u'-'))
                        ++j;
                    if (j < n && sql[j].isDigit()) {
                        i = j;
                        while (i < n && sql[i].isDigit())
                            ++i;
                    }
                }
            }
            push(TokenKind::Number, start, i);
        } else if (isWordStart(c)) {
            while (i < n && isWordChar(sql[i]))
                ++i;
            push(TokenKind::Identifier, start, i);
        } else if (c == u'?') {
            ++i;
            while (i < n && sql[i].isDigit())
                ++i;
            push(TokenKind::Parameter, start, i);
        } else if (c == u'(') {
            push(TokenKind::Open, i, i + 1);
            ++i;
        } else if (c == u')') {
            push(TokenKind::Close, i, i + 1);
            ++i;
        } else if (c == u',') {
            push(TokenKind::Comma, i, i + 1);
            ++i;
        } else if (c == u'.') {
            push(TokenKind::Dot, i, i + 1);
            ++i;
        } else if (c == u';') {
            push(TokenKind::Semicolon, i, i + 1);
            ++i;
        } else if (QStringView(u"=<>!+-*/%|&~^").contains(c)) {
            ++i;
            if (i < n) {
                const QChar d = sql[i];
                if ((c == u'<' && (d == u'>' || d == u'=' || d == u'<')) || (c == u'>' && (d == u'=' || d == u'>'))
                    || (c == u'!' && (d == u'=' || d == u'<' || d == u'>')) || (c == u'=' && d == u'=')
                    || (c == u'|' && d == u'|'))
                    ++i;
            }
            push(TokenKind::Operator, start, i);
        } else {
            ++i;
            push(TokenKind::Other, start, i);
        }
    }
    return tokens;
}

namespace {

// The comparisons that make literal() treat a neighbouring text as a compared value, including the
// "!<" and "!>" forms.
bool isComparison(const Token &t)
{
    if (t.kind != TokenKind::Operator)
        return false;
    return t.text == u"=" || t.text == u"==" || t.text == u"<>" || t.text == u"!=" || t.text == u"<"
           || t.text == u">" || t.text == u"<=" || t.text == u">=" || t.text == u"!<" || t.text == u"!>";
}

// An operator that would bind an operand more tightly than a comparison does.
bool bindsTighter(const Token &t)
{
    // Any operator but a comparison, a dot, or COLLATE/ESCAPE means the literal belongs to a
    // larger operand, so literal() leaves it as written.
    if (t.kind == TokenKind::Operator)
        return !isComparison(t);
    if (t.kind == TokenKind::Dot)
        return true;
    if (t.kind == TokenKind::Identifier) {
        const QString w = t.text.toLower();
        return w == u"collate" || w == u"escape";
    }
    return false;
}

bool sameWord(const Token &t, QStringView word)
{
    return t.kind == TokenKind::Identifier && QStringView(t.text).compare(word, Qt::CaseInsensitive) == 0;
}

// A literal of eight digits that forms a valid date 'yyyymmdd'.
std::optional<QString> compactDate(const QString &literal)
{
    // The literal still carries its quotes, so ten characters are two quotes around eight digits;
    // characters one to four give the year, five and six the month, seven and eight the day, and
    // the result is the stored date-time form at midnight.
    if (literal.size() != 10)
        return std::nullopt;
    for (qsizetype i = 1; i <= 8; ++i) {
        if (literal[i] < u'0' || literal[i] > u'9')
            return std::nullopt;
    }
    const int y = QStringView(literal).mid(1, 4).toInt();
    const int m = QStringView(literal).mid(5, 2).toInt();
    const int d = QStringView(literal).mid(7, 2).toInt();
    if (!QDate::isValid(y, m, d))
        return std::nullopt;
    return u"'"_s + literal.mid(1, 4) + u'-' + literal.mid(5, 2) + u'-' + literal.mid(7, 2) + u" 00:00:00'"_s;
}

// A half-open span of indices into the Translator's token list; every helper below takes and
// returns these instead of copies of text.
struct Range {
    size_t begin;
    size_t end; // one past the last token
};

// A target type of cast/convert: varchar(20), decimal(18,3), int ...
struct TargetType {
    QString name;   // lower case
    int first = -1; // length or precision; -2 for max
    // The scale of decimal(p,s); stays -1 when only one number or none was written.
    int second = -1;
    QString text;   // as written
    int style = -1; // convert's third argument, -1 when none
};

// Translates one statement in a single run(); range() erases entries from m_decimalWrites as it
// emits them, so each statement needs a fresh Translator, which translate() provides.
class Translator {
public:
    Translator(const QString &sql, const ColumnKinds *columns) : m_tokens(tokenize(sql)), m_columns(columns)
    {
        // Each parenthesis's partner, found once: no call rescans the statement.
        m_match.assign(m_tokens.size(), std::string::npos);
        std::vector<size_t> open;
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            if (m_tokens[i].kind == TokenKind::Open) {
                open.push_back(i);
            } else if (m_tokens[i].kind == TokenKind::Close && !open.empty()) {
                m_match[open.back()] = i;
                m_match[i] = open.back();
                open.pop_back();
            }
        }
    }

    // markDecimalWrites must come first: it fills m_decimalWrites, which range() reads while it
    // emits tokens.
    QString run()
    {
        markDecimalWrites();
        return range({0, m_tokens.size()});
    }

private:
    // Counts the nesting of range() for its lifetime; too deep a statement is refused.
    struct Nesting {
        // Each range() call holds one Nesting; the counter is restored before the throw, so a
        // caught error leaves m_depth as it was.
        explicit Nesting(int &depth) : m_depth(depth)
        {
            if (++m_depth > MaxNesting) {
                --m_depth;
                throw ModuleError(ErrorNumber::CommandFailed, u"dmgclr.SqlDialect"_s,
                                  u"The statement nests its calls and conversions more than %1 levels deep."_s.arg(
                                      MaxNesting));
            }
        }
        ~Nesting() { --m_depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;
        int &m_depth;
    };

    // Called with npos, ++i wraps to 0, so nextIndex(npos) answers the first significant token of
    // the statement; markDecimalWrites starts from it that way.
    size_t nextIndex(size_t i) const
    {
        for (++i; i < m_tokens.size(); ++i)
            if (m_tokens[i].kind != TokenKind::Space)
                return i;
        return std::string::npos;
    }
    size_t previousIndex(size_t i) const
    {
        while (i > 0) {
            --i;
            if (m_tokens[i].kind != TokenKind::Space)
                return i;
        }
        return std::string::npos;
    }

    // Strips one pair of quoting characters and lowercases, so [Qty], "QTY" and qty all give qty
    // for the ColumnKinds lookups.
    static QString plainName(const QString &name)
    {
        if (name.size() >= 2 && (name.front() == u'[' || name.front() == u'"' || name.front() == u'`'))
            return name.mid(1, name.size() - 2).toLower();
        return name.toLower();
    }

    // The name of the function whose argument list closes at `close`, or "" (and its index).
    QString calledAt(size_t close, size_t *nameAt = nullptr) const
    {
        const size_t open = m_match[close];
        if (open == std::string::npos)
            return {};
        // Only an identifier right before the "(" makes a call; a "(" after an operator or at the
        // start answers "".
        const size_t name = previousIndex(open);
        if (name == std::string::npos || m_tokens[name].kind != TokenKind::Identifier)
            return {};
        if (nameAt)
            *nameAt = name;
        return m_tokens[name].text.toLower();
    }

    // The operand next to an operator: on the left it ends at `at`, on the right it starts
    // there. Answers the column name it reads ("" when none) or, for a call, the function.
    struct Operand {
        QString column;
        QString function;
        size_t functionAt = std::string::npos; // the function's name token
        size_t closeAt = std::string::npos;    // its ")"
        bool text = false;                     // a quoted text
    };
    // On the left only the token at `at` is read: a name gives a column, a ")" the function it
    // closes. On the right a dotted name is followed to its last part, so t.Qty gives the column
    // qty, and a "(" after the name makes it a call.
    Operand operandAt(size_t at, bool left) const
    {
        Operand o;
        if (at == std::string::npos)
            return o;
        const Token &t = m_tokens[at];
        if (t.kind == TokenKind::String) {
            o.text = true;
            return o;
        }
        if (left) {
            if (t.kind == TokenKind::Identifier) {
                o.column = plainName(t.text);
            } else if (t.kind == TokenKind::Close) {
                o.function = calledAt(at, &o.functionAt);
                o.closeAt = at;
            }
            return o;
        }
        if (t.kind != TokenKind::Identifier)
            return o;
        // N'...' on the right counts as text here before the N could be read as a column named n.
        if (sameWord(t, u"n")) {
            const size_t n = at + 1;
            if (n < m_tokens.size() && m_tokens[n].kind == TokenKind::String) {
                o.text = true;
                return o;
            }
        }
        size_t i = at;
        while (true) {
            const size_t after = nextIndex(i);
            if (after != std::string::npos && m_tokens[after].kind == TokenKind::Dot) {
                const size_t name = nextIndex(after);
                if (name == std::string::npos || m_tokens[name].kind != TokenKind::Identifier)
                    return o;
                i = name;
                continue;
            }
            if (after != std::string::npos && m_tokens[after].kind == TokenKind::Open) {
                o.function = m_tokens[i].text.toLower();
                o.functionAt = i;
                o.closeAt = m_match[after];
                return o;
            }
            o.column = plainName(m_tokens[i].text);
            return o;
        }
    }

    // Answers whether the call is a cast or convert whose target type passes `kind`, parsing the
    // call's tokens again with conversionAt; a convert with a non-numeric style throws from there.
    bool conversionTo(const Operand &o, bool (*kind)(const QString &)) const
    {
        if ((o.function != u"cast" && o.function != u"convert") || o.closeAt == std::string::npos)
            return false;
        Range operand;
        TargetType type;
        return conversionAt({o.functionAt, o.closeAt + 1}, operand, type) && kind(type.name);
    }
    static bool isDateTypeName(const QString &n)
    {
        return n == u"datetime" || n == u"smalldatetime" || n == u"date" || n == u"datetime2";
    }
    static bool isTextTypeName(const QString &n)
    {
        return n == u"varchar" || n == u"nvarchar" || n == u"char" || n == u"nchar" || n == u"text" || n == u"ntext";
    }

    // A column counts as a date only when the caller's ColumnKinds lists it; without column kinds
    // no column is a date, and only getdate, dateadd and conversions to date types are.
    bool isDateOperand(const Operand &o) const
    {
        if (!o.column.isEmpty())
            return m_columns && m_columns->dateColumns.contains(o.column);
        if (o.function == u"getdate" || o.function == u"dateadd")
            return true;
        return conversionTo(o, &Translator::isDateTypeName);
    }

    // Quoted texts, columns listed as text, the listed text functions and conversions to text
    // types count; anything else, such as a parameter, is not known to be text.
    bool isTextOperand(const Operand &o) const
    {
        if (o.text)
            return true;
        if (!o.column.isEmpty())
            return m_columns && m_columns->textColumns.contains(o.column);
        static const QSet<QString> textFunctions = {u"upper"_s, u"lower"_s, u"ltrim"_s, u"rtrim"_s, u"left"_s,
                                                    u"right"_s, u"substring"_s, u"replace"_s, u"space"_s,
                                                    u"replicate"_s, u"str"_s};
        if (textFunctions.contains(o.function))
            return true;
        return conversionTo(o, &Translator::isTextTypeName);
    }

    // INSERT INTO t (c, ...) VALUES (e, ...) and UPDATE t SET c = e, ...: the expressions
    // written to decimal(p,s) columns, to be rounded to their scale as the server stores them.
    void markDecimalWrites()
    {
        if (!m_columns || m_columns->decimalColumns.isEmpty())
            return;
        const size_t first = nextIndex(std::string::npos);
        if (first == std::string::npos)
            return;
        // Only a statement whose first significant token is INSERT or UPDATE gets marks; any other
        // statement is translated without decimal rounding.
        const bool insert = sameWord(m_tokens[first], u"insert");
        const bool update = sameWord(m_tokens[first], u"update");
        if (!insert && !update)
            return;
        size_t i = nextIndex(first);
        if (insert && i != std::string::npos && sameWord(m_tokens[i], u"into"))
            i = nextIndex(i);
        if (i == std::string::npos || m_tokens[i].kind != TokenKind::Identifier)
            return;
        // The table, the last part of a dotted name.
        size_t tableAt = i;
        while (true) {
            const size_t dot = nextIndex(tableAt);
            if (dot == std::string::npos || m_tokens[dot].kind != TokenKind::Dot)
                break;
            const size_t name = nextIndex(dot);
            if (name == std::string::npos || m_tokens[name].kind != TokenKind::Identifier)
                return;
            tableAt = name;
        }
        // Only the table's last name part is looked up, so x.Stock and Stock find the same entry;
        // a table without decimal columns gets no marks.
        const auto table = m_columns->decimalColumns.constFind(plainName(m_tokens[tableAt].text));
        if (table == m_columns->decimalColumns.cend())
            return;
        // Records the trimmed value span under its first token together with the column's
        // precision and scale; columns missing from the table's map and empty values stay
        // unmarked.
        const auto mark = [&](const QString &column, Range value) {
            const auto shape = table->constFind(plainName(column));
            value = trimmed(value);
            if (shape != table->cend() && value.begin < value.end)
                m_decimalWrites.insert(value.begin, {value.end, *shape});
        };
        if (insert) {
            const size_t open = nextIndex(tableAt);
            if (open == std::string::npos || m_tokens[open].kind != TokenKind::Open
                || m_match[open] == std::string::npos)
                return;
            // Every listed column must be one name token; anything else abandons marking for the
            // whole INSERT.
            std::vector<QString> columns;
            for (const Range &c : arguments(open, m_match[open])) {
                const Range n = trimmed(c);
                if (n.end != n.begin + 1 || m_tokens[n.begin].kind != TokenKind::Identifier)
                    return;
                columns.push_back(m_tokens[n.begin].text);
            }
            size_t at = nextIndex(m_match[open]);
            if (at == std::string::npos || !sameWord(m_tokens[at], u"values"))
                return;
            at = nextIndex(at);
            while (at != std::string::npos && m_tokens[at].kind == TokenKind::Open
                   && m_match[at] != std::string::npos) {
                const std::vector<Range> values = arguments(at, m_match[at]);
                // A row whose value count differs from the column count stops marking; rows before
                // it stay marked.
                if (values.size() != columns.size())
                    return;
                for (size_t c = 0; c < columns.size(); ++c)
                    mark(columns[c], values[c]);
                // Rows of a multi-row VALUES list, separated by commas, are each marked in turn.
                at = nextIndex(m_match[at]);
                if (at == std::string::npos || m_tokens[at].kind != TokenKind::Comma)
                    break;
                at = nextIndex(at);
            }
            return;
        }
        size_t at = nextIndex(tableAt);
        if (at == std::string::npos || !sameWord(m_tokens[at], u"set"))
            return;
        at = nextIndex(at);
        // Each SET item must start with a name followed by "="; a dotted target such as t.Qty ends
        // marking there, since the token after it is a Dot.
        while (at != std::string::npos && m_tokens[at].kind == TokenKind::Identifier) {
            const QString column = m_tokens[at].text;
            const size_t equals = nextIndex(at);
            if (equals == std::string::npos || m_tokens[equals].text != u"=")
                return;
            // The value runs to the next comma or WHERE at the top level.
            size_t end = equals + 1;
            while (end < m_tokens.size()) {
                const Token &t = m_tokens[end];
                // A parenthesised part is jumped whole, so the comma inside round(x, 2) does not
                // end the value.
                if (t.kind == TokenKind::Open && m_match[end] != std::string::npos) {
                    end = m_match[end] + 1;
                    continue;
                }
                if (t.kind == TokenKind::Comma || t.kind == TokenKind::Semicolon || sameWord(t, u"where")
                    || sameWord(t, u"from"))
                    break;
                ++end;
            }
            mark(column, {equals + 1, end});
            // Marking goes on only after a top-level comma; WHERE, FROM, ";" or the end of the
            // statement stop it.
            if (end >= m_tokens.size() || m_tokens[end].kind != TokenKind::Comma)
                return;
            at = nextIndex(end);
        }
    }

    size_t skipSpace(size_t i, size_t end) const
    {
        while (i < end && m_tokens[i].kind == TokenKind::Space)
            ++i;
        return i;
    }
    // Previous and next significant tokens in the whole statement.
    const Token *previous(size_t i) const
    {
        while (i > 0) {
            --i;
            if (m_tokens[i].kind != TokenKind::Space)
                return &m_tokens[i];
        }
        return nullptr;
    }
    const Token *next(size_t i) const
    {
        for (++i; i < m_tokens.size(); ++i) {
            if (m_tokens[i].kind != TokenKind::Space)
                return &m_tokens[i];
        }
        return nullptr;
    }
    // Drops Space tokens from both ends; a range holding only spaces comes back empty, with begin
    // equal to end.
    Range trimmed(Range r) const
    {
        r.begin = skipSpace(r.begin, r.end);
        while (r.end > r.begin && m_tokens[r.end - 1].kind == TokenKind::Space)
            --r.end;
        return r;
    }

    // The index of the ")" closing the "(" at `open`, or npos.
    size_t closing(size_t open, size_t end) const
    {
        const size_t close = m_match[open];
        return close != std::string::npos && close < end ? close : std::string::npos;
    }

    // Splits the tokens between open and close at top-level commas: "()" gives no arguments, "( )"
    // one blank argument, and "(a,)" two, the second empty.
    std::vector<Range> arguments(size_t open, size_t close) const
    {
        std::vector<Range> args;
        int depth = 0;
        size_t start = open + 1;
        for (size_t i = open + 1; i < close; ++i) {
            const TokenKind k = m_tokens[i].kind;
            if (k == TokenKind::Open)
                ++depth;
            else if (k == TokenKind::Close)
                --depth;
            else if (k == TokenKind::Comma && depth == 0) {
                args.push_back({start, i});
                start = i + 1;
            }
        }
        if (start < close || !args.empty())
            args.push_back({start, close});
        return args;
    }

    // Reads a type name with up to two whole-number arguments: varchar(max) sets first to -2,
    // decimal(18,3) sets 18 and 3, and any token after the ")" rejects the type. The text keeps
    // the type as written, spaces included.
    std::optional<TargetType> targetType(Range r) const
    {
        r = trimmed(r);
        if (r.begin >= r.end || m_tokens[r.begin].kind != TokenKind::Identifier)
            return std::nullopt;
        TargetType type;
        type.name = m_tokens[r.begin].text.toLower();
        for (size_t i = r.begin; i < r.end; ++i)
            type.text += m_tokens[i].text;
        size_t i = skipSpace(r.begin + 1, r.end);
        if (i < r.end) {
            if (m_tokens[i].kind != TokenKind::Open)
                return std::nullopt;
            const size_t close = closing(i, r.end);
            if (close == std::string::npos || skipSpace(close + 1, r.end) != r.end)
                return std::nullopt;
            const std::vector<Range> args = arguments(i, close);
            if (args.empty() || args.size() > 2)
                return std::nullopt;
            auto number = [&](Range a, int &out) {
                a = trimmed(a);
                if (a.end != a.begin + 1)
                    return false;
                if (sameWord(m_tokens[a.begin], u"max")) {
                    out = -2;
                    return true;
                }
                bool ok = false;
                // toInt fails on a text such as 18.5, and the kind check refuses other tokens, so
                // only plain whole numbers are taken.
                out = m_tokens[a.begin].text.toInt(&ok);
                return m_tokens[a.begin].kind == TokenKind::Number && ok;
            };
            if (!number(args[0], type.first))
                return std::nullopt;
            if (args.size() == 2 && !number(args[1], type.second))
                return std::nullopt;
        }
        return type;
    }

    // "cast(x as T)" or "convert(T, x)" starting at r.begin and filling r: its operand and type.
    bool conversionAt(Range r, Range &operand, TargetType &type) const
    {
        r = trimmed(r);
        if (r.begin >= r.end || m_tokens[r.begin].kind != TokenKind::Identifier)
            return false;
        const bool isCast = sameWord(m_tokens[r.begin], u"cast");
        const bool isConvert = sameWord(m_tokens[r.begin], u"convert");
        if (!isCast && !isConvert)
            return false;
        const size_t open = skipSpace(r.begin + 1, r.end);
        if (open >= r.end || m_tokens[open].kind != TokenKind::Open)
            return false;
        const size_t close = closing(open, r.end);
        // The ")" must end the range exactly; range() passes each call as its name through its
        // ")", so this holds there.
        if (close == std::string::npos || close + 1 != r.end)
            return false;
        if (isCast) {
            // The last "as" at the top level separates the operand from the type.
            int depth = 0;
            size_t as = std::string::npos;
            for (size_t i = open + 1; i < close; ++i) {
                if (m_tokens[i].kind == TokenKind::Open)
                    ++depth;
                else if (m_tokens[i].kind == TokenKind::Close)
                    --depth;
                else if (depth == 0 && sameWord(m_tokens[i], u"as"))
                    as = i;
            }
            if (as == std::string::npos)
                return false;
            auto t = targetType({as + 1, close});
            if (!t)
                return false;
            // The operand runs from after "(" up to the "as", spaces included; range() trims
            // nothing, so they reach the output.
            operand = {open + 1, as};
            type = *t;
            return true;
        }
        // convert takes the type first, then the operand, then an optional style, as in
        // convert(varchar(10), d, 103).
        const std::vector<Range> args = arguments(open, close);
        if (args.size() < 2 || args.size() > 3)
            return false;
        auto t = targetType(args[0]);
        if (!t)
            return false;
        if (args.size() == 3) {
            const Range styleRange = trimmed(args[2]);
            bool ok = false;
            // A style that is not one plain number token, such as a parameter, throws and ends the
            // whole translation instead of leaving the call as written.
            const int style = styleRange.end == styleRange.begin + 1 ? m_tokens[styleRange.begin].text.toInt(&ok) : -1;
            if (!ok || m_tokens[styleRange.begin].kind != TokenKind::Number)
                throw ModuleError(ErrorNumber::CommandFailed, u"dmgclr.SqlDialect"_s,
                                  u"The style of a conversion must be a number."_s);
            t->style = style;
        }
        operand = args[1];
        type = *t;
        return true;
    }

    static bool isDecimalType(const TargetType &t)
    {
        return t.name == u"decimal" || t.name == u"numeric" || t.name == u"money" || t.name == u"smallmoney";
    }
    // money is read as decimal(19,4) and smallmoney as decimal(10,4); a plain decimal defaults to
    // precision 18 and scale 0, so decimal(10) is (10,0).
    static void decimalShape(const TargetType &t, int &precision, int &scale)
    {
        if (t.name == u"money") {
            precision = 19;
            scale = 4;
        } else if (t.name == u"smallmoney") {
            precision = 10;
            scale = 4;
        } else {
            precision = t.first > 0 ? t.first : 18;
            scale = t.second >= 0 ? t.second : 0;
        }
    }

    // The translation of a conversion of `operand` to `type`.
    QString conversion(Range operand, const TargetType &type)
    {
        const QString &n = type.name;
        // Integer types pass their width in bits, which dmg_int checks the converted value against
        // before answering.
        if (n == u"int" || n == u"integer")
            return u"dmg_int("_s + range(operand) + u",32)"_s;
        if (n == u"bigint")
            return u"dmg_int("_s + range(operand) + u",64)"_s;
        if (n == u"smallint")
            return u"dmg_int("_s + range(operand) + u",16)"_s;
        if (n == u"tinyint")
            return u"dmg_int("_s + range(operand) + u",8)"_s;
        if (isDecimalType(type)) {
            int p = 18, s = 0;
            decimalShape(type, p, s);
            return u"dmg_decimal(%1,%2,%3)"_s.arg(range(operand)).arg(p).arg(s);
        }
        if (n == u"varchar" || n == u"nvarchar" || n == u"char" || n == u"nchar" || n == u"text"
            || n == u"ntext") {
            const bool fixed = n == u"char" || n == u"nchar";
            // Length -1 means no limit, used for max, text and ntext; otherwise the written
            // length, or 30 when none was written, so plain varchar reads as varchar(30).
            int length = type.first == -2 || n == u"text" || n == u"ntext" ? -1 : (type.first > 0 ? type.first : 30);
            if (fixed && type.first == -1)
                length = 30;
            Range inner;
            TargetType innerType;
            if (conversionAt(operand, inner, innerType) && isDecimalType(innerType)) {
                // The text of a decimal shows exactly its scale: 5 as decimal(18,3) reads "5.000".
                int p = 18, s = 0;
                decimalShape(innerType, p, s);
                return u"dmg_dectext(%1,%2,%3,%4,%5)"_s.arg(range(inner)).arg(p).arg(s).arg(length).arg(fixed ? 1 : 0);
            }
            // A style turns the conversion into dmg_datestyle, which writes dates in the style's
            // form and handles other values as dmg_varchar does.
            if (type.style >= 0)
                return u"dmg_datestyle(%1,%2,%3,%4)"_s.arg(range(operand)).arg(type.style).arg(length).arg(fixed ? 1 : 0);
            return u"dmg_varchar(%1,%2,%3)"_s.arg(range(operand)).arg(length).arg(fixed ? 1 : 0);
        }
        if (n == u"float" || n == u"real")
            return u"dmg_float("_s + range(operand) + u')';
        if (n == u"datetime" || n == u"smalldatetime" || n == u"date" || n == u"datetime2")
            return u"dmg_datetime("_s + range(operand) + (type.style >= 0 ? u","_s + QString::number(type.style) : QString())
                   + u')';
        // Any other type goes to SQLite's own cast with the type as written, its operand still
        // translated.
        return u"cast("_s + range(operand) + u" as "_s + type.text + u')';
    }

    // isnull has a SQLite counterpart under another name; the listed functions that behave
    // differently in SQLite go to the dmg_ versions registered below; an empty answer keeps the
    // call as written.
    static QString renamed(const QString &lowerName)
    {
        if (lowerName == u"isnull")
            return u"ifnull"_s;
        if (lowerName == u"len" || lowerName == u"right" || lowerName == u"left" || lowerName == u"substring"
            || lowerName == u"isnumeric" || lowerName == u"getdate")
            return u"dmg_"_s + lowerName;
        return {};
    }

    // Decides whether a string or parameter stands beside a comparison and how it is then
    // compared; a literal used any other way passes through unchanged.
    QString literal(size_t i)
    {
        const Token &t = m_tokens[i];
        // N'text' is the same text: the comparison is judged without the prefix.
        size_t beforeAt = previousIndex(i);
        if (beforeAt != std::string::npos && beforeAt + 1 == i && t.kind == TokenKind::String
            && sameWord(m_tokens[beforeAt], u"n"))
            beforeAt = previousIndex(beforeAt);
        const Token *before = beforeAt == std::string::npos ? nullptr : &m_tokens[beforeAt];
        const Token *after = next(i);
        // A comparison counts only when the literal is a whole operand: in x = 'a' + y the "+"
        // after the literal binds tighter, so neither side counts and the text stays as written.
        const bool comparedAfter = before && isComparison(*before) && !(after && bindsTighter(*after));
        const bool comparedBefore = after && isComparison(*after) && !(before && bindsTighter(*before));
        if (!comparedAfter && !comparedBefore)
            return t.text;
        QString text = t.text;
        // A parameter skips this block and always gets COLLATE NOCASE, since its value is not
        // known while translating.
        if (t.kind == TokenKind::String) {
            // Only a literal compared with a date becomes a date.
            const Operand other = comparedAfter ? operandAt(previousIndex(beforeAt), true)
                                                : operandAt(nextIndex(nextIndex(i)), false);
            // Only beside a date column, getdate, dateadd or a conversion to a date type does an
            // eight-digit text take the stored date-time form; elsewhere it stays as written.
            if (isDateOperand(other)) {
                if (auto date = compactDate(text))
                    text = *date;
            }
            // A text of digits, blanks and signs like "-:./" (a date, a number) sorts the same
            // with or without regard to case; leaving the collation alone lets a comparison
            // with a date or number column use its index.
            if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < u'A'; }))
                return text;
        }
        // Texts compare without regard to case, as on the server, also where the other side
        // is an expression rather than a column declared NOCASE.
        return text + u" COLLATE NOCASE"_s;
    }

    // Emits the translation of a token span, recursing into call arguments and conversion
    // operands. Each token goes to the first rule that fits: a marked decimal write, a "+" beside
    // text, a call or name, a literal, else a plain copy.
    QString range(Range r)
    {
        const Nesting nesting(m_depth);
        QString out;
        size_t i = r.begin;
        while (i < r.end) {
            const Token &t = m_tokens[i];
            // A marked write is wrapped only when it ends inside this range; it is erased before
            // recursing, so the inner range() emits its tokens instead of wrapping them again.
            if (!m_decimalWrites.isEmpty()) {
                const auto write = m_decimalWrites.constFind(i);
                if (write != m_decimalWrites.cend() && write->first <= r.end) {
                    const auto [end, shape] = *write;
                    m_decimalWrites.erase(write);
                    out += u"dmg_decimal(%1,%2,%3)"_s.arg(range({i, end})).arg(shape.first).arg(shape.second);
                    i = end;
                    continue;
                }
            }
            if (t.kind == TokenKind::Operator && t.text == u"+") {
                // Between texts "+" joins them.
                const size_t left = previousIndex(i);
                const size_t right = nextIndex(i);
                // One text side is enough: 'x' + qty becomes 'x' || qty. The left neighbour counts
                // only when it lies inside this range.
                if ((left != std::string::npos && left >= r.begin && isTextOperand(operandAt(left, true)))
                    || (right != std::string::npos && right < r.end && isTextOperand(operandAt(right, false)))) {
                    out += u"||"_s;
                    ++i;
                    continue;
                }
            }
            if (t.kind == TokenKind::Identifier) {
                const Token *before = previous(i);
                // A name after a dot is a column or member and is never rewritten as a call or
                // keyword.
                const bool member = before && before->kind == TokenKind::Dot;
                const size_t open = skipSpace(i + 1, r.end);
                const bool call = !member && open < r.end && m_tokens[open].kind == TokenKind::Open;
                const QString lower = t.text.toLower();
                if (call) {
                    const size_t close = closing(open, r.end);
                    // A call whose ")" lies outside the range falls through and its name is copied
                    // as written.
                    if (close != std::string::npos) {
                        Range operand;
                        TargetType type;
                        // A cast or convert that conversionAt cannot parse is copied token by
                        // token instead.
                        if ((lower == u"cast" || lower == u"convert") && conversionAt({i, close + 1}, operand, type)) {
                            out += conversion(operand, type);
                            i = close + 1;
                            continue;
                        }
                        const QString name = renamed(lower);
                        if (!name.isEmpty()) {
                            out += name;
                            out += u'(';
                            // Each argument is translated on its own, so calls and texts nested
                            // inside are rewritten too; the spaces around them are kept.
                            const std::vector<Range> args = arguments(open, close);
                            for (size_t a = 0; a < args.size(); ++a) {
                                if (a > 0)
                                    out += u',';
                                out += range(args[a]);
                            }
                            out += u')';
                            i = close + 1;
                            continue;
                        }
                    }
                } else if (!member && lower == u"current_timestamp") {
                    out += u"dmg_getdate()"_s;
                    ++i;
                    continue;
                } else if ((lower == u"n") && i + 1 < r.end && m_tokens[i + 1].kind == TokenKind::String) {
                    ++i; // N'text': every text is Unicode here
                    continue;
                }
                out += t.text;
                ++i;
                continue;
            }
            if (t.kind == TokenKind::String || t.kind == TokenKind::Parameter) {
                out += literal(i);
                ++i;
                continue;
            }
            out += t.text;
            ++i;
        }
        return out;
    }

    std::vector<Token> m_tokens;
    const ColumnKinds *m_columns = nullptr;
    std::vector<size_t> m_match; // the partner of each parenthesis, npos for none
    QHash<size_t, std::pair<size_t, std::pair<int, int>>> m_decimalWrites; // begin -> (end, (p, s))
    // The current nesting of range(), raised and lowered by Nesting.
    int m_depth = 0;
};

} // namespace

// columns may be null; then no column counts as date, text or decimal, and only literals,
// conversions and function names guide the rewrite.
QString translate(const QString &sql, const ColumnKinds *columns)
{
    return Translator(sql, columns).run();
}


// Accepts only "select * from <table>" followed by nothing, a ";" or a WHERE/ORDER clause, and
// puts _rowid_ before the star, keeping leading comments and the rest as written: "select * from
// Stock where x=1" becomes "select _rowid_, * from Stock where x=1". A dotted table name is
// refused, since a Dot follows the table.
std::optional<EditableSelect> editableSelect(const QString &sqliteSql)
{
    const std::vector<Token> tokens = tokenize(sqliteSql);
    std::vector<size_t> words;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != TokenKind::Space)
            words.push_back(i);
    }
    auto is = [&](size_t w, QStringView text) {
        return w < words.size() && QStringView(tokens[words[w]].text).compare(text, Qt::CaseInsensitive) == 0;
    };
    if (words.size() < 4 || !is(0, u"select") || !is(1, u"*") || !is(2, u"from")
        || tokens[words[3]].kind != TokenKind::Identifier)
        return std::nullopt;
    size_t w = 4;
    if (w < words.size() && tokens[words[w]].kind == TokenKind::Semicolon)
        ++w;
    if (w < words.size() && !is(w, u"where") && !is(w, u"order"))
        return std::nullopt;
    EditableSelect result;
    result.table = tokens[words[3]].text;
    QString rest;
    for (size_t i = words[2]; i < tokens.size(); ++i)
        rest += tokens[i].text;
    QString head;
    for (size_t i = 0; i < words[0]; ++i)
        head += tokens[i].text;
    result.rowidSql = head + tokens[words[0]].text + u" _rowid_, * "_s + rest;
    return result;
}

namespace {

// ---- decimal text -------------------------------------------------------------------------

// A decimal number as digits: sign, integer digits (no leading zeros) and fraction digits.
struct DecimalDigits {
    bool negative = false;
    // Empty for a value below one; toText then writes a single 0.
    std::string whole;
    std::string fraction;
};

// Rounds to `scale` fraction digits, half away from zero.
void roundTo(DecimalDigits &d, int scale)
{
    if (int(d.fraction.size()) <= scale) {
        d.fraction.append(size_t(scale) - d.fraction.size(), '0');
    } else {
        // Only the first dropped digit decides: 2.345 to two places sees 5 and becomes 2.35, while
        // 2.3449 sees 4 and becomes 2.34. The sign is kept apart, so rounding the magnitude rounds
        // half away from zero.
        const bool up = d.fraction[size_t(scale)] >= '5';
        d.fraction.resize(size_t(scale));
        if (up) {
            // The carry runs through the whole and fraction digits together: 9.995 to two places
            // gives "999", carried to "1000", then split into 10 and 00.
            std::string all = d.whole + d.fraction;
            int i = int(all.size()) - 1;
            while (i >= 0 && all[size_t(i)] == '9') {
                all[size_t(i)] = '0';
                --i;
            }
            if (i >= 0)
                ++all[size_t(i)];
            else
                all.insert(all.begin(), '1');
            d.whole = all.substr(0, all.size() - size_t(scale));
            d.fraction = all.substr(all.size() - size_t(scale));
        }
    }
    // Leading zeros go, so a value below one has an empty whole part.
    size_t lead = 0;
    while (lead < d.whole.size() && d.whole[lead] == '0')
        ++lead;
    d.whole.erase(0, lead);
    if (d.whole.empty() && d.fraction.find_first_not_of('0') == std::string::npos)
        d.negative = false; // no "-0.000"
}

std::string toText(const DecimalDigits &d)
{
    std::string s;
    if (d.negative)
        s += '-';
    s += d.whole.empty() ? std::string("0") : d.whole;
    if (!d.fraction.empty()) {
        s += '.';
        s += d.fraction;
    }
    return s;
}

// The digits of a double as the server reads a float into a decimal: 15 significant digits.
DecimalDigits digitsOf(double v)
{
    DecimalDigits d;
    if (v == 0)
        return d;
    char buf[64];
    // %.14e prints one digit before the point and fourteen after, fifteen significant in all: 0.1
    // prints as 1.00000000000000e-01, so binary error beyond them never shows.
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const char *p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    std::string mantissa;
    while (*p && *p != 'e') {
        if (*p >= '0' && *p <= '9')
            mantissa += *p;
        ++p;
    }
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // For 0.1 the exponent is -1 and point is 0: no whole digits and the mantissa as the fraction.
    // For 1234.5 point is 4 and the whole digits are 1234; for 1e20 the whole part is padded with
    // zeros.
    const int point = exponent + 1; // digits before the decimal point
    if (point <= 0) {
        d.fraction = std::string(size_t(-point), '0') + mantissa;
    } else if (point >= int(mantissa.size())) {
        d.whole = mantissa + std::string(size_t(point) - mantissa.size(), '0');
    } else {
        d.whole = mantissa.substr(0, size_t(point));
        d.fraction = mantissa.substr(size_t(point));
    }
    return d;
}

DecimalDigits digitsOf(qint64 v)
{
    DecimalDigits d;
    d.negative = v < 0;
    // The magnitude is formed in unsigned arithmetic, so the smallest qint64, whose negation does
    // not fit qint64, still gives its digits.
    const quint64 magnitude = v < 0 ? quint64(0) - quint64(v) : quint64(v);
    d.whole = std::to_string(magnitude);
    return d;
}

// A text the server converts to a decimal: blanks around, a sign, digits and one point.
std::optional<DecimalDigits> digitsOf(QStringView text)
{
    text = text.trimmed();
    DecimalDigits d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        d.negative = text[i] == u'-';
        ++i;
    }
    bool any = false;
    // Only ASCII digits are taken; other Unicode digits make the text fail. A lone sign or "." has
    // no digits and fails, while "5." and ".5" pass.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        d.whole += char(text[i].unicode());
        any = true;
        ++i;
    }
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            d.fraction += char(text[i].unicode());
            any = true;
            ++i;
        }
    }
    if (!any || i != text.size())
        return std::nullopt;
    return d;
}

// Only the whole digits are checked, since rounding has already made the fraction exactly `scale`
// digits: 12345.6 in decimal(5,2) has five whole digits against room for three and does not fit.
bool fits(const DecimalDigits &d, int precision, int scale)
{
    return int(d.whole.size()) <= precision - scale;
}

// Fifteen significant digits, so the double nearest 0.3 reached by adding 0.1 and 0.2 still reads
// 0.3.
QString serverNumberText(double v)
{
    return QString::number(v, 'g', 15);
}

// ---- function helpers ---------------------------------------------------------------------

QString textOf(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return serverNumberText(sqlite3_value_double(v));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    }
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which are needed because utf8 is gone once this
// returns.
void resultText(sqlite3_context *ctx, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text64(ctx, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void resultError(sqlite3_context *ctx, const QString &message)
{
    const QByteArray utf8 = message.toUtf8();
    sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
}

// Most functions below answer null when any argument is null, checking this first.
bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    }
    return false;
}

// A length argument: a whole number, or false when it is not one.
bool wholeArgument(sqlite3_value *v, qint64 &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out = sqlite3_value_int64(v);
        return true;
    // Floats are truncated toward zero and must fall in the 32-bit range: 3.9 gives 3 and -3.9
    // gives -3.
    case SQLITE_FLOAT: {
        // A float beyond the whole numbers has no length: an error, never a wrapped value.
        const double d = std::trunc(sqlite3_value_double(v));
        if (!(d > -2147483649.0 && d < 2147483648.0))
            return false;
        out = qint64(d);
        return true;
    }
    // A text must read as a whole number once trimmed: " 4 " gives 4, while "4.0" fails.
    default: {
        bool ok = false;
        out = textOf(v).trimmed().toLongLong(&ok);
        return ok;
    }
    }
}

// The type named in overflow and conversion messages; any width other than 8, 16 or 64 reads as
// int.
QString typeName(int bits)
{
    switch (bits) {
    case 8:
        return u"tinyint"_s;
    case 16:
        return u"smallint"_s;
    case 64:
        return u"bigint"_s;
    default:
        return u"int"_s;
    }
}

// tinyint is unsigned, 0 to 255, while smallint and int are signed; 64 bits accepts any qint64.
bool inRange(qint64 v, int bits)
{
    switch (bits) {
    case 8:
        return v >= 0 && v <= 255;
    case 16:
        return v >= -32768 && v <= 32767;
    case 64:
        return true;
    default:
        return v >= INT_MIN && v <= INT_MAX;
    }
}

// ---- the functions ------------------------------------------------------------------------

// len(x): characters without the trailing blanks.
void fnLen(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    // Only spaces are trimmed, and only at the end: len(' a ') is 2.
    QString s = textOf(argv[0]);
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    sqlite3_result_int64(ctx, n);
}

// right(x, n): the last n characters, or the whole text when n reaches its length; a negative or
// non-whole n is an error.
void fnRight(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 n = 0;
    if (!wholeArgument(argv[1], n) || n < 0)
        return resultError(ctx, u"Invalid length parameter passed to the right function."_s);
    const QString s = textOf(argv[0]);
    resultText(ctx, n >= s.size() ? s : s.right(qsizetype(n)));
}

// left(x, n): the first n characters under the same rules as right.
void fnLeft(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 n = 0;
    if (!wholeArgument(argv[1], n) || n < 0)
        return resultError(ctx, u"Invalid length parameter passed to the left function."_s);
    const QString s = textOf(argv[0]);
    resultText(ctx, n >= s.size() ? s : s.left(qsizetype(n)));
}

// substring(x, start, length): the characters at positions start .. start+length-1 that exist.
void fnSubstring(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(ctx);
    qint64 start = 0;
    qint64 length = 0;
    if (!wholeArgument(argv[1], start))
        return resultError(ctx, u"Conversion failed: the start of substring is not a whole number."_s);
    if (!wholeArgument(argv[2], length) || length < 0)
        return resultError(ctx, u"Invalid length parameter passed to the substring function."_s);
    const QString s = textOf(argv[0]);
    // Positions before 1 still use up length: substring('abcd', 0, 2) gives 'a', since positions 0
    // and 1 overlap the text only at 1. The LLONG_MAX check keeps start plus length from
    // overflowing.
    const qint64 from = qMax<qint64>(start, 1);
    const qint64 to = qMin<qint64>(start > LLONG_MAX - length ? LLONG_MAX : start + length, qint64(s.size()) + 1);
    resultText(ctx, to <= from ? QString() : s.mid(qsizetype(from - 1), qsizetype(to - from)));
}

// Null is 0 and any integer or float 1; a text goes through isNumericText. Only the first argument
// is read.
void fnIsNumeric(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_int(ctx, 0);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_result_int(ctx, 1);
    default:
        return sqlite3_result_int(ctx, isNumericText(textOf(argv[0])) ? 1 : 0);
    }
}

// convert(int, x): whole numbers truncated toward zero; a text must be a whole number.
void fnInt(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The width in bits that the translation wrote as the second argument: 8, 16, 32 or 64.
    const int bits = sqlite3_value_int(argv[1]);
    const QString overflow = u"Arithmetic overflow error converting expression to data type %1."_s.arg(typeName(bits));
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_value_int64(argv[0]);
        if (!inRange(v, bits))
            return resultError(ctx, overflow);
        return sqlite3_result_int64(ctx, v);
    }
    case SQLITE_FLOAT: {
        const double v = std::trunc(sqlite3_value_double(argv[0]));
        // The bounds are the qint64 limits as doubles, so only a value that fits qint64 is cast;
        // the width check comes after, and NaN or infinity is an overflow.
        if (!std::isfinite(v) || v < -9.2233720368547758e18 || v >= 9.2233720368547758e18 || !inRange(qint64(v), bits))
            return resultError(ctx, overflow);
        return sqlite3_result_int64(ctx, qint64(v));
    }
    default: {
        // Only spaces are trimmed, one sign is taken and every character left must be a digit: '
        // -12 ' gives -12, while '1.5' fails.
        const QString original = textOf(argv[0]);
        QStringView s = QStringView(original);
        while (!s.isEmpty() && s.front() == u' ')
            s = s.mid(1);
        while (!s.isEmpty() && s.back() == u' ')
            s.chop(1);
        bool negative = false;
        if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
            negative = s.front() == u'-';
            s = s.mid(1);
        }
        quint64 magnitude = 0;
        bool tooBig = false;
        for (QChar c : s) {
            if (c < u'0' || c > u'9') {
                return resultError(ctx, u"Conversion failed when converting the varchar value '%1' to data type %2."_s
                                            .arg(original, typeName(bits)));
            }
            // tooBig notes a magnitude that the next digit could carry past 64 bits; the final
            // test allows 2^63 only with a minus sign, so '-9223372036854775808' fits bigint while
            // the same digits without the sign overflow.
            if (magnitude > (quint64(1) << 63) / 10)
                tooBig = true;
            magnitude = magnitude * 10 + quint64(c.unicode() - u'0');
        }
        if (tooBig || magnitude > (quint64(1) << 63) - (negative ? 0 : 1)
            || !inRange(negative ? qint64(0 - magnitude) : qint64(magnitude), bits))
            return resultError(ctx, u"The conversion of the varchar value '%1' overflowed an %2 column."_s.arg(
                                        original, typeName(bits)));
        // An empty text, or a lone sign, converts to 0 as on the server.
        return sqlite3_result_int64(ctx, negative ? qint64(0 - magnitude) : qint64(magnitude));
    }
    }
}

// Turns an integer, float or text into digits, rounds them to the scale and checks the precision;
// on failure the SQL error is already set on ctx and nullopt comes back, so callers only return.
std::optional<DecimalDigits> decimalArgument(sqlite3_context *ctx, sqlite3_value *v, int precision, int scale)
{
    std::optional<DecimalDigits> d;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        d = digitsOf(qint64(sqlite3_value_int64(v)));
        break;
    case SQLITE_FLOAT: {
        const double x = sqlite3_value_double(v);
        if (!std::isfinite(x)) {
            resultError(ctx, u"Arithmetic overflow error converting float to data type numeric."_s);
            return std::nullopt;
        }
        d = digitsOf(x);
        break;
    }
    default:
        d = digitsOf(QStringView(textOf(v)));
        if (!d) {
            resultError(ctx, u"Error converting data type varchar to numeric."_s);
            return std::nullopt;
        }
    }
    roundTo(*d, scale);
    if (!fits(*d, precision, scale)) {
        resultError(ctx, u"Arithmetic overflow error converting numeric to data type numeric."_s);
        return std::nullopt;
    }
    return d;
}

// cast(x as decimal(p,s)): x rounded to s decimals, at most p digits.
void fnDecimal(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto d = decimalArgument(ctx, argv[0], sqlite3_value_int(argv[1]), sqlite3_value_int(argv[2]));
    // The rounded digits are parsed back into a double: 2.675 as decimal(18,2) stores 2.68,
    // because fifteen digits read the double as 2.675 before rounding.
    if (d)
        sqlite3_result_double(ctx, std::strtod(toText(*d).c_str(), nullptr));
}

// The text of a number rounded to `scale` decimals, written straight into `out`, for the usual
// case of a modest number not near a rounding tie; answers the length, or 0 when the careful
// way must decide.
int quickDecimalText(double v, int scale, char *out)
{
    static constexpr double powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    // Scales above 6, magnitudes of 1e9 or more, and scaled values of 1e9 or more go the careful
    // way, which keeps n within the digits buffer.
    if (scale < 0 || scale > 6 || !(std::fabs(v) < 1e9))
        return 0;
    const double y = std::fabs(v) * powers[scale];
    if (y >= 1e9)
        return 0;
    const double whole = std::floor(y);
    const double frac = y - whole;
    // Near a tie, the fifteen significant digits the server keeps decide: the careful way.
    if (std::fabs(frac - 0.5) < 1e-6)
        return 0;
    // 3.14159 at scale 2 gives y = 314.159, whole 314 and fraction .159, so n is 314 and the text
    // is "3.14".
    quint64 n = quint64(whole) + (frac > 0.5 ? 1 : 0);
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    // Zeros are added until a digit stands before the point: 0.05 at scale 2 gives n = 5, padded
    // to three digits and written "0.05".
    while (count <= scale)
        digits[count++] = '0';
    int len = 0;
    bool zero = true;
    for (int i = 0; i < count; ++i)
        zero = zero && digits[i] == '0';
    // No minus sign when the rounded digits are all zero, so -0.001 at scale 2 writes "0.00".
    if (v < 0 && !zero)
        out[len++] = '-';
    for (int i = count - 1; i >= 0; --i) {
        out[len++] = digits[i];
        if (i == scale && scale > 0)
            out[len++] = '.';
    }
    return len;
}

// cast(cast(x as decimal(p,s)) as varchar(n)): the decimal's text with exactly s decimals.
void fnDecimalText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int precision = sqlite3_value_int(argv[1]);
    const int scale = sqlite3_value_int(argv[2]);
    const int length = sqlite3_value_int(argv[3]);
    // The quick path is tried only for numbers converted to varchar; char, whose padding the quick
    // text lacks, always goes the careful way.
    if ((type == SQLITE_FLOAT || type == SQLITE_INTEGER) && sqlite3_value_int(argv[4]) == 0) {
        char buf[40];
        const int n = quickDecimalText(sqlite3_value_double(argv[0]), scale, buf);
        // wholeDigits counts the digits before the point; a lone leading 0 counts as none, so 0.50
        // fits decimal(2,2). The quick text is used only when it also fits the length; otherwise
        // the careful way decides and reports the error.
        const int wholeDigits = n - scale - (scale > 0 ? 1 : 0) - (buf[0] == '-' ? 1 : 0);
        const bool leadingZero = wholeDigits == 1 && buf[buf[0] == '-' ? 1 : 0] == '0';
        if (n > 0 && (leadingZero ? 0 : wholeDigits) <= precision - scale && (length < 0 || n <= length))
            return sqlite3_result_text(ctx, buf, n, SQLITE_TRANSIENT);
    }
    const auto d = decimalArgument(ctx, argv[0], precision, scale);
    if (!d)
        return;
    std::string text = toText(*d);
    // A text longer than the length is an error, never cut: 123.45 into varchar(5) fails.
    if (length >= 0 && int(text.size()) > length)
        return resultError(ctx, u"Arithmetic overflow error converting numeric to data type varchar."_s);
    if (sqlite3_value_int(argv[4]) != 0 && length > int(text.size()))
        text.append(size_t(length) - text.size(), ' ');
    sqlite3_result_text64(ctx, text.c_str(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// cast(x as varchar(n)) / char(n): texts cut to n (char pads with blanks); a whole number too
// long reads "*", another number too long fails, as on the server.
void fnVarchar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int length = sqlite3_value_int(argv[1]);
    const bool fixed = sqlite3_value_int(argv[2]) != 0;
    // Numbers take their textOf form first, so a float is judged by its fifteen-digit text.
    QString s = textOf(argv[0]);
    if (length >= 0 && s.size() > length) {
        if (type == SQLITE_INTEGER)
            s = u"*"_s;
        else if (type == SQLITE_FLOAT)
            return resultError(ctx, u"Arithmetic overflow error converting float to data type varchar."_s);
        else
            s.truncate(length);
    }
    // char pads with blanks: 'ab' as char(4) gives 'ab  '.
    if (fixed && length > s.size())
        s += QString(length - s.size(), u' ');
    resultText(ctx, s);
}

// Integers and floats pass through as doubles; a blank text gives 0, and any other text must parse
// fully as a double.
void fnFloat(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
    default: {
        const QString s = textOf(argv[0]).trimmed();
        if (s.isEmpty())
            return sqlite3_result_double(ctx, 0);
        bool ok = false;
        const double v = s.toDouble(&ok);
        if (!ok)
            return resultError(ctx, u"Error converting data type varchar to float."_s);
        sqlite3_result_double(ctx, v);
    }
    }
}

// The single form in which dates are stored and compared; milliseconds are dropped.
QString storedDateTime(const QDateTime &dt)
{
    return dt.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// The server's date-time range: 1753-01-01 to 9999-12-31.
bool inDateTimeRange(const QDateTime &dt)
{
    return dt.isValid() && dt.date() >= QDate(1753, 1, 1) && dt.date() <= QDate(9999, 12, 31);
}

// The pattern a conversion style reads and writes dates in; empty for a style not known here.
QString stylePattern(int style)
{
    switch (style) {
    case 1: return u"MM/dd/yy"_s;
    case 101: return u"MM/dd/yyyy"_s;
    case 2: return u"yy.MM.dd"_s;
    case 102: return u"yyyy.MM.dd"_s;
    case 3: return u"dd/MM/yy"_s;
    case 103: return u"dd/MM/yyyy"_s;
    case 4: return u"dd.MM.yy"_s;
    case 104: return u"dd.MM.yyyy"_s;
    case 5: return u"dd-MM-yy"_s;
    case 105: return u"dd-MM-yyyy"_s;
    case 8:
    case 108: return u"HH:mm:ss"_s;
    case 10: return u"MM-dd-yy"_s;
    case 110: return u"MM-dd-yyyy"_s;
    case 11: return u"yy/MM/dd"_s;
    case 111: return u"yyyy/MM/dd"_s;
    case 12: return u"yyMMdd"_s;
    case 112: return u"yyyyMMdd"_s;
    case 20:
    case 120: return u"yyyy-MM-dd HH:mm:ss"_s;
    case 21:
    case 121: return u"yyyy-MM-dd HH:mm:ss.zzz"_s;
    case 23: return u"yyyy-MM-dd"_s;
    case 126: return u"yyyy-MM-ddTHH:mm:ss"_s;
    default: return {};
    }
}

// A text in one of the usual forms (or the style's own) as a date-time; invalid when none fits.
QDateTime parseDateText(const QString &text, int style)
{
    const QString s = text.trimmed();
    // With a style, its pattern is tried alone and then followed by a time, before the usual
    // forms.
    if (style > 0) {
        const QString pattern = stylePattern(style);
        for (const QString &form : QStringList{pattern, pattern + u" HH:mm:ss"_s, pattern + u" HH:mm"_s}) {
            QDateTime dt = QDateTime::fromString(s, form);
            if (dt.isValid()) {
                // A year read as 25 comes back in the 1900s and is moved a century on, while 75
                // stays in the 1900s.
                if (!pattern.contains(u"yyyy"_s) && dt.date().year() < 1950)
                    dt = dt.addYears(100); // two-digit years: 1950 to 2049
                return dt;
            }
        }
    }
    // Without a style, or when the style's forms fail, these year-first forms are tried in turn.
    static const QStringList forms = {u"yyyyMMdd"_s,          u"yyyyMMdd HH:mm"_s,       u"yyyyMMdd HH:mm:ss"_s,
                                      u"yyyy-MM-dd"_s,        u"yyyy-MM-dd HH:mm"_s,     u"yyyy-MM-dd HH:mm:ss"_s,
                                      u"yyyy-MM-dd HH:mm:ss.zzz"_s, u"yyyy-MM-ddTHH:mm:ss"_s, u"yyyy/MM/dd"_s,
                                      u"yyyy/MM/dd HH:mm:ss"_s};
    for (const QString &form : forms) {
        const QDateTime dt = QDateTime::fromString(s, form);
        if (dt.isValid())
            return dt;
    }
    return {};
}

// cast(x as datetime) / convert(datetime, x[, style]): texts in the usual forms (or the
// style's) become "yyyy-MM-dd HH:mm:ss"; numbers count days from 1900-01-01. Values outside
// the server's range fail as there.
void fnDateTime(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int style = argc > 1 ? sqlite3_value_int(argv[1]) : -1;
    // An unknown style is refused before any conversion, even when the value is a number.
    if (style > 0 && stylePattern(style).isEmpty())
        return resultError(ctx, u"%1 is not a valid style number when converting to datetime."_s.arg(style));
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const double days = sqlite3_value_double(argv[0]);
        // 1753-01-01 is day -53690 and 9999-12-31 day 2958463.
        if (!(days >= -53690.0 && days < 2958464.0))
            return resultError(ctx, u"Arithmetic overflow error converting expression to data type datetime."_s);
        const double whole = std::floor(days);
        const QDateTime base(QDate(1900, 1, 1), QTime(0, 0));
        // The fraction of a day becomes milliseconds: 1.5 is one day and twelve hours after the
        // base; the stored form then drops any milliseconds.
        const QDateTime dt = base.addDays(qint64(whole)).addMSecs(qint64(std::llround((days - whole) * 86400000.0)));
        return resultText(ctx, storedDateTime(dt));
    }
    const QDateTime dt = parseDateText(textOf(argv[0]), style);
    if (!dt.isValid())
        return resultError(ctx, u"Conversion failed when converting date and/or time from character string."_s);
    if (!inDateTimeRange(dt))
        return resultError(ctx, u"The conversion of a varchar data type to a datetime data type resulted in an "
                                "out-of-range value."_s);
    resultText(ctx, storedDateTime(dt));
}

// convert(varchar(n), x, style): a date (a stored date text or a date-time) in the style's
// form; other values as convert(varchar(n), x).
void fnDateStyle(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int type = sqlite3_value_type(argv[0]);
    if (type == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const int style = sqlite3_value_int(argv[1]);
    // Styles 0 and 100 and values other than texts skip date formatting, as does a text that does
    // not read as a date; those take the plain varchar way.
    if (type == SQLITE_TEXT && style != 0 && style != 100) {
        const QString pattern = stylePattern(style);
        // The text is read without the style: the style decides only how the date is written.
        const QDateTime dt = parseDateText(textOf(argv[0]), -1);
        if (dt.isValid()) {
            if (pattern.isEmpty())
                return resultError(ctx, u"%1 is not a valid style number when converting from datetime to a "
                                        "character string."_s.arg(style));
            QString s = dt.toString(pattern);
            const int length = sqlite3_value_int(argv[2]);
            if (length >= 0 && s.size() > length)
                s.truncate(length);
            if (sqlite3_value_int(argv[3]) != 0 && length > s.size())
                s += QString(length - s.size(), u' ');
            return resultText(ctx, s);
        }
    }
    // Passes value, length and fixed flag to fnVarchar, leaving the style out.
    sqlite3_value *varcharArgs[3] = {argv[0], argv[2], argv[3]};
    fnVarchar(ctx, 3, varcharArgs);
}

// The local date and time in the stored form; registered without SQLITE_DETERMINISTIC because each
// call may differ.
void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, storedDateTime(QDateTime::currentDateTime()));
}

// A length of -1 makes SQLite read the message up to its terminating zero.
void resultErrorNoThrow(sqlite3_context *ctx, const char *message) noexcept
{
    sqlite3_result_error(ctx, message, -1);
}

// Every function the engine calls back: no C++ exception may cross into the engine.
template <void (*F)(sqlite3_context *, int, sqlite3_value **)>
void guarded(sqlite3_context *ctx, int argc, sqlite3_value **argv) noexcept
{
    // The template parameter gives each function its own plain function pointer, as
    // sqlite3_create_function_v2 requires.
    guardCallback(ctx, [&] { F(ctx, argc, argv); });
}

} // namespace

// Installs every dmg_ function and the NOCASE collation on one connection; answers the first
// SQLite error code, leaving functions already registered in place, or the collation's result when
// all succeed.
int registerFunctions(sqlite3 *db)
{
    struct Function {
        const char *name;
        int args;
        void (*call)(sqlite3_context *, int, sqlite3_value **);
        bool deterministic;
    };
    // dmg_datetime appears twice, for one and for two arguments; SQLite picks the entry by
    // argument count.
    static const Function functions[] = {
        {"dmg_len", 1, guarded<fnLen>, true},
        {"dmg_right", 2, guarded<fnRight>, true},
        {"dmg_left", 2, guarded<fnLeft>, true},
        {"dmg_substring", 3, guarded<fnSubstring>, true},
        {"dmg_isnumeric", 1, guarded<fnIsNumeric>, true},
        {"dmg_int", 2, guarded<fnInt>, true},
        {"dmg_decimal", 3, guarded<fnDecimal>, true},
        {"dmg_dectext", 5, guarded<fnDecimalText>, true},
        {"dmg_varchar", 3, guarded<fnVarchar>, true},
        {"dmg_float", 1, guarded<fnFloat>, true},
        {"dmg_datetime", 1, guarded<fnDateTime>, true},
        {"dmg_datetime", 2, guarded<fnDateTime>, true},
        {"dmg_datestyle", 4, guarded<fnDateStyle>, true},
        {"dmg_getdate", 0, guarded<fnGetDate>, false},
    };
    for (const Function &f : functions) {
        // Every function is SQLITE_INNOCUOUS; all but dmg_getdate are also deterministic.
        const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        const int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.call, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    // Text compares as on the server: without regard to case (beyond ASCII too) and to
    // trailing blanks.
    return sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, &compareText, nullptr);
}

// Turns any exception from a callback into an SQL error on ctx: memory shortage becomes SQLite's
// out-of-memory result, other exceptions their what() text.
void guardCallback(sqlite3_context *ctx, const std::function<void()> &body) noexcept
{
    try {
        body();
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    } catch (const ModuleError &e) {
        resultErrorNoThrow(ctx, e.what());
    } catch (const std::exception &e) {
        resultErrorNoThrow(ctx, e.what());
    } catch (...) {
        resultErrorNoThrow(ctx, "Unknown error in a database function.");
    }
}

// Trailing blanks are ignored, so 'ab' equals 'ab  '; ASCII letters are compared without regard to
// case byte by byte, and from the first byte outside ASCII the rest of both texts is case-folded
// and compared as QStrings.
int compareText(void *, int leftSize, const void *leftData, int rightSize, const void *rightData) noexcept
{
    const auto *a = static_cast<const unsigned char *>(leftData);
    const auto *b = static_cast<const unsigned char *>(rightData);
    while (leftSize > 0 && a[leftSize - 1] == ' ')
        --leftSize;
    while (rightSize > 0 && b[rightSize - 1] == ' ')
        --rightSize;
    const int common = std::min(leftSize, rightSize);
    int i = 0;
    for (; i < common; ++i) {
        unsigned char ca = a[i];
        unsigned char cb = b[i];
        // Stopping at a byte of 0x80 or more in either text keeps multibyte UTF-8 sequences whole
        // for the decoding below.
        if ((ca | cb) >= 0x80)
            break; // beyond ASCII: the careful way from here
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // All common bytes matched: the shorter text sorts first, so 'ab' comes before 'abc'.
    if (i == common)
        return leftSize == rightSize ? 0 : (leftSize < rightSize ? -1 : 1);
    try {
        const QString left = QString::fromUtf8(reinterpret_cast<const char *>(a + i), leftSize - i).toCaseFolded();
        const QString right = QString::fromUtf8(reinterpret_cast<const char *>(b + i), rightSize - i).toCaseFolded();
        const int c = left.compare(right, Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    } catch (...) {
        // Out of memory: the bytes decide, which keeps the order total.
        const int c = std::memcmp(a + i, b + i, size_t(std::min(leftSize, rightSize) - i));
        return c != 0 ? (c < 0 ? -1 : 1) : (leftSize == rightSize ? 0 : (leftSize < rightSize ? -1 : 1));
    }
}

// The server's isnumeric for a text: blanks around; a currency sign "$" and a sign in either
// order; digits with thousands commas; one decimal point; or an exponent (e or d, optional
// sign, digits) when there is neither a currency sign nor a comma. Symbols without digits
// ("$", "-", ".", ",") count as numeric, as the server's money conversion takes them.
bool isNumericText(QStringView text)
{
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (e > b && blank(text[e - 1]))
        --e;
    // A text that is empty or only blanks is not numeric.
    if (b == e)
        return false;
    qsizetype i = b;
    bool currency = false;
    bool sign = false;
    // Up to two steps take "$" and a sign in either order, each at most once, with blanks allowed
    // after each: "$ -5" and "-$5" both pass.
    for (int k = 0; k < 2 && i < e; ++k) {
        if (text[i] == u'$' && !currency) {
            currency = true;
            ++i;
        } else if ((text[i] == u'+' || text[i] == u'-') && !sign) {
            sign = true;
            ++i;
        }
        while (i < e && blank(text[i]))
            ++i;
    }
    bool digits = false;
    bool comma = false;
    // Commas may fall anywhere among the whole digits, so "1,2,3" counts as numeric.
    while (i < e && ((text[i] >= u'0' && text[i] <= u'9') || text[i] == u',')) {
        if (text[i] == u',')
            comma = true;
        else
            digits = true;
        ++i;
    }
    if (i < e && text[i] == u'.') {
        ++i;
        while (i < e && text[i] >= u'0' && text[i] <= u'9') {
            digits = true;
            ++i;
        }
    }
    if (i < e && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
        // An exponent needs digits before it and no "$" or comma: "1e5" and "1.5d-3" pass, while
        // "$1e5" and "1,000e2" do not.
        if (currency || comma || !digits)
            return false;
        ++i;
        if (i < e && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        bool exponentDigits = false;
        while (i < e && text[i] >= u'0' && text[i] <= u'9') {
            exponentDigits = true;
            ++i;
        }
        return exponentDigits && i == e;
    }
    return i == e && (digits || currency || sign || comma || text[e - 1] == u'.');
}

// The number's text rounded to `scale` decimals, or nullopt for infinity, NaN or too many whole
// digits: 1234.5 at precision 5, scale 2 needs four whole digits against room for three and is
// refused.
std::optional<QString> decimalText(double value, int precision, int scale)
{
    if (!std::isfinite(value))
        return std::nullopt;
    DecimalDigits d = digitsOf(value);
    roundTo(d, scale);
    if (!fits(d, precision, scale))
        return std::nullopt;
    return QString::fromStdString(toText(d));
}


} // namespace dmgclr::sqldialect
