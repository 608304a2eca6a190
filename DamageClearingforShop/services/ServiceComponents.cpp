// The suite's six service components register themselves with the component registry when
// the program starts. Nothing calls into this file: every program that links the services
// asks the linker for dmgclr_service_components (see CMakeLists.txt), which brings the file
// and its registration in.

#include "base/ComponentRegistry.h"
#include "services/clsAuditKit.h"
#include "services/clsCoreDb.h"
#include "services/clsCoreGen.h"
#include "services/clsFaultKit.h"
#include "services/clsGridKit.h"
#include "services/clsThemeKit.h"

namespace dmgclr {

namespace {

bool registerServiceComponents()
{
    registerStandardComponent(ProgId::CoreDb, [] { return std::make_shared<clsCoreDb>(); });
    registerStandardComponent(ProgId::CoreGen, [] { return std::make_shared<clsCoreGen>(); });
    registerStandardComponent(ProgId::ThemeKit, [] { return std::make_shared<clsThemeKit>(); });
    registerStandardComponent(ProgId::AuditKit, [] { return std::make_shared<clsAuditKit>(); });
    registerStandardComponent(ProgId::GridKit, [] { return std::make_shared<clsGridKit>(); });
    registerStandardComponent(ProgId::FaultKit, [] { return std::make_shared<clsFaultKit>(); });
    return true;
}

// Runs before main(); the ProgID constants above are initialized first (they are defined
// earlier in this translation unit).
[[maybe_unused]] const bool registered = registerServiceComponents();

} // namespace

} // namespace dmgclr

extern "C" {
extern const int dmgclr_service_components;
const int dmgclr_service_components = 1;
}
