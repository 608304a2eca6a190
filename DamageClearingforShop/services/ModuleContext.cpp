/*
 * Gives each thread its own module context, filling the application folder once from the running
 * Qt application, and stores an unopened connection when none is set.
 */
#include "services/ModuleContext.h"

#include <QCoreApplication>

namespace dmgclr {

Connection &ModuleContext::connection()
{
    if (!adocon)
        adocon = makeUnopenedConnection();
    return *adocon;
}

ModuleContext &moduleContext()
{
    thread_local ModuleContext context = [] {
        ModuleContext c;
        if (QCoreApplication::instance())
            c.applicationFolder = QCoreApplication::applicationDirPath();
        return c;
    }();
    return context;
}

} // namespace dmgclr
