#include "clearing/ClearingStore.h"

#include "clearing/WriteOffRule.h"
#include "module/ClosedPeriod.h"
#include "module/basShopClearing.h"
#include "base/Convert.h"
#include "base/ValueTexts.h"
#include "platform/ListView.h"
#include "base/ModuleConstants.h"
#include "base/ModuleError.h"
#include "services/ModuleContext.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreDb.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

const QString Source = u"frmDamageClearing"_s;

// Editor list columns (serial, item code, description, damaged, write-off, shipment, item,
// unit).
constexpr int DamageColumn = 3;
constexpr int WriteOffColumn = 4;
constexpr int ShipmentColumn = 5;
constexpr int ItemColumn = 6;

// Detail rows written by one statement.
constexpr qint32 DetailBatchRows = 200;

constexpr double QuantityTolerance = 0.0005; // quantities carry three decimals

quint64 stockKey(qint64 item, qint64 shipment)
{
    return (quint64(quint32(item)) << 32) | quint64(quint32(shipment));
}

QString dayText(const QDateTime &date)
{
    return convert::formatDate(date, u"yyyy/mm/dd"_s);
}

// The shop's bad stock per item and shipment.
QHash<quint64, double> badStockOfShop(Connection &con, qint32 shopId)
{
    QHash<quint64, double> stock;
    auto rs = con.open(u"select itemID, shipmentid, badstock from vwInquiryShopStock where shopid = "_s
                           + QString::number(shopId),
                       CursorType::ForwardOnly, LockType::ReadOnly);
    for (; !rs->eof(); rs->moveNext()) {
        stock[stockKey(qint64(rs->fieldNumber(0)), qint64(rs->fieldNumber(1)))] +=
            rs->fieldIsNull(2) ? 0.0 : rs->fieldNumber(2);
    }
    rs->close();
    return stock;
}

// Refuses a draft whose rows break the write-off rule before anything is written. Rows that
// write off nothing are stored as they are (a list may keep them).
void checkWriteOffRule(const QList<ClearingLine> &lines)
{
    for (const ClearingLine &line : lines) {
        const double writeOff = storedQuantity(line.writeOff);
        if (writeOff == 0)
            continue;
        if (checkWriteOff(writeOff, storedQuantity(line.damaged)) != WriteOffProblem::None)
            throw ModuleError(ClearingError::WriteOffRefused, Source,
                              u"The quantity to clear of '%1' is %2: it must be above zero and at most its "
                              u"damaged quantity, %3."_s.arg(line.description, quantityText(line.writeOff),
                                                             quantityText(line.damaged)));
    }
}

} // namespace

ClearingStore::ClearingStore(ModuleContext &context) : m_context(context) {}

ClearingStore ClearingStore::ofModule()
{
    return ClearingStore(moduleContext());
}

// --- numbers ------------------------------------------------------------------------------

QString ClearingStore::nextNumber()
{
    Connection &con = m_context.connection();

    QString prefix;
    {
        auto rs = con.open(u"SELECT Prefix FROM aPrefix WHERE "_s
                               + u"  FinancialId = (Select FinancialId from aFinancialYear where CurFinancialYear = 1)"_s
                               + u" and CompanyID = "_s + QString::number(m_context.intCompanyID)
                               + u" AND InterfaceID = "_s + QString::number(intInterfaceID) + u" and shopid ="_s
                               + QString::number(m_context.intShopID),
                           CursorType::ForwardOnly, LockType::ReadOnly);
        if (!rs->eof())
            prefix = convert::toText(rs->field(u"Prefix"));
        rs->close();
    }

    // The prefix is the shop's own text: it travels as a parameter, never inside the
    // statement. Inside a save the statement runs in a savepoint of its own: a number it
    // cannot convert (say "DC1.5") fails it without spoiling the save's transaction on a
    // server.
    const QString length = QString::number(prefix.size());
    QString highest = u"0"_s;
    bool readable = true;
    const bool savepoint = con.transactionLevel() > 0;
    if (savepoint)
        con.beginTrans();
    try {
        auto rs = con.open(u"Select isnull(max(convert(int,right(dchclearingNo,len(dchclearingNo)-"_s + length
                               + u"))),0) from LOsShopDamageClearingHeader where dchshopid = "_s
                               + QString::number(m_context.intShopID) + u" and len(dchclearingNo)>len(?) and "_s
                               + u" isnumeric(isnull(right(dchclearingNo,len(dchclearingNo)-"_s + length
                               + u"),0)) =1 and substring(dchclearingNo,1,len(?))=?"_s,
                           CursorType::ForwardOnly, LockType::ReadOnly, {prefix, prefix, prefix});
        if (!rs->eof())
            highest = convert::toText(rs->field(0));
        rs->close();
        if (savepoint)
            con.commitTrans();
    } catch (const ModuleError &) {
        if (savepoint)
            con.rollbackTrans();
        readable = false;
    }

    if (readable) {
        if (highest == u"0"_s)
            return prefix + u"1"_s;
        const double next = convert::toDouble(QVariant(highest)) + 1;
        if (next <= double(std::numeric_limits<qint32>::max()))
            return prefix + QString::number(qint32(next));
    }
    return readableNextNumber(prefix);
}

// The next number worked out from the numbers that can be read: the prefix followed by
// digits only, below the largest 32-bit number (so one more still fits).
QString ClearingStore::readableNextNumber(const QString &prefix)
{
    auto rs = m_context.connection().open(
        u"select dchclearingNo from LOsShopDamageClearingHeader where dchshopid = "_s
            + QString::number(m_context.intShopID) + u" and len(dchclearingNo)>len(?) and substring(dchclearingNo,1,len(?))=?"_s,
        CursorType::ForwardOnly, LockType::ReadOnly, {prefix, prefix, prefix});
    qint64 highest = 0;
    for (; !rs->eof(); rs->moveNext()) {
        const QString digits = convert::toText(rs->field(0)).mid(prefix.size()).trimmed();
        if (digits.isEmpty() || digits.size() > 10
            || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        const qint64 n = digits.toLongLong();
        if (n < std::numeric_limits<qint32>::max())
            highest = std::max(highest, n);
    }
    rs->close();
    return prefix + QString::number(highest + 1);
}

bool ClearingStore::numberTaken(const QString &number)
{
    auto rs = m_context.connection().open(u"select count(*) from LOsShopDamageClearingHeader where dchshopid = "_s
                                              + QString::number(m_context.intShopID) + u" and dchclearingno = ?"_s,
                                          CursorType::ForwardOnly, LockType::ReadOnly, {number});
    const bool taken = !rs->eof() && convert::toInt32(rs->field(0)) > 0;
    rs->close();
    return taken;
}

// --- reading ------------------------------------------------------------------------------

QString ClearingStore::listQuery(const QDateTime &from) const
{
    return u"select dchclearingid,dchclearingno,dchclearingdate,dchclearingdoneby,"_s
           + u" case dchcancelled when 1 then 'Yes' when 0 then 'No' end from "_s + ListTable + u" where "_s
           + u" dchshopid="_s + QString::number(m_context.intShopID) + u" and dchclearingdate > '"_s
           + convert::formatDate(from, u"yyyymmdd"_s) + u"' order by dchclearingid "_s;
}

QString ClearingStore::listRowCondition(qint32 clearingId)
{
    return u" dchclearingid = "_s + QString::number(clearingId);
}

ClearingHeader ClearingStore::header(qint32 clearingId)
{
    auto rs = m_context.connection().open(u"select * from LOsShopDamageClearingHeader where "_s
                                              + u" dchclearingid = "_s + QString::number(clearingId),
                                          CursorType::ForwardOnly, LockType::ReadOnly);
    ClearingHeader h;
    h.id = clearingId;
    h.number = convert::toText(rs->field(u"dchclearingno"));
    h.date = convert::toDate(rs->field(u"dchclearingdate"));
    h.remarks = convert::toText(rs->field(u"dchRemarks"));
    h.doneBy = convert::toText(rs->field(u"dchclearingdoneby"));
    h.cancelled = convert::toInt32(rs->field(u"dchcancelled")) != 0;
    h.cancelReason = convert::toText(rs->field(u"dchCancelledRemarks"));
    rs->close();
    return h;
}

QString ClearingStore::cancelReason(qint32 clearingId)
{
    auto rs = m_context.connection().open(
        u"select dchCancelledRemarks from LOsShopDamageClearingHeader where dchclearingid = ? and dchshopid = ?"_s,
        CursorType::ForwardOnly, LockType::ReadOnly, {clearingId, m_context.intShopID});
    const QString reason = rs->eof() ? QString() : convert::toText(rs->field(0));
    rs->close();
    return reason;
}

bool ClearingStore::isCancelled(clsCoreDb &coreDb, qint32 clearingId)
{
    coreDb.strTableName = u"losShopDamageClearingHeader"_s;
    const QVariant count = coreDb.fnreturnfield(u"count(*)"_s, u" dchCancelled = 1 "_s + u" and dchClearingId = "_s
                                                                   + QString::number(clearingId) + u" and dchShopId = "_s
                                                                   + QString::number(m_context.intShopID));
    return !count.isNull() && convert::toDouble(count) > 0;
}

void ClearingStore::listDamagedStock(clsCoreDb &coreDb, ListView &list)
{
    QString condition = u"M.shopid = "_s + QString::number(m_context.intShopID) + u" and I.ItemId = M.itemID "_s
                        + u" and i.Itemid = v.itemid "_s + u" and i.UnitsId = u.UnitId"_s + u" and badstock > 0"_s
                        // The shop's stock in its key order (item, shipment) on every database;
                        // a server joins in an order of its own otherwise.
                        + u" order by M.itemID, shipmentid"_s;
    const QString quantity = u"cast(cast(M.badstock as decimal(18,3)) as varchar(20))"_s;
    coreDb.PopulateListview(list, u"vwInquiryShopStock M, aItem I, "_s + u"vwItemDescription v, aUnit u"_s, condition,
                            u"slno"_s, u"i.itemcode"_s, u"v.ItemDescription"_s, quantity, quantity, u"shipmentid"_s,
                            u"M.itemID"_s, u"u.UnitCode"_s);
}

void ClearingStore::listClearing(clsCoreDb &coreDb, ListView &list, const ClearingRef &clearing)
{
    const QString clearingId = QString::number(clearing.id);
    QString condition = u"dcdclearingid = "_s + clearingId + u" and dcdshopID = "_s
                        + QString::number(m_context.intShopID) + u" and dcdItemId = aitem.itemID "_s
                        + u" and aItem.UnitsId = u.UnitId"_s + u" and vwItemDescription.itemid = aitem.itemid "_s
                        // The clearing's rows in their key order (item, shipment), as saved.
                        + u" order by dcditemid, dcdShipmentID"_s;
    coreDb.PopulateListview(list, u"LOsShopDamageClearingDetails, aitem, "_s + u"vwItemDescription, aUnit u "_s,
                            condition, u"slno"_s, u"itemcode"_s, u"vwItemDescription.ItemDescription"_s,
                            u"dcdwriteoffqty"_s, u"dcdwriteoffqty"_s, u"dcdShipmentID"_s, u"dcditemID"_s, u"UnitCode"_s);

    // Each row writes off one shipment, so another shipment's stock of the item must never
    // raise what this row may write off: the damaged quantity is rebuilt from the bad stock
    // of the row's own item and shipment (one query reads the shop's bad stock).
    const QHash<quint64, double> badStock = badStockOfShop(m_context.connection(), m_context.intShopID);
    const qint32 count = list.itemCount();
    ListView::ChangeBatch batch(list); // the listeners hear of the rows once
    ValueTexts quantities([](double quantity) { return convert::formatNumber(quantity, u"#0.000"_s); });
    for (qint32 i = 1; i <= count; ++i) {
        const double itemId = convert::val(list.subItemText(i, ItemColumn));
        if (itemId <= 0)
            continue;
        const double current =
            badStock.value(stockKey(qint64(itemId), qint64(convert::val(list.subItemText(i, ShipmentColumn)))), 0.0);
        const double writeOff = convert::val(list.subItemText(i, WriteOffColumn));
        const double damaged = clearing.cancelled ? current : writeOff + current;
        list.setSubItem(i, DamageColumn, quantities.text(damaged));
        list.setSubItem(i, WriteOffColumn, quantities.text(writeOff));
    }
}

// --- writing ------------------------------------------------------------------------------

SaveResult ClearingStore::save(const ClearingDraft &draft, clsAuditKit &audit)
{
    checkWriteOffRule(draft.lines);

    Connection &con = m_context.connection();
    // Never into the shop's closed period, where the clearing would not be listed again.
    if (const QDate closed = shopCloseDate(con, m_context.intShopID); inClosedPeriod(m_context.dtProcessDate, closed))
        throw ModuleError(ClearingError::ClosedPeriod, Source, closedPeriodMessage(m_context.dtProcessDate, closed));

    const bool editing = !draft.ref.isNew();
    SaveResult result;
    TransactionGuard transaction(con);

    QString number = draft.number;
    if (!editing) {
        // A shop's clearing numbers stay unique: the number shown when the window opened may
        // have been stored by another till meanwhile. With the table locked for new rows,
        // the next free number cannot be taken by anyone else before the commit.
        con.lockForNewRows(ListTable);
        if (number.isEmpty() || numberTaken(number)) {
            const QString next = nextNumber();
            if (!number.isEmpty())
                result.saved.numberNote = u"The clearing number "_s + number
                                          + u" was taken by another clearing meanwhile; "_s
                                          + u"this clearing was stored as "_s + next + u"."_s;
            number = next;
        }
    } else {
        lockHeaderRow(draft.ref.id);
    }

    const qint32 clearingId = writeHeader(draft, number);
    if (editing) {
        // The old rows are kept aside so that the stock moves once, by the difference of each
        // changed row ("N" below), instead of a whole reversal and a whole new write-off.
        con.callProcedure(u"spEditShopDamageClearing"_s, {clearingId, m_context.intShopID, u"O"_s});
        con.execute(u"DELETE FROM LOsShopDamageClearingDetails WHERE "_s + u" dcdclearingid = "_s
                    + QString::number(clearingId) + u" and dcdShopid= "_s + QString::number(m_context.intShopID));
    }
    if (!draft.lines.isEmpty())
        writeDetails(clearingId, draft.lines);
    if (editing || !draft.lines.isEmpty()) {
        try {
            applyStock(clearingId, editing);
        } catch (const ModuleError &refusal) {
            // No write-off may take the bad stock below zero: another till may have written
            // the same stock off since the editor opened. The stock procedure refuses such a
            // clearing; once everything is undone (the stock and the clearing's rows are then
            // what the refusal was judged against) the first line short of stock is named in
            // the user's terms. Only the procedure's own refusal is looked into: any other
            // failure is reported as it stands.
            if (!refusal.description().contains(u"cannot write off"_s, Qt::CaseInsensitive))
                throw;
            try {
                transaction.rollback();
                checkStockCovers(draft.lines, editing ? clearingId : 0);
            } catch (const ModuleError &shortage) {
                if (shortage.number() == ClearingError::StockShort)
                    throw;
            } catch (...) {
                // The procedure's own failure is the one to report.
            }
            throw;
        }
    }
    if (draft.saveAlongside)
        draft.saveAlongside(con, clearingId);

    if (editing) {
        bool anyDetail = true;
        if (!backDatedStockHolds(draft, anyDetail)) {
            result.outcome = anyDetail ? SaveOutcome::StockInconsistent : SaveOutcome::NothingChecked;
            return result; // the guard rolls back
        }
    }

    qint32 auditId = clearingId;
    QString mode = editing ? u"E"_s : u"N"_s;
    audit.SaveUserAuditingInfo(auditId, draft.doneBy, true, mode, nullptr);
    transaction.commit();

    result.saved.ref.id = clearingId;
    result.saved.ref.number = editing ? draft.ref.number : number;
    result.saved.ref.date = m_context.dtProcessDate;
    return result;
}

void ClearingStore::lockHeaderRow(qint32 clearingId)
{
    // Writing the row (to itself) locks it until the transaction ends: a till that cancelled
    // or changed it meanwhile has committed by now, and what is read next is its latest.
    m_context.connection().execute(u"update LOsShopDamageClearingHeader set dchcancelled = dchcancelled "_s
                                   u"where dchclearingid = ? and dchshopid = ?"_s,
                                   {clearingId, m_context.intShopID});
}

qint32 ClearingStore::writeHeader(const ClearingDraft &draft, const QString &number)
{
    Connection &con = m_context.connection();
    const bool editing = !draft.ref.isNew();

    const qint16 inventoryCurrency = fnGetCurrencyID(u"A"_s, m_context.intInventoryID);
    const qint16 departmentCurrency = fnGetCurrencyID(u"D"_s, m_context.intShopDeptID);
    const qint16 companyCurrency = fnGetCurrencyID(u"Z"_s, m_context.intCompanyID);
    const double companyRate = fnGetConversionRate(inventoryCurrency, companyCurrency);
    const double departmentRate = fnGetConversionRate(inventoryCurrency, departmentCurrency);

    std::unique_ptr<Recordset> rs;
    qint32 clearingId = draft.ref.id;
    if (!editing) {
        rs = con.open(u"select * from LosShopDamageClearingheader"_s, CursorType::Keyset, LockType::Optimistic);
        rs->addNew();
        if (!m_context.objCoreDb)
            throw objectNotSet();
        clsCoreDb &db = *m_context.objCoreDb;
        db.strTableName = u"LosShopDamageClearingheader"_s;
        try {
            clearingId = convert::toInt32(db.fnGetNextMaxNo(u"dchclearingID"_s));
        } catch (const ModuleError &error) {
            if (error.number() != ErrorNumber::Overflow)
                throw;
            throw ModuleError(ClearingError::IdsExhausted, Source,
                              u"No new clearing can be stored: the clearing ids have reached the largest "
                              u"number they can hold (2147483647). Ask the administrator to renumber the "
                              u"clearings."_s);
        }
        rs->setField(u"dchclearingID", clearingId);
        rs->setField(u"dchclearingno", number);
        rs->setField(u"dchshopid", m_context.intShopID);
    } else {
        rs = con.open(u"select * from LosShopDamageClearingheader "_s + u" where dchclearingid = "_s
                          + QString::number(clearingId),
                      CursorType::Keyset, LockType::Optimistic);
        if (rs->eof()) {
            rs->close();
            // The clearing was removed meanwhile: no detail may be written for it.
            throw ModuleError(ClearingError::ClearingVanished, Source,
                              u"The clearing with the id %1 has no header row any more."_s.arg(clearingId));
        }
        // Cancelled by another till since the editor opened it: saving would put it back in
        // force and move its stock a second time.
        if (convert::toInt32(rs->field(u"dchcancelled")) != 0) {
            rs->close();
            throw ModuleError(ClearingError::ClearingCancelled, Source,
                              u"The clearing with the id %1 has been cancelled."_s.arg(clearingId));
        }
    }
    rs->setField(u"dchclearingdate", m_context.dtProcessDate);
    rs->setField(u"dchRemarks", draft.remarks);
    rs->setField(u"dchclearingdoneby", draft.doneBy);
    rs->setField(u"dchcancelled", qint16(0));
    rs->setField(u"dchconexrate", companyRate);
    rs->setField(u"dchdepexrate", departmentRate);
    rs->setField(u"dchexchangerates", convert::trimBlanks(m_context.strExchangeRates));
    rs->update();
    if (editing)
        con.execute(u"Update LosShopDamageClearingheader set updatetime=getdate() where dchclearingid="_s
                    + QString::number(clearingId) + u"  and dchShopid="_s + QString::number(m_context.intShopID));
    rs->close();
    return clearingId;
}

void ClearingStore::writeDetails(qint32 clearingId, const QList<ClearingLine> &lines)
{
    Connection &con = m_context.connection();
    // One row per line, in list order; the rows go in batches of one statement each.
    const QString insert = u"insert into LOsShopDamageClearingDetails (dcdclearingid, dcdShipmentID, dcditemid, "_s
                           u"dcdAvailableQty, dcdshopid, dcdwriteoffqty) values "_s;
    const QString oneRow = u"(?, ?, ?, ?, ?, ?)"_s;
    const qint32 count = qint32(lines.size());
    QString batchSql;
    QVariantList params;
    params.reserve(DetailBatchRows * 6);
    for (qint32 first = 0; first < count; first += DetailBatchRows) {
        const qint32 last = std::min(count, first + DetailBatchRows);
        const qint32 rows = last - first;
        if (batchSql.isEmpty() || rows != DetailBatchRows) // a full batch's text is made once
            batchSql = insert + QStringList(rows, oneRow).join(u',');
        params.clear();
        for (qint32 i = first; i < last; ++i) {
            const ClearingLine &line = lines[i];
            // The ids are whole numbers already (ClearingLine): bound as such, as the columns hold them.
            params << clearingId << line.shipmentId << line.itemId << line.damaged << m_context.intShopID
                   << line.writeOff;
        }
        con.execute(batchSql, params);
    }
}

void ClearingStore::applyStock(qint32 clearingId, bool editing)
{
    if (editing)
        m_context.connection().callProcedure(u"spEditShopDamageClearing"_s, {clearingId, m_context.intShopID, u"N"_s});
    else
        m_context.connection().callProcedure(u"spUpdateshopDamageClearing"_s, {clearingId, m_context.intShopID, u"F"_s});
}

bool ClearingStore::backDatedStockHolds(const ClearingDraft &draft, bool &anyDetail)
{
    anyDetail = true;
    // Only a clearing dated before the process date has its stock checked from that date on.
    const QString former = dayText(draft.ref.date);
    if (!(former < dayText(m_context.dtProcessDate)))
        return true;
    // Every detail row is checked in one call: 1 when any is inconsistent, -1 when the
    // clearing has no detail rows.
    const qint32 answer = convert::toInt32(m_context.connection().callProcedure(
        u"spcheckshopdamageclearingstock"_s, {former, m_context.intShopID, draft.ref.id}));
    anyDetail = answer != -1;
    return answer == 0;
}

CancelOutcome ClearingStore::cancel(const ClearingRef &clearing, const QString &reason, clsAuditKit &audit)
{
    Connection &con = m_context.connection();
    TransactionGuard transaction(con);
    lockHeaderRow(clearing.id);
    {
        // Asked again under the lock, where nobody else can change the answer any more. A
        // clearing that is not (or no longer) the shop's raises: nothing may be written.
        auto rs = con.open(u"select dchcancelled from LOsShopDamageClearingHeader where dchclearingid = ? and dchshopid = ?"_s,
                           CursorType::ForwardOnly, LockType::ReadOnly, {clearing.id, m_context.intShopID});
        if (rs->eof())
            throw ModuleError(ErrorNumber::NoCurrentRecord, ClassNamePrefix,
                              u"The clearing %1 of shop %2 cannot be found."_s.arg(clearing.id).arg(m_context.intShopID));
        const bool cancelled = convert::toInt32(rs->field(0)) != 0;
        rs->close();
        if (cancelled)
            return CancelOutcome::AlreadyCancelled; // the guard rolls back
    }
    const QString clearingId = QString::number(clearing.id);
    reverse(clearing.id);
    con.execute(u"update LOsShopDamageClearingHeader set dchcancelled = 1 "_s + u",dchCancelledRemarks = ?"_s
                    + u" where dchshopid="_s + QString::number(m_context.intShopID) + u" and "_s
                    + u"dchclearingid  = '"_s + clearingId + u"'"_s,
                {reason});
    audit.SaveUserAuditingInfo(clearingId, clearing.number, true, u"D"_s);
    transaction.commit();
    return CancelOutcome::Cancelled;
}

void ClearingStore::reverse(qint32 clearingId)
{
    m_context.connection().callProcedure(u"spUpdateshopDamageClearing"_s,
                                         {clearingId, m_context.intShopID, u"R"_s});
}

void ClearingStore::checkStockCovers(const QList<ClearingLine> &lines, qint32 editedClearingId)
{
    QHash<quint64, double> stock = badStockOfShop(m_context.connection(), m_context.intShopID);
    // An edit may clear again what the clearing wrote off before it: its stored rows.
    if (editedClearingId != 0) {
        auto prior = m_context.connection().open(
            u"select dcditemid, dcdShipmentID, dcdwriteoffqty from LOsShopDamageClearingDetails "
            u"where dcdclearingid = ? and dcdshopid = ?"_s,
            CursorType::ForwardOnly, LockType::ReadOnly, {editedClearingId, m_context.intShopID});
        for (; !prior->eof(); prior->moveNext())
            stock[stockKey(prior->field(0).toLongLong(), prior->field(1).toLongLong())] += prior->field(2).toDouble();
        prior->close();
    }
    for (const ClearingLine &line : lines) {
        if (line.writeOff <= QuantityTolerance)
            continue;
        const double held = stock.value(stockKey(line.itemId, line.shipmentId), 0.0);
        if (line.writeOff > held + QuantityTolerance)
            throw ModuleError(ClearingError::StockShort, Source,
                              u"The damaged stock of '%1' is now %2, less than the %3 to clear."_s.arg(
                                  line.description, convert::formatNumber(held, u"0.000"_s),
                                  convert::formatNumber(line.writeOff, u"0.000"_s)));
    }
}

} // namespace dmgclr
