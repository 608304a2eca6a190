#pragma once

// A PostgreSQL connection string as it may be shown or logged: every value libpq marks as
// secret (password, sslpassword), every value of a key libpq does not know (a mistyped
// "pasword=") and every piece it could not read is replaced by "***"; the rest is left as
// written. The keys come from libpq itself (PQconndefaults), the URI and key=value forms are
// read by libpq's rules (quoted values, backslash escapes, a password holding "@" or "/").

#include <QString>
#include <QStringList>

namespace dmgclr {

QString maskedConnectionString(const QString &connectionString);

// The secret values of a connection string as libpq reads it (empty when it cannot be read).
QStringList connectionSecrets(const QString &connectionString);

// text with every secret of the connection string replaced by "***": for libpq's own
// messages, which may quote what they could not read.
QString withoutSecrets(const QString &text, const QString &connectionString);

} // namespace dmgclr
