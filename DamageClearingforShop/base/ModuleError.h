#pragma once

#include <QString>

#include <exception>

namespace dmgclr {

// A failure as the module's error traps see it: number, source and description, like the
// error object of the platform's runtime. Every layer raises this (or lets a std::exception
// through, which currentError() turns into one) and every trapping routine hands it to
// fnReportError.
class ModuleError : public std::exception {
public:
    ModuleError(qint32 number, QString source, QString description);

    qint32 number() const noexcept { return m_number; }
    const QString &source() const noexcept { return m_source; }
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    qint32 m_number;
    QString m_source;
    QString m_description;
    QByteArray m_what;
};

// Well-known error numbers the module traps or raises.
namespace ErrorNumber {
inline constexpr qint32 Overflow = 6;
inline constexpr qint32 SubscriptOutOfRange = 9;
inline constexpr qint32 TypeMismatch = 13;
inline constexpr qint32 FileNotFound = 53;
inline constexpr qint32 ObjectNotSet = 91;
inline constexpr qint32 InvalidProcedureCall = 5;
inline constexpr qint32 CannotCreateObject = 429;
inline constexpr qint32 NoCurrentRecord = 3021;       // BOF or EOF
inline constexpr qint32 ItemNotFound = 3265;          // no field of that name
inline constexpr qint32 ConnectionClosed = 3709;      // connection never opened
inline constexpr qint32 CommandFailed = -2147217900;  // 0x80040E14: statement failed, busy or locked
inline constexpr qint32 IntegrityViolation = -2147217873; // 0x80040E2F: unique key or constraint
} // namespace ErrorNumber

// Error 91 of the module's own runtime: an object (a window, a component, the connection)
// used before it was set. source defaults to the module's class-name prefix.
ModuleError objectNotSet(const QString &source = {});

// Inside a catch block: the exception in flight as a ModuleError (a std::exception other than
// ModuleError becomes error 5 with its text; anything else error 5 "Unknown error").
ModuleError currentError();

} // namespace dmgclr
