#include "scene/Kestrow.h"

#include <new>

// The plug-in's one export: the host resolves it by name and owns the scene it returns.
extern "C" Q_DECL_EXPORT SceneInterface* createScene()
{
    try {
        return new (std::nothrow) Kestrow();
    } catch (...) {
        return nullptr;
    }
}
