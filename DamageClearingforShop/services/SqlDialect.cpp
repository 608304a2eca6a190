#include "services/SqlDialect.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace dmgclr::sqldialect {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'@' || c == u'#';
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

} // namespace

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

QString translate(const QString &sql)
{
    return sql;
}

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

int registerFunctions(sqlite3 *)
{
    return SQLITE_OK;
}

bool isNumericText(QStringView)
{
    return false;
}

std::optional<QString> decimalText(double, int, int)
{
    return std::nullopt;
}

} // namespace dmgclr::sqldialect
