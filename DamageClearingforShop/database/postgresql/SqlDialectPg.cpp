/*
 * Rewrites statements written in SQL Server's dialect into PostgreSQL text by walking the tokens
 * that TokenWalk holds. translate builds a Translator, and its run renders the whole token list
 * through range. range copies most tokens as they are and quotes delimited names through
 * quotedName. It hands each name followed by a parenthesised list to call, which may render the
 * arguments again through range and conversion. The only state is m_parameters, so each "?" gets
 * the next $n at the moment range renders it. editableSelect turns a select-star statement found
 * by selectStar into one that also reads ctid.
 */
#include "database/postgresql/SqlDialectPg.h"

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace dmgclr::sqldialect::pg {

namespace {

// Drops the first and last character (the delimiters) and undoes a doubled quote inside a "..." or
// `...` name. It then lowercases the name and quotes it again for PostgreSQL, doubling any inner
// double quote. Example: [Order Date] gives "order date"; "A""B" gives inner A"B, then a"b, then
// "a""b".
QString quotedName(const QString &text)
{
    // [Name], "Name" and `Name` all name the same object as the plain word on the server.
    QString inner = text.mid(1, text.size() - 2);
    if (text.startsWith(u'"'))
        inner.replace(u"\"\""_s, u"\""_s);
    else if (text.startsWith(u'`'))
        inner.replace(u"``"_s, u"`"_s);
    return u'"' + inner.toLower().replace(u'"', u"\"\""_s) + u'"';
}

// Renders one statement. A new object is built for each call of translate, so m_parameters starts
// at zero for every statement.
class Translator : TokenWalk {
public:
    explicit Translator(const QString &sql) : TokenWalk(sql) {}

    // Renders tokens 0 to the end through range. parameters is read after rendering, so it counts
    // every placeholder emitted, including those inside rewritten calls.
    Translation run()
    {
        Translation t;
        t.sql = range({0, m_tokens.size()});
        t.parameters = m_parameters;
        return t;
    }

private:
    // Builds the PostgreSQL form of converting the operand tokens to type t, rendering the operand
    // through range first. int, integer and bigint go through the schema's dmg_int and dmg_int8
    // functions. A type name not listed here becomes cast(x as name) unchanged. For decimal the
    // precision falls back to 18 when t.first is not above zero, and the scale to 0 when t.second
    // is below zero; decimal(10,2) gives cast(x as numeric(10,2)).
    QString conversion(Range operand, const TypeName &t)
    {
        const QString x = range(operand);
        const QString &n = t.name;
        if (n == u"int" || n == u"integer")
            return u"dmg_int("_s + x + u')';
        if (n == u"bigint")
            return u"dmg_int8("_s + x + u')';
        if (n == u"smallint" || n == u"tinyint")
            return u"cast(dmg_int("_s + x + u") as smallint)"_s;
        if (n == u"decimal" || n == u"numeric") {
            const int p = t.first > 0 ? t.first : 18;
            const int s = t.second >= 0 ? t.second : 0;
            return u"cast(%1 as numeric(%2,%3))"_s.arg(x).arg(p).arg(s);
        }
        if (n == u"money")
            return u"cast("_s + x + u" as numeric(19,4))"_s;
        if (n == u"smallmoney")
            return u"cast("_s + x + u" as numeric(10,4))"_s;
        // A first number of -2 makes the result plain text with no length. Otherwise the value is
        // cut to varchar of t.first characters, or 30 when t.first is not above zero. char and
        // nchar are then padded by rpad to that length. Example: char(10) gives rpad(cast(x as
        // varchar(10)),10).
        if (n == u"varchar" || n == u"nvarchar" || n == u"char" || n == u"nchar") {
            const bool fixed = n == u"char" || n == u"nchar";
            if (t.first == -2)
                return u"cast("_s + x + u" as text)"_s;
            const int length = t.first > 0 ? t.first : 30;
            const QString cut = u"cast(%1 as varchar(%2))"_s.arg(x).arg(length);
            return fixed ? u"rpad(%1,%2)"_s.arg(cut).arg(length) : cut;
        }
        if (n == u"text" || n == u"ntext")
            return u"cast("_s + x + u" as text)"_s;
        if (n == u"float" || n == u"real")
            return u"cast("_s + x + u" as double precision)"_s;
        // Casting through date first drops the time of day, yet the result is still a timestamp
        // like the other date types.
        if (n == u"date")
            return u"cast(cast("_s + x + u" as date) as timestamp)"_s;
        if (n == u"datetime" || n == u"smalldatetime" || n == u"datetime2")
            return u"cast("_s + x + u" as timestamp)"_s;
        // bit goes through boolean so that the result is the integer 0 or 1.
        if (n == u"bit")
            return u"cast(cast("_s + x + u" as boolean) as integer)"_s;
        return u"cast("_s + x + u" as "_s + n + u')';
    }

    // A call at `name` whose "(" is at `open` and ")" at `close`; empty when it stays as written.
    std::optional<QString> call(const QString &lower, size_t name, size_t open, size_t close)
    {
        // Returning std::nullopt leaves the whole call, name and arguments, for range to copy
        // token by token. Only the calls recognised below, with the expected argument count, are
        // rewritten. joined renders the arguments comma-separated behind a new function name.
        const std::vector<Range> args = arguments(open, close);
        auto joined = [&](const QString &function) -> QString {
            QString out = function + u'(';
            for (size_t a = 0; a < args.size(); ++a) {
                if (a > 0)
                    out += u',';
                out += range(args[a]);
            }
            return out + u')';
        };
        // cast(x as type) is a single argument; castAs gives the position of its "as", and the
        // operand is everything between "(" and "as". A type typeName cannot read leaves the cast
        // as written.
        if (lower == u"cast" && args.size() == 1) {
            const size_t as = castAs(open, close);
            if (as != npos) {
                if (auto t = typeName({as + 1, close}))
                    return conversion({open + 1, as}, *t);
            }
            return std::nullopt;
        }
        // convert(type, value[, style]) converts args[1] to the type in args[0]; a third argument
        // is accepted and is not rendered.
        if (lower == u"convert" && (args.size() == 2 || args.size() == 3)) {
            if (auto t = typeName(args[0]))
                return conversion(args[1], *t);
            return std::nullopt;
        }
        if (lower == u"isnull" && args.size() == 2) {
            // The replacement takes the type of the first argument, as on the server: a
            // number literal stays a literal of unknown type until the server types it.
            const Range second = trimmed(args[1]);
            QString replacement;
            // Only an argument that is exactly one Number token after trimming is quoted.
            // isnull(x, 0) gives coalesce(x,'0'), while isnull(x, 0 + 1) keeps its text.
            if (second.end == second.begin + 1 && m_tokens[second.begin].kind == TokenKind::Number)
                replacement = u'\'' + m_tokens[second.begin].text + u'\'';
            else
                replacement = range(args[1]);
            return u"coalesce("_s + range(args[0]) + u',' + replacement + u')';
        }
        // These four keep their arguments and only get the schema's dmg_ prefix: len(a) gives
        // dmg_len(a). getdate is rewritten only with an empty argument list.
        if (lower == u"len" || lower == u"right" || lower == u"left" || lower == u"isnumeric")
            return joined(u"dmg_"_s + lower);
        if (lower == u"getdate" && args.empty())
            return u"dmg_getdate()"_s;
        (void)name;
        return std::nullopt;
    }

    // Renders tokens r.begin up to r.end. A call that call() rewrites is emitted whole, and the
    // loop then jumps past its closing parenthesis.
    QString range(Range r)
    {
        QString out;
        size_t i = r.begin;
        while (i < r.end) {
            const Token &t = m_tokens[i];
            switch (t.kind) {
            // Each placeholder takes the next number. The counter lives on the object, so
            // numbering carries on across the nested range calls made by call and conversion.
            case TokenKind::Parameter:
                out += u'$' + QString::number(++m_parameters);
                ++i;
                continue;
            case TokenKind::Identifier: {
                if (t.text.startsWith(u'[') || t.text.startsWith(u'"') || t.text.startsWith(u'`')) {
                    out += quotedName(t.text);
                    ++i;
                    continue;
                }
                const QString lower = t.text.toLower();
                const Token *before = previous(i);
                // A name right after a Dot token is a member, as in s.len(...), and is rewritten
                // neither as a call nor as current_timestamp.
                const bool member = before && before->kind == TokenKind::Dot;
                const size_t open = skipSpace(i + 1, r.end);
                // A name is treated as a call only when the token skipSpace finds after it is an
                // Open token and closing finds its partner within the same range; otherwise the
                // name is copied as written.
                if (!member && open < r.end && m_tokens[open].kind == TokenKind::Open) {
                    const size_t close = closing(open, r.end);
                    if (close != npos) {
                        if (auto translated = call(lower, i, open, close)) {
                            out += *translated;
                            i = close + 1;
                            continue;
                        }
                    }
                }
                if (!member && lower == u"current_timestamp") {
                    out += u"dmg_getdate()"_s;
                    ++i;
                    continue;
                }
                // The N is dropped only when the very next token is a String, with nothing between
                // them; the string itself is copied by the default case on the next pass.
                if (lower == u"n" && i + 1 < r.end && m_tokens[i + 1].kind == TokenKind::String) {
                    ++i; // N'text': every text is Unicode here
                    continue;
                }
                if (lower == u"like") {
                    // "x not like y": the collation goes before "not".
                    qsizetype at = out.size();
                    if (before && sameWord(*before, u"not")) {
                        // The collation goes in at the end of the text rendered so far, that is
                        // after the left operand. When previous() gives the word not, it goes at
                        // the last occurrence of that word in the output instead. So name not like
                        // ? gives name collate "und-x-icu" not ilike $1.
                        const qsizetype notAt = out.lastIndexOf(before->text);
                        if (notAt >= 0)
                            at = notAt;
                    }
                    out.insert(at, u"collate \"und-x-icu\" "_s);
                    out += u"ilike"_s;
                    ++i;
                    continue;
                }
                out += t.text;
                ++i;
                continue;
            }
            default:
                out += t.text;
                ++i;
            }
        }
        return out;
    }

    // Placeholders emitted so far; run reports this value as parameters.
    int m_parameters = 0;
};

} // namespace

Translation translate(const QString &sql)
{
    return Translator(sql).run();
}

// Returns std::nullopt when selectStar does not match. A bracketed, double-quoted or backquoted
// table name is normalised by quotedName; a plain one is kept as written. rowSql puts ctid before
// * and appends the rest that selectStar returned.
std::optional<EditableSelect> editableSelect(const QString &sql)
{
    const auto select = selectStar(sql);
    if (!select)
        return std::nullopt;
    const QString &table = select->table;
    return EditableSelect{table.startsWith(u'[') || table.startsWith(u'"') || table.startsWith(u'`') ? quotedName(table)
                                                                                                     : table,
                          u"select ctid, * "_s + select->rest};
}

} // namespace dmgclr::sqldialect::pg
