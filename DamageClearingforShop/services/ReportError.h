#pragma once

// fnReportError: where every trapping routine of the module ends on error. Logs the error
// through the error component, with the user's name looked up; shows nothing, raises nothing.

#include "base/ModuleError.h"

#include <QString>

namespace dmgclr {

void fnReportError(const QString &window, qint32 userId, const QString &routine, qint32 number,
                   const QString &source, const QString &description, const QString &mode,
                   bool logIt);

// Same, with the user id and mode taken from the module context.
void fnReportError(const QString &window, const QString &routine, const ModuleError &error);

// The number an error is logged under: the number formed by the last five characters of its
// decimal text (-2147217900 -> 17900, 91 -> 91).
qint32 loggedErrorNumber(qint32 number);

} // namespace dmgclr
