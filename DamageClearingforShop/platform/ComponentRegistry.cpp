/*
 * Creates components by a program id from a table of factories kept behind one mutex. The table
 * starts with six standard registrations; registerComponent adds, replaces or removes an entry,
 * and resetComponentRegistry brings back the standard set. Ids match without regard to case,
 * because both storing and looking up use the lower-case form. createObject copies the factory
 * under the lock and runs it outside the lock. A missing factory, a factory that throws and a null
 * result all become the same ModuleError.
 */
#include "platform/ComponentRegistry.h"

#include "services/clsAuditKit.h"
#include "services/clsCoreDb.h"
#include "services/clsCoreGen.h"
#include "services/clsFaultKit.h"
#include "services/clsGridKit.h"
#include "services/clsThemeKit.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace dmgclr {

namespace {

QHash<QString, ComponentFactory> standardRegistrations()
{
    QHash<QString, ComponentFactory> table;
    // Every key is stored in lower case, so "CoreDb" and "coredb" name one entry and a later add
    // under either spelling replaces it.
    const auto add = [&table](const QString &progId, ComponentFactory factory) {
        table.insert(progId.toLower(), std::move(factory));
    };
    add(ProgId::CoreDb, [] { return std::make_shared<clsCoreDb>(); });
    add(ProgId::CoreGen, [] { return std::make_shared<clsCoreGen>(); });
    add(ProgId::ThemeKit, [] { return std::make_shared<clsThemeKit>(); });
    add(ProgId::AuditKit, [] { return std::make_shared<clsAuditKit>(); });
    add(ProgId::GridKit, [] { return std::make_shared<clsGridKit>(); });
    add(ProgId::FaultKit, [] { return std::make_shared<clsFaultKit>(); });
    return table;
}

struct Registry {
    QMutex mutex;
    // The standard table is built when the registry itself is first built, on the first call of
    // registry().
    QHash<QString, ComponentFactory> factories = standardRegistrations();
};

Registry &registry()
{
    // A function-local static is built once, on first use, and its initialisation is thread-safe
    // under the language rules.
    static Registry instance;
    return instance;
}

[[noreturn]] void cannotCreate(const QString &progId)
{
    throw ModuleError(ErrorNumber::CannotCreateObject, progId,
                      QStringLiteral("ActiveX component can't create object"));
}

} // namespace

void registerComponent(const QString &progId, ComponentFactory factory)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    // An empty factory removes the id, so createObject raises for it from then on.
    if (factory)
        r.factories.insert(progId.toLower(), std::move(factory));
    else
        r.factories.remove(progId.toLower());
}

std::shared_ptr<Component> createObject(const QString &progId)
{
    ComponentFactory factory;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        // value() answers an empty factory for an id that has none, and the test below turns that
        // into the error.
        factory = r.factories.value(progId.toLower());
    }
    // The factory runs outside the lock: it may itself create components.
    if (!factory)
        cannotCreate(progId);
    std::shared_ptr<Component> object;
    try {
        object = factory();
    } catch (...) {
        // Any exception from the factory, of whatever type, is replaced by the cannot-create error
        // for this id.
        cannotCreate(progId);
    }
    if (!object)
        cannotCreate(progId);
    return object;
}

void resetComponentRegistry()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.factories = standardRegistrations();
}

} // namespace dmgclr
