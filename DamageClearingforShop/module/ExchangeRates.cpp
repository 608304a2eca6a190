// The exchange-rate text of a clearing and the currency lookups around it.

#include "module/basShopClearing.h"
#include "base/ModuleConstants.h"

#include "services/ModuleContext.h"
#include "base/Convert.h"
#include "base/ModuleError.h"

#include <QStringList>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

// Every error raised in this file names the module's class-name prefix as its source.
const QString &RuntimeSource = ClassNamePrefix;

[[noreturn]] void raiseSubscriptOutOfRange()
{
    // Raised by takeApart when the text has no "-", and by fnGetConversionRate when there are more
    // ids than rates.
    throw ModuleError(ErrorNumber::SubscriptOutOfRange, RuntimeSource, u"Subscript out of range"_s);
}

// A party letter the module has no statement for: the statement would be empty.
[[noreturn]] void raiseUnknownPartyType(const QString &partyType)
{
    // The message quotes the letter as the caller gave it, not in its upper-cased form.
    throw ModuleError(ErrorNumber::InvalidProcedureCall, RuntimeSource,
                      u"Invalid procedure call or argument: no currency lookup for party type \""_s
                          + partyType + u"\""_s);
}


// The pieces of a list written as "a:b:c:", without the empty piece after the last ":".
QStringList listPieces(const QString &text)
{
    // Example: "1:3:" splits into "1", "3" and "". Dropping the last piece gives "1", "3". A text
    // whose last piece lacks the ":" loses that piece: "1:3" gives only "1". An empty text gives
    // an empty list.
    QStringList pieces = text.split(u':');
    pieces.removeLast();
    return pieces;
}

// Takes an exchange-rate text apart into the module context's working lists.
void takeApart(const QString &exchangeText)
{
    // "1:3:-1:3.75:" gives "1:3:" and "1:3.75:". Halves past the second are ignored.
    const QStringList halves = exchangeText.split(u'-');
    if (halves.size() < 2)
        raiseSubscriptOutOfRange();
    // Both working lists are replaced, not merged. This also changes what fnCurrencyListed answers
    // afterwards.
    ModuleContext &context = moduleContext();
    context.exchangeCurrencyIds = listPieces(halves.at(0));
    context.exchangeSellingRates = listPieces(halves.at(1));
}

// This is the inverse of takeApart. Ids "1", "3" with rates "1", "3.75" give "1:3:-1:3.75:", and
// two empty lists give "-".
QString joinedText(const QStringList &ids, const QStringList &rates)
{
    QString text;
    for (const QString &id : ids)
        text += id + u':';
    text += u'-';
    for (const QString &rate : rates)
        text += rate + u':';
    return text;
}

QString number(qint32 value)
{
    return QString::number(value);
}

} // namespace

// When the text is not blank, its lists are taken apart first. The party's currency and rate are
// then looked up and added, and the text is rebuilt from the working lists.
QString fnAddExchangeRate(const QString &exchangeText, const QString &partyType, qint32 partyId)
{
    ModuleContext &context = moduleContext();
    // A blank text is never taken apart. The working lists keep their earlier contents until the
    // lookup replaces them.
    const bool startsEmpty = convert::trimBlanks(exchangeText).isEmpty();
    if (!startsEmpty)
        takeApart(exchangeText);

    const QString type = partyType.toUpper();
    // All queries except "Z" and "B" filter on both partyId and the context's company; those two
    // filter on a single id.
    const QString company = number(context.intCompanyID);
    QString sql;
    // Each query joins the party's currency to the ExchangeRateDetail row of the same company and
    // currency.
    if (type == u"V"_s) {
        sql = u"select a.currencyid CurID,SellingRate from avendormaster a, ExchangeRateDetail b "_s
              + u"Where a.CompanyID = b.CompanyID And a.currencyid = b.CurrencyID "_s
              + u"and a.vendorID="_s + number(partyId) + u" and a.companyid="_s + company;
    } else if (type == u"C"_s) {
        sql = u"select a.currencyid CurID,SellingRate from acustomermaster a, ExchangeRateDetail b "_s
              + u"Where a.CompanyID = b.CompanyID And a.currencyid = b.CurrencyID "_s
              + u"and a.customerID="_s + number(partyId) + u" and a.companyid="_s + company;
    } else if (type == u"D"_s) {
        sql = u"select depcurrencyid CurID,SellingRate from aDepartmentMaster a, ExchangeRateDetail b "_s
              + u"Where a.CompanyID = b.CompanyID And a.depcurrencyid = b.CurrencyID "_s
              + u"and a.DepartmentID="_s + number(partyId) + u" and a.companyid="_s + company;
    } else if (type == u"A"_s) {
        sql = u"select a.currencyid CurID,SellingRate from aaccountmaster a, ExchangeRateDetail b "_s
              + u"Where a.CompanyID = b.CompanyID And a.currencyid = b.CurrencyID "_s
              + u"and a.accountID="_s + number(partyId) + u" and a.companyid="_s + company;
    } else if (type == u"Z"_s) {
        sql = u"select a.CurrencyID CurID,SellingRate from acompanymaster a, ExchangeRateDetail b "_s
              + u" Where a.CompanyID = b.CompanyID And a.currencyid = b.CurrencyID "_s
              + u" and a.Companyid="_s + number(partyId);
    } else if (type == u"B"_s) {
        // For "B", partyId is not used: the currency is the company's cash group from aSettings.
        sql = u"select a.CashGroupID CurID,SellingRate from aSettings a, ExchangeRateDetail b "_s
              + u" Where a.CompanyID = b.CompanyID And a.CashGroupID = b.CurrencyID "_s
              + u" and a.companyid="_s + company;
    } else {
        // This never returns, so sql is set whenever the code below runs.
        raiseUnknownPartyType(partyType);
    }

    auto rs = context.connection().open(sql);
    // No matching row means the text comes back exactly as given.
    if (rs->eof()) {
        rs->close();
        return exchangeText;
    }
    // Only the first row is read, even if the join matches several.
    const QVariant currency = rs->field(u"curID");
    const QVariant rate = rs->field(u"SellingRate");
    // A null currency or rate cannot go into the text (the runtime refuses it too).
    const QString currencyText = convert::toText(convert::toInt32(currency));
    // Plain decimal notation: an exponent's "-" would split the text where the rates begin.
    const QString rateText = convert::plainNumberText(convert::toDouble(rate));
    rs->close();

    // A blank start gives lists of one entry each, for example "3:-3.75:".
    if (startsEmpty) {
        context.exchangeCurrencyIds = QStringList{currencyText};
        context.exchangeSellingRates = QStringList{rateText};
    } else if (!fnCurrencyListed(convert::toInt32(currency))) {
        context.exchangeCurrencyIds.append(currencyText);
        context.exchangeSellingRates.append(rateText);
    }
    // Example: with input "1:-1:", currency 3 and rate 3.75, the result is "1:3:-1:3.75:".
    return joinedText(context.exchangeCurrencyIds, context.exchangeSellingRates);
}

qint16 fnGetCurrencyID(const QString &partyType, qint32 partyId)
{
    ModuleContext &context = moduleContext();
    const QString type = partyType.toUpper();
    const QString company = number(context.intCompanyID);
    QString sql;
    // For "Z", the company comes from the module context and partyId is not used.
    if (type == u"Z"_s) {
        sql = u"select CurrencyID curID from acompanyMaster where companyID="_s + company;
    } else if (type == u"D"_s) {
        sql = u"select depcurrencyid curID from adepartmentMaster where DepartmentID="_s + number(partyId)
              + u" and CompanyID="_s + company;
    } else if (type == u"V"_s) {
        sql = u"select CurrencyID curID from avendorMaster where companyid="_s + company + u" and vendorID="_s
              + number(partyId);
    } else if (type == u"A"_s) {
        sql = u"select CurrencyID curID from aaccountmaster where companyid="_s + company + u" and accountid="_s
              + number(partyId);
    } else {
        raiseUnknownPartyType(partyType);
    }

    // A forward-only, read-only cursor is enough, since only the first row is read.
    auto rs = context.connection().open(sql, CursorType::ForwardOnly, LockType::ReadOnly);
    // Stays 0 when no row matches.
    qint16 currency = 0;
    if (!rs->eof())
        currency = convert::toInt16(rs->field(u"curID"));
    rs->close();
    return currency;
}

// Rates come from the context's strExchangeRates, not from an argument.
double fnGetConversionRate(qint16 fromCurrency, qint16 toCurrency)
{
    ModuleContext &context = moduleContext();
    double fromRate = 0;
    double toRate = 0;
    // When strExchangeRates is blank, both rates stay 0 and the answer is 1.
    if (!convert::trimBlanks(context.strExchangeRates).isEmpty()) {
        // This overwrites the working lists as a side effect.
        takeApart(context.strExchangeRates);
        const QStringList &ids = context.exchangeCurrencyIds;
        const QStringList &rates = context.exchangeSellingRates;
        // A later entry for the same id overrides an earlier one. When fromCurrency equals
        // toCurrency, one entry sets both rates, and the answer is 1 unless that rate is 0.
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const qint16 id = convert::toInt16(ids.at(i));
            if (id != fromCurrency && id != toCurrency)
                continue;
            // Only an id that is actually used needs a rate at its position. Ids skipped by the
            // test above never raise here.
            if (i >= rates.size())
                raiseSubscriptOutOfRange();
            const double rate = convert::toDouble(rates.at(i));
            if (id == fromCurrency)
                fromRate = rate;
            if (id == toCurrency)
                toRate = rate;
        }
    }
    // Example: with "1:3:-1:3.75:", from 1 to 3 gives 3.75 / 1 = 3.75. A currency that is missing
    // or has a 0 rate gives 1.
    if (fromRate == 0 || toRate == 0)
        return 1;
    return toRate / fromRate;
}

bool fnCurrencyListed(qint32 currencyId)
{
    for (const QString &id : moduleContext().exchangeCurrencyIds) {
        // Ids are compared as numbers, so a listed "03" matches 3. A piece that is not a number
        // raises through toInt32.
        if (convert::toInt32(id) == currencyId)
            return true;
    }
    return false;
}

} // namespace dmgclr
