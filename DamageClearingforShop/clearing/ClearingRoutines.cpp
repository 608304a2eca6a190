/*
 * Gives the editor its next clearing number, reporting any failure and answering empty text
 * instead, and converts an exchange rate through the company's rate tables read from the thread's
 * module context.
 */
#include "clearing/ClearingRoutines.h"

#include "clearing/ClearingStore.h"

#include "services/ModuleContext.h"
#include "base/Convert.h"
#include "base/ModuleError.h"
#include "services/ReportError.h"
#include "services/clsCoreDb.h"

namespace dmgclr {

using namespace Qt::StringLiterals;

QString GenerateClearingNo()
{
    try {
        return ClearingStore::ofModule().nextNumber();
    } catch (...) {
        fnReportError(EditorWindowName, u"GenerateClearingNo "_s, currentError());
        // An empty number is the only sign of failure the caller gets; the error is already
        // reported.
        return QString();
    }
}

double ConvertExchangeRate(double &dblFromExchangeRate, qint32 &intToCurrencyID)
{
    ModuleContext &context = moduleContext();
    if (!context.objCoreDb)
        throw objectNotSet();
    clsCoreDb &coreDb = *context.objCoreDb;
    coreDb.strTableName = u" ExchangeRate EH, ExchangeRateDetail ED"_s;
    const QVariant rate = coreDb.fnreturnfield(
        u"ED.sellingrate"_s, u"EH.CompanyID = "_s + u" ED.CompanyID and EH.ExchangeID = ED.ExchangeID and "_s
                                 + u" EH.CompanyID = "_s + QString::number(context.intCompanyID) + u"  and ED.CurrencyID = "_s
                                 + QString::number(intToCurrencyID));
    // A missing rate row comes back null and counts as 0, which then becomes 1.
    double selling = rate.isNull() ? 0.0 : convert::toDouble(rate);
    if (dblFromExchangeRate == 0)
        dblFromExchangeRate = 1;
    if (selling == 0)
        selling = 1;
    // From-rate 2 with selling rate 3 gives 0.5 × 3 = 1.5.
    return (1 / dblFromExchangeRate) * selling;
}

double GetExchangeRate(bool &blnconmode)
{
    Q_UNUSED(blnconmode)
    return 0;
}

} // namespace dmgclr
