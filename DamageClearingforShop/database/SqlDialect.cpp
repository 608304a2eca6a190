// The tokens of the module's statements and what both engines' translations read from them.

#include "database/SqlDialect.h"

using namespace Qt::StringLiterals;

namespace dmgclr::sqldialect {

namespace {

// Letters, underscore, @ and # may begin a word, digits only follow, so 1abc splits into the
// number 1 and the word abc.
bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'@' || c == u'#';
}

bool isWordChar(QChar c)
{
    // $ may continue a word but never start one.
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

} // namespace

// Every character lands in exactly one token, spaces and comments as Space tokens, so joining the
// token texts in order gives back the whole statement.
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
            // An unclosed block comment runs to the end of the text; qMin keeps i from passing it.
            i = qMin(n, i + 2);
            push(TokenKind::Space, start, i);
        } else if (c == u'\'') {
            ++i;
            while (i < n) {
                if (sql[i] == u'\'') {
                    // Two quotes inside a string stand for one, so 'it''s' stays one String token;
                    // an unclosed string runs to the end.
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
            const QChar close = c == u'[' ? u']' : c;
            ++i;
            while (i < n) {
                if (sql[i] == close) {
                    // A doubled closing quote escapes inside "..." and `...` but not inside [...],
                    // where the first ] ends the name.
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
            // A hex literal takes every word character after 0x, so 0x1F is one Number token.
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
                if (i < n && (sql[i] == u'e' || sql[i] == u'E')) {
                    qsizetype j = i + 1;
                    if (j < n && (sql[j] == u'+' || sql[j] == u'-'))
                        ++j;
                    // The exponent counts only when a digit follows e or its sign: in 2e+ the
                    // number is 2, then e becomes a word and + an operator.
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
            // A placeholder may carry a number, as in ?1; a bare ? is one token.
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
                // Only these pairs join into one operator (<>, <=, <<, >=, >>, !=, !<, !>, ==,
                // ||); every other operator is one character long.
                if ((c == u'<' && (d == u'>' || d == u'=' || d == u'<')) || (c == u'>' && (d == u'=' || d == u'>'))
                    || (c == u'!' && (d == u'=' || d == u'<' || d == u'>')) || (c == u'=' && d == u'=')
                    || (c == u'|' && d == u'|'))
                    ++i;
            }
            push(TokenKind::Operator, start, i);
        } else {
            // Any other character becomes its own Other token, so no text is lost.
            ++i;
            push(TokenKind::Other, start, i);
        }
    }
    return tokens;
}


bool sameWord(const Token &t, QStringView word)
{
    return t.kind == TokenKind::Identifier && QStringView(t.text).compare(word, Qt::CaseInsensitive) == 0;
}

TokenWalk::TokenWalk(QStringView sql) : m_tokens(tokenize(sql))
{
    m_match.assign(m_tokens.size(), npos);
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

size_t TokenWalk::skipSpace(size_t i, size_t end) const
{
    while (i < end && m_tokens[i].kind == TokenKind::Space)
        ++i;
    return i;
}

Range TokenWalk::trimmed(Range r) const
{
    r.begin = skipSpace(r.begin, r.end);
    while (r.end > r.begin && m_tokens[r.end - 1].kind == TokenKind::Space)
        --r.end;
    return r;
}

// A match at or past end lies outside the range, so it counts as none.
size_t TokenWalk::closing(size_t open, size_t end) const
{
    const size_t close = m_match[open];
    return close != npos && close < end ? close : npos;
}

// Splits on top-level commas only: f(a, g(b, c)) gives two ranges. Empty parentheses give no
// arguments, while (a,) gives two, the second empty.
std::vector<Range> TokenWalk::arguments(size_t open, size_t close) const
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

const Token *TokenWalk::previous(size_t i) const
{
    while (i > 0) {
        --i;
        if (m_tokens[i].kind != TokenKind::Space)
            return &m_tokens[i];
    }
    return nullptr;
}

const Token *TokenWalk::next(size_t i) const
{
    for (++i; i < m_tokens.size(); ++i) {
        if (m_tokens[i].kind != TokenKind::Space)
            return &m_tokens[i];
    }
    return nullptr;
}

// Reads a type such as varchar(50), decimal(18, 2) or nvarchar(max): the name lowered, the text
// kept, up to two sizes with max read as -2. Anything else after the name, or a third size, gives
// nullopt.
std::optional<TypeName> TokenWalk::typeName(Range r) const
{
    r = trimmed(r);
    if (r.begin >= r.end || m_tokens[r.begin].kind != TokenKind::Identifier)
        return std::nullopt;
    TypeName type;
    type.name = m_tokens[r.begin].text.toLower();
    // The text keeps the spacing inside, so decimal( 18 ,2 ) comes back as written.
    for (size_t i = r.begin; i < r.end; ++i)
        type.text += m_tokens[i].text;
    const size_t open = skipSpace(r.begin + 1, r.end);
    if (open == r.end)
        return type;
    if (m_tokens[open].kind != TokenKind::Open)
        return std::nullopt;
    const size_t close = closing(open, r.end);
    if (close == npos || skipSpace(close + 1, r.end) != r.end)
        return std::nullopt;
    const std::vector<Range> args = arguments(open, close);
    if (args.empty() || args.size() > 2)
        return std::nullopt;
    auto number = [&](Range a, int &out) {
        a = trimmed(a);
        // Each size must be one token after trimming, so -1 (an operator and a number) is refused.
        if (a.end != a.begin + 1)
            return false;
        if (sameWord(m_tokens[a.begin], u"max")) {
            out = -2;
            return true;
        }
        bool ok = false;
        out = m_tokens[a.begin].text.toInt(&ok);
        return m_tokens[a.begin].kind == TokenKind::Number && ok;
    };
    if (!number(args[0], type.first) || (args.size() == 2 && !number(args[1], type.second)))
        return std::nullopt;
    return type;
}

// The last top-level AS between the parentheses is the one kept, so an AS nested inside the cast
// expression is skipped; npos when there is none.
size_t TokenWalk::castAs(size_t open, size_t close) const
{
    int depth = 0;
    size_t as = npos;
    for (size_t i = open + 1; i < close; ++i) {
        if (m_tokens[i].kind == TokenKind::Open)
            ++depth;
        else if (m_tokens[i].kind == TokenKind::Close)
            --depth;
        else if (depth == 0 && sameWord(m_tokens[i], u"as"))
            as = i;
    }
    return as;
}

// Accepts only select * from TABLE, optionally then a semicolon, then nothing, where or order;
// anything else gives nullopt.
std::optional<SelectStar> selectStar(const QString &sql)
{
    const std::vector<Token> tokens = tokenize(sql);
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
    SelectStar result;
    // head keeps the spaces and comments before select, and rest runs from the from word to the
    // end, leaving out the * and the spaces around it.
    for (size_t i = 0; i < words[0]; ++i)
        result.head += tokens[i].text;
    result.select = tokens[words[0]].text;
    result.table = tokens[words[3]].text;
    for (size_t i = words[2]; i < tokens.size(); ++i)
        result.rest += tokens[i].text;
    return result;
}

// Example: [dbo].[Stock] is lowered, loses its [dbo]. prefix and then its brackets, giving stock,
// the same key as a plain stock.
QString procedureKey(const QString &name)
{
    QString k = name.trimmed().toLower();
    if (k.startsWith(u"dbo."_s) || k.startsWith(u"[dbo]."_s))
        k = k.mid(k.indexOf(u'.') + 1);
    if (k.startsWith(u'[') && k.endsWith(u']'))
        k = k.mid(1, k.size() - 2);
    return k;
}

} // namespace dmgclr::sqldialect
