// shopclearing: the host of the damage-clearing module. Opens the database, creates the
// module's component by ProgID, hands it the log-in and shows it; or builds a demo database;
// or runs an acceptance script headless.

#include "database/setup/DatabaseMaintenance.h"
#include "HostOptions.h"
#include "scriptrunner/ScriptRunner.h"

#include "services/ModuleContext.h"
#include "entry/clsShopClearing.h"
#include "base/MsgBox.h"
#include "widgets/QtMessageBoxHandler.h"
#include "database/setup/DemoData.h"
#include "database/setup/Schema.h"
#include "database/setup/OpenDatabase.h"
#include "database/sqlite/SqliteConnection.h"
#include "widgets/LockWaitNotice.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <optional>

using namespace dmgclr;

namespace {

int initDemo(const QString &path, const QString &applicationFolder)
{
    try {
        if (isServerDatabase(path))
            createDemoServerDatabase(path, applicationFolder);
        else
            createDemoDatabase(path);
    } catch (const ModuleError &e) {
        std::fprintf(stderr, "shopclearing: cannot create the demo database: %s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("Demo database created: %s\n", qPrintable(displayedDatabase(path)));
    return 0;
}

// --check and --backup: a report on the console and an exit code (0 good, 1 not).
int maintain(const host::HostOptions &options)
{
    const QString shown = QDir::toNativeSeparators(displayedDatabase(options.databasePath));
    try {
        if (options.fullCheck) {
            const QStringList problems = host::fullDatabaseCheck(options.databasePath);
            if (!problems.isEmpty()) {
                std::printf("The database %s is damaged:\n", qPrintable(shown));
                for (const QString &problem : problems)
                    std::printf("  %s\n", qPrintable(problem));
                std::printf("Restore the last good backup (or make a new copy with --backup and ask for help).\n");
                return 1;
            }
            std::printf("The database %s is whole: every page and index checked.\n", qPrintable(shown));
        }
        if (!options.backupPath.isEmpty()) {
            host::backupDatabase(options.databasePath, options.backupPath);
            std::printf("Backup of %s written to %s and checked.\n", qPrintable(shown),
                        qPrintable(QDir::toNativeSeparators(options.backupPath)));
        }
    } catch (const ModuleError &e) {
        std::fprintf(stderr, "shopclearing: %s\n", qPrintable(e.description()));
        return 1;
    }
    return 0;
}

// Opens the database (a file path SQLite, a PostgreSQL URI or key=value string the server)
// and checks that the module can work on it (schema version, tables and views, a quick
// integrity check); what is wrong is raised as one clear message.
std::shared_ptr<Connection> openMigratedDatabase(const QString &path)
{
    auto connection = openDatabase(path);
    migrateSchema(*connection);
    const QStringList problems = checkDatabase(*connection);
    if (!problems.isEmpty())
        throw ModuleError(SqliteConnection::OpenFailed, SqliteConnection::errorSource(),
                          problems.join(u'\n'));
    return connection;
}

// The hourglass while a statement waits for a lock another program holds.
void showWaitForLock(bool waiting)
{
    if (waiting) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
        endLockWait();
    }
}

// A wait that lasts more than a second says so, with its length, and keeps the window
// painted.
void showWaitProgress(qint64 waitedMs)
{
    showLockWait(waitedMs);
}

// Modes that need no window run on a core application; a script runs headless.
enum class Mode { Console, Script, Window };

Mode modeOf(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--help" || arg == "-h" || arg == "-?" || arg.startsWith("--init-demo") || arg == "--check"
            || arg.startsWith("--backup"))
            return Mode::Console;
    }
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--script"))
            return Mode::Script;
    return Mode::Window;
}

bool displayAvailable()
{
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY")
        || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

int runConsole(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int exitCode = 0;
    const auto options = host::parseHostOptions(QCoreApplication::arguments(), exitCode);
    if (!options)
        return exitCode;
    if (options->fullCheck || !options->backupPath.isEmpty())
        return maintain(*options);
    return initDemo(options->initDemoPath, options->applicationFolder);
}

} // namespace

int main(int argc, char *argv[])
{
    // A file-size limit (ulimit -f) makes the writing call fail (a full disk to the module,
    // which says so) instead of killing the process with the work of the moment.
    std::signal(SIGXFSZ, SIG_IGN);
    // Process-wide, before anything reads the local time zone.
    SqliteConnection::keepLocalTimeZoneLoaded();
    const Mode mode = modeOf(argc, argv);
    if (mode == Mode::Console)
        return runConsole(argc, argv);
    if (mode == Mode::Script && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (mode == Mode::Window && !displayAvailable()) {
        std::fprintf(stderr,
                     "shopclearing: no display (DISPLAY and WAYLAND_DISPLAY are not set).\n"
                     "Serve the demo over VNC on this machine only, protected by a password it prints\n"
                     "(connect a viewer to 127.0.0.1:5900, from elsewhere through ssh -L 5900:127.0.0.1:5900):\n"
                     "    scripts/demo.sh --vnc\n"
                     "or run it under a virtual X server: xvfb-run -a %s ...\n",
                     argv[0]);
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("shopclearing"));

    int exitCode = 0;
    const auto options = host::parseHostOptions(QApplication::arguments(), exitCode);
    if (!options)
        return exitCode;

    const bool scripted = !options->scriptPath.isEmpty();
    QtMessageBoxHandler boxes;
    std::optional<MessageBoxHandlerScope> realBoxes;
    if (!scripted)
        realBoxes.emplace(boxes);

    std::shared_ptr<Connection> connection;
    try {
        connection = openMigratedDatabase(options->databasePath);
    } catch (const ModuleError &e) {
        const QString text = QStringLiteral("The database %1 cannot be opened:\n%2")
                                 .arg(QDir::toNativeSeparators(displayedDatabase(options->databasePath)), e.description());
        std::fprintf(stderr, "shopclearing: %s\n", qPrintable(text));
        if (!scripted)
            MsgBox(text, vbOKOnly | vbCritical, options->caption);
        return 1;
    }

    if (connection->isReadOnly()) {
        const QString text = QStringLiteral("The database %1 is read-only (the file or its folder cannot be "
                                            "written): it opens for browsing only, without New, Edit and Delete.")
                                 .arg(QDir::toNativeSeparators(displayedDatabase(options->databasePath)));
        std::fprintf(stderr, "shopclearing: %s\n", qPrintable(text));
        if (!scripted)
            MsgBox(text, vbOKOnly | vbInformation, options->caption);
    }
    setLockWaitObserver(&showWaitForLock);
    setLockWaitProgress(&showWaitProgress);

    moduleContext().applicationFolder = options->applicationFolder;
    registerModuleComponents();
    if (scripted) {
        host::ScriptRunner::Settings settings;
        settings.connection = connection;
        settings.applicationFolder = options->applicationFolder;
        settings.caption = options->caption;
        return host::ScriptRunner::runFile(options->scriptPath, settings);
    }
    auto component = createObject<clsShopClearing>(ProgId::ShopClearing);
    component->adocon = connection;
    component->strMsgboxCaption = options->caption;
    component->intCompanyID = options->companyId;
    component->intShopID = options->shopId;
    component->intUserID = options->userId;
    component->dtProcessDate = options->processDate;
    component->Show();
    return 0;
}
