#pragma once

#include "base/ComponentRegistry.h"
#include "database/Database.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace dmgclr {

// The module's one public class. A host creates it by ProgID ("dmgclr01.clsShopClearing"),
// hands it its open connection and the identifiers of the current log-in, and calls Show,
// which runs the browse window modally and returns when the user closes it.
class clsShopClearing : public Component {
public:
    // Properties, in their declared order.
    std::shared_ptr<Connection> adocon;
    QString strMsgboxCaption;
    qint32 intCompanyID = 0;
    qint32 intShopID = 0;
    qint32 intUserID = 0;
    QDateTime dtProcessDate;
    // Accepted and kept for the host; nothing in the module reads them.
    qint32 intStockAccID = 0;
    qint32 intDeptID = 0;
    qint32 intAccID = 0;
    QString GstrExchangeRates;

    void Show();
};

// Registers the module's own class under its ProgID (the service components are
// registered from the start).
void registerModuleComponents();

} // namespace dmgclr
