/*
 * Hides the secret parts of PostgreSQL connection strings, both for display and inside arbitrary
 * text. maskedConnectionString chooses between the URI form and the key=value form, then replaces
 * with "***" each value whose keyword is unknown to libpq or marked secret. The keywords table is
 * built once from libpq's own defaults and is shared by the masking and secret-collecting code.
 * connectionSecrets asks libpq to parse the string and keep the secret values, and withoutSecrets
 * blanks every occurrence of those values in a text.
 */
#include "database/postgresql/PgConnectionString.h"

#include <QSet>

#include <libpq-fe.h>

#include <algorithm>
#include <memory>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

const QString Mask = u"***"_s;

// known holds every keyword the linked libpq accepts; secret holds those whose display character
// contains '*'.
struct Keywords {
    QSet<QString> known;
    QSet<QString> secret;
};

const Keywords &keywords()
{
    // The lambda runs once, on the first call; every later call returns the same table.
    static const Keywords k = [] {
        Keywords out;
        PQconninfoOption *options = PQconndefaults();
        for (PQconninfoOption *o = options; o && o->keyword; ++o) {
            const QString key = QString::fromLatin1(o->keyword);
            out.known.insert(key);
            if (o->dispchar && QByteArray(o->dispchar).contains('*'))
                out.secret.insert(key);
        }
        PQconninfoFree(options);
        // Secret whatever this libpq's table says.
        out.secret.insert(u"password"_s);
        out.secret.insert(u"sslpassword"_s);
        return out;
    }();
    return k;
}

// A keyword libpq does not know counts as hidden too, so a misspelt key never shows its value.
bool shownAsIs(const QString &key)
{
    const Keywords &k = keywords();
    const QString lower = key.toLower();
    return k.known.contains(lower) && !k.secret.contains(lower);
}

QString maskUri(const QString &s)
{
    // maskedConnectionString calls this only after checking for a scheme prefix, so "://" is
    // present and start points just past it.
    const qsizetype start = s.indexOf(u"://"_s) + 3;
    const qsizetype query = s.indexOf(u'?', start);
    const qsizetype authorityEnd = query < 0 ? s.size() : query;
    QString out = s.left(authorityEnd);
    // The user's part ends at the last "@" before the query: a password may hold "@" or "/".
    const qsizetype at = out.lastIndexOf(u'@');
    if (at >= start) {
        const qsizetype colon = out.indexOf(u':', start);
        if (colon >= 0 && colon < at)
            out = out.left(colon + 1) + Mask + out.mid(at);
    }
    if (query < 0)
        return out;
    out += u'?';
    const QStringList pairs = s.mid(query + 1).split(u'&');
    QStringList shown;
    for (const QString &pair : pairs) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq < 0) {
            // A query piece without "=" is hidden unless it is empty, so "a&&b" keeps its empty
            // piece.
            shown.append(pair.isEmpty() ? pair : Mask);
            continue;
        }
        // The key is percent-decoded before lookup, so an encoded secret keyword is still
        // recognised.
        const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(pair.left(eq).toUtf8()));
        shown.append(shownAsIs(key) ? pair : pair.left(eq + 1) + Mask);
    }
    return out + shown.join(u'&');
}

QString maskKeyValue(const QString &s)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto space = [&](qsizetype at) { return at < n && s[at].isSpace(); };
    while (i < n) {
        const qsizetype blankStart = i;
        while (space(i))
            ++i;
        out += s.mid(blankStart, i - blankStart);
        if (i >= n)
            break;
        const qsizetype keyStart = i;
        while (i < n && s[i] != u'=' && !s[i].isSpace())
            ++i;
        const QString key = s.mid(keyStart, i - keyStart);
        qsizetype j = i;
        while (space(j))
            ++j;
        if (j >= n || s[j] != u'=') {
            // A piece libpq cannot read (a password with a blank in it, unquoted): hidden.
            out += Mask;
            continue;
        }
        out += key + s.mid(i, j - i) + u'=';
        i = j + 1;
        const qsizetype gapStart = i;
        while (space(i))
            ++i;
        out += s.mid(gapStart, i - gapStart);
        const qsizetype valueStart = i;
        // A quoted value runs to the closing quote, and a backslash skips the next character, so
        // 'a\'b' is read whole.
        if (i < n && s[i] == u'\'') {
            ++i;
            while (i < n && s[i] != u'\'') {
                if (s[i] == u'\\')
                    ++i;
                ++i;
            }
            if (i < n)
                ++i;
        } else {
            while (i < n && !s[i].isSpace()) {
                if (s[i] == u'\\')
                    ++i;
                ++i;
            }
        }
        // A trailing backslash can step i one past the end; clamping keeps mid in range.
        i = std::min(i, n);
        out += shownAsIs(key) ? s.mid(valueStart, i - valueStart) : Mask;
    }
    return out;
}

} // namespace

QString maskedConnectionString(const QString &connectionString)
{
    const QString s = connectionString;
    // Trimming is only for the prefix test; the untrimmed text, leading blanks included, is what
    // gets masked.
    if (s.trimmed().startsWith(u"postgresql://"_s, Qt::CaseInsensitive)
        || s.trimmed().startsWith(u"postgres://"_s, Qt::CaseInsensitive))
        return maskUri(s);
    return maskKeyValue(s);
}

QStringList connectionSecrets(const QString &connectionString)
{
    QStringList secrets;
    char *error = nullptr;
    const QByteArray info = connectionString.trimmed().toUtf8();
    // If libpq cannot parse the string, options is null and no secrets are returned.
    PQconninfoOption *options = PQconninfoParse(info.constData(), &error);
    PQfreemem(error);
    if (!options)
        return secrets;
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        // Values that are absent or empty are skipped.
        if (o->val && *o->val && keywords().secret.contains(QString::fromLatin1(o->keyword)))
            secrets.append(QString::fromUtf8(o->val));
    }
    PQconninfoFree(options);
    return secrets;
}

QString withoutSecrets(const QString &text, const QString &connectionString)
{
    QString out = text;
    QStringList secrets = connectionSecrets(connectionString);
    // The longest first, so that a secret holding another is hidden whole.
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : secrets)
        out.replace(secret, Mask);
    return out;
}

} // namespace dmgclr
