#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace dmgclr::host {

// What the host was asked to do, from its command line.
struct HostOptions {
    QString databasePath;     // the database to open (default: the demo database)
    QString applicationFolder; // folder of ShopSetting.txt and reports/ (default: executable's)
    qint32 companyId = 1;
    qint32 shopId = 1;
    qint32 userId = 1;
    QDateTime processDate;     // default: today, midnight
    QString caption = QStringLiteral("Damage Clearing for Shop");
    QString initDemoPath;      // --init-demo: create a demo database there and stop
    QString scriptPath;        // --script: run an acceptance script headless and stop
    bool fullCheck = false;    // --check: the database's full integrity check, then stop
    QString backupPath;        // --backup: an online copy of the database into that file, then stop
};

// Parses the arguments; on --help, --version or a bad option it prints what is due and
// answers the exit code in `exitCode` with no options.
std::optional<HostOptions> parseHostOptions(const QStringList &arguments, int &exitCode);

} // namespace dmgclr::host
