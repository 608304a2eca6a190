/*
 * Turns the host's command line into a HostOptions value, or into an exit code when the program
 * should stop. parseHostOptions declares every option on a QCommandLineParser and stops early on a
 * parse error, on --help or on a stray positional argument. It then fills the defaults and checks
 * the ids and the business date through readId and readDate. Each problem goes to stderr through
 * printError and gives exit code 2, while --help gives 0. The caller reads exitCode only when no
 * options come back.
 */
#include "HostOptions.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace dmgclr::host {

namespace {

// Every message carries the program's name as a prefix, so it can be told apart in a script's
// mixed output.
void printError(const QString &text)
{
    std::fprintf(stderr, "shopclearing: %s\n", qPrintable(text));
}

// Returns true and leaves target alone when the option is absent, so the struct's default of 1
// stays. Text that is not an integer (for example "abc") or a negative value (for example "-3") is
// reported and gives false, while "0" is accepted.
bool readId(const QCommandLineParser &parser, const QString &name, qint32 &target)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const qint32 value = parser.value(name).toInt(&ok);
    if (!ok || value < 0) {
        printError(QStringLiteral("--%1 needs a whole number, not \"%2\"").arg(name, parser.value(name)));
        return false;
    }
    target = value;
    return true;
}

// Tries the patterns in turn and returns the first that gives a valid QDateTime, so a text with
// only a day becomes midnight of that day; text matching none gives nullopt.
std::optional<QDateTime> readDate(const QString &text)
{
    for (const auto &pattern : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm"),
                                QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime value = QDateTime::fromString(text, pattern);
        if (value.isValid())
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<HostOptions> parseHostOptions(const QStringList &arguments, int &exitCode)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Damage Clearing for Shop: clears a shop's damaged stock.\n"
        "Opens the module on a database for the given log-in."));
    parser.addHelpOption();
    // Options declared with a value name take a value, while --check is a plain switch.
    parser.addOptions({
        {QStringLiteral("database"), QStringLiteral("Database to open: a SQLite file, or a PostgreSQL URI or connection string such as postgresql://till@dbhost/backoffice (default: shopclearing-demo.db in the application folder)."), QStringLiteral("file|uri")},
        {QStringLiteral("app-folder"), QStringLiteral("Folder holding ShopSetting.txt and reports/ (default: the executable's folder)."), QStringLiteral("path")},
        {QStringLiteral("company"), QStringLiteral("Company id of the log-in (default 1)."), QStringLiteral("id")},
        {QStringLiteral("shop"), QStringLiteral("Shop id of the log-in (default 1)."), QStringLiteral("id")},
        {QStringLiteral("user"), QStringLiteral("User id of the log-in (default 1)."), QStringLiteral("id")},
        {QStringLiteral("process-date"), QStringLiteral("Business date, yyyy-MM-dd [HH:mm[:ss]] (default: today)."), QStringLiteral("date")},
        {QStringLiteral("caption"), QStringLiteral("Caption of the module's message boxes."), QStringLiteral("text")},
        {QStringLiteral("init-demo"), QStringLiteral("Create a demo database (and ShopSetting.txt beside it) at path, a SQLite file or an empty PostgreSQL database given by URI, then stop."), QStringLiteral("path")},
        {QStringLiteral("script"), QStringLiteral("Run an acceptance script headless against the database, then stop."), QStringLiteral("file")},
        {QStringLiteral("check"), QStringLiteral("Check the whole database file (every page and index), report, then stop.")},
        {QStringLiteral("backup"), QStringLiteral("Copy the database file into file while tills keep working, then stop (never replaces a file)."), QStringLiteral("file")},
    });

    // parse() is used instead of process(), so an unknown option comes back as text with exit code
    // 2 rather than ending the process inside the parser.
    if (!parser.parse(arguments)) {
        printError(parser.errorText());
        exitCode = 2;
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        exitCode = 0;
        return std::nullopt;
    }
    // The host takes no positional arguments, so the first one is reported and refused.
    if (!parser.positionalArguments().isEmpty()) {
        printError(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(parser.positionalArguments().first()));
        exitCode = 2;
        return std::nullopt;
    }

    HostOptions options;
    // The folder is made absolute first because the default database path below is built from it,
    // so these two steps must stay in this order.
    options.applicationFolder = parser.isSet(QStringLiteral("app-folder"))
        ? QDir(parser.value(QStringLiteral("app-folder"))).absolutePath()
        : QCoreApplication::applicationDirPath();
    // A given --database is kept exactly as typed, because it may be a PostgreSQL URI or
    // connection string rather than a file path.
    options.databasePath = parser.isSet(QStringLiteral("database"))
        ? parser.value(QStringLiteral("database"))
        : QDir(options.applicationFolder).filePath(QStringLiteral("shopclearing-demo.db"));
    if (!readId(parser, QStringLiteral("company"), options.companyId)
        || !readId(parser, QStringLiteral("shop"), options.shopId)
        || !readId(parser, QStringLiteral("user"), options.userId)) {
        exitCode = 2;
        return std::nullopt;
    }
    // The default is today at midnight, and it is replaced only by a date that readDate accepts.
    options.processDate = QDateTime(QDate::currentDate(), QTime(0, 0));
    if (parser.isSet(QStringLiteral("process-date"))) {
        const auto date = readDate(parser.value(QStringLiteral("process-date")));
        if (!date) {
            printError(QStringLiteral("--process-date needs yyyy-MM-dd [HH:mm[:ss]], not \"%1\"")
                           .arg(parser.value(QStringLiteral("process-date"))));
            exitCode = 2;
            return std::nullopt;
        }
        options.processDate = *date;
    }
    if (parser.isSet(QStringLiteral("caption")))
        options.caption = parser.value(QStringLiteral("caption"));
    // value() of an absent option is an empty string here, and the caller takes an empty path to
    // mean that mode was not asked for.
    options.initDemoPath = parser.value(QStringLiteral("init-demo"));
    options.scriptPath = parser.value(QStringLiteral("script"));
    options.fullCheck = parser.isSet(QStringLiteral("check"));
    options.backupPath = parser.value(QStringLiteral("backup"));
    return options;
}

} // namespace dmgclr::host
