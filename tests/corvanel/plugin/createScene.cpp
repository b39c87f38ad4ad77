/*
 * Exports the C-linkage createScene factory; it answers a new TestScene, or null when allocation
 * fails.
 */
#include "TestScene.h"

#include <new>

extern "C" Q_DECL_EXPORT SceneInterface* createScene()
{
    return new (std::nothrow) TestScene();
}
