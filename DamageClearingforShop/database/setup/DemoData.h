#pragma once

// The demo back office: a database with one company, three shops, their users, rights,
// items, stock with damaged quantities and earlier clearings, plus the print settings file
// of the application folder. The content is the same on every run except that all dates
// are counted back from the given day.

#include <QDate>
#include <QString>

namespace dmgclr {

// Creates the demo database at dbPath (its folder is created when missing) and writes
// ShopSetting.txt (unless that folder already has one, which is kept) and the reports folder
// next to it. An existing file at dbPath is refused with a ModuleError and left alone; when
// building fails, the half-built file is removed.
void createDemoDatabase(const QString &dbPath, const QDate &today = QDate::currentDate());

// Fills a database that has the module's schema and no rows with the demo content, inside the
// caller's transaction (the server demo, database/setup/OpenDatabase.h, uses it).
class Connection;
void buildDemoData(Connection &db, const QDate &today);

// Writes ShopSetting.txt into folder (one "name :=value" line per print setting, CR LF line
// ends) and creates its reports folder.
void writeDemoSettingsFile(const QString &folder);

} // namespace dmgclr
