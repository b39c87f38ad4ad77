/*
 * Stores the core and forwards each gl() and gl43() call to it.
 */
#include "core/MPlugin.h"

#include "core/Tavrin.h"
#include "core/TavrinObject.h"

// The core is dereferenced here for the parent object, so it must not be null.
MPlugin::MPlugin(Tavrin* core)
    : QObject(core->getObject())
    , core(core)
{
}

QOpenGLExtraFunctions* MPlugin::gl() const
{
    return core->gl();
}

QOpenGLFunctions_4_3_Core* MPlugin::gl43() const
{
    return core->gl43();
}
