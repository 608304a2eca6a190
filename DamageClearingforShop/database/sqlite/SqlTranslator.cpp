// The translator: the module's statements, in SQL Server's dialect, into SQLite's.

#include "database/sqlite/SqliteDialect.h"

#include "base/ModuleError.h"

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

// Answers true only for operator tokens that spell a comparison, taking both dialects' forms,
// including "<>", "!=", "!<" and "!>". literal() uses it to decide whether a literal stands on one
// side of a comparison.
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
    // Any operator other than a comparison counts, such as + or *. So in "col = 'a' + x" the
    // literal is read as part of the sum and not as the compared value.
    if (t.kind == TokenKind::Operator)
        return !isComparison(t);
    // A dot ties its neighbour into a qualified name, so that neighbour is part of a longer
    // operand.
    if (t.kind == TokenKind::Dot)
        return true;
    // COLLATE and ESCAPE reach the tokens as plain identifiers, yet they attach to the operand
    // beside them.
    if (t.kind == TokenKind::Identifier) {
        const QString w = t.text.toLower();
        return w == u"collate" || w == u"escape";
    }
    return false;
}

// A literal of eight digits that forms a valid date 'yyyymmdd'.
std::optional<QString> compactDate(const QString &literal)
{
    // The literal still has its quotes, so ten characters means two quotes around eight
    // characters.
    if (literal.size() != 10)
        return std::nullopt;
    // Positions 1 to 8 must all be digits; the quote characters at 0 and 9 are not checked here.
    for (qsizetype i = 1; i <= 8; ++i) {
        if (literal[i] < u'0' || literal[i] > u'9')
            return std::nullopt;
    }
    const int y = QStringView(literal).mid(1, 4).toInt();
    const int m = QStringView(literal).mid(5, 2).toInt();
    const int d = QStringView(literal).mid(7, 2).toInt();
    // QDate::isValid rejects a month of 13 or a day past the month's end, and the literal is then
    // left as written.
    if (!QDate::isValid(y, m, d))
        return std::nullopt;
    // The eight digits yyyymmdd come back as 'yyyy-mm-dd 00:00:00': dashes between the parts,
    // midnight as the time, and the quotes restored.
    return u"'"_s + literal.mid(1, 4) + u'-' + literal.mid(5, 2) + u'-' + literal.mid(7, 2) + u" 00:00:00'"_s;
}

// A target type of cast/convert: varchar(20), decimal(18,3), int ...
struct TargetType : TypeName {
    int style = -1; // convert's third argument, -1 when none
};

// Walks the tokens and bracket matches that TokenWalk supplies and builds the SQLite text. run()
// must be called once only: markDecimalWrites fills m_decimalWrites, and range() erases each entry
// as it emits it.
class Translator : TokenWalk {
public:
    // columns may be null; every column-kind test then answers false and no decimal writes are
    // marked.
    Translator(const QString &sql, const ColumnKinds *columns) : TokenWalk(sql), m_columns(columns) {}

    QString run()
    {
        // The marks must be in place before range() walks the tokens, because range() wraps each
        // marked value when it reaches the value's first token.
        markDecimalWrites();
        return range({0, m_tokens.size()});
    }

private:
    // Counts the nesting of range() for its lifetime; too deep a statement is refused.
    struct Nesting {
        explicit Nesting(int &depth) : m_depth(depth)
        {
            // The count is raised before the test and lowered again before throwing. A constructor
            // that throws never runs its destructor, so without that decrement the count would
            // stay one too high.
            if (++m_depth > MaxNesting) {
                --m_depth;
                throw ModuleError(ErrorNumber::CommandFailed, u"dmgclr.SqlDialect"_s,
                                  u"The statement nests its calls and conversions more than %1 levels deep."_s.arg(
                                      MaxNesting));
            }
        }
        // Restores the depth when range() returns or unwinds through an exception.
        ~Nesting() { --m_depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;
        int &m_depth;
    };

    // Answers npos when only spaces follow. Passing npos wraps ++i to 0 in size_t, so
    // nextIndex(npos) finds the first non-space token of the statement.
    size_t nextIndex(size_t i) const
    {
        for (++i; i < m_tokens.size(); ++i)
            if (m_tokens[i].kind != TokenKind::Space)
                return i;
        return std::string::npos;
    }
    // Answers npos from index 0 or when only spaces precede.
    size_t previousIndex(size_t i) const
    {
        while (i > 0) {
            --i;
            if (m_tokens[i].kind != TokenKind::Space)
                return i;
        }
        return std::string::npos;
    }

    // Strips one pair of leading bracket, double-quote or backtick delimiters and lowercases.
    // [Price], "price" and PRICE then all match the same key in the column sets.
    static QString plainName(const QString &name)
    {
        if (name.size() >= 2 && (name.front() == u'[' || name.front() == u'"' || name.front() == u'`'))
            return name.mid(1, name.size() - 2).toLower();
        return name.toLower();
    }

    // The name of the function whose argument list closes at `close`, or "" (and its index).
    QString calledAt(size_t close, size_t *nameAt = nullptr) const
    {
        // m_match holds the index of the "(" matching this ")", or npos when it has none.
        const size_t open = m_match[close];
        if (open == std::string::npos)
            return {};
        const size_t name = previousIndex(open);
        // Only an identifier right before the "(" makes a call, so "(a) + (b)" answers "".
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
    // On the left only the single token at `at` is examined: an identifier, or a ")" whose call is
    // found through calledAt. On the right the walk follows dotted names, so "t.price" yields
    // column "price" and "dbo.f(x)" yields function "f" with its ")".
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
        // An N directly followed by a string, with no space between, is a Unicode text literal.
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
                // A dot with no name after it gives an empty operand, so nothing is assumed about
                // it.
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

    // Only a cast or convert whose ")" is known qualifies. conversionAt is run again over the
    // call's span to learn the target type, and the predicate then tests that type's name.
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

    // A column counts as a date only when it is listed in dateColumns. Calls to getdate and
    // dateadd, and conversions to a date type, count as dates too.
    bool isDateOperand(const Operand &o) const
    {
        if (!o.column.isEmpty())
            return m_columns && m_columns->dateColumns.contains(o.column);
        if (o.function == u"getdate" || o.function == u"dateadd")
            return true;
        return conversionTo(o, &Translator::isDateTypeName);
    }

    bool isNumberColumn(const Operand &o) const
    {
        return !o.column.isEmpty() && m_columns && m_columns->numberColumns.contains(o.column);
    }

    // A quoted literal, a listed text column, one of the text functions below, or a conversion to
    // a text type.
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
        // Nothing is marked unless some table has decimal columns.
        if (!m_columns || m_columns->decimalColumns.isEmpty())
            return;
        // Starting from npos wraps to index 0, giving the first non-space token.
        const size_t first = nextIndex(std::string::npos);
        if (first == std::string::npos)
            return;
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
        // decimalColumns maps a table to its decimal columns, each with the (precision, scale)
        // pair that m_decimalWrites later receives.
        const auto table = m_columns->decimalColumns.constFind(plainName(m_tokens[tableAt].text));
        if (table == m_columns->decimalColumns.cend())
            return;
        const auto mark = [&](const QString &column, Range value) {
            const auto shape = table->constFind(plainName(column));
            // An empty value is skipped. A marked value is keyed by its first token, so range()
            // meets it exactly there.
            value = trimmed(value);
            if (shape != table->cend() && value.begin < value.end)
                m_decimalWrites.insert(value.begin, {value.end, *shape});
        };
        if (insert) {
            const size_t open = nextIndex(tableAt);
            if (open == std::string::npos || m_tokens[open].kind != TokenKind::Open
                || m_match[open] == std::string::npos)
                return;
            std::vector<QString> columns;
            // Each entry of the column list must be one plain identifier. An expression or a
            // dotted name ends the marking for the whole statement.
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
            // Each VALUES row is paired with the columns by position. INSERT INTO t (a, price)
            // VALUES (1, 2.5), (3, 4.25), with price decimal(18,2), marks 2.5 and 4.25. A row of
            // the wrong width stops the loop, and earlier rows keep their marks.
            while (at != std::string::npos && m_tokens[at].kind == TokenKind::Open
                   && m_match[at] != std::string::npos) {
                const std::vector<Range> values = arguments(at, m_match[at]);
                if (values.size() != columns.size())
                    return;
                for (size_t c = 0; c < columns.size(); ++c)
                    mark(columns[c], values[c]);
                at = nextIndex(m_match[at]);
                // Anything other than a comma after a row ends the list of rows.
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
        while (at != std::string::npos && m_tokens[at].kind == TokenKind::Identifier) {
            const QString column = m_tokens[at].text;
            const size_t equals = nextIndex(at);
            // A column not followed by exactly "=" stops the scan of the SET list.
            if (equals == std::string::npos || m_tokens[equals].text != u"=")
                return;
            // The value runs to the next comma or WHERE at the top level.
            size_t end = equals + 1;
            while (end < m_tokens.size()) {
                const Token &t = m_tokens[end];
                // A bracketed part is skipped whole, so in "price = round(x, 2), qty = 1" the
                // comma inside round does not end the value.
                if (t.kind == TokenKind::Open && m_match[end] != std::string::npos) {
                    end = m_match[end] + 1;
                    continue;
                }
                // A semicolon or FROM also ends the value, since UPDATE ... SET ... FROM may
                // follow the SET list.
                if (t.kind == TokenKind::Comma || t.kind == TokenKind::Semicolon || sameWord(t, u"where")
                    || sameWord(t, u"from"))
                    break;
                ++end;
            }
            mark(column, {equals + 1, end});
            // The scan continues only when a comma follows the value.
            if (end >= m_tokens.size() || m_tokens[end].kind != TokenKind::Comma)
                return;
            at = nextIndex(end);
        }
    }

    // Wraps typeName's result and leaves style at -1; only conversionAt sets a style.
    std::optional<TargetType> targetType(Range r) const
    {
        auto name = typeName(r);
        if (!name)
            return std::nullopt;
        TargetType type;
        static_cast<TypeName &>(type) = std::move(*name);
        return type;
    }

    // "cast(x as T)" or "convert(T, x)" starting at r.begin and filling r: its operand and type.
    bool conversionAt(Range r, Range &operand, TargetType &type) const
    {
        // The span must be exactly one call, from the cast or convert name to its matching ")".
        // "cast(x as int) + 1" fails because the ")" is not the last token.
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
        if (close == std::string::npos || close + 1 != r.end)
            return false;
        if (isCast) {
            // The last "as" at the top level separates the operand from the type.
            const size_t as = castAs(open, close);
            // Without a top-level "as" the call is not treated as a conversion, and range() then
            // copies it token by token.
            if (as == std::string::npos)
                return false;
            auto t = targetType({as + 1, close});
            if (!t)
                return false;
            operand = {open + 1, as};
            type = *t;
            return true;
        }
        const std::vector<Range> args = arguments(open, close);
        // Accepts convert(T, x) or convert(T, x, style).
        if (args.size() < 2 || args.size() > 3)
            return false;
        auto t = targetType(args[0]);
        if (!t)
            return false;
        if (args.size() == 3) {
            const Range styleRange = trimmed(args[2]);
            bool ok = false;
            // The style must be a single number token. A parameter or an expression there throws
            // instead of being translated.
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
    // money gives (19,4) and smallmoney (10,4). For decimal and numeric, a first of 0 or less
    // means precision 18 and a negative second means scale 0, so decimal(10) becomes (10,0).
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
        // The integer types differ only in the bit width passed to dmg_int, for example smallint
        // passing 16.
        const QString &n = type.name;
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
            // A first of -2, and text or ntext, pass a length of -1. A positive first passes
            // through unchanged, and anything else passes 30, so a varchar with no length becomes
            // 30.
            int length = type.first == -2 || n == u"text" || n == u"ntext" ? -1 : (type.first > 0 ? type.first : 30);
            if (fixed && type.first == -1)
                length = 30;
            Range inner;
            TargetType innerType;
            // In convert(varchar(10), cast(x as decimal(18,3))) the inner cast is absorbed, giving
            // dmg_dectext(x,18,3,10,0).
            if (conversionAt(operand, inner, innerType) && isDecimalType(innerType)) {
                // The text of a decimal shows exactly its scale: 5 as decimal(18,3) reads "5.000".
                int p = 18, s = 0;
                decimalShape(innerType, p, s);
                return u"dmg_dectext(%1,%2,%3,%4,%5)"_s.arg(range(inner)).arg(p).arg(s).arg(length).arg(fixed ? 1 : 0);
            }
            // The style is used only after the decimal case: convert(varchar(10), d, 112) gives
            // dmg_datestyle(d,112,10,0).
            if (type.style >= 0)
                return u"dmg_datestyle(%1,%2,%3,%4)"_s.arg(range(operand)).arg(type.style).arg(length).arg(fixed ? 1 : 0);
            return u"dmg_varchar(%1,%2,%3)"_s.arg(range(operand)).arg(length).arg(fixed ? 1 : 0);
        }
        if (n == u"float" || n == u"real")
            return u"dmg_float("_s + range(operand) + u')';
        if (n == u"datetime" || n == u"smalldatetime" || n == u"date" || n == u"datetime2")
            return u"dmg_datetime("_s + range(operand) + (type.style >= 0 ? u","_s + QString::number(type.style) : QString())
                   + u')';
        // Any other type falls back to SQLite's cast, with the type text exactly as written.
        return u"cast("_s + range(operand) + u" as "_s + type.text + u')';
    }

    // isnull becomes SQLite's ifnull, and the listed functions get the dmg_ prefix. An empty
    // answer tells range() to keep the name as written.
    static QString renamed(const QString &lowerName)
    {
        if (lowerName == u"isnull")
            return u"ifnull"_s;
        if (lowerName == u"len" || lowerName == u"right" || lowerName == u"left" || lowerName == u"substring"
            || lowerName == u"isnumeric" || lowerName == u"getdate")
            return u"dmg_"_s + lowerName;
        return {};
    }

    QString literal(size_t i)
    {
        const Token &t = m_tokens[i];
        // N'text' is the same text: the comparison is judged without the prefix.
        size_t beforeAt = previousIndex(i);
        // The N counts as a prefix only when it touches the quote. The token before the N then
        // serves as the neighbour to test.
        if (beforeAt != std::string::npos && beforeAt + 1 == i && t.kind == TokenKind::String
            && sameWord(m_tokens[beforeAt], u"n"))
            beforeAt = previousIndex(beforeAt);
        const Token *before = beforeAt == std::string::npos ? nullptr : &m_tokens[beforeAt];
        const Token *after = next(i);
        // "price = @p" is compared after its comparison and "@p = price" before one. When both
        // sides are comparisons, the left one decides which operand is examined.
        const bool comparedAfter = before && isComparison(*before) && !(after && bindsTighter(*after));
        const bool comparedBefore = after && isComparison(*after) && !(before && bindsTighter(*before));
        if (!comparedAfter && !comparedBefore)
            return t.text;
        QString text = t.text;
        // The left operand ends just before the comparison. The right operand starts two non-space
        // tokens after the literal, past the comparison.
        const Operand other = comparedAfter ? operandAt(previousIndex(beforeAt), true)
                                            : operandAt(nextIndex(nextIndex(i)), false);
        // Against a number column a text compares as the number it reads as (the column's
        // affinity), so case cannot matter; without a collation the column's index serves.
        if (isNumberColumn(other))
            return text;
        // A parameter skips the date and digit checks and always gets COLLATE NOCASE, unless it
        // faces a number column.
        if (t.kind == TokenKind::String) {
            // Only a literal compared with a date becomes a date.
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

    // Emits the translation of tokens [begin, end). Conversions and renamed calls recurse through
    // here for their parts, and Nesting counts each level of that recursion.
    QString range(Range r)
    {
        const Nesting nesting(m_depth);
        QString out;
        size_t i = r.begin;
        while (i < r.end) {
            const Token &t = m_tokens[i];
            if (!m_decimalWrites.isEmpty()) {
                const auto write = m_decimalWrites.constFind(i);
                // A marked write is used only when it ends inside this range. It is erased before
                // the recursive call over the same span, because otherwise that call would find
                // the mark again and recurse without end.
                if (write != m_decimalWrites.cend() && write->first <= r.end) {
                    const auto [end, shape] = *write;
                    m_decimalWrites.erase(write);
                    out += u"dmg_decimal(%1,%2,%3)"_s.arg(range({i, end})).arg(shape.first).arg(shape.second);
                    i = end;
                    continue;
                }
            }
            // "+" becomes "||" when either neighbour is text. The left neighbour is checked only
            // if it lies inside this range. With name a text column, name + ' ' + code becomes
            // name || ' ' || code.
            if (t.kind == TokenKind::Operator && t.text == u"+") {
                // Between texts "+" joins them.
                const size_t left = previousIndex(i);
                const size_t right = nextIndex(i);
                if ((left != std::string::npos && left >= r.begin && isTextOperand(operandAt(left, true)))
                    || (right != std::string::npos && right < r.end && isTextOperand(operandAt(right, false)))) {
                    out += u"||"_s;
                    ++i;
                    continue;
                }
            }
            if (t.kind == TokenKind::Identifier) {
                const Token *before = previous(i);
                // A name after a dot is a member and is never treated as a call, renamed or
                // dropped.
                const bool member = before && before->kind == TokenKind::Dot;
                const size_t open = skipSpace(i + 1, r.end);
                const bool call = !member && open < r.end && m_tokens[open].kind == TokenKind::Open;
                const QString lower = t.text.toLower();
                if (call) {
                    const size_t close = closing(open, r.end);
                    if (close != std::string::npos) {
                        Range operand;
                        TargetType type;
                        // A cast or convert that conversionAt rejects falls through to the rename
                        // check and is then copied.
                        if ((lower == u"cast" || lower == u"convert") && conversionAt({i, close + 1}, operand, type)) {
                            out += conversion(operand, type);
                            i = close + 1;
                            continue;
                        }
                        const QString name = renamed(lower);
                        if (!name.isEmpty()) {
                            out += name;
                            out += u'(';
                            // Each argument is translated on its own and the results are joined
                            // with commas.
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
                    // current_timestamp, written without parentheses, maps to the same function as
                    // getdate().
                    out += u"dmg_getdate()"_s;
                    ++i;
                    continue;
                } else if ((lower == u"n") && i + 1 < r.end && m_tokens[i + 1].kind == TokenKind::String) {
                    ++i; // N'text': every text is Unicode here
                    continue;
                }
                // Other identifiers are copied as written, including calls that need no
                // translation; their arguments are translated as ordinary tokens on later steps.
                out += t.text;
                ++i;
                continue;
            }
            // Strings and parameters go through literal() for the date rewriting and the
            // collation.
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

    const ColumnKinds *m_columns = nullptr;
    // Filled once by markDecimalWrites; range() removes each entry as it emits it.
    QHash<size_t, std::pair<size_t, std::pair<int, int>>> m_decimalWrites; // begin -> (end, (p, s))
    // The current depth of range() calls, kept within MaxNesting by Nesting.
    int m_depth = 0;
};

} // namespace

// Builds a fresh Translator for each statement, so no marks or depth carry over between calls;
// columns may be null.
QString translate(const QString &sql, const ColumnKinds *columns)
{
    return Translator(sql, columns).run();
}


std::optional<EditableSelect> editableSelect(const QString &sqliteSql)
{
    // Answers nullopt unless selectStar recognises the statement.
    const auto select = selectStar(sqliteSql);
    if (!select)
        return std::nullopt;
    // Puts _rowid_, SQLite's alias of the row id, ahead of the star, so each row comes back with
    // the id that names it in the table.
    return EditableSelect{select->table, select->head + select->select + u" _rowid_, * "_s + select->rest};
}

} // namespace dmgclr::sqldialect
