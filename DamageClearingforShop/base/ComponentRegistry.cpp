/*
 * Keeps a process-wide table of component factories keyed by lower-cased name, so lookups ignore
 * case. Factories registered as standard are stored in both maps, and resetComponentRegistry
 * copies the standard map back over the active one, dropping later overrides and removals. Every
 * access goes through one mutex. createObject copies the factory under the lock and runs it
 * outside, turning a missing factory, a thrown exception or a null object into CannotCreateObject.
 */
#include "base/ComponentRegistry.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace dmgclr {

namespace {

// standard holds the defaults a reset returns to; factories holds what createObject looks up.
struct Registry {
    QMutex mutex;
    QHash<QString, ComponentFactory> standard;
    QHash<QString, ComponentFactory> factories;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

[[noreturn]] void cannotCreate(const QString &progId)
{
    throw ModuleError(ErrorNumber::CannotCreateObject, progId,
                      QStringLiteral("ActiveX component can't create object"));
}

} // namespace

// Changes only the active map: an empty factory removes the name until the next reset restores any
// standard one.
void registerComponent(const QString &progId, ComponentFactory factory)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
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
        factory = r.factories.value(progId.toLower());
    }
    // The factory runs outside the lock: it may itself create components.
    if (!factory)
        cannotCreate(progId);
    std::shared_ptr<Component> object;
    try {
        object = factory();
    } catch (...) {
        cannotCreate(progId);
    }
    if (!object)
        cannotCreate(progId);
    return object;
}

void registerStandardComponent(const QString &progId, ComponentFactory factory)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (factory) {
        r.standard.insert(progId.toLower(), factory);
        r.factories.insert(progId.toLower(), std::move(factory));
    } else {
        r.standard.remove(progId.toLower());
        r.factories.remove(progId.toLower());
    }
}

void resetComponentRegistry()
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    r.factories = r.standard;
}

} // namespace dmgclr
