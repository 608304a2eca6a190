/*
 * Makes the module's error values: the constructor builds the what() text once from the stored
 * members, objectNotSet fills in error 91 with a default source, and currentError rethrows the
 * exception in flight so any exception becomes a ModuleError.
 */
#include "base/ModuleError.h"
#include "base/ModuleConstants.h"

namespace dmgclr {

// m_what is formed after the three members are set, e.g. 91, "dmgclr01" and a description give "91
// (dmgclr01): description".
ModuleError::ModuleError(qint32 number, QString source, QString description)
    : m_number(number), m_source(std::move(source)), m_description(std::move(description)),
      m_what(QStringLiteral("%1 (%2): %3").arg(m_number).arg(m_source, m_description).toUtf8())
{
}

ModuleError objectNotSet(const QString &source)
{
    return ModuleError(ErrorNumber::ObjectNotSet, source.isEmpty() ? ClassNamePrefix : source,
                       QStringLiteral("Object variable or With block variable not set"));
}

ModuleError currentError()
{
    try {
        // A bare throw with no exception in flight calls std::terminate, so this only works inside
        // a catch block.
        throw;
    } catch (const ModuleError &e) {
        return e;
    } catch (const std::exception &e) {
        return ModuleError(ErrorNumber::InvalidProcedureCall, ClassNamePrefix,
                           QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return ModuleError(ErrorNumber::InvalidProcedureCall, ClassNamePrefix,
                           QStringLiteral("Unknown error"));
    }
}

} // namespace dmgclr
