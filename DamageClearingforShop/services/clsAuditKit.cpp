/*
 * Keeps the record of a user's work. OpenObject writes a session row, except on a read-only
 * connection, and remembers the connection and ids. writeRecord then uses these for every
 * AuditRecord row. Without OpenObject, writeRecord falls back to the module context's connection
 * and ids. SaveInToTag stores a map of the window's input values in a dynamic property, and
 * DataChanged compares a fresh map with it. The map is built by walking every descendant object
 * and keeping those that inputValue recognises.
 */
#include "services/clsAuditKit.h"

#include "services/ModuleContext.h"

#include <QObject>
#include <QVariant>
#include <QVariantList>

namespace dmgclr {

namespace {

const QString AuditSource = QStringLiteral("AuditKit.clsAuditKit");

[[noreturn]] void raiseObjectNotSet()
{
    throw objectNotSet(AuditSource);
}

QVariant dateOrNull(const QDateTime &value)
{
    return value.isValid() ? QVariant(value) : QVariant();
}

// The value an input control holds, or an invalid QVariant for anything that is not one.
QVariant inputValue(const QObject *object)
{
    if (object->inherits("QLineEdit")) {
        // The editor inside a combo box or spin box belongs to that control.
        const QObject *owner = object->parent();
        if (owner && (owner->inherits("QComboBox") || owner->inherits("QAbstractSpinBox")))
            return {};
        return object->property("text").toString();
    }
    if (object->inherits("QTextEdit") || object->inherits("QPlainTextEdit"))
        return object->property("plainText").toString();
    // Both index and text are kept, so a changed selection and edited text both count as a change.
    if (object->inherits("QComboBox"))
        return QVariantList{object->property("currentIndex"), object->property("currentText")};
    // A button that cannot be checked gives an invalid value and is left out of the snapshot.
    if (object->inherits("QAbstractButton"))
        return object->property("checkable").toBool() ? QVariant(object->property("checked").toBool()) : QVariant();
    if (object->inherits("QAbstractSpinBox")) {
        const QVariant value = object->property("value");
        // Falls back to the text property when the control has no value property.
        return value.isValid() ? value : object->property("text");
    }
    return {};
}

} // namespace

void clsAuditKit::OpenObject(std::shared_ptr<Connection> &con, qint32 &companyId, qint32 &shopId,
                             qint32 &userId, qint16 interfaceId, const QDateTime &now)
{
    if (!con)
        raiseObjectNotSet();

    // The same four values fill the session insert and the lookup of its id.
    const QVariantList who{companyId, shopId, userId, int(interfaceId)};
    if (con->isReadOnly()) {
        // A database that can only be read (the host said so at opening) keeps no record of
        // the session: browsing and printing go on without one.
        m_connection = con;
        m_companyId = companyId;
        m_shopId = shopId;
        m_userId = userId;
        m_interfaceId = interfaceId;
        m_sessionId = 0;
        return;
    }
    // The insert and the max lookup share one transaction, committed only after the id is read.
    TransactionGuard transaction(*con);
    con->execute(QStringLiteral("insert into AuditWorkSession(companyid, shopid, userid, interfaceid, openedat)"
                                " values(?, ?, ?, ?, ?)"),
                 who + QVariantList{dateOrNull(now)});
    // Inside the transaction the newest session of this user is the one just written.
    auto rs = con->open(QStringLiteral("select max(sessionid) from AuditWorkSession"
                                       " where companyid = ? and shopid = ? and userid = ? and interfaceid = ?"),
                        CursorType::ForwardOnly, LockType::ReadOnly, who);
    // No row, or a null maximum, gives 0, which stands for no session.
    const qint64 session = rs->eof() ? 0 : rs->field(0).toLongLong();
    rs->close();
    transaction.commit();

    // The members change only after the commit, so a failure keeps the previous session's values.
    m_connection = con;
    m_companyId = companyId;
    m_shopId = shopId;
    m_userId = userId;
    m_interfaceId = interfaceId;
    m_sessionId = session;
}

QVariantMap clsAuditKit::inputSnapshot(const QObject *window)
{
    QVariantMap snapshot;
    if (!window)
        return snapshot;
    // One counter serves every class, so unnamed controls get keys such as "QLineEdit#1" and then
    // "QComboBox#2".
    int unnamed = 0;
    const auto children = window->findChildren<QObject *>();
    for (const QObject *child : children) {
        const QVariant value = inputValue(child);
        if (!value.isValid())
            continue;
        QString key = child->objectName();
        if (key.isEmpty())
            key = QString::fromLatin1(child->metaObject()->className()) + u'#' + QString::number(++unnamed);
        // A repeated name gets the first free suffix: a second "qty" becomes "qty#2", a third
        // "qty#3".
        if (snapshot.contains(key)) {
            int n = 2;
            while (snapshot.contains(key + u'#' + QString::number(n)))
                ++n;
            key += u'#' + QString::number(n);
        }
        snapshot.insert(key, value);
    }
    return snapshot;
}

void clsAuditKit::SaveInToTag(QObject *window)
{
    if (!window)
        raiseObjectNotSet();
    // Replaces any earlier snapshot on the window.
    window->setProperty(SnapshotProperty, inputSnapshot(window));
}

bool clsAuditKit::DataChanged(QObject *window)
{
    if (!window)
        raiseObjectNotSet();
    const QVariant recorded = window->property(SnapshotProperty);
    if (!recorded.isValid())
        return false;
    return recorded.toMap() != inputSnapshot(window);
}

void clsAuditKit::writeRecord(const QVariant &recordId, const QVariant &recordNo, const QString &action,
                              const QVariant &detail)
{
    ModuleContext &context = moduleContext();
    // True once OpenObject has run, even on a read-only connection, where the session id stays 0.
    const bool inSession = m_connection != nullptr;
    Connection &con = inSession ? *m_connection : context.connection();
    // A session id of 0 is written as null. Outside a session, the interface comes from this
    // object's intInterfaceID.
    const QVariantList values{
        m_sessionId > 0 ? QVariant(qlonglong(m_sessionId)) : QVariant(),
        inSession ? m_companyId : context.intCompanyID,
        inSession ? m_shopId : context.intShopID,
        inSession ? m_userId : context.intUserID,
        inSession ? int(m_interfaceId) : int(intInterfaceID),
        recordId,
        recordNo,
        action,
        dateOrNull(LoggedTime),
        QDateTime::currentDateTime(),
        detail,
    };
    con.execute(QStringLiteral("insert into AuditRecord(sessionid, companyid, shopid, userid, interfaceid,"
                               " recordid, recordno, action, loggedtime, savedat, detail)"
                               " values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values);
}

void clsAuditKit::SaveUserAuditingInfo(const QString &recordId, const QString &recordNo, bool,
                                       const QString &action)
{
    writeRecord(recordId, recordNo, action, QVariant());
}

// The id is stored as text, the record number is null and doneBy goes into the detail.
void clsAuditKit::SaveUserAuditingInfo(qint32 &id, const QString &doneBy, bool, QString &mode, QObject *)
{
    writeRecord(QString::number(id), QVariant(), mode, doneBy);
}

} // namespace dmgclr
