/*
 * Brings a database to the module's schema version by running numbered SQL scripts embedded as Qt
 * resources, and checks that a database matches that schema. migrateSchema reads the stored
 * version and refuses a newer or foreign database. It then rereads the version inside a
 * transaction (with an advisory lock on PostgreSQL) and runs each missing step: whole on the
 * server, or split by splitSqlStatements for SQLite. Last, it rewrites the SchemaVersion row.
 * checkDatabase compares the database against the tables and views that schemaObjectNames learns
 * once from an in-memory SQLite build, and on SQLite adds an integrity check.
 */
#include "database/setup/Schema.h"

#include "base/ModuleError.h"
#include "database/postgresql/PgConnection.h"
#include "database/sqlite/SqliteConnection.h"

#include <QHash>
#include <QSet>

#include <QFile>
#include <QVariant>

#include <array>

// The embedded schema scripts live in the static library's resources, which must be
// registered before the first use.
static void registerSchemaResources()
{
    // A static local's initializer runs once, so the resource is registered only on the first
    // call, even with several threads.
    static const bool registered = [] {
        Q_INIT_RESOURCE(db);
        return true;
    }();
    (void)registered;
}

namespace dmgclr {

namespace {

bool onServer(Connection &connection)
{
    // PostgreSQL is recognised by the connection's dynamic type; every other Connection is treated
    // as SQLite.
    return dynamic_cast<PgConnection *>(&connection) != nullptr;
}

const QString kSource = QStringLiteral("Schema");

// The steps, oldest first; step n brings the database to version n.
constexpr std::array<const char *, 6> kSteps = {
    ":/db/schema/0001_initial.sql",
    ":/db/schema/0002_text_comparison.sql",
    ":/db/schema/0003_writeoff_check.sql",
    ":/db/schema/0004_flat_ledger.sql",
    ":/db/schema/0005_damage_reasons.sql",
    ":/db/schema/0006_list_order.sql",
};
// The same steps for a PostgreSQL server (db/schema-pg): step n of both lists brings the
// database to the same version n.
constexpr std::array<const char *, kSteps.size()> kServerSteps = {
    ":/db/schema-pg/0001_initial.sql",
    ":/db/schema-pg/0002_text_comparison.sql",
    ":/db/schema-pg/0003_writeoff_check.sql",
    ":/db/schema-pg/0004_flat_ledger.sql",
    ":/db/schema-pg/0005_damage_reasons.sql",
    ":/db/schema-pg/0006_list_order.sql",
};

QString loadStep(int version, bool server)
{
    registerSchemaResources();
    // Versions are 1-based: version 1 reads index 0. There is no range check, so callers must pass
    // 1 to currentSchemaVersion().
    const QString path =
        QString::fromLatin1((server ? kServerSteps : kSteps)[static_cast<std::size_t>(version - 1)]);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ModuleError(ErrorNumber::FileNotFound, kSource,
                          QStringLiteral("The schema step %1 (%2) cannot be read.").arg(version).arg(path));
    }
    // The script is decoded as UTF-8.
    return QString::fromUtf8(file.readAll());
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

} // namespace

int currentSchemaVersion()
{
    // The target version is simply the number of steps, so adding a script to both lists raises it
    // by one.
    return static_cast<int>(kSteps.size());
}

QStringList splitSqlStatements(const QString &script)
{
    QStringList statements;
    QString current;
    // The statement's leading words tell a trigger apart; inside a trigger only "; END ;"
    // ends the statement.
    QStringList leadingWords;
    QString last;       // last token (upper case) of the current statement
    QString beforeLast; // the token before it
    bool trigger = false;

    // Keeps the last two tokens, upper-cased, for the END test at a semicolon. It also keeps the
    // first three tokens, which decide whether the statement is CREATE TRIGGER or CREATE
    // TEMP/TEMPORARY TRIGGER.
    auto noteToken = [&](const QString &token) {
        beforeLast = last;
        last = token.toUpper();
        if (leadingWords.size() < 3) {
            leadingWords << last;
            trigger = leadingWords.value(0) == u"CREATE"
                && (leadingWords.value(1) == u"TRIGGER"
                    || ((leadingWords.value(1) == u"TEMP" || leadingWords.value(1) == u"TEMPORARY")
                        && leadingWords.value(2) == u"TRIGGER"));
        }
    };
    // Blank statements, such as the gap in ";;" or a tail holding only comments, are dropped
    // rather than returned.
    auto finish = [&] {
        const QString text = current.trimmed();
        if (!text.isEmpty())
            statements << text;
        current.clear();
        leadingWords.clear();
        last.clear();
        beforeLast.clear();
        trigger = false;
    };

    const qsizetype n = script.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        if (c == u'-' && next == u'-') { // line comment
            while (i < n && script.at(i) != u'\n')
                ++i;
            // The comment is dropped and a single space is left in its place, so the words on
            // either side cannot run together. It does not count as a token.
            current += u' ';
            continue;
        }
        if (c == u'/' && next == u'*') { // block comment
            const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            // A block comment with no closing mark swallows the rest of the script.
            i = end < 0 ? n : end + 2;
            current += u' ';
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') { // quoted text or name
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            while (j < n) {
                if (script.at(j) == close) {
                    // A doubled quote stands for itself inside the quotes.
                    if (close != u']' && j + 1 < n && script.at(j + 1) == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // A quote that is never closed runs to the end of the script and becomes part of the
            // last statement.
            const qsizetype end = j < n ? j + 1 : n;
            current += script.mid(i, end - i);
            noteToken(script.mid(i, end - i));
            i = end;
            continue;
        }
        if (c == u';') {
            // In a trigger, "BEGIN UPDATE x SET a = 1; END;" is kept whole. At the first ';' the
            // last token is "1", so the text carries on. At the second ';' the last token is END
            // and the one before it is ';', so the statement ends.
            const bool ends = !trigger || (last == u"END" && beforeLast == u";");
            if (ends) {
                finish();
            } else {
                current += c;
                // The kept semicolon is itself noted as a token, so that the END test at the next
                // ';' can see it as beforeLast.
                noteToken(QStringLiteral(";"));
            }
            ++i;
            continue;
        }
        if (isWordChar(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(script.at(j)))
                ++j;
            const QString word = script.mid(i, j - i);
            current += word;
            noteToken(word);
            i = j;
            continue;
        }
        // Whitespace is copied but is not a token. Every other punctuation character is a token of
        // its own.
        if (!c.isSpace())
            noteToken(QString(c));
        current += c;
        ++i;
    }
    // Text after the last semicolon still becomes a final statement.
    finish();
    return statements;
}

int databaseSchemaVersion(Connection &connection)
{
    // Names are compared in lower case so that the table is found however the script cased it.
    auto tables = connection.open(
        onServer(connection)
            ? QStringLiteral("select count(*) from information_schema.tables "
                             "where table_schema = current_schema() and lower(table_name) = ?")
            : QStringLiteral("select count(*) from sqlite_master where type = 'table' and lower(name) = ?"),
        CursorType::ForwardOnly, LockType::ReadOnly, {QStringLiteral("schemaversion")});
    const bool present = !tables->eof() && tables->field(0).toLongLong() > 0;
    tables->close();
    // With no SchemaVersion table, the version is 0, which means an empty or foreign database.
    if (!present)
        return 0;

    auto rs = connection.open(QStringLiteral("select max(version) from SchemaVersion"));
    int version = 0;
    // An empty SchemaVersion table gives a null max, which also counts as version 0. A value that
    // is not a whole number is raised as an error instead.
    if (!rs->eof() && !rs->field(0).isNull()) {
        bool ok = false;
        version = rs->field(0).toInt(&ok);
        if (!ok) {
            throw ModuleError(ErrorNumber::TypeMismatch, kSource,
                              QStringLiteral("The schema version \"%1\" is not a whole number.")
                                  .arg(rs->field(0).toString()));
        }
    }
    rs->close();
    return version;
}

namespace {

// Objects of the database other than the engine's own.
int userObjectCount(Connection &connection)
{
    // On the server, this counts the tables and views of the current schema. On SQLite, it counts
    // every sqlite_master entry (tables, indexes, views, triggers) except the sqlite_ ones; '!'
    // escapes the underscore so it is not a wildcard.
    auto rs = connection.open(onServer(connection)
                                  ? QStringLiteral("select count(*) from information_schema.tables "
                                                   "where table_schema = current_schema()")
                                  : QStringLiteral("select count(*) from sqlite_master where name not like 'sqlite!_%' "
                                                   "escape '!'"));
    const int count = rs->eof() ? 0 : rs->field(0).toInt();
    rs->close();
    return count;
}

[[noreturn]] void refuseForeignDatabase()
{
    throw ModuleError(ErrorNumber::InvalidProcedureCall, kSource,
                      QStringLiteral("The file is a database of another program, not of the damage clearing module; "
                                     "it was left untouched. Choose the module's database, or a new, empty file."));
}

void refuseNewer(int version, int target)
{
    if (version > target) {
        throw ModuleError(ErrorNumber::InvalidProcedureCall, kSource,
                          QStringLiteral("The database has schema version %1, which is newer than this "
                                         "program knows (version %2). Use a newer program with this database.")
                              .arg(version)
                              .arg(target));
    }
}

} // namespace

int migrateSchema(Connection &connection)
{
    const int target = currentSchemaVersion();

    // The version is read first, without the write lock: a database that is up to date is
    // never locked against the others working on it.
    int version = databaseSchemaVersion(connection);
    // A newer database is refused before anything else, and an up-to-date one returns without
    // opening a transaction.
    refuseNewer(version, target);
    if (version == target)
        return version;
    // Version 0 alongside other objects means another program's file, which is refused before any
    // write.
    if (version == 0 && userObjectCount(connection) > 0)
        refuseForeignDatabase();
    // This test comes after the version checks, so a read-only database that is already current
    // still opens.
    if (connection.isReadOnly()) {
        throw ModuleError(ErrorNumber::InvalidProcedureCall, kSource,
                          QStringLiteral("The database is read-only and has schema version %1; this program needs "
                                         "version %2, which only a writable database can be brought to.")
                              .arg(version)
                              .arg(target));
    }

    TransactionGuard transaction(connection);
    auto *server = dynamic_cast<PgConnection *>(&connection);
    if (server) {
        // Tills starting together on a new server database migrate one after the other.
        server->executeNative(QStringLiteral("select pg_advisory_xact_lock(hashtext(current_schema()))"));
    }
    // Another program may have migrated meanwhile: read again under the lock.
    version = databaseSchemaVersion(connection);
    refuseNewer(version, target);
    if (version == target) {
        transaction.commit();
        return version;
    }
    if (version == 0 && userObjectCount(connection) > 0)
        refuseForeignDatabase();

    // Only the missing steps run: a database at version 3 runs steps 4, 5 and 6, in order.
    for (int step = version + 1; step <= target; ++step) {
        if (server) {
            // The server takes the script whole (function bodies hold their own ";").
            try {
                server->executeScript(loadStep(step, true));
            } catch (const ModuleError &error) {
                // The error keeps its number and source; the step number is added to its
                // description.
                throw ModuleError(error.number(), error.source(),
                                  QStringLiteral("Schema step %1 failed: %2").arg(step).arg(error.description()));
            }
            continue;
        }
        const QStringList statements = splitSqlStatements(loadStep(step, false));
        for (const QString &statement : statements) {
            try {
                connection.execute(statement);
            } catch (const ModuleError &error) {
                // The failing statement is quoted, cut to its first 200 characters.
                throw ModuleError(error.number(), error.source(),
                                  QStringLiteral("Schema step %1 failed: %2\nStatement: %3")
                                      .arg(step)
                                      .arg(error.description(), statement.left(200)));
            }
        }
    }

    // SchemaVersion is left with a single row holding the target, written only after every step
    // has run.
    connection.execute(QStringLiteral("delete from SchemaVersion"));
    connection.execute(QStringLiteral("insert into SchemaVersion (version) values (?)"), {target});
    transaction.commit();
    return target;
}

QStringList schemaObjectNames(const QString &type)
{
    // The objects the steps create, read from a database built from them in memory, once.
    static const QHash<QString, QStringList> names = [] {
        QHash<QString, QStringList> byType;
        auto memory = SqliteConnection::openInMemory();
        migrateSchema(*memory);
        auto rs = memory->openNative(QStringLiteral("select type, name from sqlite_master where type in "
                                                    "('table', 'view') and name not like 'sqlite!_%' escape '!' "
                                                    "order by type, name"));
        for (; !rs->eof(); rs->moveNext())
            byType[rs->field(0).toString()].append(rs->field(1).toString());
        return byType;
    }();
    // A type with no objects, or an unknown type, gives an empty list.
    return names.value(type);
}

QStringList checkDatabase(Connection &connection)
{
    QStringList problems;
    try {
        const int version = databaseSchemaVersion(connection);
        // Any mismatch, whether older or newer, yields this single problem, and no further checks
        // are made.
        if (version != currentSchemaVersion()) {
            problems << QStringLiteral("The database has schema version %1; this program needs version %2.")
                            .arg(version)
                            .arg(currentSchemaVersion());
            return problems;
        }
        QSet<QString> present;
        const bool server = onServer(connection);
        auto rs = connection.open(
            server ? QStringLiteral("select case table_type when 'VIEW' then 'view' else 'table' end, table_name "
                                    "from information_schema.tables where table_schema = current_schema()")
                   : QStringLiteral("select type, name from sqlite_master where type in ('table', 'view')"));
        for (; !rs->eof(); rs->moveNext())
            present.insert(rs->field(0).toString() + u' ' + rs->field(1).toString().toLower());
        rs->close();
        for (const QString &type : {QStringLiteral("table"), QStringLiteral("view")}) {
            QStringList missing;
            for (const QString &name : schemaObjectNames(type))
                if (!present.contains(type + u' ' + name.toLower()))
                    missing << name;
            if (!missing.isEmpty())
                problems << QStringLiteral("The database lacks the %1 %2.")
                                .arg(type == u"table" ? QStringLiteral("table(s)") : QStringLiteral("view(s)"),
                                     missing.join(QStringLiteral(", ")));
        }
        if (server)
            return problems; // the server keeps its own files sound
        auto check = connection.open(QStringLiteral("PRAGMA quick_check"));
        QStringList damage;
        // At most five damage lines are collected, and "ok" lines are skipped.
        for (; !check->eof() && damage.size() < 5; check->moveNext()) {
            const QString line = check->field(0).toString();
            if (line != u"ok")
                damage << line;
        }
        check->close();
        if (!damage.isEmpty())
            problems << QStringLiteral("The database file is damaged: %1").arg(damage.join(QStringLiteral("; ")));
    } catch (const ModuleError &error) {
        // A ModuleError is turned into a problem line rather than rethrown: a description
        // mentioning "malformed" or "corrupt" is reported as damage, and any other as a failure to
        // check.
        const bool damaged = error.description().contains(QStringLiteral("malformed"))
            || error.description().contains(QStringLiteral("corrupt"));
        problems << (damaged ? QStringLiteral("The database file is damaged: %1").arg(error.description())
                             : QStringLiteral("The database cannot be checked: %1").arg(error.description()));
    }
    return problems;
}

} // namespace dmgclr
