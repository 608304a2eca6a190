#pragma once

// The stand-in for creating components by ProgID. The registry knows no component itself:
// each layer registers its own. The six service components of the suite register themselves
// as standard components when the program starts (services/ServiceComponents.cpp, always
// linked); the host registers the module's own class with registerModuleComponents()
// (entry/). Tests may replace a factory, for instance with one that fails, to see how the
// module copes with a component that cannot be created.

#include "base/ModuleError.h"
#include "base/ModuleConstants.h"

#include <QString>

#include <functional>
#include <memory>

namespace dmgclr {

class Component {
public:
    virtual ~Component() = default;
};

using ComponentFactory = std::function<std::shared_ptr<Component>()>;

namespace ProgId {
inline const QString ShopClearing = ClassNamePrefix + QStringLiteral(".clsShopClearing");
inline const QString CoreDb = QStringLiteral("CoreKit.clsCoreDb");
inline const QString CoreGen = QStringLiteral("CoreKit.clsCoreGen");
inline const QString ThemeKit = QStringLiteral("ThemeKit.clsThemeKit");
inline const QString AuditKit = QStringLiteral("AuditKit.clsAuditKit");
inline const QString GridKit = QStringLiteral("GridKit.clsGridKit");
inline const QString FaultKit = QStringLiteral("FaultKit.clsFaultKit");
} // namespace ProgId

// ProgIDs compare without regard to case. Registering a ProgID again replaces its factory;
// an empty factory removes it.
void registerComponent(const QString &progId, ComponentFactory factory);

// Creates the component; an unknown ProgID, a factory that throws or answers nothing raise
// ModuleError 429 ("ActiveX component can't create object").
std::shared_ptr<Component> createObject(const QString &progId);

template <class T>
std::shared_ptr<T> createObject(const QString &progId)
{
    auto object = std::dynamic_pointer_cast<T>(createObject(progId));
    if (!object)
        throw ModuleError(ErrorNumber::TypeMismatch, progId, QStringLiteral("Type mismatch"));
    return object;
}

// Registers a component that resetComponentRegistry() restores (the suite's service
// components register themselves this way).
void registerStandardComponent(const QString &progId, ComponentFactory factory);

// Restores the standard registrations, dropping replacements and other registrations.
void resetComponentRegistry();

} // namespace dmgclr
