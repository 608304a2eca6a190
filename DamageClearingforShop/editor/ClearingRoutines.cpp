/*
 * Works out the shop's next clearing number from its prefix and the numbers already in use, tells
 * whether a number is taken, converts exchange rates through the core database object, and checks
 * a list of write-offs against the shop's bad stock before a save. Each routine reads the calling
 * thread's module context for the connection, company and shop. ConvertExchangeRate also needs
 * context.objCoreDb to be set. When given a clearing id, the stock check also reads the rows that
 * the edit procedure's "O" step keeps aside.
 */
#include "editor/ClearingRoutines.h"

#include "services/ModuleContext.h"
#include "platform/Convert.h"
#include "platform/ListView.h"
#include "platform/ModuleConstants.h"
#include "platform/ModuleError.h"
#include "services/ReportError.h"
#include "services/clsCoreDb.h"

#include <QHash>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

// List columns the routines read.
constexpr int DescriptionColumn = 2;
constexpr int WriteOffColumn = 4;
constexpr int ShipmentColumn = 5;
constexpr int ItemColumn = 6;

// Two quantities within this distance count as equal, and a write-off at or under it counts as
// none. It is half a unit of the third decimal.
constexpr double QuantityTolerance = 0.0005; // quantities carry three decimals

// Packs the item id into the high 32 bits and the shipment id into the low 32 bits, giving one key
// per item and shipment: item 7, shipment 3 gives 0x0000000700000003.
quint64 stockKey(qint64 item, qint64 shipment)
{
    return (quint64(quint32(item)) << 32) | quint64(quint32(shipment));
}

// The leading number of a list cell ("" and text without a number: 0).
double cellValue(const QString &text)
{
    return convert::val(text);
}

} // namespace

QString fnNextClearingNo()
{
    ModuleContext &context = moduleContext();
    Connection &con = context.connection();

    QString prefix;
    {
        // With no prefix row the prefix stays empty, and the numbers that follow are then plain
        // counts.
        auto rs = con.open(u"SELECT Prefix FROM aPrefix WHERE "_s
                               + u"  FinancialId = (Select FinancialId from aFinancialYear where CurFinancialYear = 1)"_s
                               + u" and CompanyID = "_s + QString::number(context.intCompanyID) + u" AND InterfaceID = "_s
                               + QString::number(intInterfaceID) + u" and shopid ="_s + QString::number(context.intShopID),
                           CursorType::ForwardOnly, LockType::ReadOnly);
        if (!rs->eof())
            prefix = convert::toText(rs->field(u"Prefix"));
        rs->close();
    }

    // The prefix is the shop's own text: it travels as a parameter, never inside the statement.
    const QString length = QString::number(prefix.size());
    // Only numbers that are longer than the prefix, start with it and are numeric after it take
    // part. Each is cut after the prefix's length and the largest tail is taken, or 0 when there
    // is none. With prefix "DC" and numbers DC9 and DC12 the answer is 12.
    auto rs = con.open(u"Select isnull(max(convert(int,right(dchclearingNo,len(dchclearingNo)-"_s + length
                           + u"))),0) from LOsShopDamageClearingHeader where dchshopid = "_s
                           + QString::number(context.intShopID) + u" and len(dchclearingNo)>len(?) and "_s
                           + u" isnumeric(isnull(right(dchclearingNo,len(dchclearingNo)-"_s + length
                           + u"),0)) =1 and substring(dchclearingNo,1,len(?))=?"_s,
                       CursorType::ForwardOnly, LockType::ReadOnly, {prefix, prefix, prefix});
    QString highest = u"0"_s;
    if (!rs->eof())
        highest = convert::toText(rs->field(0));
    rs->close();

    qint32 next = 1;
    // The text "0" means no number is in use, so next stays 1. Any other text goes through a
    // double plus one: "12" gives 13, and the result is "DC13".
    if (highest != u"0"_s) {
        const double value = convert::toDouble(QVariant(highest)) + 1;
        next = convert::toInt32(QVariant(value));
    }
    return prefix + QString::number(next);
}

QString GenerateClearingNo()
{
    try {
        return fnNextClearingNo();
    } catch (...) {
        // Any failure, in the database or in a conversion, is reported here and the caller gets an
        // empty number.
        fnReportError(EditorWindowName, u"GenerateClearingNo "_s, currentError());
        return QString();
    }
}

bool fnClearingNoTaken(const QString &clearingNo)
{
    ModuleContext &context = moduleContext();
    auto rs = context.connection().open(u"select count(*) from LOsShopDamageClearingHeader where dchshopid = "_s
                                            + QString::number(context.intShopID) + u" and dchclearingno = ?"_s,
                                        CursorType::ForwardOnly, LockType::ReadOnly, {clearingNo});
    const bool taken = !rs->eof() && convert::toInt32(rs->field(0)) > 0;
    rs->close();
    return taken;
}

double ConvertExchangeRate(double &dblFromExchangeRate, qint32 &intToCurrencyID)
{
    ModuleContext &context = moduleContext();
    if (!context.objCoreDb)
        throw objectNotSet();
    clsCoreDb &coreDb = *context.objCoreDb;
    // The core object's table name is set for this lookup and stays set afterwards.
    coreDb.strTableName = u" ExchangeRate EH, ExchangeRateDetail ED"_s;
    const QVariant rate = coreDb.fnreturnfield(
        u"ED.sellingrate"_s, u"EH.CompanyID = "_s + u" ED.CompanyID and EH.ExchangeID = ED.ExchangeID and "_s
                                 + u" EH.CompanyID = "_s + QString::number(context.intCompanyID) + u"  and ED.CurrencyID = "_s
                                 + QString::number(intToCurrencyID));
    double selling = rate.isNull() ? 0.0 : convert::toDouble(rate);
    if (dblFromExchangeRate == 0)
        dblFromExchangeRate = 1;
    if (selling == 0)
        selling = 1;
    // Example: a from-rate of 2 and a selling rate of 50 give 25. A missing rate together with a
    // from-rate of 0 gives 1.
    return (1 / dblFromExchangeRate) * selling;
}

double GetExchangeRate(bool &blnconmode)
{
    Q_UNUSED(blnconmode)
    return 0;
}

void fnCheckStockCoversWriteOffs(const ListView &list, qint32 editedClearingId)
{
    ModuleContext &context = moduleContext();
    QHash<quint64, double> stock;
    auto rs = context.connection().open(u"select itemID, shipmentid, badstock from vwInquiryShopStock where shopid = "_s
                                            + QString::number(context.intShopID),
                                        CursorType::ForwardOnly, LockType::ReadOnly);
    // A null bad stock counts as 0, and a later row for the same item and shipment replaces an
    // earlier one.
    for (; !rs->eof(); rs->moveNext())
        stock.insert(stockKey(rs->field(0).toLongLong(), rs->field(1).toLongLong()),
                     rs->field(2).isNull() ? 0.0 : rs->field(2).toDouble());
    rs->close();
    // An edit may clear again what the clearing wrote off before it (kept aside by the stock
    // procedure's "O" step until the edit moves the difference).
    if (editedClearingId != 0) {
        auto prior = context.connection().open(
            u"select itemid, shipmentid, writeoffqty from ShopDamageClearingPrior where clearingid = "_s
                + QString::number(editedClearingId) + u" and shopid = "_s + QString::number(context.intShopID),
            CursorType::ForwardOnly, LockType::ReadOnly);
        // Adds to the held stock rather than replacing it, so a pair absent from the view starts
        // at 0 plus its prior write-off.
        for (; !prior->eof(); prior->moveNext())
            stock[stockKey(prior->field(0).toLongLong(), prior->field(1).toLongLong())] += prior->field(2).toDouble();
        prior->close();
    }

    const qint32 count = list.itemCount();
    for (qint32 i = 1; i <= count; ++i) {
        const double writeOff = cellValue(list.subItem(i, WriteOffColumn));
        if (writeOff <= QuantityTolerance)
            continue;
        // Rows are numbered from 1, and the id cells are read through their leading number. A pair
        // missing from both queries holds 0, so any write-off on it fails.
        const double held = stock.value(stockKey(qint64(cellValue(list.subItem(i, ItemColumn))),
                                                 qint64(cellValue(list.subItem(i, ShipmentColumn)))),
                                        0.0);
        // Example: a held stock of 4.000 lets a write-off of 4.0004 pass and stops one of 4.001.
        // The first short row raises the error, and later rows are not looked at.
        if (writeOff > held + QuantityTolerance) {
            throw ModuleError(EditorError::StockShort, EditorWindowName,
                              u"The damaged stock of '%1' is now %2, less than the %3 to clear."_s.arg(
                                  list.subItem(i, DescriptionColumn), convert::formatNumber(held, u"0.000"_s),
                                  convert::formatNumber(writeOff, u"0.000"_s)));
        }
    }
}

} // namespace dmgclr
