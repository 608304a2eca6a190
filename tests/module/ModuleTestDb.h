#pragma once

// A fresh in-memory database with the module's schema, installed as the module context's
// connection, for the module routine tests.

#include "services/ModuleContext.h"
#include "base/ModuleError.h"
#include "database/setup/Schema.h"
#include "database/sqlite/SqliteConnection.h"
#include "services/clsFaultKit.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

namespace dmgclr::test {

// Puts a new migrated database and a clean state into the calling thread's module context.
inline std::shared_ptr<SqliteConnection> freshModuleContext(qint32 companyId = 1, qint32 shopId = 1, qint32 userId = 1)
{
    auto con = SqliteConnection::openInMemory();
    migrateSchema(*con);
    ModuleContext &context = moduleContext();
    context.adocon = con;
    context.intCompanyID = companyId;
    context.intShopID = shopId;
    context.intUserID = userId;
    context.strMode.clear();
    context.strMsgboxCaption = QStringLiteral("Damage Clearing");
    context.strFunctionRights.clear();
    context.strExchangeRates.clear();
    context.exchangeCurrencyIds.clear();
    context.exchangeSellingRates.clear();
    clsFaultKit::clearRecentErrors();
    return con;
}

inline void exec(Connection &con, const QString &sql, const QVariantList &params = {})
{
    con.execute(sql, params);
}

// The error number an action raises (0 when it raises nothing).
inline qint32 errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ModuleError &e) {
        return e.number();
    }
    return 0;
}

// "window/routine" of every error reported since the context was made fresh.
inline QStringList reportedRoutines()
{
    QStringList out;
    for (const TrackedError &e : clsFaultKit::recentErrors())
        out.append(e.formName + QLatin1Char('/') + e.routineName);
    return out;
}

} // namespace dmgclr::test
