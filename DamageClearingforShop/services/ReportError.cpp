/*
 * Logs a module error through the fault component's ErrorTrack, adding the user's name read from
 * LOUSERS over the context's connection. The short overload takes the user id and mode from the
 * calling thread's module context. A failure to create the fault component or to log becomes a Qt
 * warning rather than an exception for the caller.
 */
#include "services/ReportError.h"

#include "services/ModuleContext.h"
#include "base/ComponentRegistry.h"
#include "base/Convert.h"
#include "services/clsCoreDb.h"
#include "services/clsFaultKit.h"

#include <QtDebug>

namespace dmgclr {

qint32 loggedErrorNumber(qint32 number)
{
    // Keeps the last five characters of the decimal text: 123456 gives "23456", and a short
    // negative such as -42 keeps its sign and stays -42.
    return QString::number(number).right(5).toInt();
}

namespace {

void warnUnreported(const QString &window, const QString &routine, qint32 number,
                    const QString &description, const ModuleError &why)
{
    // One multi-argument arg(): a "%" in a description must not be taken for a placeholder.
    qWarning().noquote() << QStringLiteral("Error not logged (%1 %2): %3 in %4.%5: %6")
                                .arg(QString::number(why.number()), why.description(), QString::number(number),
                                     window, routine, description);
}

// The user's name for the log; a lookup that fails must not stop the report.
QString userNameFor(qint32 userId)
{
    try {
        ModuleContext &context = moduleContext();
        auto coreDb = createObject<clsCoreDb>(ProgId::CoreDb);
        // An unopened connection makes the lookup answer an empty name instead of querying.
        coreDb->adocon = context.adocon ? context.adocon : makeUnopenedConnection();
        if (!coreDb->adocon->isOpen())
            return {};
        coreDb->strTableName = QLatin1String("LOUSERS where userid=") + QString::number(userId)
                               + QLatin1String(" and shopid = ") + QString::number(context.intShopID);
        return convert::toText(coreDb->fnreturnfield(QStringLiteral("username")));
    } catch (...) {
        return {};
    }
}

} // namespace

void fnReportError(const QString &window, qint32 userId, const QString &routine, qint32 number,
                   const QString &source, const QString &description, const QString &mode, bool flag)
{
    const qint32 logged = loggedErrorNumber(number);
    std::shared_ptr<clsFaultKit> faultKit;
    try {
        faultKit = createObject<clsFaultKit>(ProgId::FaultKit);
    } catch (...) {
        // The warning carries both the error being reported and the one that stopped it from being
        // logged.
        warnUnreported(window, routine, logged, description, currentError());
        return;
    }

    // Looked up between the two guarded steps; userNameFor catches its own failures, so an empty
    // name is logged when the lookup fails.
    const QString userName = userNameFor(userId);
    try {
        faultKit->ErrorTrack(window, userName, routine, logged, source, description, mode, flag);
    } catch (...) {
        warnUnreported(window, routine, logged, description, currentError());
    }
}

void fnReportError(const QString &window, const QString &routine, const ModuleError &error)
{
    const ModuleContext &context = moduleContext();
    fnReportError(window, context.intUserID, routine, error.number(), error.source(), error.description(),
                  context.strMode, true);
}

} // namespace dmgclr
