#pragma once

// FaultKit.clsFaultKit: the error log. ErrorTrack writes an ErrorLog row through the module
// context's connection; when that cannot be done it warns on the log channel instead. It
// never raises. The last tracked errors are also kept in memory for the process.

#include "base/ComponentRegistry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace dmgclr {

struct TrackedError {
    QDateTime loggedAt;
    QString formName;
    QString userName;
    QString routineName;
    qint32 number = 0;
    QString source;
    QString description;
    QString mode;
    bool storedInLog = false; // written to ErrorLog
};

class clsFaultKit : public Component {
public:
    static constexpr int JournalCapacity = 200;

    // Answers true when the row reached ErrorLog, false when only warned.
    QVariant ErrorTrack(const QString &formName, const QString &userName,
                        const QString &routineName, qint32 number, const QString &source,
                        const QString &description, const QString &mode, bool logIt);

    // The errors tracked in this process, oldest first (at most JournalCapacity).
    static QList<TrackedError> recentErrors();
    static void clearRecentErrors();
};

} // namespace dmgclr
