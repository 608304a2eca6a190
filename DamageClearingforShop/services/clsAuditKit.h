#pragma once

// AuditKit.clsAuditKit: the record of a user's work. OpenObject opens a work session
// (AuditWorkSession); each save or cancellation adds an AuditRecord row on the same connection
// (inside the caller's transaction, so a rolled-back save leaves no audit row). SaveInToTag
// and DataChanged tell whether the user changed a window's input controls.

#include "base/ComponentRegistry.h"
#include "database/Database.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <memory>

class QObject;

namespace dmgclr {

class clsAuditKit : public Component {
public:
    // Dynamic property of a window holding the values SaveInToTag recorded.
    static constexpr const char *SnapshotProperty = "auditKitSnapshot";

    // The time the current action started (set before the editor opens or a cancellation).
    QDateTime LoggedTime;

    // Opens a work-session row for the user and hands back the same connection. Later audit
    // rows go to this connection and carry the session. Without a session they go to the
    // module context's connection with its ids.
    void OpenObject(std::shared_ptr<Connection> &con, qint32 &companyId, qint32 &shopId,
                    qint32 &userId, qint16 interfaceId, const QDateTime &now);

    // Records the current values of the window's input controls.
    void SaveInToTag(QObject *window);
    // True when an input control no longer holds what the last SaveInToTag recorded;
    // false when nothing was recorded.
    bool DataChanged(QObject *window);

    // One audit row for an action on a record: cancelling ("D") with id and number as text.
    // The flag is accepted and not used (callers pass true). Failures are raised.
    void SaveUserAuditingInfo(const QString &recordId, const QString &recordNo, bool flag,
                              const QString &action);
    // One audit row for a save ("N" or "E"): the record id, and the person who did the work
    // as the detail. The flag and the window are accepted and not used.
    void SaveUserAuditingInfo(qint32 &id, const QString &doneBy, bool flag, QString &mode,
                              QObject *window);

    // The current input values of the window's controls, keyed by object name.
    static QVariantMap inputSnapshot(const QObject *window);

    qint64 sessionId() const { return m_sessionId; }

private:
    void writeRecord(const QVariant &recordId, const QVariant &recordNo, const QString &action,
                     const QVariant &detail);

    std::shared_ptr<Connection> m_connection;
    qint32 m_companyId = 0;
    qint32 m_shopId = 0;
    qint32 m_userId = 0;
    qint16 m_interfaceId = 0;
    qint64 m_sessionId = 0; // 0: no session opened
};

} // namespace dmgclr
