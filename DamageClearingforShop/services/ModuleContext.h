#pragma once

#include "database/Database.h"
#include "base/ModuleConstants.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

namespace dmgclr {

class clsCoreDb;
class clsCoreGen;
class clsThemeKit;
class clsAuditKit;

// The module-wide values every window and routine reads. One exists per thread: a host that
// creates the component on two threads gets two independent contexts.
struct ModuleContext {
    // Copied by clsShopClearing::Show.
    std::shared_ptr<Connection> adocon;
    QString strMsgboxCaption;
    qint32 intCompanyID = 0;
    qint32 intShopID = 0;
    qint32 intUserID = 0;
    QDateTime dtProcessDate;

    // "N" while a new clearing is entered, "E" while an existing one is changed or cancelled.
    QString strMode;

    // Service components, created again each time a window that needs them loads.
    std::shared_ptr<clsCoreDb> objCoreDb;
    std::shared_ptr<clsCoreGen> objCoreGen;
    std::shared_ptr<clsThemeKit> objThemeKit;
    std::shared_ptr<clsAuditKit> objAuditKit;

    // Filled by the browse window's load.
    QDateTime dtFromDate;
    QString strFunctionRights;
    bool blnIntegerQuantity = false;

    // Filled by the editor's load.
    qint32 intStockTransferControlAcc = 0;
    qint32 intShopDeptID = 0;
    qint32 intInventoryID = 0;
    QString strExchangeRates;

    // Working lists of the exchange-rate routines: currency ids and selling rates of the
    // exchange-rate text last taken apart.
    QStringList exchangeCurrencyIds;
    QStringList exchangeSellingRates;

    // Folder holding ShopSetting.txt and reports/; the executable's folder unless the host
    // names another.
    QString applicationFolder;

    // The connection to use, replacing a missing one by an unopened connection object.
    Connection &connection();
};

// The calling thread's module context.
ModuleContext &moduleContext();

} // namespace dmgclr
